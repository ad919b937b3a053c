/*
 * Keeps each mesh's geometry both in CPU arrays and in GL buffers, and fills a store of meshes
 * from OBJ files. Construction ends in createBuffers, which uploads the arrays and records the
 * attributes in a vertex array that both draw paths bind later. loadAssets lets worker threads
 * read and parse while the calling thread, which needs the GL context, builds the meshes in file
 * order. reload builds a complete new mesh and swaps its contents into the stored object, so
 * pointers to that object stay valid.
 */
#include "render/mesh.h"

#include "render/obj_loader.h"
#include "fsys/read_file.h"
#include "render/gl_state.h"
#include "fsys/source.h"
#include "core/log.h"
#include "core/startup_times.h"
#include "core/work_queue.h"
#include "render/mesh_cache.h"
#include "render/obj_loader.h"

#include <chrono>
#include <cstddef>
#include <cstdio>

namespace {

// The attributes are interleaved, so they share the stride of one whole vertex. The offset counts
// bytes from the start of a vertex: the normal follows two vec4 and begins at 32, the texture
// coordinates at 44.
VertexAttrib floatAttrib(GLint size, size_t offset)
{
    return VertexAttrib{size, GL_FLOAT, GL_FALSE, static_cast<GLsizei>(sizeof(MeshVertex)),
                        static_cast<GLint>(offset)};
}

} // namespace

VertexLayout texturedVertexLayout()
{
    VertexLayout layout;
    layout.indexed = true;
    // Location 1 stays off, so the colours in the vertices are uploaded but a shader reading that
    // location gets GL's current attribute value instead.
    layout.attribEnabled[0] = layout.attribEnabled[2] = layout.attribEnabled[3] = true;
    layout.attribs[0] = floatAttrib(4, offsetof(MeshVertex, position));
    layout.attribs[2] = floatAttrib(3, offsetof(MeshVertex, normal));
    layout.attribs[3] = floatAttrib(2, offsetof(MeshVertex, texcoord));
    return layout;
}

VertexLayout colouredVertexLayout()
{
    VertexLayout layout;
    layout.indexed = false;
    layout.attribEnabled[0] = layout.attribEnabled[1] = true;
    layout.attribs[0] = floatAttrib(4, offsetof(MeshVertex, position));
    layout.attribs[1] = floatAttrib(4, offsetof(MeshVertex, color));
    return layout;
}

// A count of zero or less yields an empty array without touching its pointer, which may then be
// null.
Mesh::Mesh(const VertexLayout& layout, const MeshVertex* vertices, int vertexCount, const uint32_t* indices,
           int indexCount)
    : Mesh(layout,
           vertexCount > 0 ? std::vector<MeshVertex>(vertices, vertices + vertexCount)
                           : std::vector<MeshVertex>(),
           indexCount > 0 ? std::vector<uint32_t>(indices, indices + indexCount) : std::vector<uint32_t>())
{
}

Mesh::Mesh(const VertexLayout& layout, std::vector<MeshVertex> vertices, std::vector<uint32_t> indices)
    : vertices(std::move(vertices))
    , layout(layout)
    , indices(std::move(indices))
{
    // Inside this body the names vertices and indices mean the parameters, already moved from.
    // createBuffers sees the members, which hold the data.
    createBuffers();
}

void Mesh::createBuffers()
{
    buffers = std::make_unique<MeshBuffers>();
    buffers->layout = layout;

    buffers->vao = genVertexArray();
    // Bound before the rest because the enabled attributes, their pointers and the element buffer
    // are all recorded in the vertex array bound at the time.
    glBindVertexArray(buffers->vao.id());
    for (GLuint i = 0; i < 4; ++i)
        if (layout.attribEnabled[i])
            glEnableVertexAttribArray(i);
    if (layout.indexed)
        buffers->ibo = genBuffer();

    buffers->vbo = genBuffer();
    // glVertexAttribPointer captures the buffer bound here, so this binding must stand until the
    // attribute loop is done.
    glBindBuffer(GL_ARRAY_BUFFER, buffers->vbo.id());
    glBufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(vertices.size() * sizeof(MeshVertex)),
                 vertices.data(), GL_STATIC_DRAW);
    for (GLuint i = 0; i < 4; ++i) {
        if (!layout.attribEnabled[i])
            continue;
        const VertexAttrib& a = layout.attribs[i];
        glVertexAttribPointer(i, a.size, a.type, a.normalized, a.stride,
                              reinterpret_cast<const void*>(static_cast<uintptr_t>(a.offset)));
    }
    if (layout.indexed) {
        // Binding it while the vertex array is bound stores it there, which is why the draw
        // methods never bind an index buffer.
        glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, buffers->ibo.id());
        glBufferData(GL_ELEMENT_ARRAY_BUFFER, static_cast<GLsizeiptr>(indices.size() * sizeof(uint32_t)),
                     indices.data(), GL_STATIC_DRAW);
    }
    glBindVertexArray(0);
    // The element buffer binding belongs to the vertex array; the array buffer binding is global.
    glBindBuffer(GL_ARRAY_BUFFER, 0);
}

