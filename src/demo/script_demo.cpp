/*
 * Turns declarations made by a script into effects and draws one of them, or a blend of two, per
 * frame. A declaration is parsed and checked against the loaded shaders, textures and scenes, then
 * stored; its position in that list is the index which cross-fades, callbacks and the "effect"
 * parameter use, so effects must be declared before those refer to them. In a frame, render picks
 * the effect, drawEffect runs its callback and fills a picture, and present brings that picture to
 * the screen. Scene effects go through the shared FramePasses and end in its colour buffer, while
 * a shader effect draws one quad there or into its own feedback pictures. The frame's parameter
 * map and the tracked GL state are shared by these steps.
 */
#include "demo/script_demo.h"

#include <epoxy/gl.h>
#include <glm/gtc/quaternion.hpp>
#include <tcl.h>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <map>
#include <stdexcept>

#include "demo/effects.h"
#include "demo/smoke.h"
#include "audio/song.h"
#include "core/log.h"
#include "fsys/source.h"
#include "render/asset_store.h"
#include "render/mesh.h"
#include "render/scene.h"
#include "render/shader.h"
#include "render/shader_preprocessor.h"
#include "render/texture.h"

// One declaration in parsed form. Options are settled once in declare; afterwards drawing changes
// just lastCallbackError and current, and setCallback the callback. The texture and lookup
// pointers are borrowed, the lookup from ScriptDemo::lookups, so an effect must not be used after
// those are gone.
struct ScriptDemo::DeclaredEffect {
    bool scene = false; // else a shader effect
    std::string name;   // the scene's or the shader's
    // Every effect.
    bool bloom = true;
    bool post = true;
    bool overlays = true;
    Callback callback;
    std::string lastCallbackError; // logged once until the callback succeeds again
    // Scene effects.
    bool sky = true;
    glm::vec3 skyDirection{0.0f, 1.0f, 0.0f};
    glm::vec3 skyColor{0.6f, 0.3f, 0.2f};
    glm::vec3 skyDark{0.0f};
    float smoke = 0.0f;
    Texture3D* lookup = nullptr;
    // Shader effects: the textures by sampler name, and the two pictures of feedback.
    std::vector<std::pair<std::string, Texture*>> textures;
    bool feedback = false;
    // Both stay null unless feedback is on.
    std::unique_ptr<FBO> pictures[2];
    // Index of the picture the next frame draws into; the other one, 1 - current, holds the last
    // frame's result.
    int current = 0;
};

namespace {

// What a scene effect reads by name, added to the frame's map beforehand.
constexpr const char* kSceneParameters[] = {"cam_num", "camx",    "camy",    "camz",
                                            "cam_in",  "light_x", "light_y", "light_z"};
constexpr const char* kShaderParameters[] = {"p_time", "p_beat"};
constexpr const char* kOverlayParameters[] = {"p_overlay_alpha", "overlay_id"};

// The internal program of cross-fades and of pictures shown without the composite.
constexpr const char* kCopyProgram = R"(
#ifdef VERTEX
layout(location = 0) in vec4 position;
layout(location = 3) in vec2 texcoord;
out vec2 uv;
void main()
{
    uv = texcoord;
    gl_Position = vec4(position.xy, 0.0, 1.0);
}
#endif
#ifdef FRAGMENT
in vec2 uv;
layout(location = 0) out vec4 outColor;
uniform sampler2D picture;
void main()
{
    outColor = vec4(texture(picture, uv).rgb, 1.0);
}
#endif
)";

// The one way a bad declaration or command is rejected. declare catches exactly this exception
// type to put the effect's name in front, so another type would pass it by without that prefix.
[[noreturn]] void refuse(const std::string& message)
{
    throw std::invalid_argument(message);
}

// Splits by Tcl's list rules, where braces group words: "sky 0 sky_color {1 0 0}" gives four
// items, the last being "1 0 0", which parseVector splits again. An empty text gives an empty
// list.
std::vector<std::string> splitList(const std::string& text, const std::string& what)
{
    int count = 0;
    const char** items = nullptr;
    if (Tcl_SplitList(nullptr, text.c_str(), &count, &items) != TCL_OK)
        refuse(what + ": not a well-formed list: " + text);
    // Copied before the free below, because Tcl puts the pointer array and the strings in one
    // block that a single Tcl_Free releases.
    std::vector<std::string> out(items, items + count);
    Tcl_Free(reinterpret_cast<char*>(items));
    return out;
}

