// Heap allocations made through operator new since the program started; a
// benchmark that links allocation_count.cpp counts them.
#pragma once

#include <cstddef>

size_t allocationCount();
