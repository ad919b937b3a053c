// Where the checkout and the build tree are, for tests that read the project's files.
// The paths live in one generated source instead of every compile line, so a
// checkout at another path still hits the compiler cache.
#pragma once

const char* braskSourceDir();
const char* braskBinaryDir();
// The track tool built with the engine.
const char* braskTracktool();
// LeakSanitizer's options for the test programs, naming tests/lsan.supp: a literal,
// since the sanitizer asks for it before anything is initialised.
const char* braskLeakCheckOptions();