void Mesh::swapContents(Mesh& other)
{
    // All four go together: the draw methods take their counts and the indexed choice from the CPU
    // side, and these must match the buffers. The former GL objects now belong to the other mesh
    // and die with it.
    std::swap(buffers, other.buffers);
    std::swap(vertices, other.vertices);
    std::swap(layout, other.layout);
    std::swap(indices, other.indices);
}

Mesh::~Mesh() = default;

void Mesh::draw(GLenum mode)
{
    glBindVertexArray(buffers->vao.id());
    // The null pointer is a byte offset, the start of the index buffer recorded in the vertex
    // array.
    if (layout.indexed)
        glDrawElements(mode, getIndexCount(), GL_UNSIGNED_INT, nullptr);
    else
        glDrawArrays(mode, 0, getVertexCount());
    glBindVertexArray(0);
}

void Mesh::drawWith(GLenum mode, GLState& state)
{
    state.bindVertexArray(buffers->vao.id());
    state.applyTextures();
    if (layout.indexed)
        glDrawElements(mode, getIndexCount(), GL_UNSIGNED_INT, nullptr);
    else
        glDrawArrays(mode, 0, getVertexCount());
}

namespace {

MeshVertex quadVertex(float x, float y, float u, float v)
{
    MeshVertex vertex;
    vertex.position = glm::vec4(x, y, 0.0f, 1.0f);
    vertex.color = glm::vec4(1.0f);
    vertex.normal = glm::vec3(0.0f, 0.0f, 1.0f);
    vertex.texcoord = glm::vec2(u, v);
    return vertex;
}

// Corners run bottom left, top left, bottom right, top right, the order that the indices in
// QuadMesh rely on.
std::vector<MeshVertex> quadVertices()
{
    return {quadVertex(-1, -1, 0, 0), quadVertex(-1, 1, 0, 1), quadVertex(1, -1, 1, 0),
            quadVertex(1, 1, 1, 1)};
}

// Four faces of three vertices, each counterclockwise seen from outside. Corners are repeated
// because their colour depends on the face: left is yellow in two faces but magenta in the base,
// so one shared vertex could not serve them all.
std::vector<MeshVertex> tetraVertices()
{
    const glm::vec4 top(0.0f, 0.65f, 0.0f, 1.0f);
    const glm::vec4 back(0.0f, -0.35f, -1.0f, 1.0f);
    const glm::vec4 left(-0.87f, -0.35f, 0.5f, 1.0f);
    const glm::vec4 right(0.87f, -0.35f, 0.5f, 1.0f);
    const glm::vec4 red(1, 0, 0, 1);
    const glm::vec4 yellow(1, 1, 0, 1);
    const glm::vec4 magenta(1, 0, 1, 1);
    auto v = [](const glm::vec4& position, const glm::vec4& color) {
        MeshVertex vertex;
        vertex.position = position;
        vertex.color = color;
        return vertex;
    };
    return {
        v(top, red),   v(back, red), v(left, yellow), v(back, red), v(top, red),   v(right, magenta),
        v(right, red), v(top, red),  v(left, yellow), v(back, red), v(right, red), v(left, magenta),
    };
}

} // namespace

// Triangles 0, 2, 1 and 1, 2, 3 share the diagonal from top left to bottom right; both run
// counterclockwise, facing +z like the normals.
QuadMesh::QuadMesh()
    : Mesh(texturedVertexLayout(), quadVertices(), {0, 2, 1, 1, 2, 3})
{
}

TetraMesh::TetraMesh()
    : Mesh(colouredVertexLayout(), tetraVertices(), {})
{
}

MeshStore::MeshStore() = default;
MeshStore::~MeshStore() = default;

