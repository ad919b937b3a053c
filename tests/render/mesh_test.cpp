// Meshes on a real GL context: the built-in shapes as drawn, the GL objects'
// lifetime, and the store filled from meshes/.
#include "fsys/source.h"
#include "render/mesh.h"
#include "support/gl_context.h"
#include "support/std_regex.h"
#include "support/temp_dir.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

namespace {

// Returns the shader even when it fails to compile: EXPECT_TRUE records the failure and goes on,
// so the caller gets a name it can still attach and must delete.
GLuint compile(GLenum stage, const char* source)
{
    const GLuint shader = glCreateShader(stage);
    glShaderSource(shader, 1, &source, nullptr);
    glCompileShader(shader);
    GLint ok = 0;
    glGetShaderiv(shader, GL_COMPILE_STATUS, &ok);
    EXPECT_TRUE(ok);
    return shader;
}

// A program that shows one vertex attribute as the colour.
GLuint attributeProgram(const char* attributeDeclaration, const char* colour)
{
    // The declaration and the colour expression are pasted into the vertex shader as text, so the
    // expression must be a vec4 and may use the name the declaration gives. Positions go to
    // gl_Position unchanged: a mesh's own coordinates are taken as clip space.
    const std::string vertex = std::string("#version 330 core\n"
                                           "layout(location = 0) in vec4 position;\n") +
        attributeDeclaration + "\nout vec4 shown;\nvoid main() { gl_Position = position; shown = " + colour +
        "; }\n";
    const char* fragment =
        "#version 330 core\nin vec4 shown;\nout vec4 colour;\nvoid main() { colour = shown; }\n";
    const GLuint program = glCreateProgram();
    const GLuint vs = compile(GL_VERTEX_SHADER, vertex.c_str());
    const GLuint fs = compile(GL_FRAGMENT_SHADER, fragment);
    glAttachShader(program, vs);
    glAttachShader(program, fs);
    glLinkProgram(program);
    // The program keeps its attached shaders alive. Deleting them here flags them, and GL frees
    // them together with the program when the caller deletes it.
    glDeleteShader(vs);
    glDeleteShader(fs);
    GLint ok = 0;
    glGetProgramiv(program, GL_LINK_STATUS, &ok);
    EXPECT_TRUE(ok);
    return program;
}

TEST(Mesh, QuadCoversTheViewportWithTextureCoordinatesFromBottomLeft)
{
    GLContext gl(64, 32);
    const GLuint program =
        attributeProgram("layout(location = 3) in vec2 texcoord;", "vec4(texcoord, 0.0, 1.0)");
    glUseProgram(program);
    glEnable(GL_CULL_FACE); // the engine culls back faces: the quad must face forward
    // The cleared blue marks missed pixels: the shader writes 0 to blue, so blue left after the
    // draw means the quad did not cover that pixel.
    glClearColor(0, 0, 1, 0);
    glClear(GL_COLOR_BUFFER_BIT);
    QuadMesh quad;
    quad.draw(GL_TRIANGLES);
    EXPECT_NO_GL_ERROR();

    const std::vector<uint8_t> pixels = gl.readPixels(); // bottom row first
    for (int y = 0; y < gl.height(); ++y) {
        for (int x = 0; x < gl.width(); ++x) {
            const uint8_t* p = &pixels[(static_cast<size_t>(y) * gl.width() + x) * 4];
            // The colour is the texture coordinate at the pixel's centre, scaled to 0..255 and
            // rounded. Column 0 of 64 gives 0.5 / 64 * 255 + 0.5 = 2.49, so 2, and column 63 gives
            // 253; row 0 of 32 gives 4.
            const int u = static_cast<int>((x + 0.5f) / gl.width() * 255.0f + 0.5f);
            const int v = static_cast<int>((y + 0.5f) / gl.height() * 255.0f + 0.5f);
            ASSERT_NEAR(p[0], u, 2) << "at " << x << "," << y;
            ASSERT_NEAR(p[1], v, 2) << "at " << x << "," << y;
            ASSERT_EQ(p[2], 0) << "uncovered at " << x << "," << y;
        }
    }
    glDeleteProgram(program);
}

TEST(Mesh, TetraDrawsItsVertexColours)
{
    GLContext gl(32, 32);
    const GLuint program = attributeProgram("layout(location = 1) in vec4 colour;", "colour");
    glUseProgram(program);
    glClearColor(0, 0, 0, 0);
    glClear(GL_COLOR_BUFFER_BIT);
    TetraMesh tetra;
    EXPECT_FALSE(tetra.getLayout().indexed);
    EXPECT_EQ(tetra.getVertexCount(), 12);
    tetra.draw(GL_TRIANGLES);
    EXPECT_NO_GL_ERROR();

    // The centre lies on the front face: red at the top and right corners, yellow at the left.
    const std::vector<uint8_t> pixels = gl.readPixels();
    const uint8_t* centre = &pixels[(16 * 32 + 16) * 4];
    EXPECT_GT(centre[0], 240);
    // Green comes from the yellow corner alone, so a value between these bounds shows that the
    // corner colours are blended across the face; a flat red or yellow face would give 0 or 255.
    EXPECT_GT(centre[1], 40);
    EXPECT_LT(centre[1], 200);
    EXPECT_EQ(centre[2], 0);
    const uint8_t* corner = &pixels[0];
    EXPECT_EQ(corner[0], 0) << "the tetrahedron is small and leaves the corners empty";
    glDeleteProgram(program);
}

TEST(Mesh, KeepsItsOwnCopyAndFreesItsGLObjects)
{
    GLContext gl;
    MeshVertex vertices[3];
    vertices[1].position = glm::vec4(1, 2, 3, 1);
    uint32_t indices[3] = {0, 1, 2};
    auto mesh = std::make_unique<Mesh>(texturedVertexLayout(), vertices, 3, indices, 3);
    // The arrays are changed after the mesh is built, so the checks below fail if it kept pointers
    // to them instead of a copy.
    vertices[1].position = glm::vec4(9);
    indices[1] = 7;
    EXPECT_EQ(mesh->getVertices()[1].position, glm::vec4(1, 2, 3, 1));
    EXPECT_EQ(mesh->getIndices()[1], 1u);
    EXPECT_EQ(mesh->getIndexType(), static_cast<GLenum>(GL_UNSIGNED_INT));

    const GLuint vao = mesh->getBuffers().vao.id();
    const GLuint vbo = mesh->getBuffers().vbo.id();
    const GLuint ibo = mesh->getBuffers().ibo.id();
    ASSERT_TRUE(glIsVertexArray(vao));
    ASSERT_TRUE(glIsBuffer(vbo));
    ASSERT_TRUE(glIsBuffer(ibo));
    GLint size = 0;
    glBindBuffer(GL_ARRAY_BUFFER, vbo);
    glGetBufferParameteriv(GL_ARRAY_BUFFER, GL_BUFFER_SIZE, &size);
    // A vertex is 52 bytes without padding: position 16, colour 16, normal 12 and texture
    // coordinate 8.
    EXPECT_EQ(size, 3 * 52);
    glBindBuffer(GL_ARRAY_BUFFER, 0);

    mesh.reset();
    EXPECT_FALSE(glIsVertexArray(vao));
    EXPECT_FALSE(glIsBuffer(vbo));
    EXPECT_FALSE(glIsBuffer(ibo));
}

const char* const kTriangle = "v 0 0 0\nv 1 0 0\nv 0 1 0\nf 1 2 3\n";
const char* const kQuad = "v 0 0 0\nv 1 0 0\nv 1 1 0\nv 0 1 0\nf 1 2 3 4\n";

TEST(MeshStore, LoadsEveryFileUnderItsBaseNameAndPrintsTimings)
{
    GLContext gl;
    TempDir dir;
    dir.write("meshes/ship.obj", kTriangle);
    dir.write("meshes/ship.txt", kQuad); // same base name: the later listed one stays
    dir.write("meshes/rock.obj", kQuad);
    dir.write("meshes/sub/ignored.obj", kTriangle);
    fsys::setAssetSource(fsys::SOURCE_DIR, dir.str());
    std::vector<std::string> listing;
    fsys::listDirectoryFiles("meshes/", listing);

    MeshStore store;
    testing::internal::CaptureStdout();
    EXPECT_EQ(store.loadAssets(), 3);
    const std::string out = testing::internal::GetCapturedStdout();
    EXPECT_THAT(out,
                MatchesStdRegex("(mesh = loadWavefrontObj\\(meshDir \\+ file\\) took [0-9]+ ms\n){3}"));

    EXPECT_TRUE(store.exists("rock"));
    EXPECT_TRUE(store.exists("ship"));
    EXPECT_FALSE(store.exists("ship.obj"));
    EXPECT_FALSE(store.exists("ignored"));
    EXPECT_EQ(store.get("rock")->getIndexCount(), 6);
    // Directory order depends on the file system, so the expected winner is derived from the
    // listing. For rock.obj, ship.obj, ship.txt the positions are 1 and 2, so the quad with 6
    // indices must have stayed; in the opposite order it is the triangle with 3.
    size_t shipTxt = 0, shipObj = 0;
    for (size_t i = 0; i < listing.size(); ++i) {
        if (listing[i] == "ship.txt")
            shipTxt = i;
        if (listing[i] == "ship.obj")
            shipObj = i;
    }
    EXPECT_EQ(store.get("ship")->getIndexCount(), shipTxt > shipObj ? 6 : 3);
}

TEST(MeshStore, AddReplacesAndDestroysThePreviousMesh)
{
    GLContext gl;
    MeshStore store;
    store.add(std::make_unique<QuadMesh>(), "quad");
    const GLuint oldVao = store.get("quad")->getBuffers().vao.id();
    // The new mesh is constructed before add() runs, while the old one still holds its vertex
    // array. GL therefore cannot give the old name to the new mesh, and the check below sees just
    // the old object's end.
    store.add(std::make_unique<TetraMesh>(), "quad");
    EXPECT_FALSE(glIsVertexArray(oldVao));
    EXPECT_EQ(store.get("quad")->getVertexCount(), 12);
}

TEST(MeshStoreDeathTest, MissingNamesAndDirectoriesAreFatal)
{
    TempDir dir;
    fsys::setAssetSource(fsys::SOURCE_DIR, dir.str());
    MeshStore store;
    EXPECT_FALSE(store.exists("nope"));
    EXPECT_FALSE(store.exists("nope")); // asking does not create an entry
    // EXPECT_EXIT runs the statement in a child process and matches its stderr, so the exit does
    // not end the test run and the store here stays as it was.
    EXPECT_EXIT(store.get("nope"), ::testing::ExitedWithCode(1), "ERROR: Couldn't find mesh nope");
    EXPECT_EXIT(store.loadAssets(), ::testing::ExitedWithCode(1),
                "ERROR: Couldn't open directory .*meshes/ for listing");
}

} // namespace