bool parseSwitch(const std::string& option, const std::string& value)
{
    if (value == "1" || value == "on" || value == "true" || value == "yes")
        return true;
    if (value == "0" || value == "off" || value == "false" || value == "no")
        return false;
    refuse("option " + option + ": '" + value + "' is not 0 or 1");
}

// Accepts a text only when std::stof consumes it whole: "1.5x" stops after 3 of 4 characters and
// is refused. The finite test is needed because stof also reads "inf" and "nan".
float parseNumber(const std::string& option, const std::string& value)
{
    try {
        // An empty or out-of-range text makes stof throw; the empty catch lets that case fall
        // through to the same refusal as a partly read one.
        size_t used = 0;
        const float number = std::stof(value, &used);
        if (used == value.size() && std::isfinite(number))
            return number;
    } catch (const std::exception&) {
    }
    refuse("option " + option + ": '" + value + "' is not a number");
}

glm::vec3 parseVector(const std::string& option, const std::string& value)
{
    const std::vector<std::string> parts = splitList(value, "option " + option);
    if (parts.size() != 3)
        refuse("option " + option + ": '" + value + "' is not three numbers");
    return {parseNumber(option, parts[0]), parseNumber(option, parts[1]), parseNumber(option, parts[2])};
}

// Works for maps keyed by strings, whatever they hold. Sorting keeps the message the same for a
// container without a fixed order, and an empty map reads "none" instead of leaving a gap in the
// message.
template <typename Map>
std::string namesOf(const Map& map)
{
    std::vector<std::string> names;
    for (const auto& entry : map)
        names.push_back(entry.first);
    std::sort(names.begin(), names.end());
    std::string out;
    for (const std::string& name : names)
        out += (out.empty() ? "" : " ") + name;
    return out.empty() ? "none" : out;
}

// The declared scene effect as the frame's passes call it.
void drawDeclaredScene(ParameterMap& parameters, EffectInput input, EffectOutput* output)
{
    // The context is the DeclaredEffect that drawEffect passed to drawScene, so the cast holds
    // only while that call and this function agree on the type.
    const auto& effect = *static_cast<const ScriptDemo::DeclaredEffect*>(input.context);
    const auto found = input.scenes->find(effect.name);
    // Leaves without touching the output, so no lights or scene are reported for this pass.
    if (found == input.scenes->end() || found->second == nullptr)
        return;
    Scene* scene = found->second;
    useGeometryShader(parameters, input);
    placeCamera(parameters, input, scene, output);
    // Taken after placeCamera and by value, so the smoke callback gets the view as it was placed
    // for this pass, whatever later happens to the scene's camera.
    const Camera cameraCopy = scene->camera;
    if (effect.sky)
        drawSkybox(scene, input, effect.skyDirection, effect.skyColor, effect.skyDark);
    drawSceneGraph(scene, parameters, input);
    output->lights = &scene->lights;
    output->scene = scene;
    if (effect.smoke > 0.0f)
        output->postShading = makeSmokeCallback(effect.name, cameraCopy, effect.smoke);
}

// A null entry counts as missing, so callers can use the result unchecked. declare calls it purely
// for the exception, to prove that the smoke's emitter exists.
Instance* namedInstance(Scene& scene, const std::string& name)
{
    const auto found = scene.namedInstances.find(name);
    if (found == scene.namedInstances.end() || found->second == nullptr)
        refuse("the scene has no instance named '" + name + "'");
    return found->second;
}

} // namespace

