// Named float parameters: what the player hands the demo each frame.
#pragma once

#include <string>
#include <unordered_map>

using ParameterMap = std::unordered_map<std::string, float>;
