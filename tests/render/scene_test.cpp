// Scenes: ownership and graph operations, drawing with one program switch per
// material change, and a scene built entirely through the script commands.
#include "render/scene.h"

#include <glm/gtc/matrix_transform.hpp>

#include <cstdint>
#include <cstdio>
#include <string>

#include "demo/demo_base.h"
#include "host/app.h"
#include "host/script_handles.h"
#include "render/material.h"
#include "render/mesh.h"
#include "scene_fixture.h"

using scene_fixture::Rgba;
using scene_fixture::SceneGL;
using scene_fixture::UseProgramCounter;

namespace {

// A renderable the scene must pass over.
class Hidden : public Renderable {
public:
    // The material is borrowed and must outlive this object. The test hands over one that has a
    // shader, so invisibility is the only reason left for the scene to pass this renderable over.
    explicit Hidden(Material* material)
        : material(material)
    {
    }
    // Draws nothing and only counts, so a test can tell "was skipped" from "was drawn but cannot
    // be seen in the picture".
    void render() override { ++renders; }
    Material* getRenderMaterial() override { return material; }
    const glm::mat4* getRenderTransformation() override { return &transformation; }
    bool isVisible() override { return false; }

    Material* material;
    glm::mat4 transformation{1.0f};
    int renders = 0;
};

// Close to the expected colour (the GL rounds 127.5 either way).
void expectColour(const Rgba& actual, const Rgba& expected, const char* where)
{
    // A failed ASSERT leaves only this helper, not the calling test, but it does so before the
    // loop can index past the end of a short pixel.
    ASSERT_EQ(actual.size(), 4u);
    for (int i = 0; i < 4; ++i)
        EXPECT_NEAR(actual[i], expected[i], 2) << where << ", channel " << i;
}

// Full red under a light sum of 0.5: 255 * 0.5 = 127.5, which is stored as 127 or 128. Both lie
// within the tolerance of 2.
const Rgba kHalfRed{128, 0, 0, 255};
const Rgba kGreen{0, 255, 0, 255};
const Rgba kBlack{0, 0, 0, 255};

// The camera every drawn scene here uses: at (0, 0, 5) looking down -z, so a
// 2 x 2 quad at x = -2.5, 0 and 2.5 covers pixels around x = 15, 32 and 48 of the
// 64 x 64 picture.
Camera frontCamera()
{
    // The first angle is a quarter turn about x, which for these Euler angles means looking level
    // along -z; the script test further down checks that direction. With 2.5 units covering about
    // 16 pixels at distance 5, one unit in the plane z = 0 is about 6.4 pixels.
    return Camera(glm::vec3(0, 0, 5), glm::vec3(1.5707964f, 0, 0), 1.0f, 0.1f, 100.0f);
}

// The enabled lights add up to 0.25 + 0.25 = 0.5, so lit red comes out at half brightness. The
// disabled light is a full 1.0: if it were counted, the sum would be 1.5 and red would saturate at
// 255 instead of 128.
std::vector<Light> twoLightsAndAnOffOne()
{
    // This constructor takes a colour and a separate factor, and the intensity is their product,
    // here 0.25 per channel. Its last two flags are shadow and enabled, in that order. The shorter
    // constructor below takes the intensity directly.
    Light shadow({0, 5, 5}, {0, -1, -1}, {1, 1, 1}, 0.25f, 75, 1, true, true);
    Light other({1, 1, 1}, {0.25f, 0.25f, 0.25f}, {0, 0, -1}, 10, true);
    Light off({1, 1, 1}, {1, 1, 1}, {0, 0, -1}, 10, false);
    return {shadow, other, off};
}

class SceneTest : public SceneGL {
protected:
    // Sets the viewport to the whole picture, because the pixel positions tested later assume it,
    // and fills it with the opaque black that the background checks compare with.
    void clear()
    {
        glViewport(0, 0, gl.width(), gl.height());
        glClearColor(0, 0, 0, 1);
        glClear(GL_COLOR_BUFFER_BIT);
    }

