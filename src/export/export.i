// Script commands of the export: a fixed-step player's timeline rendered into a file.

%{
#include "export/export.h"
%}

class Window;
class FixedStepPlayer;

// The export draws through the player into the window: neither can be deleted
// before it (handles.i).
%apply SWIGTYPE &USED { Window &window, FixedStepPlayer &player };

class Export {
public:
    enum Kind { VIDEO, PICTURES, SOUND };
    Export(Window& window, FixedStepPlayer& player, std::string path);
    ~Export();
    void setFrames(int first, int end);
    void setSegment(int index, int count);
    void setSupersampling(int factor);
    void setMotionBlur(int renders, double shutter);
    void setVideoEncoding(const std::string& codec, int crf, const std::string& pixelFormat);
    int run();
    double renderOnly();
    Kind getKind() const;
};

%clear Window &window, FixedStepPlayer &player;
