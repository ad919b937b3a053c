// What an export writes, chosen by the output's name (export/containers.def).
#pragma once

#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "export/export.h"

struct ExportContainer {
    std::string_view ending; // ".mp4"; "/" for a directory
    Export::Kind kind;
    std::string_view muxer; // ffmpeg's output options, separated by blanks

    // The muxer's options one by one, as ffmpeg's arguments.
    std::vector<std::string> muxerArguments() const;
};

// Every container, in the table's order.
std::span<const ExportContainer> exportContainers();

// The container of an export to `path`: a directory (an existing one, or a name
// ending in "/", on Windows in "\\" too) receives pictures; other names by their
// ending; null when the name has none of the table's endings.
const ExportContainer* exportContainerFor(const std::string& path);
// The same by the name alone, whatever is on disk.
const ExportContainer* exportContainerNamed(std::string_view name);

// The endings a name may have, as messages list them: ".mp4, .mkv, .wav or /".
std::string exportContainerEndings();
