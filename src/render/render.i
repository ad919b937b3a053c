// Script commands of the rendering engine. Three groups, kept apart so each can grow on its own.

// ---- shaders and framebuffers ----

%{
#include <stdexcept>

#include "render/framebuffer.h"
#include "render/shader.h"
%}

// Shaders and their programs reach scripts as plain handles only.
class Shader;
class ShaderProgram;

// Refuses a call that would destroy `objects` while another object still uses one
// of them (handles.i): the material of a shader, the instance of a mesh.
%wrapper %{
static bool brask_ReplaceRefused(Tcl_Interp *interp, const std::vector<const void *> &objects) {
  script_handles::Registry &registry = script_handles::registry();
  for (const void *object : objects) {
    std::string refusal = brask_DestroyRefusal(object, registry.anyType(object));
    if (!refusal.empty()) {
      brask_CallOf(interp).refusal = std::move(refusal);
      return true;
    }
  }
  return false;
}
%}

// Loading a shader replaces (destroys) the one of the same base name and its program,
// unless a material still uses it. tryLoadFile's failure to compile is the
// command's error, and then nothing was replaced.
%define SHADER_MAP_LOADS(method, name)
%exception method {
  std::vector<const void *> replaced;
  for (const void *held : script_handles::registry().heldBy(arg1, "_p_Shader")) {
    const Shader *shader = static_cast<const Shader *>(held);
    if (shader->getBasename() == fsys::extractBasename(arg2)) {
      replaced.push_back(shader);
      replaced.push_back(shader->program.get());
    }
  }
  if (brask_ReplaceRefused(interp, replaced)) {
    SWIG_exception_fail(BRASK_USED_HANDLE, "in method '" name "'");
  }
  try {
    $action
  } catch (const std::runtime_error& failed) {
    Tcl_SetObjResult(interp, Tcl_NewStringObj(failed.what(), -1));
    SWIG_fail;
  }
  for (const void *gone : replaced)
    script_handles::registry().destroyed(gone);
}
%enddef
SHADER_MAP_LOADS(ShaderMap::loadFile, "ShaderMap_loadFile")
SHADER_MAP_LOADS(ShaderMap::tryLoadFile, "ShaderMap_tryLoadFile")

class ShaderMap {
public:
    ShaderMap();
    ~ShaderMap();
    ShaderProgram* loadFile(std::string filename);
    ShaderProgram* tryLoadFile(std::string filename);
    Shader* get(std::string basename);
    void reloadShaders(bool force_reload = false);
};

// The preprocessor's reader of shader files (shader_preprocessor.h), for scripts
// that run scripts/preprocessor.tcl themselves.
%{
#include "render/shader_preprocessor.h"
%}
%init %{
  addShaderSourceReader(interp);
%}

// ---- textures and meshes ----

%{
#include "render/mesh.h"
#include "render/texture.h"
%}

// Meshes and textures reach scripts as plain handles only.
class Mesh;
class Texture;

// Loading replaces every mesh or texture of the directory: what the store handed
// out before is gone (get it again). Refused while an instance or a material still
// uses one of them.
%exception MeshStore::loadAssets {
  if (brask_ReplaceRefused(interp, script_handles::registry().heldBy(arg1, "_p_Mesh"))) {
    SWIG_exception_fail(BRASK_USED_HANDLE, "in method 'MeshStore_loadAssets'");
  }
  $action
  script_handles::registry().destroyedOwned(arg1);
}
%exception TextureStore::loadTextureAssets {
  if (brask_ReplaceRefused(interp, script_handles::registry().heldBy(arg1, "_p_Texture"))) {
    SWIG_exception_fail(BRASK_USED_HANDLE, "in method 'TextureStore_loadTextureAssets'");
  }
  $action
  script_handles::registry().destroyedOwned(arg1);
}

class MeshStore {
public:
    MeshStore();
    ~MeshStore();
    int loadAssets();
    Mesh* get(std::string name);
    bool exists(std::string name);
};

class TextureStore {
public:
    TextureStore();
    ~TextureStore();
    int loadTextureAssets();
    Texture* get(std::string name);
};

// ---- pipeline, materials, asset store, cameras, lights, instances, scenes ----
%{
#include <unordered_set>

#include "demo/demo_base.h"
#include "render/asset_store.h"
#include "render/camera.h"
#include "render/instance.h"
#include "render/light.h"
#include "render/material.h"
#include "render/scene.h"
%}

// In overload dispatch "NULL" fits any GLM argument, so the form chosen by the other
// arguments runs and reports the null reference itself.
%typemap(typecheck, precedence=SWIG_TYPECHECK_POINTER, noblock=1) glm::vec3, glm::quat {
  void *vptr = 0;
  $1 = SWIG_CheckState(SWIG_ConvertPtr($input, &vptr, $&descriptor, 0));
}
%typemap(typecheck, precedence=SWIG_TYPECHECK_POINTER, noblock=1) glm::vec3 &, glm::quat & {
  void *vptr = 0;
  $1 = SWIG_CheckState(SWIG_ConvertPtr($input, &vptr, $descriptor, 0));
}

