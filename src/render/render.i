// Script commands of the rendering engine. Three groups, kept apart so each can grow on its own.

// ---- shaders and framebuffers ----

%{
#include "render/framebuffer.h"
#include "render/shader.h"
%}

// Shaders and their programs reach scripts as plain handles only.
class Shader;
class ShaderProgram;

class ShaderMap {
public:
    ShaderMap();
    ~ShaderMap();
    ShaderProgram* loadFile(std::string filename);
    Shader* get(std::string basename);
    void reloadShaders(bool force_reload = false);
};

// ---- textures and meshes ----

%{
#include "render/mesh.h"
#include "render/texture.h"
%}

// Meshes and textures reach scripts as plain handles only.
class Mesh;
class Texture;

class MeshStore {
public:
    MeshStore();
    ~MeshStore();
    int loadAssets();
    Mesh* get(std::string name);
    bool exists(std::string name);
};

class TextureStore {
public:
    TextureStore();
    ~TextureStore();
    int loadTextureAssets();
    Texture* get(std::string name);
};

// ---- pipeline, materials, asset store, cameras, lights, instances, scenes ----
