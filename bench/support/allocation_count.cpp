// Heap allocations, counted by replacing the global operator new (what C
// libraries and the GL driver allocate with malloc is not counted). In a file of
// its own so that the compiler never pairs an inlined new with an inlined delete.
#include <cstdlib>
#include <new>

#include "allocation_count.h"

namespace {
size_t allocations = 0;
}

size_t allocationCount()
{
    return allocations;
}

void* operator new(size_t size)
{
    ++allocations;
    if (void* p = std::malloc(size ? size : 1))
        return p;
    throw std::bad_alloc();
}

void operator delete(void* p) noexcept
{
    std::free(p);
}

void operator delete(void* p, size_t) noexcept
{
    std::free(p);
}