// Builds what the effects share: the passes, the "quad" mesh and the copy program. A failed copy
// program is a runtime_error, not the invalid_argument of a bad declaration, since no script
// option can cause it.
ScriptDemo::ScriptDemo(Window& window, Song& song, AssetStore& assets)
    : DemoBase(window, song, assets)
{
    glEnable(GL_DEPTH_TEST);
    glDepthFunc(GL_LESS);
    glEnable(GL_CULL_FACE);
    glCullFace(GL_BACK);
    glFrontFace(GL_CCW);
    // The store may already hold a quad from elsewhere, in which case that one is used.
    if (!meshes.exists("quad"))
        meshes.add(std::make_unique<QuadMesh>(), "quad");
    passes = std::make_unique<FramePasses>(meshes, textures, shaders);
    copyProgram = std::make_unique<ShaderProgram>(kCopyProgram);
    if (!copyProgram->isUsable())
        throw std::runtime_error("ScriptDemo: the engine's copy program failed: " + copyProgram->failureLog);
    // A sampler uniform is kept by the program, so setting it once is enough as long as
    // copyPicture binds its picture to unit 0.
    copyProgram->use();
    glUniform1i(glGetUniformLocation(copyProgram->id(), "picture"), 0);
    glUseProgram(0);
}

ScriptDemo::~ScriptDemo()
{
    // The next shader load starts a fresh preprocessor.
    destroySharedPreprocessor();
    // Effects go before the lookups they point into. Resetting these members here, in the
    // destructor's body, fixes their order regardless of how the class declares them.
    effects.clear();
    lookups.clear();
    fadeBuffer.reset();
    copyProgram.reset();
    passes.reset();
}

void ScriptDemo::reloadAssets()
{
    shaders.reloadShaders(false);
}

// Tests the loaded shaders by name; `why` tells the script's author which option or effect kind
// asked for the shader.
void ScriptDemo::requireShader(const std::string& name, const std::string& why) const
{
    if (shaders.all().count(name) == 0)
        refuse("no shader '" + name + "' is loaded (" + why + "; loaded: " + namesOf(shaders.all()) + ")");
}

// Loads a lookup at first use and keeps it, so effects naming the same one share a texture. The
// returned pointer stays valid when the vector grows, because the entries own their textures
// through unique_ptr.
Texture3D* ScriptDemo::colorLookup(const std::string& name)
{
    for (const auto& [known, lookup] : lookups)
        if (known == name)
            return lookup.get();
    const std::string path = name + ".png";
    // With an error code, a file system error reads as "not a regular file" and becomes a refusal;
    // the throwing overload would raise an exception that declare does not catch.
    std::error_code ignored;
    if (!std::filesystem::is_regular_file(fsys::buildDataPath(path), ignored))
        refuse("option lut: no colour lookup " + path + " in the data directory");
    lookups.emplace_back(name, std::make_unique<Texture3D>(32, false, GL_RGBA, path));
    return lookups.back().second.get();
}

