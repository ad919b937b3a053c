/*
 * Builds a camera's view and projection matrices, setting each together with its inverse. The two
 * placing constructors check their input, reach setPerspective through setFrameProjection, then
 * derive the view pair and the direction from a rotation; lookAt derives them from two points and
 * leaves the projection alone. The fields are public and independent: writing position or
 * direction directly does not update the matrices.
 */
#include "render/camera.h"

#include <glm/gtc/matrix_transform.hpp>

#include <cmath>

#include "core/log.h"
#include "render/space_node.h"

namespace {

const glm::vec3 kUp(0.0f, 1.0f, 0.0f);

// A non-finite placement makes every matrix of the camera a matrix of NaNs.
template <typename Value>
void requireFinite(const Value& value, const char* what)
{
    for (int i = 0; i < Value::length(); ++i) {
        if (!std::isfinite(value[i]))
            globalLog->error("Camera %s must be finite, got %g in component %d", what, value[i], i);
    }
}

// The engine's own radians-to-degrees conversion (setPerspective converts back).
float toDegrees(float radians)
{
    // A quarter turn, 1.5707964, is 0.25 of the circle and gives 90.
    return radians / 6.2831855f * 360.0f;
}

} // namespace

Camera::Camera()
{
    lookAt(position, position + direction);
}

Camera::Camera(const glm::vec3& position, const glm::quat& orientation, float fov, float nearplane,
               float farplane)
    : position(position)
{
    requireFinite(position, "position");
    requireFinite(orientation, "orientation");
    setFrameProjection(fov, nearplane, farplane);
    // The quaternion is normalised because mat4_cast yields a pure rotation only for unit length.
    glm::mat4 rotation = glm::mat4_cast(glm::normalize(orientation));
    inverseView = glm::translate(glm::mat4(1.0f), position) * rotation;
    view = glm::inverse(inverseView);
    // Column 2 is where the local +z axis ends up in the world; the camera looks the opposite way.
    direction = -glm::vec3(rotation[2]);
}

Camera::Camera(const glm::vec3& position, const glm::vec3& eulerangles, float fov, float nearplane,
               float farplane)
    : position(position)
    , direction(0.0f)
{
    globalLog->debug("EULER CAMERA conSTRUcTO!");
    requireFinite(position, "position");
    requireFinite(eulerangles, "angles");
    setFrameProjection(fov, nearplane, farplane);
    glm::mat4 rotation = eulerRotation(eulerangles, -eulerangles.y);
    // The inverse of "turn, then move": shift the world so the eye is at the origin, then undo the
    // turn.
    view = glm::inverse(rotation) * glm::translate(glm::mat4(1.0f), -position);
    inverseView = glm::inverse(view);
    direction = glm::vec3(rotation * glm::vec4(0.0f, 0.0f, -1.0f, 1.0f));
}

void Camera::setFrameProjection(float fov, float nearplane, float farplane)
{
    // Checked before the conversion so the message can speak of radians; the upper limit is left
    // to setPerspective.
    if (!(fov > 0.0f))
        globalLog->error("Camera field of view must be greater than 0 radians, got %g", fov);
    setPerspective(toDegrees(fov), kCameraFrameWidth, kCameraFrameHeight, nearplane, farplane);
}

void Camera::setPerspective(float fov, float width, float height, float near, float far)
{
    // Written as a negated range so that NaN, which fails every comparison, is rejected too.
    if (!(fov > 0.0f && fov < 180.0f))
        globalLog->error("Camera field of view must be greater than 0 and less than 180 degrees, got %g",
                         fov);
    if (!(width > 0.0f && height > 0.0f))
        globalLog->error("Camera picture size must be greater than 0, got %g x %g", width, height);
    // Beyond these the projection divides by zero or its inverse is not a number.
    if (!(near > 0.0f && near < far && std::isfinite(far) && std::isfinite(width) && std::isfinite(height)))
        globalLog->error("Camera planes must be finite with 0 < near < far, got near %g and far %g", near,
                         far);
    // The factor turns degrees into radians. At 90 degrees and 1280 x 720 the vertical scale is 1
    // and the horizontal one 720 / 1280 = 0.5625.
    projection = glm::perspectiveFov(fov * 0.017453292f, width, height, near, far);
    inverseProjection = glm::inverse(projection);
    aspectDivisor = height;
    aspectDividend = width;
    nearPlane = near;
    farPlane = far;
}

void Camera::lookAt(const glm::vec3& eye, const glm::vec3& target)
{
    // The target must differ from the eye and not lie straight above or below it, or the cross
    // product with kUp is zero and the view becomes NaN.
    view = glm::lookAt(eye, target, kUp);
    inverseView = glm::inverse(view);
    position = eye;
    direction = glm::normalize(target - eye);
}
