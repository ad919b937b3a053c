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

%clear Window &window, Song &song, AssetStore &assets;
