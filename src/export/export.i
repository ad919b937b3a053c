// Script commands of the export: a fixed-step player's timeline rendered into a file.

%{
#include "export/export.h"
%}

class Window;
class FixedStepPlayer;

// An export that cannot start or fails is a Tcl error with the message for the
// user and the error code {BRASK ERROR message}; the entry point reports such
// an error of the main script as the engine's own (ERROR: message, status 1).
%exception {
  try {
    $action
  } catch (const ExportError& e) {
    Tcl_SetObjResult(interp, Tcl_NewStringObj(e.what(), -1));
    Tcl_SetErrorCode(interp, "BRASK", "ERROR", e.what(), static_cast<char*>(nullptr));
    SWIG_fail;
  }
}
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

%exception;
%clear Window &window, FixedStepPlayer &player;