// Objects the engine takes over (handles.i): the store or scene owns them from now
// on and destroys them with itself; giveLight keeps a copy and destroys the light.
%apply SWIGTYPE *ADOPTED { Material *material, Camera *cam, Instance *instance };
%apply SWIGTYPE *CONSUMED { Light *light };
// References that must not outlive what they name (handles.i): the asset store's
// stores, a material's shader and textures, an instance's mesh and material.
%apply SWIGTYPE &USED { MaterialStore &materials, TextureStore &textures, ShaderMap &shaders, MeshStore &meshes };
%apply SWIGTYPE *USED { Shader *shader, Texture *texture, Texture *emitmap, Mesh *mesh_pointer, Material *material_pointer };

// A material stored under a name that held another one destroys the other, unless
// an instance still uses it.
%exception MaterialStore::addMaterial {
  Material *replaced = arg1->exists(arg2) ? arg1->get(arg2) : nullptr;
  if (replaced && replaced != arg3 && brask_ReplaceRefused(interp, {replaced})) {
    SWIG_exception_fail(BRASK_USED_HANDLE, "in method 'MaterialStore_addMaterial'");
  }
  $action
  if (replaced && arg1->get(arg2) != replaced)
    script_handles::registry().destroyed(replaced);
}

// The material an instance draws with belongs to a store, not to the instance.
%apply SWIGTYPE *BORROWED { Material *getRenderMaterial };

class Material {
public:
    Material(std::string name, Shader *shader, Texture *texture, Texture *emitmap, float exponent,
             float multiplier, glm::vec3 specularColor);
    ~Material();
};

class MaterialStore {
public:
    MaterialStore();
    ~MaterialStore();
    void addMaterial(std::string name, Material *material);
    Material *get(std::string name);
    bool exists(std::string name);
};

class AssetStore {
public:
    AssetStore(MaterialStore &materials, TextureStore &textures, ShaderMap &shaders, MeshStore &meshes);
    ~AssetStore();
};

class Camera {
public:
    Camera(glm::vec3 &position, glm::quat &orientation, float fov, float nearplane, float farplane);
    Camera(glm::vec3 &position, glm::vec3 &eulerangles, float fov, float nearplane, float farplane);
    ~Camera();
};

class Light {
public:
    Light();
    Light(glm::vec3 pos, glm::vec3 intensity, glm::vec3 dir, float falloff, bool enabled);
    Light(glm::vec3 pos, glm::vec3 dir, glm::vec3 color, float energy, float falloff, float spot_size,
          bool shadow, bool enabled);
    ~Light();
};

class Renderable {
public:
    virtual ~Renderable();
    virtual void render() = 0;
    virtual Material *getRenderMaterial() = 0;
    // The matrix the renderable owns, as a plain handle.
    virtual glm::mat4x4 *getRenderTransformation() = 0;
};

// Instance implements the Renderable slots in the engine; its script side shows only
// the constructors and answers the Renderable methods through its base.
%feature("notabstract") Instance;

class Instance : public Renderable {
public:
    Instance(Mesh *mesh_pointer, Material *material_pointer, glm::vec3 position, glm::vec3 scale,
             glm::quat orientation);
    Instance(Mesh *mesh_pointer, Material *material_pointer, glm::vec3 position, glm::vec3 scale,
             glm::vec3 rotation_euler);
    ~Instance();
};

// A scene deleted while in a demo's scene map leaves the map (the demos look their
// scenes up by name every frame and draw without a missing one): scripts may
// delete scenes before the demo, as the project template does. The maps entries
// went into are kept here; one whose demo is gone is forgotten.
%wrapper %{
static std::unordered_set<SceneMap_t *> &brask_SceneMaps() {
  static std::unordered_set<SceneMap_t *> *maps = new std::unordered_set<SceneMap_t *>();
  return *maps;
}
static void brask_LeaveSceneMaps(const Scene *scene) {
  std::unordered_set<SceneMap_t *> &maps = brask_SceneMaps();
  for (auto map = maps.begin(); map != maps.end();) {
    if (!script_handles::registry().liveAt(*map)) {
      map = maps.erase(map);
      continue;
    }
    std::erase_if(**map, [scene](const auto &entry) { return entry.second == scene; });
    ++map;
  }
}
%}
%exception addSceneMapEntry {
  $action
  brask_SceneMaps().insert(arg1);
}
%exception Scene::~Scene {
  brask_LeaveSceneMaps(arg1);
  $action
}

typedef std::unordered_map< std::string, Scene * > SceneMap_t;

class Scene {
public:
    Scene();
    ~Scene();
    void giveCamera(Camera *cam);
    void giveLight(Light *light);
    bool addPointerToScene(Instance *instance);
    bool addPointerToScene(std::string name, Instance *instance);
    bool addToGraph(Renderable *instance);
    bool removeFromGraph(Renderable *instance);
};

%inline %{
// Adds or replaces the entry; the map does not own the scene.
void addSceneMapEntry(SceneMap_t &scenemap, std::string key, Scene *value)
{
    scenemap[key] = value;
}
%}

%clear Material *material, Camera *cam, Light *light, Instance *instance;
%clear MaterialStore &materials, TextureStore &textures, ShaderMap &shaders, MeshStore &meshes;
%clear Shader *shader, Texture *texture, Texture *emitmap, Mesh *mesh_pointer, Material *material_pointer;
%clear Material *getRenderMaterial;
