/*
 * Turns an array's byte range into page-aligned madvise calls: huge pages are requested first, so
 * the populate call then faults in only the 4 KiB pages ahead of them.
 */
#include "render/large_array.h"

#include <sys/mman.h>

#include <cstdint>

namespace large_array {

namespace {

constexpr uintptr_t kPage = 4 << 10;

uintptr_t roundDown(uintptr_t address, uintptr_t alignment)
{
    // The mask works only for a power-of-two alignment: 0x12345 with 0x1000 gives 0x12000.
    return address & ~(alignment - 1);
}

uintptr_t roundUp(uintptr_t address, uintptr_t alignment)
{
    return roundDown(address + alignment - 1, alignment);
}

void advise(uintptr_t from, uintptr_t to, int advice)
{
    // Rounding inward can leave no whole page; to - from would then wrap to a huge length.
    if (to > from)
        madvise(reinterpret_cast<void*>(from), to - from, advice);
}

} // namespace

void prepareForFilling(void* begin, size_t bytes, size_t capacityBytes)
{
    const auto start = reinterpret_cast<uintptr_t>(begin);
    // Only whole pages of the array: the pages it shares with its neighbours are left alone.
    const uintptr_t firstPage = roundUp(start, kPage);
    uintptr_t headEnd = roundDown(start + bytes, kPage);
    if (bytes >= kHugePage) {
        const uintptr_t firstHuge = roundUp(start, kHugePage);
        // Measured by capacity, so the huge page holding the last elements counts as whole.
        advise(firstHuge, roundDown(start + capacityBytes, kHugePage), MADV_HUGEPAGE);
        headEnd = firstHuge;
    }
    advise(firstPage, headEnd, MADV_POPULATE_WRITE);
}

} // namespace large_array