// Works in two stages: first the options are parsed, then what their final values need is checked.
// The effect joins the list at the very end, so a refused declaration adds no effect and shifts no
// index.
ScriptDemo::DeclaredEffect& ScriptDemo::declare(const std::string& kind, const std::string& name,
                                                const std::string& options)
{
    auto effect = std::make_unique<DeclaredEffect>();
    effect->scene = kind == "scene";
    effect->name = name;
    const std::string what = kind + " effect '" + name + "'";
    try {
        const std::vector<std::string> words = splitList(options, "options");
        if (words.size() % 2 != 0)
            refuse("options must be name value pairs, got: " + options);
        // Going through a map means a repeated option keeps its last value ("sky 1 sky 0" gives
        // 0), and options are applied in alphabetical order, not in the order written.
        std::map<std::string, std::string> given;
        for (size_t i = 0; i < words.size(); i += 2)
            given[words[i]] = words[i + 1];
        std::string lut = "colorlut";
        // An option belonging to the other kind, such as feedback on a scene effect, matches no
        // branch and ends in the unknown-option refusal. A negative smoke size is raised to 0,
        // which means no smoke.
        for (const auto& [option, value] : given) {
            if (option == "bloom")
                effect->bloom = parseSwitch(option, value);
            else if (option == "post")
                effect->post = parseSwitch(option, value);
            else if (option == "overlays")
                effect->overlays = parseSwitch(option, value);
            else if (effect->scene && option == "sky")
                effect->sky = parseSwitch(option, value);
            else if (effect->scene && option == "sky_direction")
                effect->skyDirection = parseVector(option, value);
            else if (effect->scene && option == "sky_color")
                effect->skyColor = parseVector(option, value);
            else if (effect->scene && option == "sky_dark")
                effect->skyDark = parseVector(option, value);
            else if (effect->scene && option == "smoke")
                effect->smoke = std::max(0.0f, parseNumber(option, value));
            else if (effect->scene && option == "lut")
                lut = value;
            else if (!effect->scene && option == "feedback")
                effect->feedback = parseSwitch(option, value);
            else if (!effect->scene && option == "textures") {
                for (const std::string& texture : splitList(value, "option textures")) {
                    if (textures.assetPaths().count(texture) == 0)
                        refuse("option textures: no texture '" + texture +
                               "' is loaded (loaded: " + namesOf(textures.assetPaths()) + ")");
                    // The name is kept as the sampler's name, and the list order later decides the
                    // texture units.
                    effect->textures.emplace_back(texture, textures.get(texture));
                }
            } else {
                refuse("unknown option '" + option + "' (known: bloom post overlays " +
                       (effect->scene ? "sky sky_direction sky_color sky_dark smoke lut"
                                      : "textures feedback") +
                       ")");
            }
        }
        // Must follow the loop: whether skybox, smoke or a lookup is needed depends on defaults as
        // well as on given options. For example, an empty option list still demands the "skybox"
        // shader, since sky is on by default.
        if (effect->scene) {
            const auto found = sceneMap.find(name);
            if (found == sceneMap.end() || found->second == nullptr)
                refuse("no scene '" + name + "' in the demo's scene map (known: " + namesOf(sceneMap) + ")");
            requireShader("geometry", "scene effects draw with it");
            requireShader("shading", "scene effects are lit with it");
            if (effect->sky)
                requireShader("skybox", "option sky");
            if (effect->smoke > 0.0f) {
                requireShader("smoke", "option smoke");
                namedInstance(*found->second, "_empty.emit");
                if (textures.assetPaths().count("noise1") == 0)
                    refuse("option smoke: the smoke needs the texture 'noise1'");
            }
            // Comes after the scene's own checks, so a declaration they refuse loads no lookup
            // file.
            effect->lookup = colorLookup(lut);
        } else {
            requireShader(name, "the effect's own shader");
        }
        if (effect->post)
            requireShader("post", "option post");
        // Bloom is part of the composite path in present, so with post 0 the bloom switch has no
        // effect and its shader is not demanded.
        if (effect->post && effect->bloom)
            requireShader("bloom", "option bloom");
        if (effect->overlays)
            requireShader("overlay", "option overlays");
    } catch (const std::invalid_argument& error) {
        refuse(what + ": " + error.what());
    }
    // Reached only by shader effects, as the feedback option is refused for scenes. Both pictures
    // are cleared because the first frame samples the one not yet drawn; without that it would
    // read undefined contents.
    if (effect->feedback) {
        for (auto& picture : effect->pictures) {
            picture = makeFrameTarget(passes->color()->width, passes->color()->height,
                                      {{GL_RGBA16F, GL_RGBA, GL_FLOAT, 0, 0}});
            glClear(GL_COLOR_BUFFER_BIT);
        }
        glBindFramebuffer(GL_FRAMEBUFFER, 0);
    }
    // Effects are held by pointer, so the returned reference and the `this` of no other effect
    // move when the list grows.
    effects.push_back(std::move(effect));
    return *effects.back();
}

// declare appends, so the new effect is the last one and its index is the count minus one.
int ScriptDemo::addSceneEffect(const std::string& scene, const std::string& options)
{
    declare("scene", scene, options);
    return getEffectCount() - 1;
}

int ScriptDemo::addShaderEffect(const std::string& shader, const std::string& options)
{
    declare("shader", shader, options);
    return getEffectCount() - 1;
}

