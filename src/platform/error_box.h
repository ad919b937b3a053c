// The message box that shows a fatal error of the log (core/log.h) on screen.
#pragma once

struct SDL_Window;

// Parent of the error message box: the demo's window once it is open.
extern SDL_Window* errorBoxOwner;

// Makes the log's fatal errors show in an SDL message box over errorBoxOwner
// (where dialogs are allowed), besides standard error.
void installErrorBox();