    // The drawing order does not matter here, since the quads do not overlap. At about 6.4 pixels
    // per unit they span x = 10 to 22, 26 to 38 and 42 to 54, so x = 24 falls into the narrow gap
    // between the left and the centre quad. Moving the camera or the quads means choosing new
    // sample points.
    void expectThreeQuads()
    {
        expectColour(pixel(15, 32), kHalfRed, "left quad");
        expectColour(pixel(32, 32), kGreen, "centre quad");
        expectColour(pixel(48, 32), kHalfRed, "right quad");
        expectColour(pixel(4, 32), kBlack, "left of everything");
        expectColour(pixel(32, 58), kBlack, "above the centre quad");
        expectColour(pixel(24, 32), kBlack, "between the quads");
    }
};

TEST_F(SceneTest, GiveLightKeepsACopyOfTheValuesAtTheTimeOfTheCall)
{
    Scene scene;
    // Allocated with new because the scene takes the light over. The pointer is dead after the
    // call, so the checks below read only the scene's own copy.
    auto* light = new Light({1, 2, 3}, {4, 5, 6}, {0, 0, -1}, 2, true);
    scene.giveLight(light); // destroyed here: the sanitizer build catches any later use
    ASSERT_EQ(scene.lights.size(), 1u);
    EXPECT_EQ(scene.lights[0].position, glm::vec3(1, 2, 3));
    EXPECT_EQ(scene.lights[0].intensity, glm::vec3(4, 5, 6));
    EXPECT_TRUE(scene.lights[0].enabled);
    // Null is accepted quietly and must not append a default light.
    scene.giveLight(nullptr);
    EXPECT_EQ(scene.lights.size(), 1u);
}

TEST_F(SceneTest, GraphAnswers)
{
    Scene scene;
    // Neither mesh nor material is needed, because the graph operations never draw. The instances
    // live on the stack: being in the graph does not make the scene their owner.
    Instance a(nullptr, nullptr);
    Instance b(nullptr, nullptr);
    EXPECT_TRUE(scene.addToGraph(&a));
    // The result says whether the instance is in the graph afterwards, not whether it was newly
    // inserted. Adding it twice therefore succeeds both times and leaves one entry.
    EXPECT_TRUE(scene.addToGraph(&a));
    EXPECT_EQ(scene.graph.size(), 1u);
    EXPECT_FALSE(scene.removeFromGraph(&b));
    EXPECT_EQ(scene.graph.size(), 1u);
    EXPECT_TRUE(scene.removeFromGraph(&a));
    EXPECT_TRUE(scene.graph.empty());
    EXPECT_FALSE(scene.addToGraph(nullptr));
    EXPECT_TRUE(scene.graph.empty());
}

TEST_F(SceneTest, ResetGraphKeepsExactlyTheOwnedInstances)
{
    Scene scene;
    // This one is on the stack and only ever enters the graph, while the next two are handed over
    // for the scene to own and so must come from new.
    Instance graphOnly(nullptr, nullptr);
    auto* owned = new Instance(nullptr, nullptr);
    auto* named = new Instance(nullptr, nullptr);
    EXPECT_TRUE(scene.addPointerToScene(owned));
    EXPECT_TRUE(scene.addPointerToScene("figure", named));
    scene.addToGraph(&graphOnly);
    // Leaving the graph does not end ownership, so the reset has to bring this instance back.
    scene.removeFromGraph(owned);
    scene.resetGraph();
    // Comparing whole graphs checks both directions at once: the instance that was only in the
    // graph is gone, and both owned ones are present, whether or not they were there just before
    // the reset.
    EXPECT_EQ(scene.graph, (Scenegraph_t{owned, named}));
}

TEST_F(SceneTest, AddPointerToSceneNamesOnlyNonEmptyNamesAndOwnsOnce)
{
    Scene scene;
    auto* first = new Instance(nullptr, nullptr);
    auto* second = new Instance(nullptr, nullptr);
    // An empty name still transfers ownership but creates no entry in the name map.
    EXPECT_TRUE(scene.addPointerToScene("", first));
    EXPECT_EQ(scene.instances.size(), 1u);
    EXPECT_TRUE(scene.namedInstances.empty());

    EXPECT_TRUE(scene.addPointerToScene("figure", first)); // already owned: only named
    EXPECT_EQ(scene.instances.size(), 1u);
    // The name moves to the second instance, but the first stays owned: two instances, one name.
    // Replacing a name must not destroy the instance that held it before.
    EXPECT_TRUE(scene.addPointerToScene("figure", second));
    EXPECT_EQ(scene.instances.size(), 2u);
    EXPECT_EQ(scene.namedInstances.size(), 1u);
    EXPECT_EQ(scene.namedInstances.at("figure"), second);
    EXPECT_FALSE(scene.addPointerToScene("none", nullptr));
    EXPECT_EQ(scene.instances.size(), 2u);
}

TEST_F(SceneTest, RenderOfAnEmptyGraphTouchesNothing)
{
    Scene scene;
    // A draw that binds something restarts the units at 8, so a 13 that survives shows the empty
    // graph returned before that reset.
    scene.pipeline.nextTextureUnit = 13;
    UseProgramCounter useProgram;
    scene.render(scene.pipeline, {});
    EXPECT_EQ(scene.pipeline.nextTextureUnit, 13);
    EXPECT_EQ(useProgram.value(), 0);
}

TEST_F(SceneTest, DrawsEachVisibleInstanceSwitchingProgramOnlyOnMaterialChange)
{
    // The two shaders make the light test visible: lit red is halved by the light sum, whereas
    // green goes through the flat shader, which reads no light, and must stay at 255.
    Shader* lit = shader("lit", scene_fixture::litShader());
    Shader* flat = shader("flat", scene_fixture::flatShader());
    Texture* black = texture("black", 0, 0, 0);
    Material red("red", lit, texture("red", 255, 0, 0), black, 10, 1, glm::vec3(1));
    Material green("green", flat, texture("green", 0, 255, 0), black, 10, 1, glm::vec3(1));
    // One mesh serves all three instances. Green is turned with Euler angles and red with
    // quaternions, but a quarter turn about x is the neutral Euler orientation, so all of them
    // face the camera alike.
    QuadMesh quad;

    // A vector keeps them in address order, which is the drawing order: red, red, green.
    std::vector<Instance> placed{Instance(&quad, &red, {-2.5f, 0, 0}, {1, 1, 1}, glm::quat(1, 0, 0, 0)),
                                 Instance(&quad, &red, {2.5f, 0, 0}, {1, 1, 1}, glm::quat(1, 0, 0, 0)),
                                 Instance(&quad, &green, {0, 0, 0}, {1, 1, 1}, glm::vec3(1.5707964f, 0, 0))};
    // A material of its own, so that binding it for the hidden renderable would show up as one
    // more program switch and one more texture unit.
    Material hiddenMaterial("hidden", flat, black, black, 1, 1, glm::vec3(1));
    Hidden hidden(&hiddenMaterial);

    Scene scene;
    scene.camera = frontCamera();
    scene.lights = twoLightsAndAnOffOne();
    // The graph keeps these addresses, so the vector must not grow or be reallocated from here on.
    for (Instance& instance : placed)
        scene.addToGraph(&instance);
    scene.addToGraph(&hidden);

    clear();
    {
        // The block ends the counter's life, which puts the real entry point back, before the
        // second one starts. Its count is static and shared by all counters, so it is read before
        // another is constructed.
        UseProgramCounter useProgram;
        scene.render(scene.pipeline, {{"p_time", 1.0f}});
        // The order is red, red, green: one switch for the first red, none for the second, one for
        // green.
        EXPECT_EQ(useProgram.value(), 2);
    }
    // lit samples tex and emitMap, flat samples tex: three units from 8.
    EXPECT_EQ(scene.pipeline.nextTextureUnit, 11);
    EXPECT_EQ(hidden.renders, 0);
    expectThreeQuads();
    EXPECT_NO_GL_ERROR();

    // Alternating materials switch every time; the units start again at 8 per draw.
    std::swap(placed[1], placed[2]);
    // The swap exchanged the contents and not the addresses, so the graph still holds the same
    // pointers but now meets red, green, red. Without clearing, the picture of the first draw
    // would pass the colour checks on its own.
    clear();
    UseProgramCounter again;
    scene.render(scene.pipeline, {});
    EXPECT_EQ(again.value(), 3);
    // Red takes two units, green one and red two again: 8 + 2 + 1 + 2 = 13.
    EXPECT_EQ(scene.pipeline.nextTextureUnit, 13);
    expectThreeQuads();
}

TEST_F(SceneTest, RenderablesWithoutMaterialOrShaderAreSkipped)
{
    Shader* flat = shader("flat", scene_fixture::flatShader());
    Texture* green = texture("green", 0, 255, 0);
    // The missing emission texture does no harm here, because the flat shader has no sampler for
    // it.
    Material good("good", flat, green, nullptr, 1, 1, glm::vec3(1));
    Material shaderless("shaderless", nullptr, green, nullptr, 1, 1, glm::vec3(1));
    QuadMesh quad;
    // The two undrawable instances come first in address order, so the good one is drawn only if
    // the scene carries on after each of them.
    std::vector<Instance> placed{Instance(&quad, nullptr), Instance(&quad, &shaderless),
                                 Instance(&quad, &good, {0, 0, 0}, {1, 1, 1}, glm::quat(1, 0, 0, 0))};
    Scene scene;
    scene.camera = frontCamera();
    for (Instance& instance : placed)
        scene.addToGraph(&instance);

    clear();
    ::testing::internal::CaptureStderr();
    // Two frames, yet each warning is expected once in the exact text below: a fault that lasts
    // must not fill the log on every frame.
    scene.render(scene.pipeline, {});
    scene.render(scene.pipeline, {});
    EXPECT_EQ(::testing::internal::GetCapturedStderr(),
              "WARNING: Scene: a renderable without material is not drawn\n"
              "WARNING: Material 'shaderless' has no shader: nothing bound\n");
    expectColour(pixel(32, 32), kGreen, "the one drawable quad");
    EXPECT_NO_GL_ERROR();
}

// ---- built through the script commands ----

std::string handle(const void* address, const std::string& tag)
{
    // Writes the address as the script side does: an underscore, 16 hex digits with the lowest
    // byte first, then the type tag. Address 0x1234 with the tag "_p_Scene" becomes
    // "_3412000000000000_p_Scene". Pointers are taken to be 64 bits wide.
    std::string text = "_";
    auto value = reinterpret_cast<std::uintptr_t>(address);
    for (int byte = 0; byte < 8; ++byte) {
        char digits[3];
        std::snprintf(digits, sizeof digits, "%02x", static_cast<unsigned>((value >> (8 * byte)) & 0xff));
        text += digits;
    }
    return text + tag;
}

// The same 2 x 2 square in the plane z = 0, as two triangles, so the scripted scene can be checked
// with the same sample points.
const char* const kQuadObj = "v -1 -1 0\nv 1 -1 0\nv 1 1 0\nv -1 1 0\n"
                             "vt 0 0\nvt 1 0\nvt 1 1\nvt 0 1\nvn 0 0 1\n"
                             "f 1/1/1 2/2/1 3/3/1\nf 1/1/1 3/3/1 4/4/1\n";

// Adds an interpreter with the engine's commands to the scene fixture. It is set up after the GL
// context and the asset directory and deleted before them, since the commands work on both.
class ScriptSceneTest : public SceneTest {
protected:
    void SetUp() override
    {
        SceneTest::SetUp();
        interp = Tcl_CreateInterp();
        ASSERT_EQ(Brask_Init(interp), TCL_OK);
    }

