// Program entry: create the log, read the engine's options, then hand the rest
// of the command line to Tcl's main loop.
#define SDL_MAIN_HANDLED
#include <SDL.h>
#include <SDL_main.h>
#include <tcl.h>

#include <cstdio>
#include <string>
#include <vector>

#include "core/log.h"
#include "core/run_mode.h"
#include "host/app.h"
#include "host/exit_handling.h"
#include "host/host_system.h"
#include "host/leak_check.h"
#include "host/new_project.h"
#include "host/options.h"
#include "platform/error_box.h"
#include "platform/launch_settings.h"
#include "platform/offscreen.h"
#include "render/shader_preprocessor.h"

int main(int argc, char** argv)
{
    const std::vector<std::string> arguments = commandLineArguments(argc, argv);
    // `brask new DIR` writes a project instead of playing one.
    if (arguments.size() >= 2 && arguments[1] == "new")
        return runNewCommand(arguments[0], std::vector<std::string>(arguments.begin() + 2, arguments.end()));
    std::vector<const char*> argumentPointers;
    for (const std::string& argument : arguments)
        argumentPointers.push_back(argument.c_str());
    const CommandLine line =
        parseCommandLine(static_cast<int>(argumentPointers.size()), argumentPointers.data());
    const std::string& program = line.tclArguments.front();
    if (!line.error.empty()) {
        std::fprintf(stderr, "%s: %s\n\n%s", program.c_str(), line.error.c_str(), usageText(program).c_str());
        return 2;
    }
    if (line.options.help) {
        std::fputs(usageText(program).c_str(), stdout);
        return 0;
    }

    // Without a display a window shows nothing: say how to get the demo instead,
    // before anything loads.
    if (line.options.exportPath.empty() && !displayAvailable()) {
        std::fprintf(stderr,
                     "%s: no display (neither DISPLAY nor WAYLAND_DISPLAY is set), so the demo cannot be shown.\n"
                     "Render it into a video file instead: %s --export FILE (e.g. --export demo.mp4; see --help),\n"
                     "or run tools/play.sh, which exports it to demo.mp4 when there is no display.\n",
                     program.c_str(), program.c_str());
        return 1;
    }

    SDL_SetMainReady();
    pinGLDriverForLeakCheck();
    globalLog.reset();
    globalLog = std::make_unique<LogSink>();
    installErrorBox();
    globalLog->info("Logger object created.");
    preprocessorInterpreterSetup = Brask_Init;
    setDebugMode(line.options.edit);
    installExitHandling(line.options.edit);
    // An author gets the default window (1280x720, or --size) at once, without the launch dialog.
    if (!debugModeEnabled())
        installLaunchProvider();
    else if (line.options.sizeGiven)
        setDefaultLaunchSize(line.options.width, line.options.height);
    // An export never shows a window: it renders into an offscreen surface,
    // whether or not a display exists.
    if (!line.options.exportPath.empty()) {
        offscreen::request();
        interruptEndsStartingExport();
    }

    Tcl_Interp* interp = Tcl_CreateInterp();
    setUpStandardChannels();
    locateScriptLibrary(interp);
    publishOptions(interp, line.options);
    std::vector<char*> tclArgv;
    for (const std::string& argument : line.tclArguments)
        tclArgv.push_back(const_cast<char*>(argument.c_str()));
    Tcl_MainEx(static_cast<int>(tclArgv.size()), tclArgv.data(), appInit, interp);
    Tcl_Finalize();
    Tcl_Exit(0);
    return 0;
}
