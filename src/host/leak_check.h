// Support for leak-checked (AddressSanitizer) builds.
#pragma once

// In a leak-checked build, loads the software GL driver for good, so the driver's
// own allocations still carry its name when the leak report is made at exit (the
// GL library unloads it earlier, leaving frames of an "unknown module" that no
// suppression can name). Does nothing in other builds.
void pinGLDriverForLeakCheck();
