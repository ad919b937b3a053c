// Release or debug mode: which player a script may create. Release unless the
// entry point turns debug mode on before any script runs.
#pragma once

bool debugModeEnabled();
void setDebugMode(bool enabled);
