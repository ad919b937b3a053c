#include "render/large_array.h"

namespace large_array {

// Windows gives large pages only to memory allocated for them from the start,
// and only to a process holding the privilege to lock pages: an array's pages
// fault in as usual here.
void prepareForFilling(void*, size_t, size_t) { }

} // namespace large_array