// Both indices are checked here because render uses fade->to without a check. That stays valid
// since effects are appended and not removed while the demo lives.
void ScriptDemo::addCrossFade(int from, int to, const std::string& parameter)
{
    const int count = getEffectCount();
    for (const int index : {from, to})
        if (index < 0 || index >= count)
            refuse("cross-fade: no effect " + std::to_string(index) + " (declared: " + std::to_string(count) +
                   ")");
    if (from == to)
        refuse("cross-fade: from effect " + std::to_string(from) + " to itself");
    if (parameter.empty())
        refuse("cross-fade: the parameter's name is empty");
    fades.push_back({from, to, parameter});
    // One buffer serves all fades, as a frame blends at most one pair.
    if (!fadeBuffer)
        fadeBuffer = makeFrameTarget(passes->color()->width, passes->color()->height,
                                     {{GL_R11F_G11F_B10F, GL_RGB, GL_UNSIGNED_INT, 0, 0}});
}

int ScriptDemo::addOverlay(const std::string& texture)
{
    if (textures.assetPaths().count(texture) == 0)
        refuse("overlay: no texture '" + texture + "' is loaded (loaded: " + namesOf(textures.assetPaths()) +
               ")");
    requireShader("overlay", "overlays draw with it");
    overlayNames.push_back(texture);
    // Rebuilt from scratch because push_back may move the strings, which would leave the earlier
    // c_str pointers dangling.
    overlayPictures.clear();
    for (const std::string& name : overlayNames)
        overlayPictures.push_back(name.c_str());
    // The size after the append is the new overlay's number: the first call answers 1, the second
    // 2. Adding a texture twice gives it two numbers.
    return static_cast<int>(overlayNames.size());
}

// Replaces an earlier callback; an empty one switches the call off, as drawEffect tests it first.
void ScriptDemo::setCallback(int effect, Callback callback)
{
    if (effect < 0 || effect >= getEffectCount())
        refuse("callback: no effect " + std::to_string(effect) + " (declared: " +
               std::to_string(getEffectCount()) + ")");
    effects[effect]->callback = std::move(callback);
}

// Everything that reads or adds parameters must run between frameParameters.begin and end, and the
// drawing between beginFrame and endFrame. With no effect declared, the clear is all that is
// drawn.
void ScriptDemo::render(float, ParameterMap incoming)
{
    passes->beginFrame();
    GLState& state = passes->state();
    ParameterMap& params = frameParameters.begin(incoming);
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
    state.enable(GL_DEPTH_TEST);
    if (!effects.empty()) {
        const int index = effectIndexFor(frameParameters.read("effect"), getEffectCount());
        const CrossFade* fade = nullptr;
        float t = 0.0f;
        // Fades are tried in the order they were added, and the first one from this effect with a
        // value above 0 wins; a later one is not looked at even if its value is larger.
        for (const CrossFade& candidate : fades) {
            if (candidate.from != index)
                continue;
            t = std::clamp(frameParameters.read(candidate.parameter), 0.0f, 1.0f);
            if (t > 0.0f) {
                fade = &candidate;
                break;
            }
        }
        DeclaredEffect* shown = effects[index].get();
        FBO* picture = nullptr;
        if (fade == nullptr) {
            picture = drawEffect(*shown, params);
        } else if (t >= 1.0f) {
            // A finished fade skips the first effect altogether, so that effect's callback does
            // not run either.
            shown = effects[fade->to].get();
            picture = drawEffect(*shown, params);
        } else {
            FBO* first = drawEffect(*shown, params);
            // The first picture has to be saved before the second effect draws: both may use the
            // passes' colour buffer, and the second would overwrite it.
            fadeBuffer->bind(state);
            state.disable(GL_DEPTH_TEST);
            copyPicture(*first);
            DeclaredEffect* next = effects[fade->to].get();
            FBO* second = drawEffect(*next, params);
            // Bound again because drawing the second effect has changed the framebuffer and may
            // have changed the depth test.
            fadeBuffer->bind(state);
            state.disable(GL_DEPTH_TEST);
            state.enable(GL_BLEND);
            // With t as the constant alpha, the result is second * t + first * (1 - t): at t =
            // 0.25 the buffer holds a quarter of the second picture and three quarters of the
            // first.
            glBlendColor(0.0f, 0.0f, 0.0f, t);
            state.blendFunc(GL_CONSTANT_ALPHA, GL_ONE_MINUS_CONSTANT_ALPHA);
            copyPicture(*second);
            state.disable(GL_BLEND);
            picture = fadeBuffer.get();
            // A blend has one picture but two sets of options, so the effect with the larger share
            // decides on post, bloom and overlays; at exactly 0.5 that is the second.
            if (t >= 0.5f)
                shown = next;
        }
        present(*shown, params, picture);
    }
    frameParameters.end();
    passes->endFrame();
}

