#include "app/host/PlainLineEnds.h"

#include <fcntl.h>
#include <io.h>

namespace bootwell {

void WritePlainLineEnds(std::FILE* stream)
{
    // What was written before in text mode goes out as it was meant.
    std::fflush(stream);
    _setmode(_fileno(stream), _O_BINARY);
}

}  // namespace bootwell