    void TearDown() override
    {
        Tcl_DeleteInterp(interp);
        SceneTest::TearDown();
    }

    std::string eval(const std::string& script)
    {
        // The failure is not fatal, so the caller carries on. On an error the returned text is the
        // error message, which object() then rejects as a handle.
        EXPECT_EQ(Tcl_Eval(interp, script.c_str()), TCL_OK) << Tcl_GetStringResult(interp);
        return Tcl_GetStringResult(interp);
    }

    template <class T>
    T* object(const std::string& script, const std::string& tag)
    {
        const std::string text = eval(script);
        // The 17 characters are the underscore and 16 digits. The tag is compared before the cast,
        // so a handle of another type is never reinterpreted as T. ASSERT cannot be used in a
        // function that returns a value, hence the explicit failure and null.
        if (text.size() != 17 + tag.size() || text[0] != '_' || text.substr(17) != tag) {
            ADD_FAILURE() << "unexpected handle " << text;
            return nullptr;
        }
        std::uintptr_t address = 0;
        // Undoes handle(): the last digit pair is the highest byte, so reading from pair 7 down to
        // 0 and shifting left by 8 each time turns "3412..." back into 0x1234.
        for (int byte = 7; byte >= 0; --byte)
            address = (address << 8) | std::stoul(text.substr(1 + 2 * byte, 2), nullptr, 16);
        return reinterpret_cast<T*>(address);
    }

