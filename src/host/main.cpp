// Program entry: create the log, then hand the command line to Tcl's main loop.
#define SDL_MAIN_HANDLED
#include <SDL.h>
#include <SDL_main.h>
#include <tcl.h>

#include "host/app.h"
#include "host/leak_check.h"
#include "core/log.h"
#include "render/shader_preprocessor.h"

int main(int argc, char** argv)
{
    SDL_SetMainReady();
    pinGLDriverForLeakCheck();
    globalLog.reset();
    globalLog = std::make_unique<LogSink>();
    globalLog->info("Logger object created.");
    installLaunchProvider();
    preprocessorInterpreterSetup = Brask_Init;

    Tcl_Interp* interp = Tcl_CreateInterp();
    Tcl_MainEx(argc, argv, appInit, interp);
    Tcl_Finalize();
    Tcl_Exit(0);
    return 0;
}
