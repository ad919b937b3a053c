// Logging commands and the launch settings.

%inline %{
void loginfo(std::string message) { globalLog->info("%s", message.c_str()); }
void logdebug(std::string message) { globalLog->debug("%s", message.c_str()); }
void logwarning(std::string message) { globalLog->warning("%s", message.c_str()); }
void logerror(std::string message) { globalLog->error("%s", message.c_str()); }
%}

%{
#include "platform/launch_settings.h"
%}

// The launch record crosses as a plain handle (no object commands) of a copy the
// script may keep for the rest of the process.
struct LaunchSettings;
%typemap(out) LaunchSettings %{
  Tcl_SetObjResult(interp, SWIG_NewInstanceObj(script_values::keep<LaunchSettings>($1), $&1_descriptor, 0));
%}
LaunchSettings inquireLaunchSettings(std::string title);
