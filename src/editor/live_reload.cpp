/*
 * Reloads shaders, textures, meshes, tracks and key lists when their files change, and keeps the
 * error text of those that fail. A map leads from a watched path to the targets that depend on it;
 * rewatch rebuilds it from the current demo and player, and update looks up the changed paths in
 * it and hands their targets to reload. Scripts are not reloaded here: a change raises a flag that
 * the caller collects with takeScriptChange, and the caller reports their errors back.
 */
#include "editor/live_reload.h"

#include <algorithm>
#include <filesystem>
#include <regex>
#include <sstream>
#include <utility>

#include "demo/demo_base.h"
#include "fsys/source.h"
#include "core/busy.h"
#include "core/log.h"
#include "render/asset_store.h"
#include "render/mesh.h"
#include "render/shader.h"
#include "render/texture.h"
#include "sync/debug_player.h"

// Puts file names in place of source numbers in compiler messages. With "a.frag" as source 0,
// "ERROR: 0:12: text" becomes "ERROR: a.frag:12: text". The first reference in a line is replaced,
// a number beyond `sources` stays as it is, and empty lines are dropped.
std::string nameShaderSources(const std::string& messages, const std::vector<std::string>& sources)
{
    // Mesa writes "N:LINE(COLUMN): ", others "ERROR: N:LINE: "; N is the source string.
    static const std::regex reference(R"((^|\s)(\d+):(\d+)([(:]))");
    std::string out;
    std::istringstream lines(messages);
    for (std::string line; std::getline(lines, line);) {
        std::smatch match;
        if (std::regex_search(line, match, reference)) {
            const size_t index = std::stoul(match[2].str());
            if (index < sources.size())
                line = match.prefix().str() + match[1].str() + sources[index] + ":" + match[3].str() +
                    match[4].str() + match.suffix().str();
        }
        if (!line.empty())
            out += line + "\n";
    }
    return out;
}

LiveReload::LiveReload(DebugPlayer& player)
    : player(player)
{
    if (!watcher.valid())
        globalLog->warning("Live reload is off: file change notification is not available");
    rewatch();
}

void LiveReload::update()
{
    auto* demo = dynamic_cast<DemoBase*>(player.getCurrentDemo());
    AssetStore* current = demo ? &demo->getAssets() : nullptr;
    // Done before changes are handled, because reload goes through `assets`, which must belong to
    // the demo now playing. A different parameter count stands for a changed set of tracks.
    if (current != assets || player.getParameterMap()->size() != knownParameters)
        rewatch();

    const std::vector<std::string> changes = watcher.takeChanges();
    if (changes.empty())
        return;
    bool includesMayHaveChanged = false;
    for (const std::string& path : changes) {
        // A shader including the file and another shader including it too: each once.
        std::vector<Target> targets;
        const auto range = watched.equal_range(path);
        for (auto it = range.first; it != range.second; ++it)
            targets.push_back(it->second);
        for (const Target& target : targets) {
            if (target.kind == Kind::Script) {
                scriptChanged = true;
                continue;
            }
            reload(target, path);
            includesMayHaveChanged |= target.kind == Kind::Shader;
        }
    }
    // A reloaded shader may include other files than before, so its list of sources is read again,
    // once for the whole batch.
    if (includesMayHaveChanged)
        rewatch();
}

void LiveReload::rewatch()
{
    // Only the engine's own demos have asset stores to watch.
    auto* demo = dynamic_cast<DemoBase*>(player.getCurrentDemo());
    assets = demo ? &demo->getAssets() : nullptr;
    knownParameters = player.getParameterMap()->size();
    // Watches are only ever added: removing one would lose a change already on
    // its way, and a file nobody reads any more is simply ignored below.
    watched.clear();
    // One path may be added for several targets, as when shaders share an include; update finds
    // them all through equal_range.
    auto add = [this](const std::string& path, Kind kind, const std::string& name) {
        watched.emplace(path, Target{kind, name});
        watcher.watch(path);
    };
    if (assets) {
        for (const auto& [name, shader] : assets->shaders.all())
            for (const std::string& source : shader->sourceFiles)
                add(fsys::buildDataPath(source), Kind::Shader, name);
        for (const auto& [name, path] : assets->textures.assetPaths())
            add(fsys::buildDataPath(path), Kind::Texture, name);
        for (const auto& [name, path] : assets->meshes.assetPaths())
            add(fsys::buildDataPath(path), Kind::Mesh, name);
    }
    // The map was just cleared, so scripts come back from their own list; no asset store or player
    // knows them.
    for (const std::string& script : scripts)
        add(script, Kind::Script, script);
    const std::string base = std::string(DemoPlayer::kSyncBase) + "_";
    for (const std::string& path : player.trackFilePaths()) {
        // Cuts the track's name out from between the base and the extension. This relies on every
        // path starting with `base` and ending in ".track".
        const std::string name = path.substr(base.size(), path.size() - base.size() - std::string(".track").size());
        add(path, Kind::Track, name);
        add(player.keyListPath(name), Kind::KeyList, name);
    }
}

void LiveReload::reload(const Target& target, const std::string& changedPath)
{
    std::string error;
    std::string key = changedPath;
    switch (target.kind) {
    case Kind::Shader: {
        Shader* shader = assets->shaders.all().at(target.name).get();
        // A shader's failure is filed under its own path, not the changed include's. Two shaders
        // broken by one include keep separate errors, and a later success through any of their
        // files clears the right one.
        key = shader->path;
        const busy::Scope reloading(&assets->shaders, "the shader preprocessor (reloading " + shader->path + ")");
        // fsys::File ends the process on a file it cannot read: check first.
        std::error_code ignored;
        if (!std::filesystem::is_regular_file(fsys::buildDataPath(shader->path), ignored)) {
            error = shader->path + ": cannot be read";
            break;
        }
        shader->reload(true); // an included file changed: the shader's own time says nothing
        if (!shader->reloadError.empty())
            error = nameShaderSources(shader->reloadError, shader->sourceFiles);
        break;
    }
    case Kind::Texture:
        assets->textures.reload(target.name, error);
        break;
    case Kind::Mesh:
        assets->meshes.reload(target.name, error);
        break;
    case Kind::Track:
        player.reloadTrackFile(target.name, error);
        break;
    case Kind::KeyList:
        player.reloadKeyList(target.name, error);
        break;
    case Kind::Script:
        break;
    }
    // Success removes the earlier failure under the same key, so `failures` holds what is still
    // broken.
    if (error.empty()) {
        failures.erase(key);
        globalLog->info("Reloaded %s", changedPath.c_str());
    } else {
        failures[key] = error;
        globalLog->warning("Reload of %s failed: %s", changedPath.c_str(), error.c_str());
    }
}

void LiveReload::watchScript(const std::string& path)
{
    if (std::find(scripts.begin(), scripts.end(), path) != scripts.end())
        return;
    scripts.push_back(path);
    // Entered at once, since the next rewatch may be a long way off.
    watched.emplace(path, Target{Kind::Script, path});
    watcher.watch(path);
}

bool LiveReload::takeScriptChange()
{
    // Reading clears the flag, so several changes between two calls count as one.
    return std::exchange(scriptChanged, false);
}

void LiveReload::reportScriptError(const std::string& path, const std::string& message)
{
    // An empty message clears the failures of all scripts, whatever `path` is. `scriptFailures`
    // remembers which keys came from scripts, so the errors of assets and tracks stay.
    if (message.empty()) {
        for (const std::string& key : scriptFailures)
            failures.erase(key);
        scriptFailures.clear();
        return;
    }
    failures[path] = message;
    scriptFailures.push_back(path);
}
