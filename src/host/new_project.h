// `brask new DIR`: a new project made from the template that comes with the
// engine, ready to play, edit and export from DIR.
#pragma once

#include <filesystem>
#include <string>
#include <vector>

// Where the template may be, first match wins: beside the executable in a build
// tree (BUILD/brask, BUILD/share/brask/template) and in an installed tree
// (PREFIX/bin/brask, PREFIX/share/brask/template).
std::vector<std::filesystem::path> templateCandidates(const std::filesystem::path& executableDirectory);

// Copies the template into `directory` (made when missing; an existing directory
// that is not empty is refused and left as it is). An empty answer when done,
// else the reason.
std::string createProject(const std::filesystem::path& templateDirectory, const std::filesystem::path& directory);

// The command: finds the template beside the running executable, creates the
// project and says what to do next. The process's exit status.
int runNewCommand(const std::string& program, const std::vector<std::string>& arguments);
