// A camera: eye position and viewing direction with the view and projection
// matrices (and their inverses) that the pipeline hands to the shaders.
#pragma once

#include <glm/glm.hpp>
#include <glm/gtc/quaternion.hpp>

// Every camera made from a field of view draws a 1280 x 720 (16 : 9) picture.
inline constexpr float kCameraFrameWidth = 1280.0f;
inline constexpr float kCameraFrameHeight = 720.0f;

class Camera {
public:
    // At the origin looking along -z; identity projection.
    Camera();
    // At `position`, turned by `orientation` (a camera looks along its local -z);
    // fov is the full vertical field of view in radians. A non-finite position or
    // orientation is fatal, as are the projection's limits (setPerspective).
    Camera(const glm::vec3& position, const glm::quat& orientation, float fov, float nearplane,
           float farplane);
    // At `position`, turned by Euler angles in radians (the modelling tool's Z-up
    // convention, see eulerRotation; the roll is negated for cameras).
    Camera(const glm::vec3& position, const glm::vec3& eulerangles, float fov, float nearplane,
           float farplane);

    // Right-handed OpenGL perspective: full vertical fov in degrees, the picture's
    // width and height, near and far plane. Fatal unless fov is in (0, 180) degrees
    // and width and height are greater than 0, and unless 0 < near < far, all finite.
    // Also sets the aspect pair.
    void setPerspective(float fov, float width, float height, float near, float far);
    // Looks from `eye` at `target`, up (0, 1, 0); keeps the projection.
    void lookAt(const glm::vec3& eye, const glm::vec3& target);
    // The value of the shader uniform scenecam.aspect: aspectDividend / aspectDivisor.
    float aspect() const { return aspectDividend / aspectDivisor; }

    glm::vec3 position{0.0f};
    glm::vec3 direction{0.0f, 0.0f, -1.0f};
    glm::mat4 view{1.0f};              // world to eye
    glm::mat4 inverseView{1.0f};       // eye to world
    glm::mat4 projection{1.0f};        // eye to clip
    glm::mat4 inverseProjection{1.0f}; // clip to eye
    // Height and width of the picture the projection was made for.
    float aspectDivisor = 1.0f;
    float aspectDividend = 1.0f;
    float nearPlane = 0.1f;
    float farPlane = 100.0f;

private:
    void setFrameProjection(float fov, float nearplane, float farplane);
};
