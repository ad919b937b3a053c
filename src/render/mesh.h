// Geometry on the GPU: one interleaved vertex buffer of MeshVertex, an optional
// 32-bit index buffer and the vertex array that records the attributes in use.
// Plus the two built-in shapes and the store of the meshes/ directory.
#pragma once

#include <epoxy/gl.h>
#include <glm/glm.hpp>

#include <cstdint>
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

#include "render/gl_object.h"

// The one vertex format of every mesh: 13 floats, no gaps.
struct MeshVertex {
    glm::vec4 position; // location 0
    glm::vec4 color;    // location 1
    glm::vec3 normal;   // location 2
    glm::vec2 texcoord; // location 3
};
static_assert(sizeof(MeshVertex) == 52, "MeshVertex must stay 52 bytes with no padding");

// The arguments of glVertexAttribPointer for one location.
struct VertexAttrib {
    GLint size = 0;
    GLenum type = GL_FLOAT;
    GLboolean normalized = GL_FALSE;
    GLsizei stride = 0;
    GLint offset = 0;
};

struct VertexLayout {
    bool attribEnabled[4] = {false, false, false, false};
    bool indexed = false;
    VertexAttrib attribs[4];
};

// Position, normal and texture coordinates, indexed: the quad and OBJ meshes.
VertexLayout texturedVertexLayout();
// Position and colour, not indexed: the tetrahedron.
VertexLayout colouredVertexLayout();

// The GL objects of one mesh; ibo holds nothing when the mesh is not indexed.
// Deleted in reverse order: index buffer, vertex buffer, vertex array.
struct MeshBuffers {
    VertexLayout layout;
    GLVertexArray vao;
    GLBuffer vbo;
    GLBuffer ibo;
};

class GLState;

class Mesh {
public:
    // Copies the data and creates the GL objects (needs a current GL context).
    Mesh(const VertexLayout& layout, const MeshVertex* vertices, int vertexCount, const uint32_t* indices,
         int indexCount);
    // The same, taking the arrays over instead of copying them.
    Mesh(const VertexLayout& layout, std::vector<MeshVertex> vertices, std::vector<uint32_t> indices);
    virtual ~Mesh();
    Mesh(const Mesh&) = delete;
    Mesh& operator=(const Mesh&) = delete;

    // Draws the whole mesh as primitive `mode` with whatever program is bound.
    virtual void draw(GLenum mode);
    // The same through the frame's state cache, leaving the vertex array bound.
    void drawWith(GLenum mode, GLState& state);

    const VertexLayout& getLayout() const { return layout; }
    const std::vector<MeshVertex>& getVertices() const { return vertices; }
    const std::vector<uint32_t>& getIndices() const { return indices; }
    int getVertexCount() const { return static_cast<int>(vertices.size()); }
    int getIndexCount() const { return static_cast<int>(indices.size()); }
    GLenum getIndexType() const { return GL_UNSIGNED_INT; }
    const MeshBuffers& getBuffers() const { return *buffers; }
    // Exchanges geometry and GL objects with `other`, so a mesh can be replaced
    // where instances point at it.
    void swapContents(Mesh& other);

private:
    void createBuffers();

    std::unique_ptr<MeshBuffers> buffers;
    std::vector<MeshVertex> vertices;
    VertexLayout layout;
    std::vector<uint32_t> indices;
};

// Two triangles covering clip space, texture coordinates (0, 0) bottom left to (1, 1) top right.
class QuadMesh : public Mesh {
public:
    QuadMesh();
};

// A small tetrahedron with red, yellow and magenta corners, drawn unindexed.
class TetraMesh : public Mesh {
public:
    TetraMesh();
};

// Reads the Wavefront OBJ file `path` (relative to the asset source) into a mesh
// with the textured layout. A file that cannot be read or parsed is a fatal error
// naming the file (and the line, for a parse error).
std::unique_ptr<Mesh> loadWavefrontObj(const std::string& path);
// The same without the fatal error: null with the reason (file and line) in `error`.
std::unique_ptr<Mesh> tryLoadWavefrontObj(const std::string& path, std::string& error);

// Owns meshes by name.
class MeshStore {
public:
    MeshStore();
    ~MeshStore();
    MeshStore(const MeshStore&) = delete;
    MeshStore& operator=(const MeshStore&) = delete;

    // Loads every file of meshes/ as OBJ, stored under its base name; prints each
    // load time to standard output. The number of files loaded.
    int loadAssets();
    // The mesh stored under `name`, still owned by the store; a missing name is fatal.
    Mesh* get(const std::string& name);
    bool exists(const std::string& name) const;
    // Stores `mesh` under `name`, destroying a mesh stored there before.
    void add(std::unique_ptr<Mesh> mesh, const std::string& name);
    // Reads the OBJ file of `name` again into the same Mesh (instances keep their
    // pointers). False with the reason when the file cannot be read or parsed;
    // the mesh is then unchanged.
    bool reload(const std::string& name, std::string& error);
    // The asset path each mesh of loadAssets came from, by name.
    const std::unordered_map<std::string, std::string>& assetPaths() const { return paths; }

private:
    std::unordered_map<std::string, std::unique_ptr<Mesh>> meshes;
    std::unordered_map<std::string, std::string> paths;
};
