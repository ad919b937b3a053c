// A small world for the demo's tests: a real window and song, the engine's own
// shaders and textures from data/, and one test scene registered under the
// names every effect looks up ("pate", "rooms", "matelija").
#pragma once

#include <gtest/gtest.h>

#include <epoxy/gl.h>

#include <memory>
#include <string>
#include <vector>

#include "support/test_paths.h"
#include "support/gl_context.h"
#include "audio/audio_system.h"
#include "audio/song.h"
#include "demo/test_demo.h"
#include "fsys/source.h"
#include "core/settings.h"
#include "platform/window.h"
#include "render/asset_store.h"
#include "render/material.h"
#include "render/mesh.h"
#include "render/scene.h"
#include "render/shader.h"
#include "render/texture.h"

inline constexpr int kTestWidth = 128;
inline constexpr int kTestHeight = 72;

// A light shining from `position` at the origin; shadow-casting when asked.
inline Light* newLight(glm::vec3 position, bool shadow, bool enabled = true, float energy = 12.0f)
{
    return new Light(position, -position, glm::vec3(1.0f, 0.9f, 0.8f), energy, 75.0f, 1.0f, shadow, enabled);
}

// A scene: a floor, a box named "_ukkeli", a small box named "_empty.emit", a
// camera looking at the box and a shadow-casting light.
inline std::unique_ptr<Scene> makeTestScene(MeshStore& meshes, Material* material, bool withLight = true)
{
    auto scene = std::make_unique<Scene>();
    Mesh* cube = meshes.get("cube");
    scene->addPointerToScene(new Instance(cube, material, glm::vec3(0.0f, -0.5f, 0.0f),
                                          glm::vec3(12.0f, 0.5f, 12.0f), glm::quat(1.0f, 0.0f, 0.0f, 0.0f)));
    scene->addPointerToScene("_ukkeli",
                             new Instance(cube, material, glm::vec3(0.0f, 1.0f, 0.0f), glm::vec3(1.0f),
                                          glm::quat(1.0f, 0.0f, 0.0f, 0.0f)));
    scene->addPointerToScene("_empty.emit",
                             new Instance(cube, material, glm::vec3(2.0f, 0.5f, 1.0f), glm::vec3(0.3f),
                                          glm::quat(1.0f, 0.0f, 0.0f, 0.0f)));
    auto* camera = new Camera();
    camera->setPerspective(60.0f, 1280.0f, 720.0f, 0.1f, 100.0f);
    camera->lookAt(glm::vec3(0.0f, 5.0f, 11.0f), glm::vec3(0.0f, 1.0f, 0.0f));
    scene->giveCamera(camera);
    if (withLight)
        scene->giveLight(newLight(glm::vec3(5.0f, 9.0f, 6.0f), true));
    return scene;
}

class DemoWorld : public ::testing::Test {
protected:
    void SetUp() override
    {
        fsys::setAssetSource(fsys::SOURCE_DIR, std::string(braskSourceDir()) + "/data/");
        initializeSystem();
        Settings settings(kTestWidth, kTestHeight, false, false, "demo test");
        window = std::make_unique<Window>(settings);
        song = std::make_unique<Song>("music/short.xm", 125.0, Song::SONG_TRACKER);
        meshes = std::make_unique<MeshStore>();
        textures = std::make_unique<TextureStore>();
        shaders = std::make_unique<ShaderMap>();
        materials = std::make_unique<MaterialStore>();
        textures->loadTextureAssets();
        std::vector<std::string> files;
        fsys::listDirectoryFiles("shaders/", files);
        for (const std::string& file : files)
            if (file != shaderFileLeftOut)
                shaders->loadFile(file);
        meshes->add(loadWavefrontObj("meshes/cube.obj"), "cube");
        // The demo asks for this mesh; the cube stands in for the statue.
        meshes->add(loadWavefrontObj("meshes/cube.obj"), "titans4b");
        assets = std::make_unique<AssetStore>(*materials, *textures, *shaders, *meshes);
        material = new Material("test", shaders->get("geometry"), textures->get("checker"),
                                textures->get("black"), 64.0f, 1.0f, glm::vec3(1.0f));
        materials->addMaterial("test", material);
    }

    void TearDown() override
    {
        demo.reset();
        scenes.clear();
        assets.reset();
        materials.reset();
        shaders.reset();
        textures.reset();
        meshes.reset();
        song.reset();
        window.reset();
        cleanupSystem();
    }

    // The demo with `scene` registered under every name the effects use.
    void makeDemo(bool withLight = true)
    {
        demo = std::make_unique<TestDemo>(*window, *song, *assets);
        scenes.push_back(makeTestScene(*meshes, material, withLight));
        for (const char* name : {"pate", "rooms", "matelija"})
            demo->getSceneMap()[name] = scenes.back().get();
    }

    Scene* scene() { return scenes.back().get(); }

    // RGBA bytes of the window's framebuffer, bottom row first.
    std::vector<unsigned char> readScreen()
    {
        glBindFramebuffer(GL_FRAMEBUFFER, 0);
        std::vector<unsigned char> pixels(kTestWidth * kTestHeight * 4);
        glPixelStorei(GL_PACK_ALIGNMENT, 1);
        glReadPixels(0, 0, kTestWidth, kTestHeight, GL_RGBA, GL_UNSIGNED_BYTE, pixels.data());
        return pixels;
    }

    // A file of shaders/ that SetUp does not load (a data set from before it).
    std::string shaderFileLeftOut;
    std::unique_ptr<Window> window;
    std::unique_ptr<Song> song;
    std::unique_ptr<MeshStore> meshes;
    std::unique_ptr<TextureStore> textures;
    std::unique_ptr<ShaderMap> shaders;
    std::unique_ptr<MaterialStore> materials;
    std::unique_ptr<AssetStore> assets;
    Material* material = nullptr; // owned by the material store
    std::vector<std::unique_ptr<Scene>> scenes;
    std::unique_ptr<TestDemo> demo;
};
