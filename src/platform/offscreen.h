// Windows that are never seen, for exports: on Linux SDL's offscreen video
// driver (EGL, no display needed); on Windows, which has no such driver,
// ordinary windows that stay hidden.
#pragma once

#include <cstdint>

namespace offscreen {

// From now on every window this process makes is offscreen. Call before SDL
// starts its video subsystem.
void request();

// The SDL window flag a new window is made with: shown, or hidden when
// offscreen windows were asked for and the system needs hiding them.
uint32_t visibilityFlag();

} // namespace offscreen