// The callback runs before anything of the effect is read, so what it moves in the scene or writes
// to the parameters counts in this same frame. During a blend, render calls this once for each of
// the two effects.
FBO* ScriptDemo::drawEffect(DeclaredEffect& effect, ParameterMap& params)
{
    if (effect.callback) {
        std::string error;
        // A failure that repeats with the same text is logged once, while a different text or a
        // failure after a success is logged again. The effect is drawn in either case.
        if (effect.callback(error)) {
            effect.lastCallbackError.clear();
        } else if (error != effect.lastCallbackError) {
            globalLog->warning("Callback of %s effect '%s' failed: %s", effect.scene ? "scene" : "shader",
                               effect.name.c_str(), error.c_str());
            effect.lastCallbackError = error;
        }
    }
    if (!effect.scene)
        return drawShaderEffect(effect, params);

    frameParameters.add(kSceneParameters);
    // The sync offset moves the scene's first light for the whole frame.
    const auto found = sceneMap.find(effect.name);
    Scene* scene = found != sceneMap.end() ? found->second : nullptr;
    Light kept;
    const bool movesLight = scene != nullptr && !scene->lights.empty();
    if (movesLight) {
        // Saved after the callback has run, so a light position set by setLightPosition survives
        // the restore and the offset is added on top of it.
        kept = scene->lights.front();
        scene->lights.front().position += glm::vec3(params["light_x"], params["light_y"], params["light_z"]);
    }
    // Set for each scene effect drawn, because the passes are shared and the previous effect may
    // have left another lookup there.
    passes->setColorLookup(effect.lookup);
    passes->drawScene(drawDeclaredScene, &effect, params, sceneMap);
    // Without the restore the offset would add up: a constant light_x of 2 would shift the light
    // by 2, then 4, then 6.
    if (movesLight)
        scene->lights.front() = kept;
    return passes->color();
}

// Draws one quad with the effect's shader and answers the picture it drew into. The answer for a
// feedback effect alternates between its two pictures, so a caller must not keep it for the next
// frame.
FBO* ScriptDemo::drawShaderEffect(DeclaredEffect& effect, ParameterMap& params)
{
    GLState& state = passes->state();
    FBO* target = effect.feedback ? effect.pictures[effect.current].get() : passes->color();
    target->bind(state);
    const auto found = shaders.all().find(effect.name);
    // Clearing keeps a frame without the shader from showing what the target held before.
    if (found == shaders.all().end()) {
        glClear(GL_COLOR_BUFFER_BIT);
        return target;
    }
    Shader* shader = found->second.get();
    frameParameters.add(kShaderParameters);
    state.disable(GL_DEPTH_TEST);
    shader->use(state);
    shader->setParameters(params);
    const float beat = params["p_beat"];
    shader->setFloat(shader->getUniformLocation("time"), params["p_time"]);
    shader->setFloat(shader->getUniformLocation("beat"), beat);
    // The row follows from the beat: at beat 2.5 with 4 rows per beat it is 10.
    shader->setFloat(shader->getUniformLocation("row"), beat * static_cast<float>(song.rows_per_beat));
    const GLint resolution = shader->getUniformLocation("resolution");
    // GL reports -1 for a uniform the program does not have or does not use, and the size is then
    // left unset.
    if (resolution != -1)
        glUniform2f(resolution, static_cast<float>(target->width), static_cast<float>(target->height));
    // Declared textures take the units from 0 in list order and the feedback picture takes the
    // next one: with two textures, "previous" is on unit 2.
    int unit = 0;
    for (const auto& [sampler, texture] : effect.textures) {
        texture->bindWith(GL_TEXTURE0 + unit, state);
        shader->setSampler(sampler, unit);
        ++unit;
    }
    if (effect.feedback) {
        // Reads the picture that is not the target, since sampling a texture while drawing into it
        // is undefined in GL.
        effect.pictures[1 - effect.current]->bindTexture(0, GL_TEXTURE0 + unit, state);
        shader->setSampler("previous", unit);
    }
    // Depth testing stays off: the bloom that follows reads the geometry buffer,
    // whose depth is another frame's here.
    meshes.get("quad")->drawWith(GL_TRIANGLES, state);
    // Swapped after the draw, so the picture just finished becomes "previous" next time. The
    // returned target was fixed above and is not affected.
    if (effect.feedback)
        effect.current = 1 - effect.current;
    return target;
}

