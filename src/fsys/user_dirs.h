// Directories of the user's own, outside any project.
#pragma once

#include <string>

namespace fsys {

// Where brask keeps state that must outlive a run but belongs to no project
// (recovery files a project's directory could not take):
// $XDG_STATE_HOME/brask, else $HOME/.local/state/brask; empty when neither
// variable is set.
std::string userStateDirectory();

} // namespace fsys
