/*
 * Recycles map nodes between frames: end pulls the entries that read added out of the map into
 * spare, and read hands them out again under new names.
 */
#include "demo/frame_parameters.h"

#include <utility>

ParameterMap& FrameParameters::begin(ParameterMap& incoming)
{
    end();
    // Moves the nodes themselves; the buckets kept from earlier frames take them.
    parameters.merge(incoming);
    return parameters;
}

float& FrameParameters::read(const std::string& name)
{
    const auto found = parameters.find(name);
    if (found != parameters.end())
        return found->second;
    if (spare.empty()) {
        auto& entry = *parameters.emplace(name, 0.0f).first;
        added.push_back(&entry.first);
        return entry.second;
    }
    ParameterMap::node_type node = std::move(spare.back());
    spare.pop_back();
    // A key may be changed only while its node is outside the map; the value is left from an
    // earlier frame and must be reset.
    node.key() = name;
    node.mapped() = 0.0f;
    auto& entry = *parameters.insert(std::move(node)).position;
    added.push_back(&entry.first);
    return entry.second;
}

void FrameParameters::add(std::span<const char* const> names)
{
    for (const char* name : names)
        read(name);
}

void FrameParameters::end()
{
    // Must come before the clear, which would destroy these nodes and their keys.
    for (const std::string* key : added)
        spare.push_back(parameters.extract(*key));
    added.clear();
    parameters.clear();
}
