// Logging commands and the launch settings.

%inline %{
void loginfo(std::string message) { globalLog->info("%s", message.c_str()); }
void logdebug(std::string message) { globalLog->debug("%s", message.c_str()); }
void logwarning(std::string message) { globalLog->warning("%s", message.c_str()); }
void logerror(std::string message) { globalLog->error("%s", message.c_str()); }
%}
