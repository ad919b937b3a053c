/*
 * Binds the four references without copying, so users reach the original stores.
 */
#include "render/asset_store.h"

AssetStore::AssetStore(MaterialStore& materials, TextureStore& textures, ShaderMap& shaders,
                       MeshStore& meshes)
    : materials(materials)
    , textures(textures)
    , shaders(shaders)
    , meshes(meshes)
{
}
