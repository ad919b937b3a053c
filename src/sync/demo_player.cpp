#include "sync/demo_player.h"

#include <SDL_scancode.h>

#include <cinttypes>

#include "core/clock.h"
#include "audio/song.h"
#include "sync/playable_demo.h"
#include "core/log.h"
#include "platform/window.h"
#include "platform/window_overlay.h"
#include "sync/data.h"

DemoPlayer::DemoPlayer(Window& win)
    : window(win)
    , syncSource(sync_open_source(kSyncBase), sync_close_source)
{
    window.registerPlayer(this);
}

DemoPlayer::~DemoPlayer()
{
    window.unregisterPlayer(this); // only clears the window's player if it is this one
    if (currentDemo)
        currentDemo->detachPlayer(this);
}

void DemoPlayer::draw()
{
    const float t = getTime();
    if (!currentDemo)
        return;
    // Update and render share one time value, so both work on the same instant.
    currentDemo->update(window, t);
    // The demo gets its own copy: what it does to the map never reaches params.
    currentDemo->render(t, params);
}

void DemoPlayer::update()
{
    // Tools over the window that take the keys decide what Escape does (they
    // ask before unsaved work is dropped).
    const WindowOverlay* tools = window.getOverlay();
    if (window.keyDown(SDL_SCANCODE_ESCAPE) && !(tools && tools->wantsKeyboard()))
        window.exitLoop();
    updateUI();
}

void DemoPlayer::loadDemo(PlayableDemo* demo)
{
    if (!demo)
        globalLog->warning("Loading a NULL demo to DemoPlayer");
    globalLog->info("DemoPlayer: loaded demo 0x%016" PRIxPTR, reinterpret_cast<uintptr_t>(demo));
    // Loading the same demo again skips the detach but still attaches below. Null is accepted and
    // leaves the player without a demo.
    if (currentDemo && currentDemo != demo)
        currentDemo->detachPlayer(this);
    currentDemo = demo;
    if (demo)
        demo->attachPlayer(this);
}

void DemoPlayer::updateSyncParams(double row, ParameterMap& parameters)
{
    if (!currentDemo) {
        globalLog->debug("currentDemo is null in %s", "DemoPlayer::updateSyncParams");
        return;
    }
    // Compared by address: only the player's own map can use the tracks already resolved for its
    // names.
    if (&parameters == &params) {
        // The usual frame: the player's own map, its tracks resolved once.
        paramTracks.evaluate(params, syncSource.get(), row);
        paramTracks.writeBuiltIns(params, getTime(), static_cast<float>(currentDemo->getSong().getBeat()));
        return;
    }
    // Another map names the tracks; their values land in params.
    for (const auto& entry : parameters) {
        // Without a source or a track the value is 0.0, and the assignment adds the name to params
        // if it was absent.
        SyncTrack* track = syncSource ? sync_track_for_name(syncSource.get(), entry.first.c_str()) : nullptr;
        params[entry.first] = track ? sync_track_value(track, row) : 0.0f;
    }
    // Written last, so tracks named like the built-ins never win.
    parameters["p_time"] = getTime();
    parameters["p_beat"] = static_cast<float>(currentDemo->getSong().getBeat());
}

void DemoPlayer::play()
{
    if (!currentDemo) {
        globalLog->debug("currentDemo is null in %s", "DemoPlayer::play");
        return;
    }
    playing = true;
    currentDemo->getSong().play();
}

float DemoPlayer::getTime()
{
    return static_cast<float>(::getTime());
}

void DemoPlayer::addParameter(std::string name)
{
    params.try_emplace(std::move(name), 0.0f);
    // The set of names may have changed, so the resolved tracks must be looked up again.
    paramTracks.invalidate();
}

void DemoPlayer::removeParameter(std::string name)
{
    paramTracks.invalidate();
    if (params.erase(name) == 0)
        globalLog->warning("Trying to remove non-existent parameter %s", name.c_str());
}

void DemoPlayer::clearParameters()
{
    params.clear();
    paramTracks.invalidate();
}

void DemoPlayer::forgetDemo(PlayableDemo* demo)
{
    // A demo that is not the loaded one is ignored, so a late call cannot unload its successor.
    if (currentDemo != demo || !demo)
        return;
    demo->detachPlayer(this);
    // Cleared so that neither the next frame nor the destructor touches the demo once it is gone.
    currentDemo = nullptr;
}
