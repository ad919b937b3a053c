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

// Every form a library may call is replaced with the others: a form left to a
// sanitizer's runtime would allocate there and free here.
void* operator new(size_t size, const std::nothrow_t&) noexcept
{
    ++allocations;
    return std::malloc(size ? size : 1);
}

void* operator new[](size_t size)
{
    return operator new(size);
}

void* operator new[](size_t size, const std::nothrow_t& tag) noexcept
{
    return operator new(size, tag);
}

void operator delete(void* p) noexcept
{
    std::free(p);
}

void operator delete(void* p, size_t) noexcept
{
    std::free(p);
}

void operator delete(void* p, const std::nothrow_t&) noexcept
{
    std::free(p);
}

void operator delete[](void* p) noexcept
{
    std::free(p);
}

void operator delete[](void* p, size_t) noexcept
{
    std::free(p);
}

void operator delete[](void* p, const std::nothrow_t&) noexcept
{
    std::free(p);
}
