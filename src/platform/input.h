// Keyboard and mouse state: the snapshot after the latest event pump and the one before it.
#pragma once

#include <SDL_stdinc.h>

#include <memory>

#include "core/settings.h"

// A mouse record for scripts; the engine itself only hands out MousePosition.
struct MouseState {
    MousePosition pos;
    Uint32 state = 0; // SDL button mask
};

class Input {
public:
    // SDL must be initialised; both snapshots start out all up, at (0, 0).
    Input();
    Input(const Input&) = delete;
    Input& operator=(const Input&) = delete;

    // Pumps SDL's events and takes a new snapshot. Called once per frame by the window.
    void pump();
    // Takes a snapshot from the given state instead of SDL's, as pump does.
    // `keys` (one byte per scancode, 1 = down) must stay valid until the next snapshot.
    void takeSnapshot(const Uint8* keys, int count, int x, int y, Uint32 buttons);

    // Keys are SDL scancodes; a code outside the scancode range is a fatal error.
    bool keyDown(int key) const;
    bool keyHit(int key) const;
    // Buttons are SDL button numbers (1 = left); numbers outside 1..32 are never down.
    bool mouseDown(int button) const;
    bool mouseHit(int button) const;
    MousePosition mousePosition() const { return {mouseX, mouseY}; }
    int getKeyCount() const { return keyCount; }

private:
    void rememberPrevious();
    void setCurrent(const Uint8* keys, int count, int x, int y, Uint32 buttons);
    void checkKey(int key) const;

    int keyCount = 0;
    std::unique_ptr<Uint8[]> previousKeys;
    const Uint8* currentKeys = nullptr; // SDL's array (or the caller's); not owned
    int mouseX = 0;
    int mouseY = 0;
    Uint32 mouseButtons = 0;
    int previousMouseX = 0;
    int previousMouseY = 0;
    Uint32 previousMouseButtons = 0;
};
