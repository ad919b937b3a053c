// Program entry: create the log, read the engine's options, then hand the rest
// of the command line to Tcl's main loop.
#define SDL_MAIN_HANDLED
#include <SDL.h>
#include <SDL_main.h>
#include <tcl.h>

#include <cstdio>
#include <vector>

#include "core/log.h"
#include "core/run_mode.h"
#include "host/app.h"
#include "host/leak_check.h"
#include "host/options.h"
#include "platform/error_box.h"
#include "render/shader_preprocessor.h"

int main(int argc, char** argv)
{
    const CommandLine line = parseCommandLine(argc, argv);
    const std::string& program = line.tclArguments.front();
    if (!line.error.empty()) {
        std::fprintf(stderr, "%s: %s\n\n%s", program.c_str(), line.error.c_str(), usageText(program).c_str());
        return 2;
    }
    if (line.options.help) {
        std::fputs(usageText(program).c_str(), stdout);
        return 0;
    }

    SDL_SetMainReady();
    pinGLDriverForLeakCheck();
    globalLog.reset();
    globalLog = std::make_unique<LogSink>();
    installErrorBox();
    globalLog->info("Logger object created.");
    preprocessorInterpreterSetup = Brask_Init;
    setDebugMode(line.options.edit);
    // An author gets the default window (1280x720) at once, without the launch dialog.
    if (!debugModeEnabled())
        installLaunchProvider();
    // An export never shows a window: it renders into an offscreen surface,
    // whether or not a display exists.
    if (!line.options.exportPath.empty())
        SDL_SetHint(SDL_HINT_VIDEODRIVER, "offscreen");

    Tcl_Interp* interp = Tcl_CreateInterp();
    publishOptions(interp, line.options);
    std::vector<char*> tclArgv;
    for (const std::string& argument : line.tclArguments)
        tclArgv.push_back(const_cast<char*>(argument.c_str()));
    Tcl_MainEx(static_cast<int>(tclArgv.size()), tclArgv.data(), appInit, interp);
    Tcl_Finalize();
    Tcl_Exit(0);
    return 0;
}
