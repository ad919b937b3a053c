// Parameter maps and the players.

%{
#include "sync/debug_player.h"
#include "sync/demo_player.h"
#include "core/parameter_map.h"
#include "sync/fixed_step_player.h"
#include "sync/release_player.h"
%}

// A parameter map reaches scripts only as a plain handle.
typedef std::unordered_map< std::string,float > ParameterMap;

bool checkParamExists(ParameterMap& map, const std::string& name);
int getParamKeys(const ParameterMap& map, std::vector< std::string >& output);
double getParamValue(ParameterMap& map, const std::string& name);
void setParamValue(ParameterMap& map, const std::string& name, float value);

class DemoBase;
class Window;

// Abstract: no constructor command. The parameter of addParameter and
// removeParameter is left unnamed, so the command signatures read "std::string".
class DemoPlayer {
public:
    virtual ~DemoPlayer();
    virtual void draw();
    virtual void update();
    virtual void loadDemo(DemoBase* demo);
    virtual void updateSyncTime(double row) = 0;
    virtual void updateSyncParams(double row, ParameterMap& parameters);
    void addParameter(std::string);
    void removeParameter(std::string);
    void clearParameters();
    ParameterMap* getParameterMap();
    virtual void play();
};

// A player stays registered with its window until it is destroyed: the window
// cannot be deleted before its players (handles.i).
%apply SWIGTYPE &USED { Window &win };

// connectSyncEditor is added by the editor's interface, which opens the on-screen tools.
class DebugPlayer : public DemoPlayer {
public:
    DebugPlayer(Window& win);
    ~DebugPlayer();
    void togglePlaying();
    void pause();
    double getSongPos();
    float getTime();
    double seekTo(double secs);
    double seekToRow(double row);
    void updateUI();
    void updateSyncTime(double row);
    // Authoring: jumps with the latency accounted for, the pattern size, the loop.
    bool isPlaying() const;
    double getAudibleRow();
    double jumpToRow(double row);
    void setRowsPerPattern(int rows);
    int getRowsPerPattern() const;
    void setLoop(int first, int last);
    void setLooping(bool on);
};

class ReleasePlayer : public DemoPlayer {
public:
    ReleasePlayer(Window& win);
    ~ReleasePlayer();
    void updateSyncTime(double row);
};

class FixedStepPlayer : public DemoPlayer {
public:
    FixedStepPlayer(Window& win, int fps, double from, double to);
    ~FixedStepPlayer();
    void setFrame(int frame);
    void setSubframe(int frame, double fraction);
    int getFrame() const;
    int getFps() const;
    double getFrom() const;
    double frameTime(int frame) const;
    int frameCount();
    double getRow();
    float getTime();
    void updateUI();
    void updateSyncTime(double row);
};

%clear Window &win;
