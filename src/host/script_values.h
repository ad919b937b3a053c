// Values handed to scripts as plain handles (vectors, quaternions, copies of
// records and exceptions). A script may keep such a handle as long as it likes and
// nothing in the handle says when it is done, so the values live until the process
// ends; keeping them here frees them at exit instead of leaking them.
#pragma once

#include <memory>
#include <vector>

namespace script_values {

std::vector<std::shared_ptr<void>>& storage();

template <class T>
T* keep(T value)
{
    auto owned = std::make_shared<T>(std::move(value));
    T* raw = owned.get();
    storage().push_back(std::move(owned));
    return raw;
}

} // namespace script_values