// Changes neither the framebuffer nor the blend or depth state; callers set those first. render
// depends on this to use the same copy both for the plain first picture and for the blended second
// one.
void ScriptDemo::copyPicture(const FBO& picture)
{
    GLState& state = passes->state();
    state.useProgram(copyProgram->id());
    picture.bindTexture(0, GL_TEXTURE0, state);
    meshes.get("quad")->drawWith(GL_TRIANGLES, state);
}

// Takes the effect and the picture separately, because after a blend the picture is the fade
// buffer and belongs to neither effect.
void ScriptDemo::present(const DeclaredEffect& effect, ParameterMap& params, FBO* picture)
{
    GLState& state = passes->state();
    // The composite runs in the state the effect left, as the built-in demo's does.
    if (effect.post) {
        passes->postProcess(params, picture, passes->geometry(), passes->bloom(), effect.bloom);
    } else {
        // Without the composite, the picture is copied straight to the window's framebuffer, 0.
        // The depth test is off so that the quad cannot be rejected by depth values already there.
        state.bindFramebuffer(0);
        state.disable(GL_DEPTH_TEST);
        copyPicture(*picture);
        state.enable(GL_DEPTH_TEST);
    }
    // Drawn last, so overlays lie on top of the finished picture and are not touched by bloom or
    // the composite.
    if (effect.overlays && !overlayPictures.empty()) {
        frameParameters.add(kOverlayParameters);
        passes->drawOverlays(params, overlayPictures);
    }
}

void setInstancePosition(Scene& scene, const std::string& name, float x, float y, float z)
{
    namedInstance(scene, name)->setPosition(glm::vec3(x, y, z));
}

// The orientation is built from the angle alone, so calls do not add up in the quaternion passed
// on. A quarter turn, about 1.571, takes the +z direction to +x.
void setInstanceTurn(Scene& scene, const std::string& name, float angle)
{
    namedInstance(scene, name)->setOrientation(glm::angleAxis(angle, glm::vec3(0.0f, 1.0f, 0.0f)));
}

// Indices run from 0 to the number of lights minus one, so a scene without lights refuses them
// all. For light 0, drawEffect adds the light_x, light_y and light_z offset to this position while
// drawing.
void setLightPosition(Scene& scene, int light, float x, float y, float z)
{
    if (light < 0 || static_cast<size_t>(light) >= scene.lights.size())
        refuse("the scene has no light " + std::to_string(light) + " (it has " +
               std::to_string(scene.lights.size()) + ")");
    scene.lights[light].position = glm::vec3(x, y, z);
}

// Checks the index before the camera is reached. Called from an effect's callback, it acts before
// placeCamera runs for that frame.
void setCameraLookAt(Scene& scene, int camera, float eyeX, float eyeY, float eyeZ, float targetX, float targetY,
                     float targetZ)
{
    if (camera < 0 || static_cast<size_t>(camera) >= scene.cameras.size())
        refuse("the scene has no camera " + std::to_string(camera) + " (it has " +
               std::to_string(scene.cameras.size()) + ")");
    scene.cameras[camera]->lookAt(glm::vec3(eyeX, eyeY, eyeZ), glm::vec3(targetX, targetY, targetZ));
}
