// reserveToFill at every size: small arrays are reserved as usual, middling ones
// faulted in at once, large ones get huge pages and a spare one. Whatever the
// kernel grants, the array keeps its elements and fills to the count asked for
// without moving.
#include "render/large_array.h"
#include "render/mesh.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

namespace {

template <typename T, typename Make, typename Same>
void fillsInPlace(size_t count, Make make, Same same)
{
    SCOPED_TRACE(testing::Message() << count << " elements of " << sizeof(T) << " bytes");
    std::vector<T> array = {make(0), make(1)};
    reserveToFill(array, count);
    ASSERT_GE(array.capacity(), count);
    ASSERT_EQ(array.size(), 2u);
    const T* const data = array.data();
    for (size_t i = array.size(); i < count; ++i)
        array.push_back(make(i));
    EXPECT_EQ(array.data(), data);
    size_t wrong = 0;
    for (size_t i = 0; i < array.size(); ++i)
        wrong += !same(array[i], make(i));
    EXPECT_EQ(wrong, 0u);
}

TEST(ReserveToFill, KeepsTheElementsAndFillsWithoutMoving)
{
    auto index = [](size_t i) { return static_cast<uint32_t>(i * 2654435761u); };
    auto equal = [](uint32_t a, uint32_t b) { return a == b; };
    // Around the sizes where the handling changes: 64 KiB and 2 MiB.
    for (size_t count : {0, 1, 1000, 16383, 16384, 16385, 300000, 524287, 524288, 524289, 3000000})
        fillsInPlace<uint32_t>(count, index, equal);

    // An element size that does not divide a huge page.
    auto vertex = [](size_t i) {
        MeshVertex v;
        v.position = glm::vec4(static_cast<float>(i), 1, 2, 1);
        v.texcoord = glm::vec2(0.5f, static_cast<float>(i % 7));
        return v;
    };
    auto sameVertex = [](const MeshVertex& a, const MeshVertex& b) {
        return a.position == b.position && a.color == b.color && a.normal == b.normal &&
            a.texcoord == b.texcoord;
    };
    for (size_t count : {1260, 40330, 40331, 200000})
        fillsInPlace<MeshVertex>(count, vertex, sameVertex);
}

} // namespace
