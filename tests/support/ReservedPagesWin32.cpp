#include "tests/support/ReservedPages.h"

#include <windows.h>

namespace bootwell::test {

ReservedPages::ReservedPages(std::size_t size) : size_(size)
{
    pages_ = VirtualAlloc(nullptr, size, MEM_RESERVE, PAGE_NOACCESS);
}

ReservedPages::~ReservedPages()
{
    if (pages_ != nullptr) {
        VirtualFree(pages_, 0, MEM_RELEASE);
    }
}

}  // namespace bootwell::test
