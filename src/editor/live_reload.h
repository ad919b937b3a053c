// Debug mode's live reload: watches the files of every shader (and every file it
// includes), texture, mesh and sync track (its track file and its key list,
// which is compiled into the track file when saved), and reloads what changed at the start
// of the next frame. A failed reload keeps the last good asset and leaves an
// error for the screen until the file is fixed; nothing here ends the process.
#pragma once

#include <map>
#include <string>
#include <vector>

#include "platform/file_watcher.h"

class AssetStore;
class DebugPlayer;

class LiveReload {
public:
    LiveReload(DebugPlayer& player);

    // Reloads what changed since the last call. Cheap when nothing did.
    void update();
    // Unresolved reload errors by file (asset path), each with its message.
    const std::map<std::string, std::string>& errors() const { return failures; }
    // Number of files watched.
    size_t watchedFiles() const { return watched.size(); }

    // Scripts: a change to a watched script is only noted; the script that runs
    // the frame loop takes the note and builds its demo again.
    void watchScript(const std::string& path);
    // Whether a watched script changed since the last call.
    bool takeScriptChange();
    // Shows a script's error (message empty: clears every script error).
    void reportScriptError(const std::string& path, const std::string& message);

private:
    enum class Kind { Shader, Texture, Mesh, Track, KeyList, Script };
    struct Target {
        Kind kind;
        std::string name; // shader base name, texture or mesh name, parameter name
    };

    void rewatch();
    void reload(const Target& target, const std::string& changedPath);

    DebugPlayer& player;
    AssetStore* assets = nullptr; // of the player's demo, when it has one
    FileWatcher watcher;
    std::multimap<std::string, Target> watched; // path on disk -> what reads it
    size_t knownParameters = 0;
    std::map<std::string, std::string> failures;
    std::vector<std::string> scripts;
    std::vector<std::string> scriptFailures; // keys of failures that are scripts'
    bool scriptChanged = false;
};

// The compiler's messages with source string numbers ("0:12(3): error: ...")
// replaced by the files they stand for ("shaders/include/x.glsl:12(3): error: ...").
std::string nameShaderSources(const std::string& messages, const std::vector<std::string>& sources);
