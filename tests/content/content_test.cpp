// The demo's committed content loads with the engine's own readers, and holds
// what the main script and the demo rely on: named textures, lookup strips in
// the engine's slice layout, meshes that face outwards, music of the length the
// sync tracks are written for, and tracks whose values the effects understand.
#include <gtest/gtest.h>

#include <glm/glm.hpp>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <regex>
#include <set>
#include <string>
#include <vector>

#include "support/test_paths.h"
#include "audio/audio_system.h"
#include "audio/song.h"
#include "fsys/source.h"
#include "render/image_decoder.h"
#include "render/obj_loader.h"
#include "track/track.h"

namespace fs = std::filesystem;

namespace {

const fs::path kData = fs::path(braskSourceDir()) / "data";

std::string readBytes(const fs::path& path)
{
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

std::vector<fs::path> filesIn(const fs::path& dir, const std::string& extension)
{
    std::vector<fs::path> out;
    for (const auto& entry : fs::directory_iterator(dir))
        if (entry.is_regular_file() && entry.path().extension() == extension)
            out.push_back(entry.path());
    std::sort(out.begin(), out.end());
    return out;
}

struct Image {
    int width = 0, height = 0;
    std::vector<unsigned char> rgba;
    const unsigned char* at(int x, int y) const { return &rgba[(size_t(y) * width + x) * 4]; }
};

// Decodes like the texture store does: from memory, four channels forced.
Image decode(const fs::path& path)
{
    const std::string bytes = readBytes(path);
    Image image;
    ImagePixels pixels;
    if (decodeImageBytes(reinterpret_cast<const unsigned char*>(bytes.data()), bytes.size(), 4, pixels)) {
        image.width = pixels.width;
        image.height = pixels.height;
        image.rgba.assign(pixels.bytes.get(), pixels.bytes.get() + size_t(image.width) * image.height * 4);
    }
    return image;
}

std::vector<SyncKey> loadTrack(const std::string& name)
{
    const std::string bytes = readBytes(kData / "sync" / ("trak_" + name + ".track"));
    std::vector<SyncKey> keys;
    const char* reason =
        sync_parse_track(reinterpret_cast<const unsigned char*>(bytes.data()), bytes.size(), keys);
    EXPECT_EQ(reason, nullptr) << name << ": " << (reason ? reason : "");
    return keys;
}

// `set name value` lines of data/music/song.tcl, the demo's clock.
std::map<std::string, std::string> songSettings()
{
    std::map<std::string, std::string> out;
    std::ifstream in(kData / "music" / "song.tcl");
    const std::regex line(R"(^set\s+(\w+)\s+(\S+)\s*$)");
    for (std::string text; std::getline(in, text);) {
        std::smatch m;
        if (std::regex_match(text, m, line))
            out[m[1]] = m[2];
    }
    return out;
}

} // namespace

TEST(ContentTextures, EveryImageDecodesAndTheNamedOnesExist)
{
    std::set<std::string> names;
    for (const fs::path& path : filesIn(kData / "textures", ".png")) {
        const Image image = decode(path);
        EXPECT_GT(image.width, 0) << path;
        EXPECT_GT(image.height, 0) << path;
        names.insert(path.stem().string());
    }
    // Named by the demo (black, checker, noise1, the overlays) and by the script's materials.
    for (const char* name : {"black", "checker", "noise1", "logo", "credits", "greets", "marble", "runes",
                             "concrete", "tiles", "sand", "ember", "scales"})
        EXPECT_TRUE(names.count(name)) << "textures/" << name << ".png is missing";
    // Everything the store loads must decode: no stray files in textures/.
    size_t files = std::distance(fs::directory_iterator(kData / "textures"), fs::directory_iterator());
    EXPECT_EQ(files, names.size());
}

TEST(ContentTextures, OverlaysCoverTheScreenWithTransparentBackground)
{
    for (const char* name : {"logo", "credits", "greets"}) {
        const Image image = decode(kData / "textures" / (std::string(name) + ".png"));
        ASSERT_GT(image.width, 0) << name;
        EXPECT_EQ(image.width * 9, image.height * 16) << name << " is not 16:9";
        EXPECT_EQ(image.at(0, 0)[3], 0) << name << ": corner should be transparent";
        int opaque = 0;
        for (int y = 0; y < image.height; ++y)
            for (int x = 0; x < image.width; ++x)
                opaque += image.at(x, y)[3] == 255;
        EXPECT_GT(opaque, 1000) << name << " shows no text";
    }
}

TEST(ContentLookup, IdentityStripHoldsEachTexelsOwnCoordinate)
{
    const Image lut = decode(kData / "colorlut.png");
    ASSERT_EQ(lut.width, 1024);
    ASSERT_EQ(lut.height, 32);
    // Texel (x, y, z) of the cube is pixel (y * 32 + x, z): red along x, green by slice, blue by row.
    for (int z : {0, 7, 31})
        for (int y : {0, 1, 20, 31})
            for (int x : {0, 8, 31}) {
                const unsigned char* p = lut.at(y * 32 + x, z);
                EXPECT_EQ(p[0], int(std::lround(x * 255.0 / 31))) << x << "," << y << "," << z;
                EXPECT_EQ(p[1], int(std::lround(y * 255.0 / 31))) << x << "," << y << "," << z;
                EXPECT_EQ(p[2], int(std::lround(z * 255.0 / 31))) << x << "," << y << "," << z;
            }
}

TEST(ContentLookup, SaturatingStripKeepsGreysAndDeepensColour)
{
    const Image lut = decode(kData / "colorlut_saturate.png");
    ASSERT_EQ(lut.width, 1024);
    ASSERT_EQ(lut.height, 32);
    auto rgb = [&](int x, int y, int z) {
        const unsigned char* p = lut.at(y * 32 + x, z);
        return glm::vec3(p[0], p[1], p[2]) / 255.0f;
    };
    for (int i = 0; i < 32; ++i) {
        const glm::vec3 grey = rgb(i, i, i);
        EXPECT_LT(std::abs(grey.r - grey.g) + std::abs(grey.g - grey.b), 0.12f) << "grey " << i;
    }
    EXPECT_LT(rgb(0, 0, 0).r, 0.05f);
    EXPECT_GT(rgb(31, 31, 31).g, 0.9f);
    // A muted red becomes a stronger red: the spread between channels grows.
    const glm::vec3 in(20 / 31.0f, 12 / 31.0f, 12 / 31.0f);
    const glm::vec3 out = rgb(20, 12, 12);
    EXPECT_GT(out.r - out.g, in.r - in.g);
    // Brighter input stays brighter along every axis.
    for (int i = 1; i < 32; ++i) {
        EXPECT_GE(rgb(i, 10, 10).r, rgb(i - 1, 10, 10).r);
        EXPECT_GE(rgb(10, i, 10).g, rgb(10, i - 1, 10).g);
        EXPECT_GE(rgb(10, 10, i).b, rgb(10, 10, i - 1).b);
    }
}

TEST(ContentMeshes, EveryObjParsesIntoTrianglesThatFaceOutwards)
{
    std::set<std::string> names;
    for (const fs::path& path : filesIn(kData / "meshes", ".obj")) {
        SCOPED_TRACE(path.string());
        ObjGeometry geometry;
        std::string error;
        ASSERT_TRUE(parseWavefrontObj(readBytes(path), path.string(), geometry, error)) << error;
        ASSERT_FALSE(geometry.indices.empty());
        ASSERT_EQ(geometry.indices.size() % 3, 0u);
        names.insert(path.stem().string());
        for (uint32_t i : geometry.indices)
            ASSERT_LT(i, geometry.vertices.size());
        // Back faces are culled, so a triangle wound against its normals disappears.
        int against = 0, triangles = 0;
        double volume = 0.0;
        for (size_t t = 0; t < geometry.indices.size(); t += 3) {
            const MeshVertex& a = geometry.vertices[geometry.indices[t]];
            const MeshVertex& b = geometry.vertices[geometry.indices[t + 1]];
            const MeshVertex& c = geometry.vertices[geometry.indices[t + 2]];
            const glm::vec3 pa(a.position[0], a.position[1], a.position[2]);
            const glm::vec3 pb(b.position[0], b.position[1], b.position[2]);
            const glm::vec3 pc(c.position[0], c.position[1], c.position[2]);
            const glm::vec3 face = glm::cross(pb - pa, pc - pa);
            volume += glm::dot(pa, glm::cross(pb, pc)) / 6.0;
            if (glm::length(face) < 1e-7f)
                continue;
            const glm::vec3 n = glm::vec3(a.normal[0], a.normal[1], a.normal[2]) +
                glm::vec3(b.normal[0], b.normal[1], b.normal[2]) +
                glm::vec3(c.normal[0], c.normal[1], c.normal[2]);
            ++triangles;
            against += glm::dot(face, n) <= 0.0f;
            EXPECT_NEAR(glm::length(glm::vec3(a.normal[0], a.normal[1], a.normal[2])), 1.0f, 1e-3f);
        }
        EXPECT_EQ(against, 0) << "of " << triangles << " triangles";
        if (path.stem() == "ground") {
            for (const MeshVertex& v : geometry.vertices)
                ASSERT_GT(v.normal[1], 0.99f) << "the floor should face up";
        } else {
            EXPECT_GT(volume, 0.0) << "the surface should enclose its inside";
        }
    }
    for (const char* name :
         {"titans4b", "ukkeli", "brazier", "rooms", "serpent", "rock", "ground", "sphere", "cube"})
        EXPECT_TRUE(names.count(name)) << "meshes/" << name << ".obj is missing";
    // The store loads every file of meshes/ as OBJ.
    size_t files = std::distance(fs::directory_iterator(kData / "meshes"), fs::directory_iterator());
    EXPECT_EQ(files, names.size());
}

TEST(ContentTracks, EverySourceHasATrackAndTheValuesMeanSomething)
{
    std::set<std::string> sources, tracks;
    for (const fs::path& path : filesIn(kData / "sync" / "src", ".txt"))
        sources.insert(path.stem().string());
    for (const fs::path& path : filesIn(kData / "sync", ".track"))
        tracks.insert(path.stem().string().substr(5)); // trak_NAME
    EXPECT_EQ(sources, tracks);

    for (const std::string& name : tracks)
        EXPECT_FALSE(loadTrack(name).empty()) << name;

    auto expectWholeIn = [](const std::string& name, int lo, int hi) {
        for (const SyncKey& key : loadTrack(name)) {
            EXPECT_EQ(key.value, std::floor(key.value)) << name << " row " << key.row;
            EXPECT_GE(key.value, lo) << name << " row " << key.row;
            EXPECT_LE(key.value, hi) << name << " row " << key.row;
            EXPECT_EQ(key.type, SYNC_KEY_STEP) << name << " row " << key.row << " should switch, not blend";
        }
    };
    expectWholeIn("effect", 0, 3);     // the demo's four effects
    expectWholeIn("overlay_id", 0, 3); // none, logo, credits, greets
    expectWholeIn("cam_num", 0, 4);    // the script gives each scene four or five cameras
    for (const char* name : {"p_overlay_alpha", "p_fade"})
        for (const SyncKey& key : loadTrack(name)) {
            EXPECT_GE(key.value, 0.0f) << name;
            EXPECT_LE(key.value, 1.0f) << name;
        }
    // Cuts land on beats: every switch of scene or camera is on the song's beat grid.
    const int rowsPerBeat = std::stoi(songSettings()["demo_rows_per_beat"]);
    for (const char* name : {"effect", "cam_num"})
        for (const SyncKey& key : loadTrack(name))
            EXPECT_EQ(key.row % rowsPerBeat, 0) << name << " row " << key.row << " falls between beats";
    // All four effects are shown.
    std::set<float> effects;
    for (const SyncKey& key : loadTrack("effect"))
        effects.insert(key.value);
    EXPECT_EQ(effects.size(), 4u);
}

class ContentMusic : public ::testing::Test {
protected:
    void SetUp() override
    {
        initializeSystem();
        setAssetSource(fsys::SOURCE_DIR, kData.string() + "/");
    }
    void TearDown() override
    {
        setAssetSource(fsys::SOURCE_DIR, "data/");
        cleanupSystem();
    }
};

TEST_F(ContentMusic, SongsOpenWithTheLengthsTheTracksAreWrittenFor)
{
    std::map<std::string, std::string> settings = songSettings();
    ASSERT_TRUE(settings.count("demo_song") && settings.count("demo_short_song") &&
                settings.count("demo_bpm") && settings.count("demo_rows_per_beat"));
    const double bpm = std::stod(settings["demo_bpm"]);
    const int rowsPerBeat = std::stoi(settings["demo_rows_per_beat"]);

    Song song(settings["demo_song"], bpm, Song::SONG_TRACKER, rowsPerBeat);
    const double length = song.getLength();
    // A production of two and a half to three minutes.
    EXPECT_GE(length, 150.0);
    EXPECT_LE(length, 180.0);
    // The last switch of effect and the end of the fade fall inside the song.
    const double rows = length * bpm / 60.0 * rowsPerBeat;
    EXPECT_LT(loadTrack("effect").back().row, rows);
    EXPECT_LE(loadTrack("p_fade").back().row, rows);
    EXPECT_GT(loadTrack("p_fade").back().row, rows - 32) << "the fade should end with the music";

    Song shortSong(settings["demo_short_song"], bpm, Song::SONG_TRACKER, rowsPerBeat);
    EXPECT_GT(shortSong.getLength(), 1.0);
    EXPECT_LE(shortSong.getLength(), 2.5);
}
