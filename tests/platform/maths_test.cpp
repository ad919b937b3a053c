// The maths value commands, run through the script binding and read back through their handles.
#include <gtest/gtest.h>

#include <tcl.h>

#include <glm/glm.hpp>
#include <glm/gtc/constants.hpp>
#include <glm/gtc/quaternion.hpp>

#include <cstdint>
#include <string>

#include "host/app.h"

namespace {

// Runs the create_vec3, create_vec4, create_quat and euler_to_quat commands in a real Tcl
// interpreter and inspects the glm objects they make. SetUp gives each test its own interpreter.
// eval runs a script, decodes the address in the returned handle and answers a reference into this
// process's memory, which the tests compare with literals, GLM's own results or a written-out
// formula. The error test bypasses eval and reads the interpreter's result text.
class MathsCommands : public ::testing::Test {
protected:
    void SetUp() override
    {
        interp = Tcl_CreateInterp();
        ASSERT_EQ(Brask_Init(interp), TCL_OK);
    }
    void TearDown() override { Tcl_DeleteInterp(interp); }

    // Evaluates `script`, checks its handle's tag and answers the address it names.
    template <class T>
    const T& eval(const std::string& script, const std::string& tag)
    {
        // Answered for a bad handle; static, so the reference stays valid after the return.
        static const T none{};
        EXPECT_EQ(Tcl_Eval(interp, script.c_str()), TCL_OK) << Tcl_GetStringResult(interp);
        const std::string handle = Tcl_GetStringResult(interp);
        // "_", 16 hex digits least significant byte first, then the tag.
        if (handle.size() != 17 + tag.size() || handle[0] != '_' || handle.substr(17) != tag) {
            // A failed script also ends here, since its error text is no handle. The length is
            // tested first, so substr(17) never runs on a shorter string, where it would throw.
            ADD_FAILURE() << "unexpected handle " << handle;
            return none;
        }
        std::uintptr_t address = 0;
        // Starts at the last pair, the most significant byte: digits 4010 followed by twelve zeros
        // give 0x1040.
        for (int byte = 7; byte >= 0; --byte)
            address = (address << 8) | std::stoul(handle.substr(1 + 2 * byte, 2), nullptr, 16);
        // The cast checks nothing. Only the tag compared above ties the address to T, so both must
        // name the same type.
        return *reinterpret_cast<const T*>(address);
    }

    Tcl_Interp* interp = nullptr;
};

// Compares component by component, so q and -q count as different although they are the same
// rotation.
void expectQuat(const glm::quat& actual, const glm::quat& expected)
{
    EXPECT_NEAR(actual.w, expected.w, 1e-6);
    EXPECT_NEAR(actual.x, expected.x, 1e-6);
    EXPECT_NEAR(actual.y, expected.y, 1e-6);
    EXPECT_NEAR(actual.z, expected.z, 1e-6);
}

} // namespace

TEST_F(MathsCommands, VectorsKeepTheirComponentsInOrder)
{
    const glm::vec3& v3 = eval<glm::vec3>("create_vec3 1.5 -2 3e2", "_p_glm__vec3");
    EXPECT_EQ(v3, glm::vec3(1.5f, -2.0f, 300.0f));
    const glm::vec4& v4 = eval<glm::vec4>("create_vec4 1 2 3 4", "_p_glm__vec4");
    EXPECT_EQ(v4, glm::vec4(1.0f, 2.0f, 3.0f, 4.0f));
}

