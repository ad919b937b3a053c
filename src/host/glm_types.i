// GLM values cross into scripts as plain handles (no object commands):
// _p_glm__vec3, _p_glm__vec4, _p_glm__quat, _p_glm__mat4x4.
%{
#include <glm/glm.hpp>
#include <glm/gtc/quaternion.hpp>
%}

namespace glm {
struct vec3;
struct vec4;
struct quat;
struct mat4x4;
}