    Tcl_Interp* interp = nullptr;
};

TEST_F(ScriptSceneTest, ScriptBuiltSceneDrawsTwoMaterialsThreeInstancesTwoLights)
{
    dir.write("shaders/lit.glsl", scene_fixture::litShader());
    dir.write("shaders/flat.glsl", scene_fixture::flatShader());
    dir.write("meshes/quad.obj", kQuadObj);
    writeTexture("red", 255, 0, 0);
    writeTexture("green", 0, 255, 0);
    writeTexture("black", 0, 0, 0);
    SceneMap_t scenes;
    // The map is the test's own: scripts may name it while it lives.
    const std::string sceneMapTag = "_p_std__unordered_mapT_std__string_Scene_p_t";
    script_handles::expose(&scenes, sceneMapTag);
    Tcl_SetVar(interp, "scenemap", handle(&scenes, sceneMapTag).c_str(), 0);

    // The script ends with "set scene", so its result is the scene's handle. The right quad is
    // added to the graph and taken out again on purpose: it is owned but absent from the graph,
    // and only a reset can bring it back.
    Scene* scene = object<Scene>(R"tcl(
        set shaders [new_ShaderMap]
        ShaderMap_loadFile $shaders lit.glsl
        ShaderMap_loadFile $shaders flat.glsl
        set textures [new_TextureStore]
        TextureStore_loadTextureAssets $textures
        set meshes [new_MeshStore]
        MeshStore_loadAssets $meshes
        set materials [new_MaterialStore]
        MaterialStore_addMaterial $materials red [new_Material red [ShaderMap_get $shaders lit] \
            [TextureStore_get $textures red] [TextureStore_get $textures black] 10 1 [create_vec3 1 1 1]]
        MaterialStore_addMaterial $materials green [new_Material green [ShaderMap_get $shaders flat] \
            [TextureStore_get $textures green] [TextureStore_get $textures black] 10 1 [create_vec3 1 1 1]]
        set assets [new_AssetStore $materials $textures $shaders $meshes]

        set scene [new_Scene]
        Scene_giveCamera $scene [new_Camera [create_vec3 0 0 5] [create_vec3 1.5707964 0 0] 1.0 0.1 100]
        Scene_giveLight $scene [new_Light [create_vec3 0 5 5] [create_vec3 0 -1 -1] [create_vec3 1 1 1] \
            0.25 75 1 1 1]
        Scene_giveLight $scene [new_Light [create_vec3 1 1 1] [create_vec3 0.25 0.25 0.25] \
            [create_vec3 0 0 -1] 10 1]
        set quad [MeshStore_get $meshes quad]
        set one [create_vec3 1 1 1]
        Scene_addPointerToScene $scene [new_Instance $quad [MaterialStore_get $materials red] \
            [create_vec3 -2.5 0 0] $one [create_quat 1 0 0 0]]
        Scene_addPointerToScene $scene centre [new_Instance $quad [MaterialStore_get $materials green] \
            [create_vec3 0 0 0] $one [create_vec3 1.5707964 0 0]]
        set right [new_Instance $quad [MaterialStore_get $materials red] [create_vec3 2.5 0 0] $one \
            [create_vec3 1.5707964 0 0]]
        Scene_addPointerToScene $scene $right
        Scene_addToGraph $scene $right
        Scene_removeFromGraph $scene $right
        addSceneMapEntry $scenemap main $scene
        set scene
    )tcl",
                                 "_p_Scene");
    ASSERT_NE(scene, nullptr);
    EXPECT_EQ(scenes.at("main"), scene);
    script_handles::withdraw(&scenes);
    ASSERT_EQ(scene->cameras.size(), 1u);
    ASSERT_EQ(scene->lights.size(), 2u);
    EXPECT_EQ(scene->instances.size(), 3u);
    EXPECT_EQ(scene->namedInstances.at("centre")->materialName, "green");

