// UTF-8 (the engine's text and paths) to UTF-16 and back, for Windows' calls.
#pragma once

#include <string>

namespace fsys {

std::wstring widen(const std::string& text);
std::string narrow(const std::wstring& text);

} // namespace fsys
