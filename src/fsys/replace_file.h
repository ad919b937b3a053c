// Writing a file so that readers only ever see the old contents or the new ones.
#pragma once

#include <string>

namespace fsys {

// Writes `bytes` to a temporary file beside `path`, flushes it to the disk and
// renames it over `path`, so a crash or a kill at any moment leaves either the
// old file or the complete new one. Missing directories of `path` are made
// first. False with a reason when it fails (the old
// file is then untouched and no temporary file is left behind).
bool replaceFile(const std::string& path, const std::string& bytes, std::string& error);

} // namespace fsys
