/*
 * Keeps hooks in a map ordered by id and runs them newest first, whether the host calls runAll()
 * or std::exit does. The failure flag stays set once raised. The quit signal is an atomic outside
 * the registry, because a signal handler must not take its mutex.
 */
#include "core/exit_hooks.h"

#include <atomic>
#include <cstdlib>
#include <map>
#include <mutex>

namespace exit_hooks {

namespace {

struct Registry {
    std::mutex mutex;
    std::map<int, Hook> hooks;
    int nextId = 1;
    bool atExitRegistered = false;
    bool failed = false;
};

// Never destroyed: std::exit runs the hooks after static objects may be gone.
Registry& registry()
{
    static Registry* instance = new Registry;
    return *instance;
}

std::atomic<int> quitSignal{0};
static_assert(std::atomic<int>::is_always_lock_free, "the signal handler needs a lock-free flag");

void runAtExit()
{
    runAll();
}

} // namespace

int add(Hook hook)
{
    Registry& r = registry();
    std::lock_guard lock(r.mutex);
    if (!r.atExitRegistered) {
        std::atexit(runAtExit);
        r.atExitRegistered = true;
    }
    const int id = r.nextId++;
    r.hooks.emplace(id, std::move(hook));
    return id;
}

void remove(int id)
{
    Registry& r = registry();
    std::lock_guard lock(r.mutex);
    r.hooks.erase(id);
}

bool runAll()
{
    Registry& r = registry();
    std::map<int, Hook> hooks;
    {
        // Taken out under the lock but run without it, so a hook can call add(), remove() or
        // noteFailure() without deadlock, and a second runAll() does not run them again.
        std::lock_guard lock(r.mutex);
        hooks.swap(r.hooks);
    }
    bool ok = true;
    // Each hook is called before ok is tested, so one failure does not skip the older hooks.
    for (auto it = hooks.rbegin(); it != hooks.rend(); ++it)
        ok = it->second() && ok;
    std::lock_guard lock(r.mutex);
    r.failed = r.failed || !ok;
    return ok;
}

bool anyFailed()
{
    Registry& r = registry();
    std::lock_guard lock(r.mutex);
    return r.failed;
}

void noteFailure()
{
    Registry& r = registry();
    std::lock_guard lock(r.mutex);
    r.failed = true;
}

void requestQuit(int signal)
{
    quitSignal.store(signal, std::memory_order_relaxed);
}

int quitRequested()
{
    return quitSignal.load(std::memory_order_relaxed);
}

} // namespace exit_hooks
