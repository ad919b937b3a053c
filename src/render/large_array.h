// Room for a large array that is about to be filled from front to back.
//
// Fresh memory costs a page fault per 4 KiB page on first touch, and on a
// virtual machine such a fault can cost ten times the zeroing of the page.
// reserveToFill makes the faults few: the huge pages inside the array are asked
// for where the kernel offers them on request (one fault per 2 MiB), and the
// 4 KiB pages before the first huge page boundary are faulted in by one call.
// The array gets a spare huge page of capacity, so the elements reserved for
// never reach the 4 KiB pages after its last boundary. None of this changes
// what the array holds; where the kernel refuses, pages fault in as usual. The
// pages faulted in at once are resident even if the array is filled less than
// reserved; that is at most 2 MiB.
#pragma once

#include <cstddef>
#include <vector>

namespace large_array {

// Marks [begin, begin + bytes) of a fresh reservation of `capacityBytes`
// bytes: huge pages inside it, the part before them faulted in at once.
void prepareForFilling(void* begin, size_t bytes, size_t capacityBytes);

// Below this, an array is reserved as usual.
constexpr size_t kSmall = 64 << 10;
constexpr size_t kHugePage = 2 << 20;

} // namespace large_array

// Reserves room for at least `count` elements of `array`, keeping the ones it
// holds, and readies it to be filled from front to back.
template <typename T>
void reserveToFill(std::vector<T>& array, size_t count)
{
    const size_t bytes = count * sizeof(T);
    if (bytes < large_array::kSmall) {
        array.reserve(count);
        return;
    }
    array.reserve(bytes >= large_array::kHugePage ? count + large_array::kHugePage / sizeof(T) : count);
    large_array::prepareForFilling(array.data(), bytes, array.capacity() * sizeof(T));
}
