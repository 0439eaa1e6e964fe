#include "tests/support/ReservedPages.h"

#include <sys/mman.h>

namespace bootwell::test {

ReservedPages::ReservedPages(std::size_t size) : size_(size)
{
    void* pages = mmap(nullptr, size, PROT_NONE, MAP_PRIVATE | MAP_ANONYMOUS | MAP_NORESERVE, -1, 0);
    pages_ = pages == MAP_FAILED ? nullptr : pages;
}

ReservedPages::~ReservedPages()
{
    if (pages_ != nullptr) {
        munmap(pages_, size_);
    }
}

}  // namespace bootwell::test