    // What the demo does each frame: make a camera active, reset the graph, draw.
    scene->camera = *scene->cameras[0];
    // Without this the right quad would be missing and the check at x = 48 would fail.
    scene->resetGraph();
    clear();
    UseProgramCounter useProgram;
    scene->render(scene->pipeline, {});
    // These instances were allocated one by one, so their address order is not known: red, red,
    // green needs 2 switches, while red, green, red needs 3.
    EXPECT_GE(useProgram.value(), 2);
    EXPECT_LE(useProgram.value(), 3);
    expectThreeQuads();
    EXPECT_NO_GL_ERROR();

    // Users go before what they point to: the scene first, then the asset store and the materials,
    // and the shaders last. The GL context is still alive at this point.
    eval("delete_Scene $scene; delete_AssetStore $assets; delete_MaterialStore $materials;"
         "delete_MeshStore $meshes; delete_TextureStore $textures; delete_ShaderMap $shaders");
}

TEST_F(ScriptSceneTest, ConstructorOverloadsFollowTheSecondOrFifthArgument)
{
    // The quaternion is a quarter turn about y, with w first, and "level" holds Euler angles. Each
    // pair of commands below differs only in which of the two it passes, so the type of the handle
    // has to select the constructor.
    eval("set p [create_vec3 1 2 3]; set turn [create_quat 0.70710677 0 0.70710677 0];"
         "set level [create_vec3 1.5707964 0 0]");
    Camera* quaternionCamera = object<Camera>("new_Camera $p $turn 1 0.1 100", "_p_Camera");
    Camera* eulerCamera = object<Camera>("new_Camera $p $level 1 0.1 100", "_p_Camera");
    ASSERT_TRUE(quaternionCamera && eulerCamera);
    // Turning the forward axis (0, 0, -1) by a quarter about y gives (-1, 0, 0).
    EXPECT_NEAR(quaternionCamera->direction.x, -1, 1e-5f); // a quarter turn about y
    EXPECT_EQ(eulerCamera->direction, glm::vec3(0, 0, -1));
    // The level camera has no rotation in its view, so all that is left is the translation by the
    // negated position.
    EXPECT_EQ(eulerCamera->view, glm::translate(glm::mat4(1.0f), glm::vec3(-1, -2, -3)));

    Instance* byQuat = object<Instance>("new_Instance NULL NULL $p $p $turn", "_p_Instance");
    Instance* byEuler = object<Instance>("new_Instance NULL NULL $p $p $level", "_p_Instance");
    ASSERT_TRUE(byQuat && byEuler);
    EXPECT_EQ(byQuat->orientation, glm::quat(0.70710677f, 0, 0.70710677f, 0));
    // A w of 1 means no rotation: the quarter turn about x is the neutral Euler orientation, just
    // as for the camera.
    EXPECT_NEAR(byEuler->orientation.w, 1, 1e-6f);
    EXPECT_EQ(byEuler->scale, glm::vec3(1, 2, 3));

    Light* plain = object<Light>("new_Light $p $p $level 3 1", "_p_Light");
    Light* full = object<Light>("new_Light $p $level $p 2 3 4 1 0", "_p_Light");
    ASSERT_TRUE(plain && full);
    EXPECT_EQ(plain->intensity, glm::vec3(1, 2, 3));
    EXPECT_TRUE(plain->enabled);
    EXPECT_FALSE(plain->shadow);
    // The colour (1, 2, 3) times the factor 2. The short form above took its second argument as
    // the intensity, unscaled.
    EXPECT_EQ(full->intensity, glm::vec3(2, 4, 6));
    // The last two arguments, 1 and 0, differ so that mixing up shadow and enabled would be
    // noticed.
    EXPECT_TRUE(full->shadow);
    EXPECT_FALSE(full->enabled);

    // The transformation handle names the instance's own matrix.
    EXPECT_EQ(object<glm::mat4>("Renderable_getRenderTransformation " + handle(byQuat, "_p_Instance"),
                                "_p_glm__mat4x4"),
              &byQuat->transformation);

    // No scene took these objects over, so the test deletes each of them once. One instance goes
    // through delete_Renderable, which has to accept the handle of a derived type.
    eval("delete_Camera " + handle(quaternionCamera, "_p_Camera") + "; delete_Camera " +
         handle(eulerCamera, "_p_Camera") + "; delete_Renderable " + handle(byQuat, "_p_Instance") +
         "; delete_Instance " + handle(byEuler, "_p_Instance") + "; delete_Light " +
         handle(plain, "_p_Light") + "; delete_Light " + handle(full, "_p_Light"));
}

} // namespace
