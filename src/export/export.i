// Script commands of the export: a fixed-step player's timeline rendered into a file.

%{
#include "export/export.h"
%}

class Window;
class FixedStepPlayer;

class Export {
public:
    enum Kind { VIDEO, PICTURES, SOUND };
    Export(Window& window, FixedStepPlayer& player, std::string path);
    ~Export();
    void setFrames(int first, int end);
    int run();
    double renderOnly();
    Kind getKind() const;
};
