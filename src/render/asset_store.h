// The four asset stores handed to the demo as one argument. Owns none of them;
// they must outlive it.
#pragma once

class MaterialStore;
class TextureStore;
class ShaderMap;
class MeshStore;

class AssetStore {
public:
    AssetStore(MaterialStore& materials, TextureStore& textures, ShaderMap& shaders, MeshStore& meshes);

    MaterialStore& materials;
    TextureStore& textures;
    ShaderMap& shaders;
    MeshStore& meshes;
};
