#include "app/host/PlainLineEnds.h"

namespace bootwell {

// Streams here write what they are given.
void WritePlainLineEnds(std::FILE* /*stream*/) {}

}  // namespace bootwell
