#include "support/FailingAllocation.h"

#include <cstdlib>
#include <new>

namespace {
thread_local bool fail_next = false;
}

void FailNextAllocation() { fail_next = true; }

// The plain and the no-throw forms, with the deletes that free what they
// allocate; the array and aligned forms keep their own pairs.
void* operator new(std::size_t size) {
    if (fail_next) {
        fail_next = false;
        throw std::bad_alloc();
    }
    if (void* p = std::malloc(size ? size : 1)) return p;
    throw std::bad_alloc();
}

void* operator new(std::size_t size, const std::nothrow_t&) noexcept {
    if (fail_next) {
        fail_next = false;
        return nullptr;
    }
    return std::malloc(size ? size : 1);
}

void operator delete(void* p) noexcept { std::free(p); }
void operator delete(void* p, std::size_t) noexcept { std::free(p); }
void operator delete(void* p, const std::nothrow_t&) noexcept { std::free(p); }
