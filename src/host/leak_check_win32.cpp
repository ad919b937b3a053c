#include "host/leak_check.h"

// The leak check runs with AddressSanitizer on Linux only.
void pinGLDriverForLeakCheck() { }
