#pragma once

#include "store/markup/MarkupDocument.h"

#include <vector>

namespace bootwell {

// The document's index with its records renumbered in document order (record
// 0 first, then each element before its children), links included. Edits hand
// out records from the end of the array while a parse numbers them in text
// order, so this is the form in which the two can be compared. Records that no
// link reaches are left out.
std::vector<ElementRecord> IndexInDocumentOrder(const MarkupDocument& document);

// Empty when the index is the one a fresh parse of the document's text
// builds; otherwise a description of the first difference.
std::string IndexDifferenceFromFreshParse(const MarkupDocument& document);

}  // namespace bootwell
