#pragma once

// Replaces the global operator new of the test program that includes this
// header (one source file per program) by one that throws std::bad_alloc
// while a FailingAllocations object lives, as it does when memory runs out.

#include <atomic>
#include <cstdlib>
#include <new>

namespace oom_test {

// The replaced global operator new has nowhere else to look.
// NOLINTNEXTLINE(cppcoreguidelines-avoid-non-const-global-variables)
inline std::atomic<bool> gFailing{false};

class FailingAllocations {
public:
    FailingAllocations() { gFailing = true; }
    ~FailingAllocations() { gFailing = false; }
    FailingAllocations(const FailingAllocations&) = delete;
    FailingAllocations& operator=(const FailingAllocations&) = delete;
};

} // namespace oom_test

// These are the program's allocation functions: free() matches their malloc().
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wmismatched-new-delete"

void* operator new(std::size_t size)
{
    if (oom_test::gFailing)
        throw std::bad_alloc();
    if (void* p = std::malloc(size ? size : 1))
        return p;
    throw std::bad_alloc();
}

void operator delete(void* p) noexcept
{
    std::free(p);
}

void operator delete(void* p, std::size_t) noexcept
{
    std::free(p);
}

#pragma GCC diagnostic pop
