// Window, input and settings commands, and the small maths values other commands take.

%{
#include "platform/launch_settings.h"
#include "platform/input.h"
#include "core/settings.h"
#include "platform/window.h"
%}

// Known to scripts only as plain handles (no object commands); the GLM values are
// declared with the other shared types.
struct LaunchSettings;
struct Uint32;
class DemoPlayer;

struct Settings {
    Settings();
    Settings(int width, int height, bool fullscreen, bool vsync, std::string title);
    int width;
    int height;
    bool fullscreen;
    bool vsync;
    std::string title;
};

struct MousePosition {
    int x;
    int y;
};

// Copying through a null record would crash: "NULL" is an error of the command.
%typemap(check) MousePosition *pos %{
  if (!$1) {
    SWIG_exception_fail(SWIG_ValueError, "invalid null reference in method '" "$symname" "', argument " "$argnum" " of type '" "$1_type" "'");
  }
%}

// The mask is taken by value: a handle of a Uint32, never "NULL".
%typemap(in) Uint32 *state (void *argp = 0, int res = 0) %{
  res = SWIG_ConvertPtr($input, &argp, $descriptor, 0);
  if (!SWIG_IsOK(res)) {
    SWIG_exception_fail(SWIG_ArgError(res), "in method '" "$symname" "', argument " "$argnum" " of type 'Uint32'");
  }
  if (!argp) {
    SWIG_exception_fail(SWIG_ValueError, "invalid null reference in method '" "$symname" "', argument " "$argnum" " of type 'Uint32'");
  }
  $1 = reinterpret_cast< Uint32 * >(argp);
%}

// The mask goes to the script as a copy it may keep as long as it likes.
%typemap(out) Uint32 *state %{
  Tcl_SetObjResult(interp, SWIG_NewInstanceObj(script_values::keep(*$1), $1_descriptor, BRASK_POINTER_KEPT));
%}

struct MouseState {
    MousePosition pos;
    Uint32 state;
};

%newobject Window::mousePos;

// "NULL" fits either constructor of Window, so the first one runs and reports the null
// reference, rather than no overload fitting at all.
%typemap(typecheck, precedence=SWIG_TYPECHECK_POINTER, noblock=1) Settings &, LaunchSettings & {
  void *vptr = 0;
  $1 = SWIG_CheckState(SWIG_ConvertPtr($input, &vptr, $descriptor, 0));
}

class Window {
public:
    Window(Settings& windowSettings);
    Window(LaunchSettings& launchSettings);
    ~Window();
    void registerPlayer(DemoPlayer* player);
    bool keyDown(int key);
    bool keyHit(int key);
    MousePosition mousePos();
    bool mouseDown(int button);
    bool mouseHit(int button);
    bool processEvents();
    void draw();
    void exitLoop();
    void messageBox(std::string& message);
    std::string getGPUInfoString();
};

%inline %{
glm::vec3* create_vec3(float x, float y, float z)
{
    return script_values::keep(glm::vec3(x, y, z));
}

glm::vec4* create_vec4(float x, float y, float z, float w)
{
    return script_values::keep(glm::vec4(x, y, z, w));
}

// The arguments go to glm::quat in its own (w, x, y, z) order: the first becomes w.
glm::quat* create_quat(float x, float y, float z, float w)
{
    return script_values::keep(glm::quat(x, y, z, w));
}

// Pitch, yaw and roll in radians, as GLM turns Euler angles into a rotation.
glm::quat* euler_to_quat(glm::vec3& v)
{
    return script_values::keep(glm::quat(v));
}
%}

%{
#include "platform/gl_debug.h"
%}

%inline %{
// GL errors the debug output has reported in this process (always 0 unless BRASK_GL_DEBUG is 1).
int glErrorCount()
{
    return GLDebugOutput::processErrors();
}
%}