int MeshStore::loadAssets()
{
    const StartupPhase phase("meshes");
    const std::string meshDir = "meshes/";
    std::vector<std::string> files;
    fsys::listDirectoryFiles(meshDir, files);
    globalLog->debug("Loading meshes from %s", meshDir.c_str());
    // Files are read and parsed (or taken from the mesh cache) on worker threads;
    // the log lines and uploads follow here in the files' order. A file the
    // workers could not read or parse goes the ordinary way, which reports it.
    using Clock = std::chrono::steady_clock;
    struct Parsed {
        ObjGeometry geometry;
        bool ok = false;
        Clock::duration time{};
    };
    // Sized once before the workers start, so each can fill its own element without a lock.
    // Everything the workers refer to is declared ahead of them and thus destroyed after them.
    std::vector<Parsed> parsed(files.size());
    const MeshCache cache = MeshCache::fromEnvironment();
    WorkQueue workers(files.size(), [&](size_t i) {
        const auto start = Clock::now();
        parsed[i].ok = readObjGeometry(meshDir + files[i], cache, parsed[i].geometry);
        parsed[i].time = Clock::now() - start;
    });
    for (size_t i = 0; i < files.size(); ++i) {
        const std::string& file = files[i];
        // Nothing in parsed[i] may be read before its worker has finished; later files may already
        // be done and simply wait their turn.
        workers.waitFor(i);
        const auto start = Clock::now();
        std::unique_ptr<Mesh> mesh;
        if (parsed[i].ok) {
            globalLog->debug("Loading %s", (meshDir + file).c_str());
            mesh = std::make_unique<Mesh>(texturedVertexLayout(), std::move(parsed[i].geometry.vertices),
                                          std::move(parsed[i].geometry.indices));
        } else {
            workers.waitAll(); // a parse error ends the process: no worker may still run then
            // Reads the file afresh, so one that has become readable in the meantime is still
            // loaded.
            mesh = loadWavefrontObj(meshDir + file);
        }
        // Worker time plus time spent here, without the wait, as start is taken after it: 30 ms of
        // parsing and 5 ms of upload print as 35 ms.
        const auto elapsed = parsed[i].time + (Clock::now() - start);
        std::printf("%s took %d ms\n", "mesh = loadWavefrontObj(meshDir + file)",
                    static_cast<int>(std::chrono::duration_cast<std::chrono::milliseconds>(elapsed).count()));
        std::fflush(stdout);
        // When two files share a base name the later one replaces both the mesh and its path,
        // keeping the two maps in step. The returned count still includes both files.
        add(std::move(mesh), fsys::extractBasename(file));
        paths[fsys::extractBasename(file)] = meshDir + file;
    }
    return static_cast<int>(files.size());
}

Mesh* MeshStore::get(const std::string& name)
{
    auto found = meshes.find(name);
    // The error call ends the process, so the end iterator is not dereferenced below.
    if (found == meshes.end())
        globalLog->error("Couldn't find mesh %s", name.c_str());
    return found->second.get();
}

bool MeshStore::exists(const std::string& name) const
{
    return meshes.find(name) != meshes.end();
}

bool MeshStore::reload(const std::string& name, std::string& error)
{
    const auto mesh = meshes.find(name);
    const auto path = paths.find(name);
    // A mesh stored through add alone has no path to read from and is refused like an unknown
    // name.
    if (mesh == meshes.end() || path == paths.end()) {
        error = "no mesh named " + name;
        return false;
    }
    std::unique_ptr<Mesh> fresh = tryLoadWavefrontObj(path->second, error);
    if (!fresh)
        return false;
    // Reached only with a complete new mesh, so a failed read or parse leaves the old one in
    // place. Afterwards fresh holds the old geometry and GL objects and deletes them on return,
    // which needs the GL context.
    mesh->second->swapContents(*fresh);
    return true;
}

void MeshStore::add(std::unique_ptr<Mesh> mesh, const std::string& name)
{
    meshes[name] = std::move(mesh);
}

std::unique_ptr<Mesh> tryLoadWavefrontObj(const std::string& path, std::string& error)
{
    const fsys::FileRead file = fsys::readFile(fsys::buildDataPath(path), fsys::FileKind::Mesh);
    if (!file) {
        error = file.error;
        return nullptr;
    }
    ObjGeometry geometry;
    if (!parseWavefrontObj(file.bytes, path, geometry, error))
        return nullptr;
    return std::make_unique<Mesh>(texturedVertexLayout(), std::move(geometry.vertices),
                                  std::move(geometry.indices));
}

// Follows the same steps as tryLoadWavefrontObj, but logs the file between reading and parsing, so
// the log names it before any parse error.
std::unique_ptr<Mesh> loadWavefrontObj(const std::string& path)
{
    const fsys::FileRead file = fsys::readFile(fsys::buildDataPath(path), fsys::FileKind::Mesh);
    if (!file)
        globalLog->error("Couldn't open file %s", file.error.c_str());
    globalLog->debug("Loading %s", path.c_str());
    ObjGeometry geometry;
    std::string error;
    if (!parseWavefrontObj(file.bytes, path, geometry, error))
        globalLog->error("%s", error.c_str());
    return std::make_unique<Mesh>(texturedVertexLayout(), std::move(geometry.vertices),
                                  std::move(geometry.indices));
}
