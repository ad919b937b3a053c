/*
 * Picks an export's format by matching the output's name against one constant table, whose rows
 * the macro below builds from the .def lines. Lookups return pointers into that table, which stay
 * valid for the program's whole run. The first matching row wins, so the order of the rows
 * matters.
 */
#include "export/container.h"

#include <filesystem>
#include <sstream>
#include <system_error>

#include "fsys/system.h"

namespace {

constexpr ExportContainer kContainers[] = {
#define EXPORT_CONTAINER(ending, kind, muxer) {ending, Export::kind, muxer},
#include "export/containers.def"
#undef EXPORT_CONTAINER
};

bool endsWith(std::string_view text, std::string_view suffix)
{
    // The size test comes first: without it, a text shorter than the suffix would wrap the
    // subtraction.
    return text.size() >= suffix.size() && text.substr(text.size() - suffix.size()) == suffix;
}

} // namespace

std::span<const ExportContainer> exportContainers()
{
    return kContainers;
}

std::vector<std::string> ExportContainer::muxerArguments() const
{
    std::vector<std::string> arguments;
    std::istringstream words{std::string(muxer)};
    for (std::string word; words >> word;)
        arguments.push_back(word);
    return arguments;
}

const ExportContainer* exportContainerNamed(std::string_view name)
{
    for (const ExportContainer& container : kContainers) {
        if (endsWith(name, container.ending))
            return &container;
    }
    return nullptr;
}

const ExportContainer* exportContainerFor(const std::string& path)
{
    std::error_code ec;
    // The disk is asked first, so an existing directory called out.mp4 gets pictures; an error
    // counts as no directory.
    if (std::filesystem::is_directory(path, ec) || fsys::endsInSeparator(path)) {
        for (const ExportContainer& container : kContainers) {
            if (container.kind == Export::PICTURES)
                return &container;
        }
    }
    return exportContainerNamed(path);
}

std::string exportContainerEndings()
{
    std::string list;
    const size_t count = std::size(kContainers);
    for (size_t i = 0; i < count; ++i) {
        // Three endings a, b and c give "a, b or c".
        if (i > 0)
            list += i + 1 == count ? " or " : ", ";
        list += kContainers[i].ending;
    }
    return list;
}
