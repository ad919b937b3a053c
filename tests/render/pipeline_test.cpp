// The uniform pipeline on a real GL context: the bytes of both uniform blocks as
// the GL holds them, block attachment, texture units and the matrix stack.
#include "render/pipeline.h"

#include <glm/gtc/matrix_transform.hpp>
#include <glm/gtc/type_ptr.hpp>

#include <cstring>

#include "core/settings.h"
#include "render/camera.h"
#include "render/light.h"
#include "render/matrix_stack.h"
#include "scene_fixture.h"

using scene_fixture::SceneGL;

namespace {

// Reads back what the GL holds, not the CPU copy, so a skipped upload shows. The buffer's store
// must be at least kUniformBlockSize long: otherwise the GL raises an error and the zeros from the
// vector's construction remain. The buffer stays bound to the general GL_UNIFORM_BUFFER target.
std::vector<unsigned char> bufferBytes(GLuint buffer)
{
    std::vector<unsigned char> bytes(kUniformBlockSize);
    glBindBuffer(GL_UNIFORM_BUFFER, buffer);
    glGetBufferSubData(GL_UNIFORM_BUFFER, 0, kUniformBlockSize, bytes.data());
    return bytes;
}

// Copies the bytes out because an offset in the vector need not suit T's alignment. T must be
// trivially copyable, and offset + sizeof(T) must stay within the bytes, as nothing checks it
// here.
template <class T>
T read(const std::vector<unsigned char>& bytes, size_t offset)
{
    T value;
    std::memcpy(static_cast<void*>(&value), bytes.data() + offset, sizeof(T));
    return value;
}

// Holds values already taken out of the block and doesn't mirror its layout. Here the vectors
// follow each other every 12 bytes, while in the block they start every 16, so the struct can't be
// copied over in one piece.
struct LightElement {
    glm::vec3 position;
    glm::vec3 intensity;
    glm::vec3 direction;
    int32_t enabled;
};

// Under std140 a vec3 is aligned to 16 bytes but takes 12, so the vectors lie at 0, 16 and 32. The
// int fits into the gap after the last one, at 32 + 12 = 44.
LightElement element(const std::vector<unsigned char>& bytes, int index)
{
    const size_t base = index * kLightElementSize;
    return {read<glm::vec3>(bytes, base), read<glm::vec3>(bytes, base + 16),
            read<glm::vec3>(bytes, base + 32), read<int32_t>(bytes, base + 44)};
}

// The tag goes into position.x, intensity.x and direction.z, so any of the three vectors read back
// from an element tells which light was written there. Small whole tags are exact as floats and
// can be compared with ==.
Light enabledLight(float tag, bool shadow)
{
    Light light(glm::vec3(tag, 1, 2), glm::vec3(tag, 0.5f, 0.25f), glm::vec3(0, -1, tag), 1.0f, true);
    light.shadow = shadow;
    return light;
}

class PipelineTest : public SceneGL { };

// Checks the transform block at fixed offsets: five matrices of 64 bytes at 0, 64, 128, 192 and
// 256, then the normal matrix at 320. The scale differs per axis so that a swapped or uninverted
// diagonal can't pass.
TEST_F(PipelineTest, TransformBlockHoldsTheCameraMatricesAndThePackedNormalMatrix)
{
    Pipeline pipeline;
    Camera camera(glm::vec3(1, 2, 3), glm::vec3(1.2f, 0.3f, 0.7f), 1.0f, 0.5f, 50.0f);
    pipeline.model =
        glm::translate(glm::mat4(1.0f), glm::vec3(4, 5, 6)) * glm::scale(glm::mat4(1.0f), glm::vec3(2, 3, 4));
    pipeline.shader = shader("lit", scene_fixture::litShader());
    pipeline.shader->use();
    pipeline.updateMatrices(camera);
    pipeline.updateTransforms(pipeline.shader, camera);

    const std::vector<unsigned char> bytes = bufferBytes(pipeline.transformBufferId());
    EXPECT_EQ(read<glm::mat4>(bytes, 0), camera.view);
    EXPECT_EQ(read<glm::mat4>(bytes, 64), camera.projection);
    EXPECT_EQ(read<glm::mat4>(bytes, 128), camera.inverseView);
    EXPECT_EQ(read<glm::mat4>(bytes, 192), camera.inverseProjection);
    EXPECT_EQ(read<glm::mat4>(bytes, 256), camera.projection * camera.view);
    // Nine floats, column after column: the inverse scale on the diagonal.
    const float expected[9] = {0.5f, 0, 0, 0, 1.0f / 3.0f, 0, 0, 0, 0.25f};
    for (int i = 0; i < 9; ++i)
        EXPECT_FLOAT_EQ(read<float>(bytes, 320 + 4 * i), expected[i]) << "float " << i;
    EXPECT_EQ(pipeline.modelView, camera.view * pipeline.model);

    // The per-draw uniforms carry the same matrices.
    glm::mat4 model;
    // Reads the value from the program object itself, so the result doesn't depend on which
    // program is in use.
    glGetUniformfv(pipeline.shader->program->id(), pipeline.shader->getUniformLocation("modelMatrix"),
                   glm::value_ptr(model));
    EXPECT_EQ(model, pipeline.model);
    EXPECT_NO_GL_ERROR();
}

// For a caller that sets the model uniforms per draw: everything else as
// updateUniforms leaves it, the same bytes in both blocks, the model uniforms untouched.
TEST_F(PipelineTest, UpdateUniformsButModelLeavesOnlyTheModelUniformsAlone)
{
    Camera camera(glm::vec3(1, 2, 3), glm::vec3(1.2f, 0.3f, 0.7f), 1.0f, 0.5f, 50.0f);
    // One shadow light and one ordinary light, so the comparison of the light blocks covers both
    // kinds of element.
    const std::vector<Light> lights{enabledLight(1, true), enabledLight(2, false)};
    Shader* lit = shader("lit", scene_fixture::litShader());
    lit->use();
    // A translation, while both pipelines use a scale as their model. Any write to modelMatrix by
    // the partial update would therefore show.
    const glm::mat4 earlier = glm::translate(glm::mat4(1.0f), glm::vec3(7, 8, 9));
    lit->setMat4(lit->getUniformLocation("modelMatrix"), earlier);

    Pipeline full, partial;
    for (Pipeline* pipeline : {&full, &partial}) {
        pipeline->shader = lit;
        pipeline->model = glm::scale(glm::mat4(1.0f), glm::vec3(2, 3, 4));
    }
    // Has to run before the full update: both pipelines draw with the same program, and
    // updateUniforms overwrites its modelMatrix.
    partial.updateUniformsButModel(camera, lights);
    glm::mat4 model;
    glGetUniformfv(lit->program->id(), lit->getUniformLocation("modelMatrix"), glm::value_ptr(model));
    EXPECT_EQ(model, earlier);

    full.updateUniforms(camera, lights);
    EXPECT_EQ(bufferBytes(partial.transformBufferId()), bufferBytes(full.transformBufferId()));
    EXPECT_EQ(bufferBytes(partial.lightBufferId()), bufferBytes(full.lightBufferId()));
    EXPECT_EQ(partial.normalMatrix, full.normalMatrix);
    EXPECT_EQ(partial.viewProjection, full.viewProjection);
    EXPECT_NO_GL_ERROR();
}

// Attachment has two halves, both checked: the program's block must point to a binding point, and
// the pipeline's buffer must sit at that point. Transforms use point 0, lights point 1.
TEST_F(PipelineTest, BlocksAreAttachedToTheirBindingPointsOnlyWhereDeclared)
{
    Pipeline pipeline;
    pipeline.shader = shader("lit", scene_fixture::litShader());
    const GLuint program = pipeline.shader->program->id();
    pipeline.bindTransformBlock();
    pipeline.bindLightBlock();
    ASSERT_NE(pipeline.transformBlockIndex, -1);
    ASSERT_NE(pipeline.lightBlockIndex, -1);
    GLint binding = -1;
    // Zero is also the GL's initial value for a block binding, so the buffer query for point 0
    // below is needed to show that the transform block is really supplied.
    glGetActiveUniformBlockiv(program, pipeline.transformBlockIndex, GL_UNIFORM_BLOCK_BINDING, &binding);
    EXPECT_EQ(binding, 0);
    glGetActiveUniformBlockiv(program, pipeline.lightBlockIndex, GL_UNIFORM_BLOCK_BINDING, &binding);
    EXPECT_EQ(binding, 1);
    GLint buffer = 0;
    glGetIntegeri_v(GL_UNIFORM_BUFFER_BINDING, 0, &buffer);
    EXPECT_EQ(static_cast<GLuint>(buffer), pipeline.transformBufferId());
    glGetIntegeri_v(GL_UNIFORM_BUFFER_BINDING, 1, &buffer);
    EXPECT_EQ(static_cast<GLuint>(buffer), pipeline.lightBufferId());

    // A shader without the blocks: the invalid index is cached and nothing attached.
    pipeline.shader = shader("bare", scene_fixture::kBareShader);
    pipeline.bindTransformBlock();
    pipeline.bindLightBlock();
    // GL_INVALID_INDEX has all 32 bits set, which reads as -1 in the signed members. The shader's
    // map keeps the unsigned value, and at() would throw if the failed lookup hadn't been stored.
    EXPECT_EQ(pipeline.transformBlockIndex, -1);
    EXPECT_EQ(pipeline.lightBlockIndex, -1);
    EXPECT_EQ(pipeline.shader->blockIndices.at("TransformMatrices"), GL_INVALID_INDEX);
    EXPECT_EQ(pipeline.shader->blockIndices.at("LightArray"), GL_INVALID_INDEX);
    EXPECT_NO_GL_ERROR();
}

// Element 0 is reserved for the shadow light wherever it stands in the list, and disabled lights
// take no element. Tags 1, 9 (disabled), 2 (shadow), 3 therefore land as 2, 1, 3.
TEST_F(PipelineTest, ShadowLightTakesElementZeroAndOthersFollowInOrder)
{
    Pipeline pipeline;
    Light disabled = enabledLight(9, false);
    disabled.enabled = false;
    const std::vector<Light> lights{enabledLight(1, false), disabled, enabledLight(2, true),
                                    enabledLight(3, false)};
    pipeline.updateLights(lights);

    const std::vector<unsigned char> bytes = bufferBytes(pipeline.lightBufferId());
    const float expectedTag[3] = {2, 1, 3};
    for (int i = 0; i < 3; ++i) {
        const LightElement e = element(bytes, i);
        EXPECT_EQ(e.position, glm::vec3(expectedTag[i], 1, 2)) << "element " << i;
        EXPECT_EQ(e.intensity, glm::vec3(expectedTag[i], 0.5f, 0.25f)) << "element " << i;
        EXPECT_EQ(e.direction, glm::vec3(0, -1, expectedTag[i])) << "element " << i;
        EXPECT_EQ(e.enabled, 1) << "element " << i;
    }
    for (int i = 3; i < 8; ++i)
        EXPECT_EQ(element(bytes, i).enabled, 0) << "element " << i;

    // A later upload with fewer lights switches the earlier elements off.
    pipeline.updateLights({enabledLight(4, false)});
    const std::vector<unsigned char> after = bufferBytes(pipeline.lightBufferId());
    EXPECT_EQ(element(after, 0).enabled, 0);
    EXPECT_EQ(element(after, 1).enabled, 1);
    EXPECT_EQ(element(after, 1).position.x, 4);
    EXPECT_EQ(element(after, 2).enabled, 0);
    EXPECT_NO_GL_ERROR();
}

// The block has eight elements, one of them kept for the shadow light. Of ten ordinary lights the
// first seven fit and three are left out. The shadow light comes last in the list and must still
// be found after the overflow.
TEST_F(PipelineTest, LightsBeyondTheSeventhAreLeftOutWithOneWarning)
{
    Pipeline pipeline;
    std::vector<Light> lights;
    for (int i = 1; i <= 10; ++i)
        lights.push_back(enabledLight(static_cast<float>(i), false));
    lights.push_back(enabledLight(100, true)); // after the overflow: still element 0
    const std::array<unsigned char, kUniformBlockSize> before = pipeline.lightData;

    ::testing::internal::CaptureStderr();
    // Two identical updates with a single expected message: the warning must not repeat on every
    // update.
    pipeline.updateLights(lights);
    pipeline.updateLights(lights);
    const std::string err = ::testing::internal::GetCapturedStderr();
    EXPECT_EQ(err,
              "WARNING: LightArray holds 7 lights besides the shadow light: 3 enabled lights left out\n");

    const std::vector<unsigned char> bytes = bufferBytes(pipeline.lightBufferId());
    EXPECT_EQ(element(bytes, 0).position.x, 100);
    for (int i = 1; i < 8; ++i) {
        EXPECT_EQ(element(bytes, i).position.x, static_cast<float>(i)) << "element " << i;
        EXPECT_EQ(element(bytes, i).enabled, 1) << "element " << i;
    }
    GLint size = 0;
    glBindBuffer(GL_UNIFORM_BUFFER, pipeline.lightBufferId());
    glGetBufferParameteriv(GL_UNIFORM_BUFFER, GL_BUFFER_SIZE, &size);
    // Eight elements of 48 bytes each.
    EXPECT_EQ(size, 384);
    EXPECT_EQ(sizeof(pipeline.lightData), before.size());
    EXPECT_NO_GL_ERROR();
}

TEST_F(PipelineTest, MissingSamplerLeavesItsUnitFreeForTheNextTexture)
{
    Pipeline pipeline;
    pipeline.shader = shader("flat", scene_fixture::flatShader()); // has "tex", lacks "emitMap"
    pipeline.shader->use();
    Texture* red = texture("red", 255, 0, 0);
    Texture* green = texture("green", 0, 255, 0);

    // The program has no such sampler, so the counter must stay at 8. If the unit were used up
    // anyway, the green texture would land on unit 9.
    pipeline.bindTexture(red, "emitMap");
    EXPECT_EQ(pipeline.nextTextureUnit, 8);
    pipeline.bindTexture(green, "tex");
    EXPECT_EQ(pipeline.nextTextureUnit, 9);

    GLint bound = 0;
    // GL_TEXTURE_BINDING_2D reports the binding of the active unit, so unit 8 has to be selected
    // before the query.
    glActiveTexture(GL_TEXTURE8);
    glGetIntegerv(GL_TEXTURE_BINDING_2D, &bound);
    EXPECT_EQ(static_cast<GLuint>(bound), green->id());
    GLint sampler = -1;
    glGetUniformiv(pipeline.shader->program->id(), pipeline.shader->getUniformLocation("tex"), &sampler);
    EXPECT_EQ(sampler, 8);
    EXPECT_NO_GL_ERROR();
}

TEST_F(PipelineTest, NoUnitBeyondWhatTheGLOffersIsBound)
{
    Pipeline pipeline;
    pipeline.shader = shader("flat", scene_fixture::flatShader());
    pipeline.shader->use();
    Texture* red = texture("red", 255, 0, 0);
    GLint units = 0;
    // The limit depends on the driver, so the test asks for it and also builds the expected
    // warning from it.
    glGetIntegerv(GL_MAX_COMBINED_TEXTURE_IMAGE_UNITS, &units);

    // Starts at the last valid unit. The first bind takes it and moves the counter to the limit;
    // the next two must be refused, leave the counter alone and print one warning between them.
    pipeline.nextTextureUnit = units - 1;
    pipeline.bindTexture(red, "tex");
    EXPECT_EQ(pipeline.nextTextureUnit, units);
    ::testing::internal::CaptureStderr();
    pipeline.bindTexture(red, "tex");
    pipeline.bindTexture(red, "tex");
    const std::string err = ::testing::internal::GetCapturedStderr();
    EXPECT_EQ(pipeline.nextTextureUnit, units);
    EXPECT_EQ(err,
              "WARNING: Out of texture units (the GL offers " + std::to_string(units) +
                  "): texture 'red' for 'tex' not bound\n");
    EXPECT_NO_GL_ERROR(); // binding past the last unit would be GL_INVALID_ENUM
}

TEST_F(PipelineTest, CameraAndScreenUniforms)
{
    Pipeline pipeline;
    // One text serves both stages, with VERTEX and FRAGMENT choosing the part. All the uniforms
    // feed gl_Position because a GLSL compiler may remove unused ones, and those would then have
    // no location to read back.
    const std::string text =
        std::string("struct SceneCam { vec3 pos; float aspect; float near; float far; };\n"
                    "uniform SceneCam scenecam;\n"
                    "struct Size { float x; float y; };\n"
                    "struct Screen { Size size; };\n"
                    "uniform Screen screen;\n"
                    "#ifdef VERTEX\nvoid main() { gl_Position = vec4(scenecam.pos, scenecam.aspect"
                    " + scenecam.near + scenecam.far + screen.size.x + screen.size.y); }\n#endif\n"
                    "#ifdef FRAGMENT\nout vec4 c;\nvoid main() { c = vec4(1.0); }\n#endif\n");
    Shader* s = shader("cam", text);
    pipeline.shader = s;
    s->use();
    Camera camera(glm::vec3(1, 2, 3), glm::vec3(1.5707964f, 0, 0), 1.0f, 0.25f, 75.0f);
    // The screen size is expected to come from these settings. 640 x 360 and the 1280 x 720 in the
    // aspect check below are both 16:9, so that check doesn't depend on which of the two sizes is
    // used.
    activeSettings.width = 640;
    activeSettings.height = 360;
    pipeline.setCameraUniforms(s, camera);
    pipeline.setScreenSize(s);

    // Fits both vec3 and float uniforms: for a float the GL writes only the first component and
    // the others stay 0, so callers read .x.
    auto uniform = [&](const char* name) {
        float v[3] = {0, 0, 0};
        glGetUniformfv(s->program->id(), s->getUniformLocation(name), v);
        return glm::vec3(v[0], v[1], v[2]);
    };
    EXPECT_EQ(uniform("scenecam.pos"), glm::vec3(1, 2, 3));
    EXPECT_FLOAT_EQ(uniform("scenecam.aspect").x, 1280.0f / 720.0f);
    EXPECT_FLOAT_EQ(uniform("scenecam.near").x, 0.25f);
    EXPECT_FLOAT_EQ(uniform("scenecam.far").x, 75.0f);
    EXPECT_FLOAT_EQ(uniform("screen.size.x").x, 640.0f);
    EXPECT_FLOAT_EQ(uniform("screen.size.y").x, 360.0f);
    EXPECT_NO_GL_ERROR();
}

// The pipeline is created inside the statement, with no shader set, so both the object and the
// exit belong to the child process.
TEST_F(PipelineTest, UpdateUniformsWithoutShaderIsFatal)
{
    EXPECT_EXIT(
        {
            Pipeline pipeline;
            pipeline.updateUniforms(Camera(), {});
        },
        ::testing::ExitedWithCode(1), "Pipeline::updateUniforms called with nullptr shader");
}

// The initial identity is an ordinary entry, not a fixed floor: after two pushes a third pop
// returns it and leaves the stack with size 0.
TEST(MatrixStackTest, StartsWithIdentityAndPopsInReverseOrder)
{
    MatrixStack stack;
    EXPECT_EQ(stack.top(), glm::mat4(1.0f));
    const glm::mat4 a = glm::translate(glm::mat4(1.0f), glm::vec3(1, 2, 3));
    const glm::mat4 b = glm::scale(glm::mat4(1.0f), glm::vec3(2));
    stack.push(a);
    stack.push(b);
    EXPECT_EQ(stack.pop(), b);
    EXPECT_EQ(stack.top(), a);
    EXPECT_EQ(stack.pop(), a);
    EXPECT_EQ(stack.pop(), glm::mat4(1.0f));
    EXPECT_EQ(stack.size(), 0u);
}

// The first pop removes the initial identity and must succeed; only the call after it may exit.
// The two messages differ, so an exit already at the first pop would fail the top() case.
TEST(MatrixStackTest, EmptyStackIsFatal)
{
    EXPECT_EXIT(
        {
            MatrixStack stack;
            stack.pop();
            stack.top();
        },
        ::testing::ExitedWithCode(1), "Trying to read top of an empty matrix stack!");
    EXPECT_EXIT(
        {
            MatrixStack stack;
            stack.pop();
            stack.pop();
        },
        ::testing::ExitedWithCode(1), "Trying to pop from an empty matrix stack!");
}

} // namespace
