// OBJ text of any shape: the parser answers geometry or an error, and the
// geometry it answers only indexes vertices it has.
#include "render/obj_loader.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    ObjGeometry geometry;
    std::string error;
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    if (!parseWavefrontObj(text, "fuzz.obj", geometry, error)) {
        if (error.rfind("fuzz.obj:", 0) != 0)
            std::abort(); // every error names the file and line
        return 0;
    }
    if (geometry.indices.size() % 3 != 0)
        std::abort();
    for (uint32_t index : geometry.indices)
        if (index >= geometry.vertices.size())
            std::abort();
    return 0;
}
