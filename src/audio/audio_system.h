// The audio device's start-up and shut-down. Main thread only.
#pragma once

// Starts the process clock, then opens the audio device (audioInit).
void initializeSystem();
// Opens the audio device and logs its version and latency; a device that cannot
// be opened (or is open already) is a fatal error.
void audioInit();
// Closes the audio device. Songs are destroyed before.
void cleanupSystem();