TEST_F(MathsCommands, CreateQuatTakesTheScalarPartFirst)
{
    const glm::quat& identity = eval<glm::quat>("create_quat 1 0 0 0", "_p_glm__quat");
    expectQuat(identity, glm::quat(1.0f, 0.0f, 0.0f, 0.0f));
    EXPECT_EQ(glm::mat4_cast(identity), glm::mat4(1.0f));

    // The last argument lands in z: a half turn about z.
    const glm::quat& halfZ = eval<glm::quat>("create_quat 0 0 0 1", "_p_glm__quat");
    expectQuat(halfZ, glm::angleAxis(glm::pi<float>(), glm::vec3(0, 0, 1)));

    // Four different values, so that two swapped components cannot go unnoticed.
    const glm::quat& mixed = eval<glm::quat>("create_quat 0.1 0.2 0.3 0.4", "_p_glm__quat");
    EXPECT_FLOAT_EQ(mixed.w, 0.1f);
    EXPECT_FLOAT_EQ(mixed.x, 0.2f);
    EXPECT_FLOAT_EQ(mixed.y, 0.3f);
    EXPECT_FLOAT_EQ(mixed.z, 0.4f);
}

TEST_F(MathsCommands, EulerToQuatMatchesGlm)
{
    const glm::quat& none = eval<glm::quat>("euler_to_quat [create_vec3 0 0 0]", "_p_glm__quat");
    expectQuat(none, glm::quat(1.0f, 0.0f, 0.0f, 0.0f));

    const glm::quat& halfY =
        eval<glm::quat>("euler_to_quat [create_vec3 0 3.14159265358979 0]", "_p_glm__quat");
    const glm::quat expected = glm::angleAxis(glm::pi<float>(), glm::vec3(0, 1, 0));
    EXPECT_NEAR(halfY.w, expected.w, 1e-6);
    EXPECT_NEAR(halfY.x, expected.x, 1e-6);
    EXPECT_NEAR(halfY.y, expected.y, 1e-6);
    EXPECT_NEAR(halfY.z, expected.z, 1e-6);
    // A half turn about y maps x to -x.
    const glm::vec3 turned = halfY * glm::vec3(1, 0, 0);
    EXPECT_NEAR(turned.x, -1.0f, 1e-5);

    // All three angles at once, against GLM's own conversion and the written-out formula.
    const glm::quat& q = eval<glm::quat>("euler_to_quat [create_vec3 0.3 -1.1 2.5]", "_p_glm__quat");
    expectQuat(q, glm::quat(glm::vec3(0.3f, -1.1f, 2.5f)));
    // The formula works on half angles: 0.3, -1.1 and 2.5 become 0.15, -0.55 and 1.25.
    const float cx = std::cos(0.15f), sx = std::sin(0.15f);
    const float cy = std::cos(-0.55f), sy = std::sin(-0.55f);
    const float cz = std::cos(1.25f), sz = std::sin(1.25f);
    EXPECT_NEAR(q.w, cx * cy * cz + sx * sy * sz, 1e-6);
    EXPECT_NEAR(q.x, sx * cy * cz - cx * sy * sz, 1e-6);
    EXPECT_NEAR(q.y, cx * sy * cz + sx * cy * sz, 1e-6);
    EXPECT_NEAR(q.z, cx * cy * sz - sx * sy * cz, 1e-6);
}

TEST_F(MathsCommands, ArgumentErrors)
{
    EXPECT_EQ(Tcl_Eval(interp, "euler_to_quat NULL"), TCL_ERROR);
    EXPECT_STREQ(
        Tcl_GetStringResult(interp),
        "ValueError invalid null reference in method 'euler_to_quat', argument 1 of type 'glm::vec3 &'");
    // The inner command succeeds; its handle carries the quat tag where a vec3 tag is required.
    EXPECT_EQ(Tcl_Eval(interp, "euler_to_quat [create_quat 1 0 0 0]"), TCL_ERROR);
    EXPECT_STREQ(Tcl_GetStringResult(interp),
                 "TypeError in method 'euler_to_quat', argument 1 of type 'glm::vec3 &'");
    EXPECT_EQ(Tcl_Eval(interp, "create_quat 1 0 x 0"), TCL_ERROR);
    EXPECT_STREQ(Tcl_GetStringResult(interp),
                 "TypeError in method 'create_quat', argument 3 of type 'float'");
}
