// Script commands of the demo: the demo object, its frame and its scene map.

%{
#include "demo/demo_base.h"
#include "demo/test_demo.h"
%}

// The same names the player's and the scenes' commands use, so handles match.
typedef std::unordered_map<std::string, float> ParameterMap;
typedef std::unordered_map<std::string, Scene*> SceneMap_t;
class Window;
class Song;
class Scene;
class AssetStore;

%newobject createDemoObject;
// The demo draws into the window, plays the song and reads the asset store: none
// of them can be deleted before the demo (handles.i).
%apply SWIGTYPE &USED { Window &window, Song &song, AssetStore &assets };
// The song is the script's own, which the demo only refers to.
%apply SWIGTYPE &BORROWED { Song &getSong };
DemoBase* createDemoObject(Window& window, Song& song, AssetStore& assets);

class DemoBase {
public:
    DemoBase(Window& window, Song& song, AssetStore& assets);
    virtual ~DemoBase();
    virtual void update(Window& target, float time);
    virtual void render(float time, ParameterMap params);
    virtual void reloadAssets();
    virtual Song& getSong();
    SceneMap_t& getSceneMap();
};

// ---- the demo the script declares ----

%{
#include <memory>
#include <stdexcept>

#include "core/busy.h"
#include "core/tcl_error.h"
#include "demo/script_demo.h"

#include <unordered_map>

// An effect's callback: the script's command with the frame's parameter map as
// its last word, evaluated at global level. The map's handle is accepted while
// a callback that hands it out lives.
struct ScriptDemoCallback {
    Tcl_Interp* interp = nullptr;
    Tcl_Obj* call = nullptr;
    const void* frame = nullptr;

    ScriptDemoCallback(Tcl_Interp* interp, Tcl_Obj* call, const void* frame, const char* type)
        : interp(interp), call(call), frame(frame)
    {
        Tcl_IncrRefCount(call);
        if (++users()[frame] == 1)
            script_handles::expose(frame, type);
    }
    ScriptDemoCallback(const ScriptDemoCallback&) = delete;
    ScriptDemoCallback& operator=(const ScriptDemoCallback&) = delete;
    ~ScriptDemoCallback()
    {
        Tcl_DecrRefCount(call);
        if (--users()[frame] == 0) {
            users().erase(frame);
            script_handles::withdraw(frame);
        }
    }
    static std::unordered_map<const void*, int>& users()
    {
        static std::unordered_map<const void*, int> count;
        return count;
    }
};
%}

// The command's caller, for commands that keep a script to run later.
%typemap(in, numinputs=0) Tcl_Interp* callerInterp %{
  $1 = interp;
%}

// A declaration that cannot work is the command's error, naming what is wrong.
%define SCRIPT_DEMO_REFUSES(method)
%exception method {
  try {
    $action
  } catch (const std::exception& refused) {
    Tcl_SetObjResult(interp, Tcl_NewStringObj(refused.what(), -1));
    SWIG_fail;
  }
}
%enddef
SCRIPT_DEMO_REFUSES(ScriptDemo::ScriptDemo)
SCRIPT_DEMO_REFUSES(ScriptDemo::addSceneEffect)
SCRIPT_DEMO_REFUSES(ScriptDemo::addShaderEffect)
SCRIPT_DEMO_REFUSES(ScriptDemo::addCrossFade)
SCRIPT_DEMO_REFUSES(ScriptDemo::addOverlay)
SCRIPT_DEMO_REFUSES(ScriptDemo::setCallback)
SCRIPT_DEMO_REFUSES(setInstancePosition)
SCRIPT_DEMO_REFUSES(setInstanceTurn)
SCRIPT_DEMO_REFUSES(setLightPosition)
SCRIPT_DEMO_REFUSES(setCameraLookAt)

class ScriptDemo : public DemoBase {
public:
    ScriptDemo(Window& window, Song& song, AssetStore& assets);
    ~ScriptDemo();
    int addSceneEffect(std::string scene, std::string options = "");
    int addShaderEffect(std::string shader, std::string options = "");
    void addCrossFade(int from, int to, std::string parameter);
    int addOverlay(std::string texture);
    int getEffectCount();
};

%clear Window &window, Song &song, AssetStore &assets;

%extend ScriptDemo {
    // Runs COMMAND PARAMS once per frame of the effect, before it draws; PARAMS is
    // the frame's parameter map (getParamValue, setParamValue). An error is logged
    // as a warning, once until the command succeeds again; the frame goes on.
    void setCallback(int effect, std::string command, Tcl_Interp* callerInterp) {
        Tcl_Obj* words = Tcl_NewStringObj(command.c_str(), -1);
        Tcl_IncrRefCount(words);
        int count = 0;
        Tcl_Obj** elements = nullptr;
        if (Tcl_ListObjGetElements(callerInterp, words, &count, &elements) != TCL_OK || count == 0) {
            Tcl_DecrRefCount(words);
            throw std::invalid_argument("callback of effect " + std::to_string(effect) +
                                        ": not a command: '" + command + "'");
        }
        ParameterMap* frame = &$self->frameParameterMap();
        swig_type_info* type = SWIGTYPE_p_std__unordered_mapT_std__string_float_t;
        Tcl_Obj* call = Tcl_NewListObj(count, elements);
        Tcl_ListObjAppendElement(nullptr, call, SWIG_NewPointerObj(frame, type, 0));
        Tcl_DecrRefCount(words);
        auto callback = std::make_shared<ScriptDemoCallback>(callerInterp, call, frame, type->name);
        const void* demo = $self;
        $self->setCallback(effect, [callback, demo](std::string& error) {
            // The callback may call any command: the demo drawing it cannot go meanwhile.
            const busy::Scope drawing(demo, "the demo's frame (a callback is running)");
            const int code = Tcl_EvalObjEx(callback->interp, callback->call, TCL_EVAL_GLOBAL);
            if (code == TCL_OK)
                return true;
            error = tclErrorInformation(callback->interp, code);
            Tcl_ResetResult(callback->interp);
            return false;
        });
    }
}

void setInstancePosition(Scene& scene, const std::string& name, float x, float y, float z);
void setInstanceTurn(Scene& scene, const std::string& name, float angle);
void setLightPosition(Scene& scene, int light, float x, float y, float z);
void setCameraLookAt(Scene& scene, int camera, float eyeX, float eyeY, float eyeZ, float targetX, float targetY,
                     float targetZ);
