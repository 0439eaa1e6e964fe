#pragma once

#include <cstddef>
#include <string_view>

namespace bootwell::test {

// Address space of the given size that no byte of may be touched: a text
// so large that only code which never reads it passes. ReservedPagesLinux.cpp
// maps it, ReservedPagesWin32.cpp reserves it.
class ReservedPages {
public:
    explicit ReservedPages(std::size_t size);
    ~ReservedPages();

    ReservedPages(const ReservedPages&) = delete;
    ReservedPages& operator=(const ReservedPages&) = delete;

    bool Reserved() const { return pages_ != nullptr; }
    std::string_view Text() const { return {static_cast<const char*>(pages_), size_}; }

private:
    void* pages_ = nullptr;
    std::size_t size_;
};

}  // namespace bootwell::test
