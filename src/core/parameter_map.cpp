/*
 * Gives access to the map by name; lookups use find because operator[] would insert a missing
 * name.
 */
#include "core/parameter_map.h"

bool checkParamExists(ParameterMap& map, const std::string& name)
{
    return map.find(name) != map.end();
}

int getParamKeys(const ParameterMap& map, std::vector<std::string>& output)
{
    output.clear();
    output.reserve(map.size());
    for (const auto& entry : map)
        output.push_back(entry.first);
    return 0;
}

double getParamValue(ParameterMap& map, const std::string& name)
{
    const auto found = map.find(name);
    // A stored 0 and an absent name give the same result; checkParamExists tells them apart.
    return found == map.end() ? 0.0 : double(found->second);
}

void setParamValue(ParameterMap& map, const std::string& name, float value)
{
    map[name] = value;
}
