// The OBJ parser on small files: the supported forms, vertex sharing, and the
// errors a broken file must produce (with file and line) instead of bad reads.
#include "fsys/source.h"
#include "render/obj_loader.h"
#include "support/temp_dir.h"

#include <gtest/gtest.h>

#include <charconv>
#include <cstring>
#include <random>
#include <string>
#include <vector>

namespace {

const char* const kTriangle = "v 0 0 0\nv 1 0 0\nv 0 1 0\n";

ObjGeometry parse(const std::string& text)
{
    ObjGeometry geometry;
    std::string error;
    EXPECT_TRUE(parseWavefrontObj(text, "t.obj", geometry, error)) << error;
    return geometry;
}

// Undoes vertex sharing: one position per face corner in file order, so a test can compare shapes
// without knowing how the vertices are numbered. at() throws on an index past the vertices instead
// of reading beyond them.
std::vector<glm::vec3> cornerPositions(const ObjGeometry& g)
{
    std::vector<glm::vec3> result;
    for (uint32_t index : g.indices)
        result.push_back(glm::vec3(g.vertices.at(index).position));
    return result;
}

TEST(ObjLoader, FullCornersGiveOneVertexEach)
{
    const ObjGeometry g = parse("v 1 2 3\nv 4 5 6\nv 7 8 9\n"
                                "vn 0 0 1\nvn 0 1 0\nvn 1 0 0\n"
                                "vt 0.25 0.5\nvt 0.75 1\nvt 0 0.125\n"
                                "f 1/1/1 2/2/2 3/3/3\n");
    ASSERT_EQ(g.vertices.size(), 3u);
    EXPECT_EQ(g.indices, (std::vector<uint32_t>{0, 1, 2}));
    EXPECT_EQ(g.vertices[1].position, glm::vec4(4, 5, 6, 1));
    EXPECT_EQ(g.vertices[1].normal, glm::vec3(0, 1, 0));
    EXPECT_EQ(g.vertices[2].texcoord, glm::vec2(0, 0.125f));
    EXPECT_EQ(g.vertices[0].color, glm::vec4(0));
}

// A vertex is shared when the position, texture coordinate and normal indices of two corners all
// match; the values behind the indices are not compared.
TEST(ObjLoader, EqualCornersShareAVertexAndOthersSplit)
{
    const std::string positions = "v 0 0 0\nv 1 0 0\nv 0 1 0\nv 1 1 0\nvn 0 0 1\nvn 0 0 -1\nvt 0 0\n";
    // Smooth: the shared edge 2-3 has identical triples.
    const ObjGeometry smooth = parse(positions + "f 1/1/1 2/1/1 3/1/1\nf 3/1/1 2/1/1 4/1/1\n");
    EXPECT_EQ(smooth.vertices.size(), 4u);
    EXPECT_EQ(smooth.indices, (std::vector<uint32_t>{0, 1, 2, 2, 1, 3}));
    // Flat: the second face's normal differs, so its corners get vertices of their own.
    const ObjGeometry flat =
        parse(positions + "f 1/1/1 2/1/1 3/1/1\nf 3/1/2 2/1/2 4/1/2\nf 3/1/1 2/1/2 1//1\n");
    EXPECT_EQ(flat.vertices.size(), 7u);
    // The second face makes vertices 3, 4 and 5. In the third, 3/1/1 finds vertex 2 and 2/1/2
    // finds vertex 4, but 1//1 gets a new vertex 6 rather than vertex 0: it names no texture
    // coordinate, and that counts as different from naming one whose value is (0, 0).
    EXPECT_EQ(flat.indices, (std::vector<uint32_t>{0, 1, 2, 3, 4, 5, 2, 4, 6}));
    EXPECT_EQ(flat.vertices[3].normal, glm::vec3(0, 0, -1));
}

TEST(ObjLoader, CornerFormsLeaveMissingAttributesZero)
{
    const std::string data = std::string(kTriangle) + "vt 0.5 0.5 0.9\nvt 0.25\nvn 0 0 1\n";
    struct Case {
        const char* face;
        glm::vec2 texcoord; // of the first corner
        glm::vec3 normal;
    } cases[] = {
        {"f 1 2 3", {0, 0}, {0, 0, 0}},
        {"f 1/1 2/1 3/1", {0.5f, 0.5f}, {0, 0, 0}}, // vt with three numbers keeps two
        {"f 1/2 2/1 3/1", {0.25f, 0}, {0, 0, 0}},   // vt with one number
        {"f 1//1 2//1 3//1", {0, 0}, {0, 0, 1}},
        {"f 1/1/1 2/1/1 3/1/1", {0.5f, 0.5f}, {0, 0, 1}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.face);
        const ObjGeometry g = parse(data + c.face + "\n");
        ASSERT_EQ(g.vertices.size(), 3u);
        EXPECT_EQ(g.vertices[0].texcoord, c.texcoord);
        EXPECT_EQ(g.vertices[0].normal, c.normal);
        EXPECT_EQ(g.vertices[2].position, glm::vec4(0, 1, 0, 1));
    }
}

TEST(ObjLoader, PolygonsBecomeFans)
{
    const ObjGeometry quad = parse("v 0 0 0\nv 1 0 0\nv 1 1 0\nv 0 1 0\nv 0.5 2 0\nf 1 2 3 4\n");
    EXPECT_EQ(quad.indices, (std::vector<uint32_t>{0, 1, 2, 0, 2, 3}));
    const ObjGeometry pentagon = parse("v 0 0 0\nv 1 0 0\nv 1 1 0\nv 0 1 0\nv 0.5 2 0\nf 1 2 3 5 4\n");
    EXPECT_EQ(pentagon.indices, (std::vector<uint32_t>{0, 1, 2, 0, 2, 3, 0, 3, 4}));
    // Vertices are numbered in the order in which corners first appear, not by position: the
    // fourth corner names position 5, so vertex 3 lies at (0.5, 2, 0).
    EXPECT_EQ(pentagon.vertices[3].position, glm::vec4(0.5f, 2, 0, 1));
}

// -1 is the latest entry read before the face line, so -n stands for count + 1 - n at that point.
// The first face sees 3 positions and -3 is position 1; the second sees 6 and -3 is position 4.
// Resolving against the final count of 6 would put both faces on the last three positions.
TEST(ObjLoader, NegativeIndicesCountBackFromTheLastEntrySoFar)
{
    const ObjGeometry g = parse("v 0 0 0\nv 1 0 0\nv 0 1 0\nvn 0 0 1\nf -3//-1 -2//-1 -1//-1\n"
                                "v 5 0 0\nv 6 0 0\nv 7 0 0\nf -3 -2 -1\n");
    const std::vector<glm::vec3> expected{{0, 0, 0}, {1, 0, 0}, {0, 1, 0}, {5, 0, 0}, {6, 0, 0}, {7, 0, 0}};
    EXPECT_EQ(cornerPositions(g), expected);
    EXPECT_EQ(g.vertices[0].normal, glm::vec3(0, 0, 1));
}

TEST(ObjLoader, ExporterNoiseChangesNothing)
{
    const ObjGeometry plain = parse("v 0 0 0\nv 1 0 0\nv 0 1 0\nvt 1 1\nf 1/1 2/1 3/1\n");
    // Each variant must give the same triangle as the plain text. Among the things to skip are the
    // extra numbers after a position, and statements that are not vertex data or faces, such as
    // vp, l, s and usemtl.
    const std::vector<std::string> variants = {
        // Windows line ends, tabs, comments, blank lines, no final newline.
        "v 0 0 0\r\nv 1 0 0\r\nv 0 1 0\r\nvt 1 1\r\n\r\nf 1/1 2/1 3/1\r\n",
        "# exported\nmtllib a.mtl\no Plane\ng group\ns 1\nusemtl stone\n  v\t0 0 0\nv 1 0 0 # x\n"
        "v 0 1 0 1.0 0.5 0.5 0.5\nvp 0.1 0.2\nvt 1 1\nl 1 2\n\nf 1/1 2/1 3/1   ",
        // Number spellings: exponent, explicit sign, leading dot.
        "v 0e0 -0 +0\nv 1.0E+0 .0 0\nv 0 10e-1 0.\nvt 1 1\nf 1/1 2/1 3/1",
        // Faces may name entries defined further down.
        "f 1/1 2/1 3/1\nv 0 0 0\nv 1 0 0\nv 0 1 0\nvt 1 1\n",
    };
    for (const std::string& text : variants) {
        SCOPED_TRACE(text);
        const ObjGeometry g = parse(text);
        EXPECT_EQ(g.indices, plain.indices);
        ASSERT_EQ(g.vertices.size(), plain.vertices.size());
        for (size_t i = 0; i < g.vertices.size(); ++i) {
            EXPECT_EQ(g.vertices[i].position, plain.vertices[i].position);
            EXPECT_EQ(g.vertices[i].texcoord, plain.vertices[i].texcoord);
        }
    }
}

TEST(ObjLoader, ForwardReferencesStillShareVertices)
{
    // The first face comes before the positions it names. Its vertices must still be found again
    // by the later face, which lists them backwards and so gives 2, 1, 0.
    const ObjGeometry g = parse("f 1 2 3\nv 0 0 0\nv 1 0 0\nv 0 1 0\nf 3 2 1\n");
    EXPECT_EQ(g.vertices.size(), 3u);
    EXPECT_EQ(g.indices, (std::vector<uint32_t>{0, 1, 2, 2, 1, 0}));
}

TEST(ObjLoader, APositionWithManyNormalsStillSharesEqualCorners)
{
    // A fan of 40 faces around position 1, each with a normal of its own: far more
    // vertices on one position than a short lookup chain holds.
    std::string text = "v 0 0 0\n";
    // Gives positions 2 to 42 and normals 1 to 41, where normal n has z = n - 1, so that the
    // values tell the normals apart.
    for (int i = 0; i < 41; ++i)
        text += "v " + std::to_string(i) + " 1 0\nvn 0 0 " + std::to_string(i) + "\n";
    std::string faces;
    // Face i uses normal i for its three corners, so none of the 40 * 3 = 120 corners is equal to
    // another, and position 1 ends up in 40 different vertices.
    for (int i = 2; i < 42; ++i)
        faces += "f 1//" + std::to_string(i) + " " + std::to_string(i) + "//" + std::to_string(i) + " " +
            std::to_string(i + 1) + "//" + std::to_string(i) + "\n";
    const ObjGeometry once = parse(text + faces);
    EXPECT_EQ(once.vertices.size(), 120u);
    const ObjGeometry twice = parse(text + faces + faces);
    ASSERT_EQ(twice.vertices.size(), 120u);
    ASSERT_EQ(twice.indices.size(), 240u);
    EXPECT_TRUE(std::equal(once.indices.begin(), once.indices.end(), twice.indices.begin() + 120));
    // Index 117 = 39 * 3 is the first corner of the fortieth face. There i is 41, so the corner is
    // position 1 with normal 41, whose z is 40.
    EXPECT_EQ(twice.vertices[twice.indices[117]].normal, glm::vec3(0, 0, 40));
    EXPECT_EQ(twice.vertices[twice.indices[117]].position, glm::vec4(0, 0, 0, 1));
}

// The float std::from_chars reads from `spelling` (a leading '+' skipped), bit for bit.
uint32_t referenceBits(const std::string& spelling)
{
    // std::from_chars accepts a leading minus but not a plus, though the OBJ text may hold one.
    const char* first = spelling.data() + (spelling[0] == '+');
    float value = 0;
    const auto [end, ec] = std::from_chars(first, spelling.data() + spelling.size(), value);
    EXPECT_TRUE(ec == std::errc() && end == spelling.data() + spelling.size()) << spelling;
    uint32_t bits;
    std::memcpy(&bits, &value, sizeof bits);
    return bits;
}

// Comparing bits tells -0 from 0, which == on floats calls equal.
uint32_t bitsOf(float value)
{
    uint32_t bits;
    std::memcpy(&bits, &value, sizeof bits);
    return bits;
}

// The parser must round as std::from_chars does, to the nearest float. 16777217 is 2^24 + 1 and
// has no float of its own: it lies halfway between 16777216 and 16777218 and goes to the one with
// the even mantissa, 16777216.
TEST(ObjLoader, NumbersReadAsTheCorrectlyRoundedFloat)
{
    // Spellings around the limits of a short decimal (24-bit digits, ten after the
    // point), signs and zeros, then random decimals of every length up to 16 digits.
    std::vector<std::string> numbers = {"0",
                                        "-0",
                                        "-0.0",
                                        ".5",
                                        "-.5",
                                        "5.",
                                        "+1.5",
                                        "16777216",
                                        "16777217",
                                        "16777218",
                                        "1677721.7",
                                        "0.16777217",
                                        "-1.6777215",
                                        "0.0000000001",
                                        "1e-3",
                                        "1.5E+2",
                                        "0.00000000001",
                                        "0.1000000000",
                                        "3.4028234e38",
                                        "123456789.25",
                                        "00000000000012.5",
                                        "0.1",
                                        "0.2",
                                        "0.3",
                                        "2.7182818",
                                        "3.14159265",
                                        "-99999.9999",
                                        "1234567890"};
    std::mt19937 random(20240611);
    for (int i = 0; i < 3000; ++i) {
        std::string digits;
        // Up to 8 digits before the point and up to 12 after it. Without integer digits a 0 stands
        // in, and a number without fraction digits ends in a bare point about half the time, so
        // both "12." and "12" occur.
        const int integerDigits = static_cast<int>(random() % 9);
        const int fractionDigits = static_cast<int>(random() % 13);
        for (int d = 0; d < integerDigits; ++d)
            digits += static_cast<char>('0' + random() % 10);
        if (integerDigits == 0)
            digits = "0";
        if (fractionDigits > 0 || random() % 2)
            digits += '.';
        for (int d = 0; d < fractionDigits; ++d)
            digits += static_cast<char>('0' + random() % 10);
        numbers.push_back((random() % 2 ? "-" : "") + digits);
    }
    // Each number followed by a space, a tab and the end of a line; positions are only
    // kept through faces, so one face per position.
    std::string text;
    // Number i is x and z of its own line and y of the line before, so it is read in front of a
    // space, a carriage return and a tab. The modulo hands the first number to the last line as
    // its y.
    for (size_t i = 0; i < numbers.size(); ++i)
        text += "v " + numbers[i] + " " + numbers[(i + 1) % numbers.size()] + "\t" + numbers[i] + "\r\n";
    // Three equal corners make a single vertex, so the vertices come out in the order of the
    // numbers, one for each. This relies on the parser keeping the vertex of a face that has no
    // area.
    for (size_t i = 1; i <= numbers.size(); ++i)
        text += "f " + std::to_string(i) + " " + std::to_string(i) + " " + std::to_string(i) + "\n";
    const ObjGeometry g = parse(text);
    ASSERT_EQ(g.vertices.size(), numbers.size());
    for (size_t i = 0; i < numbers.size(); ++i) {
        SCOPED_TRACE(numbers[i]);
        const glm::vec4& p = g.vertices[i].position;
        EXPECT_EQ(bitsOf(p.x), referenceBits(numbers[i]));
        EXPECT_EQ(bitsOf(p.y), referenceBits(numbers[(i + 1) % numbers.size()]));
        EXPECT_EQ(bitsOf(p.z), referenceBits(numbers[i]));
    }
    // At the very end of the text, where fewer than eight bytes are left to read.
    for (size_t i = 0; i < 200; ++i) {
        SCOPED_TRACE(numbers[i]);
        // The face comes first, as a forward reference, so that the number can be the last thing
        // in the text with no newline after it.
        const ObjGeometry last = parse("f 1 1 1\nv 0 0 " + numbers[i]);
        ASSERT_EQ(last.vertices.size(), 1u);
        EXPECT_EQ(bitsOf(last.vertices[0].position.z), referenceBits(numbers[i]));
    }
}

TEST(ObjLoader, IndicesOfAnyLengthAndPlace)
{
    // Short and long digit runs, leading zeros, and corners at the very end of the text.
    struct Case {
        std::string face;
        std::vector<uint32_t> positions; // of the three corners, 1-based
    } cases[] = {
        {"f 1 2 3", {1, 2, 3}},
        {"f 3/3/1 2//1 1/2", {3, 2, 1}},
        {"f 00000003 000000002 0000000000001", {3, 2, 1}},
        {"f 3 1 00000002", {3, 1, 2}},
        {"f -1 -00000003 -0000000002", {3, 1, 2}},
        {"f 2\t3\t1\r", {2, 3, 1}},
    };
    // The x of each position equals its 1-based index, so the checks can read from x which
    // position a corner picked.
    const std::string data = "v 1 0 0\nv 2 0 0\nv 3 0 0\nvt 0 0\nvt 1 1\nvt 0 1\nvn 0 0 1\n";
    for (const Case& c : cases) {
        for (const char* end : {"", "\n"}) {
            SCOPED_TRACE(c.face + end);
            const ObjGeometry g = parse(data + c.face + end);
            ASSERT_EQ(g.indices.size(), 3u);
            for (size_t k = 0; k < 3; ++k)
                EXPECT_EQ(g.vertices.at(g.indices[k]).position.x, static_cast<float>(c.positions[k]));
        }
    }
    const std::string tri = kTriangle;
    // 2147483647 is still taken as a number and fails for being beyond the 3 positions; one more
    // is out of range. 2^64 + 1 would wrap round to a valid 1 in 64-bit arithmetic, so overflow
    // must be noticed while the digits are read. Twenty zeros are still 0: a long run of digits
    // alone is no overflow.
    struct Error {
        std::string face;
        std::string error;
    } errors[] = {
        {"f 1 2 2147483647", "t.obj:4: position index 2147483647 is beyond the 3 positions"},
        {"f 1 2 2147483648", "t.obj:4: index '2147483648' is out of range"},
        {"f 1 2 18446744073709551617", "t.obj:4: index '18446744073709551617' is out of range"}, // 2^64 + 1
        {"f 1 2 00000000000000000000", "t.obj:4: index 0 in '00000000000000000000'"},
        {"f 1 2 -0000004", "t.obj:4: relative position index -4 in '-0000004' reaches before the first"},
        {"f 1 2 12345678/", "t.obj:4: malformed face corner '12345678/'"},
    };
    for (const Error& e : errors) {
        for (const char* end : {"", "\n"}) {
            SCOPED_TRACE(e.face + end);
            ObjGeometry g;
            std::string error;
            EXPECT_FALSE(parseWavefrontObj(tri + e.face + end, "t.obj", g, error));
            // Just the start of the message is compared, as the expected texts may stop short of
            // its end. A shorter or empty error still fails, since substr then returns less than
            // expected.
            EXPECT_EQ(error.substr(0, e.error.size()), e.error);
        }
    }
}

TEST(ObjLoader, AUtf8ByteOrderMarkIsNoPartOfTheFirstLine)
{
    const ObjGeometry g = parse(std::string("\xef\xbb\xbf") + kTriangle + "f 1 2 3\n");
    ASSERT_EQ(g.indices.size(), 3u);
    EXPECT_EQ(cornerPositions(g)[0], glm::vec3(0, 0, 0));
    EXPECT_EQ(cornerPositions(g)[1], glm::vec3(1, 0, 0));
}

TEST(ObjLoader, EmptyFileGivesAnEmptyMesh)
{
    const ObjGeometry g = parse("# nothing here\n");
    EXPECT_TRUE(g.vertices.empty());
    EXPECT_TRUE(g.indices.empty());
}

TEST(ObjLoader, BrokenFilesNameFileLineAndReason)
{
    const std::string tri = kTriangle; // lines 1 to 3
    struct Case {
        // Texts with NUL bytes are built with an explicit length, as std::string would otherwise
        // stop at the first NUL. Their literals are split before a 0 digit, because \0 followed
        // directly by 0 would read as one octal escape.
        std::string text;
        std::string error;
    } cases[] = {
        {tri + "f 1 2 4\n", "t.obj:4: position index 4 is beyond the 3 positions of the file"},
        {tri + "f 1 2 3\nf 1 2 9\nf 1 2 7\n", "t.obj:5: position index 9 is beyond the 3 positions"},
        {tri + "vt 0 0\nf 1/1 2/2 3/1\n",
         "t.obj:5: texture coordinate index 2 is beyond the 1 texture coordinates"},
        {tri + "f 1//1 2//1 3//1\n", "t.obj:4: normal index 1 is beyond the 0 normals"},
        {tri + "f -4 -2 -1\n",
         "t.obj:4: relative position index -4 in '-4' reaches before the first of the 3"},
        {tri + "f 0 1 2\n", "t.obj:4: index 0 in '0' (indices start at 1)"},
        {tri + "f 1 2 99999999999\n", "t.obj:4: index '99999999999' is out of range"},
        {tri + "f 1 2\n", "t.obj:4: a face needs at least three corners, this one has 2"},
        {tri + "f\n", "t.obj:4: a face needs at least three corners, this one has 0"},
        {tri + "f 1/ 2/ 3/\n", "t.obj:4: malformed face corner '1/'"},
        {tri + "f 1 2 3/1/1/1\n", "t.obj:4: malformed face corner '3/1/1/1'"},
        {tri + "f 1 2 3//\n", "t.obj:4: malformed face corner '3//'"},
        {tri + "f 1 2 x\n", "t.obj:4: malformed face corner 'x'"},
        {tri + "f 1 2 3.0\n", "t.obj:4: malformed face corner '3.0'"},
        {"v 1.0 abc 2\n", "t.obj:1: malformed number 'abc'"},
        {"v 1.0 2,5 2\n", "t.obj:1: malformed number '2,5'"},
        {"\r\n\r\nv 1 2\r\n", "t.obj:3: a number is missing"},
        {"vn 0 0 # z\n", "t.obj:1: a number is missing"},
        {"vt\n", "t.obj:1: a number is missing"},
        {"vt 0.5 half\n", "t.obj:1: malformed number 'half'"},
        {"v 1e99 0 0\n", "t.obj:1: number '1e99' is out of range"},
        // Text that is not UTF-8 or ASCII is named, not read as no lines at all.
        {std::string("\xff\xfev\0 \0" "0\0", 8), "t.obj:1: the file is UTF-16 (or UTF-32) text"},
        {std::string("\xfe\xff\0v", 4), "t.obj:1: the file is UTF-16 (or UTF-32) text"},
        {std::string("v\0 \0" "0\0", 6), "t.obj:1: a NUL byte: the file looks like UTF-16 text"},
        {tri + std::string("f 1 2 3\0\n", 9), "t.obj:4: a NUL byte: OBJ files are text, this is not"},
        // After a UTF-8 byte order mark, lines count as in the file.
        {"\xef\xbb\xbfv 1 2\n", "t.obj:1: a number is missing"},
        {"\xef\xbb\xbf" + tri + "f 1 2 4\n", "t.obj:4: position index 4 is beyond the 3 positions of the file"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        ObjGeometry g;
        std::string error;
        EXPECT_FALSE(parseWavefrontObj(c.text, "t.obj", g, error));
        EXPECT_EQ(error.substr(0, c.error.size()), c.error);
    }
}

TEST(ObjLoaderDeathTest, LoadingABrokenFileIsFatalWithFileAndLine)
{
    TempDir dir;
    dir.write("meshes/broken.obj", "v 0 0 0\nv 1 0 0\nv 0 1 0\nf 1 2 5\n");
    fsys::setAssetSource(fsys::SOURCE_DIR, dir.str());
    // Each call exits in a child process of its own, so the second check still runs. The first
    // message names the path as it was passed in; for the missing file the pattern allows the
    // asset directory in front.
    EXPECT_EXIT(loadWavefrontObj("meshes/broken.obj"), ::testing::ExitedWithCode(1),
                "ERROR: meshes/broken.obj:4: position index 5 is beyond the 3 positions");
    EXPECT_EXIT(loadWavefrontObj("meshes/missing.obj"), ::testing::ExitedWithCode(1),
                "ERROR: Couldn't open file .*meshes/missing.obj");
}

} // namespace
