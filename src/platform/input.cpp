/*
 * Keeps two snapshots of keyboard and mouse so that a fresh press can be told from a held one.
 * Both pump and takeSnapshot first save the current state as the previous one, then install the
 * new one; the hit queries compare the two, while the down queries read only the newer. The
 * current keys are a borrowed pointer and the previous keys an owned copy, with keyCount as the
 * length of both.
 */
#include "platform/input.h"

#include <SDL.h>

#include <algorithm>
#include <cstring>

#include "core/log.h"

namespace {

// SDL_BUTTON(button), or 0 for a number that has no bit in a 32-bit mask.
Uint32 buttonMask(int button)
{
    // Shifting by a negative amount or by 32 and more is undefined, so such numbers stop here.
    // Button 1 gives 1, button 3 gives 4.
    if (button < 1 || button > 32)
        return 0;
    return Uint32{1} << (button - 1);
}

} // namespace

Input::Input()
{
    if (SDL_WasInit(0) == 0)
        globalLog->error("SDL was not initialized before using Input class.");
    currentKeys = SDL_GetKeyboardState(&keyCount);
    if (keyCount == 0)
        globalLog->error("Unable to fetch SDL key count");
    // Zeros, so the first pump compares against "nothing held".
    previousKeys = std::make_unique<Uint8[]>(keyCount);
    globalLog->info("Input module initialized.");
}

void Input::pump()
{
    // SDL updates its key array in place while pumping: copy it out first.
    rememberPrevious();
    SDL_PumpEvents();
    int count = 0;
    const Uint8* keys = SDL_GetKeyboardState(&count);
    int x = 0;
    int y = 0;
    const Uint32 buttons = SDL_GetMouseState(&x, &y);
    setCurrent(keys, count, x, y, buttons);
}

void Input::takeSnapshot(const Uint8* keys, int count, int x, int y, Uint32 buttons)
{
    rememberPrevious();
    setCurrent(keys, count, x, y, buttons);
}

void Input::rememberPrevious()
{
    if (currentKeys)
        std::memcpy(previousKeys.get(), currentKeys, static_cast<size_t>(keyCount));
    previousMouseX = mouseX;
    previousMouseY = mouseY;
    previousMouseButtons = mouseButtons;
}

void Input::setCurrent(const Uint8* keys, int count, int x, int y, Uint32 buttons)
{
    if (count != keyCount) {
        // The old snapshot has the wrong length for the new array; keep what overlaps.
        auto resized = std::make_unique<Uint8[]>(count > 0 ? count : 0);
        // Needs the old keyCount, which is why that is updated last. Growing from 3 keys to 5
        // copies 3 and leaves the other two zero, as if they had been up.
        if (count > 0 && previousKeys)
            std::memcpy(resized.get(), previousKeys.get(), static_cast<size_t>(std::min(count, keyCount)));
        previousKeys = std::move(resized);
        keyCount = count > 0 ? count : 0;
    }
    currentKeys = keys;
    mouseX = x;
    mouseY = y;
    mouseButtons = buttons;
}

void Input::checkKey(int key) const
{
    if (!currentKeys)
        globalLog->error("No keyboard state");
    if (key < 0 || key >= keyCount)
        globalLog->error("Trying to check invalid key code %d", key);
}

bool Input::keyDown(int key) const
{
    // The array access has no bounds check of its own; it relies on the error for a bad code being
    // fatal.
    checkKey(key);
    return currentKeys[key] == 1;
}

bool Input::keyHit(int key) const
{
    checkKey(key);
    if (!previousKeys)
        globalLog->error("No old keyboard state");
    return previousKeys[key] == 0 && currentKeys[key] != 0;
}

bool Input::mouseDown(int button) const
{
    return (mouseButtons & buttonMask(button)) != 0;
}

bool Input::mouseHit(int button) const
{
    const Uint32 mask = buttonMask(button);
    // Down now and up one snapshot earlier, so holding a button counts as a hit for one snapshot
    // only.
    return (mouseButtons & mask) != 0 && (previousMouseButtons & mask) == 0;
}
