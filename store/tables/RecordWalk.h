#pragma once

#include "store/markup/MarkupDocument.h"
#include "store/tables/ConfigFile.h"

#include <functional>
#include <optional>
#include <string>
#include <string_view>

namespace bootwell {

// Walks over the records of the server's record files. Records are the
// elements named exactly "item" directly inside a container; anything else
// there belongs to the server and is passed over.

inline constexpr std::string_view RecordElement = "item";

// Makes each record of the container the current element, in file order,
// and hands the document to visit until visit returns true. False when the
// root or the container is missing, or when no visit returned true.
bool VisitRecords(ConfigFile& file, std::string_view container, const std::function<bool(MarkupDocument&)>& visit);

// After VisitRecords walked the whole container with no visit returning
// true: appends an empty record after the container's last one and enters
// it, as ConfigFile::AppendRecord does, without walking the records again
// where the walk ended on the last. False, adding nothing, where the file
// has no such container.
bool AppendAfterVisits(ConfigFile& file, std::string_view container);

// Makes each field of the current record the current child, in file order,
// and hands its name to visit.
void VisitFields(MarkupDocument& document, const std::function<void(std::string_view name)>& visit);

// The text of the next field of exactly that name after the current child
// (from the first field after ClearChild); nullopt when there is none.
std::optional<std::string> FindFieldText(MarkupDocument& document, std::string_view field);

// Whether that text is `value`, ignoring the case of ASCII letters; a field
// that is missing holds "". Read in place: a large file's every record is
// asked so.
bool FieldTextIs(MarkupDocument& document, std::string_view field, std::string_view value);

}  // namespace bootwell
