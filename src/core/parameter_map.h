// Named float parameters: what the player hands the demo each frame.
#pragma once

#include <string>
#include <unordered_map>
#include <vector>

using ParameterMap = std::unordered_map<std::string, float>;

// The script's view of a map.
// True when `map` holds `name`.
bool checkParamExists(ParameterMap& map, const std::string& name);
// Replaces the contents of `output` with the map's keys, in the map's order; always 0.
int getParamKeys(const ParameterMap& map, std::vector<std::string>& output);
// The value of `name`, or 0 when absent (nothing is added).
double getParamValue(ParameterMap& map, const std::string& name);
// Sets `name`, adding it when absent.
void setParamValue(ParameterMap& map, const std::string& name, float value);
