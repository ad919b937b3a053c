/*
 * Keeps one mutex-guarded list of work in progress and a set of the objects that hold a graphics
 * context. A Scope adds an entry and takes it away again; workOf() searches from the newest end,
 * and work on the context key counts for every holder.
 */
#include "core/busy.h"

#include <algorithm>
#include <mutex>
#include <unordered_set>
#include <utility>
#include <vector>

namespace busy {

namespace {

struct State {
    std::mutex mutex;
    std::vector<std::pair<const void*, std::string>> works; // innermost last
    std::unordered_set<const void*> contextHolders;
};

State& state()
{
    // Never freed, so a Scope ending during static destruction still finds it.
    static State* const process = new State();
    return *process;
}

// Only its address is used, as a unique key.
const char contextKey = 0;

} // namespace

Scope::Scope(const void* object, std::string work)
    : object(object)
{
    State& s = state();
    const std::lock_guard<std::mutex> lock(s.mutex);
    s.works.emplace_back(object, std::move(work));
}

Scope::~Scope()
{
    State& s = state();
    const std::lock_guard<std::mutex> lock(s.mutex);
    const auto last = std::find_if(s.works.rbegin(), s.works.rend(),
                                   [this](const auto& entry) { return entry.first == object; });
    // base() points one past a reverse iterator's element, so next() is needed to erase the entry
    // itself.
    if (last != s.works.rend())
        s.works.erase(std::next(last).base());
}

const void* graphicsContext()
{
    return &contextKey;
}

void holdsGraphicsContext(const void* holder)
{
    State& s = state();
    const std::lock_guard<std::mutex> lock(s.mutex);
    s.contextHolders.insert(holder);
}

void releasesGraphicsContext(const void* holder)
{
    State& s = state();
    const std::lock_guard<std::mutex> lock(s.mutex);
    s.contextHolders.erase(holder);
}

std::string workOf(const void* object)
{
    State& s = state();
    const std::lock_guard<std::mutex> lock(s.mutex);
    const bool holder = s.contextHolders.count(object) > 0;
    // With works [(X, a), (key, b)], X gets b if it holds a context, otherwise a.
    for (auto entry = s.works.rbegin(); entry != s.works.rend(); ++entry)
        if (entry->first == object || (holder && entry->first == graphicsContext()))
            return entry->second;
    return {};
}

} // namespace busy
