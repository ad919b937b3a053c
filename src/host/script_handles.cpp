/*
 * Keeps four maps in step so that a handle's address and tag can be checked and an object's end
 * carried on to what it owned. The owner fields in entries and the sets in owned mirror each
 * other, as do users and referenced for references without ownership. Tags are written through
 * insert, which relinks owners; removal runs through destroyed, which drops references, then tags,
 * then recurses into owned objects. destroyed does not look for remaining users, so a caller that
 * cares asks outlivingUser first. Addresses serve only as keys and are never dereferenced.
 */
#include "host/script_handles.h"

#include <algorithm>

namespace script_handles {

// The result points into the tag vector, so it holds only until the tags at this address change.
const Registry::Entry* Registry::find(const void* address, std::string_view type) const
{
    auto at = entries.find(address);
    if (at == entries.end())
        return nullptr;
    for (const Entry& entry : at->second)
        if (entry.type == type)
            return &entry;
    return nullptr;
}

// Adds the tag or, when it is already there, replaces its owner. A null owner releases the tag
// from the one it had.
void Registry::insert(const void* address, std::string_view type, const void* owner,
                      std::string_view ownerType)
{
    std::vector<Entry>& tags = entries[address];
    auto same =
        std::find_if(tags.begin(), tags.end(), [type](const Entry& entry) { return entry.type == type; });
    if (same == tags.end()) {
        tags.push_back(Entry{std::string(type), nullptr, {}});
        same = tags.end() - 1;
    } else if (same->owner && same->owner != owner) {
        const void* previous = same->owner;
        // Cleared before the call because unlinkOwner scans these tags and would keep the link if
        // this one still named the previous owner.
        same->owner = nullptr;
        unlinkOwner(address, previous);
    }
    same->owner = owner;
    same->ownerType = owner ? std::string(ownerType) : std::string();
    if (owner)
        owned[owner].insert(address);
}

// Links in owned are per address while owners are per tag. With two tags under owner P, releasing
// the first leaves the address in P's set and releasing the second removes it.
void Registry::unlinkOwner(const void* address, const void* owner)
{
    // The link stays while another tag of the object still names this owner.
    auto at = entries.find(address);
    if (at != entries.end())
        for (const Entry& entry : at->second)
            if (entry.owner == owner)
                return;
    auto children = owned.find(owner);
    if (children == owned.end())
        return;
    children->second.erase(address);
    if (children->second.empty())
        owned.erase(children);
}

void Registry::add(const void* address, std::string_view type)
{
    insert(address, type, nullptr, {});
}

void Registry::add(const void* address, std::string_view type, const void* owner, std::string_view ownerType)
{
    insert(address, type, owner, ownerType);
}

void Registry::addView(const void* address, std::string_view type)
{
    auto at = entries.find(address);
    if (at == entries.end() || at->second.empty()) {
        add(address, type);
        return;
    }
    // A copy, because insert may grow the tag vector, and a view of ownerType inside it would then
    // dangle.
    const Entry first = at->second.front();
    insert(address, type, first.owner, first.ownerType);
}

// An unknown address is ignored, so adopting cannot make an object live.
void Registry::adopt(const void* address, const void* owner, std::string_view ownerType)
{
    auto at = entries.find(address);
    if (at == entries.end())
        return;
    // The names are copied first so that the loop does not walk the vector insert looks up and
    // writes to.
    std::vector<std::string> types;
    for (const Entry& entry : at->second)
        types.push_back(entry.type);
    for (const std::string& type : types)
        insert(address, type, owner, ownerType);
}

// Each map entry is taken out before the recursion follows it, so a cycle ends: if A owns B and B
// owns A, the second visit to A finds nothing left.
void Registry::destroyed(const void* address)
{
    forgetUses(address);
    auto at = entries.find(address);
    if (at != entries.end()) {
        std::vector<Entry> gone = std::move(at->second);
        // The tags must be gone before unlinkOwner runs, or its scan would find them still naming
        // the owner and keep the link.
        entries.erase(at);
        for (const Entry& entry : gone)
            if (entry.owner && entry.owner != address)
                unlinkOwner(address, entry.owner);
    }
    auto children = owned.find(address);
    if (children == owned.end())
        return;
    std::unordered_set<const void*> held = std::move(children->second);
    owned.erase(children);
    for (const void* child : held)
        if (child != address)
            destroyed(child);
}

void Registry::destroyedOwned(const void* owner)
{
    auto children = owned.find(owner);
    if (children == owned.end())
        return;
    // A copy, since each destroyed child unlinks itself from the owner's set, and the last one
    // erases the set itself.
    const std::unordered_set<const void*> held = children->second;
    for (const void* child : held)
        if (child != owner)
            destroyed(child);
}

// Null addresses and self-references are ignored. Repeated references are stored repeatedly in
// both maps, so each needs its own unuse.
void Registry::use(const void* address, const void* user, std::string_view userType)
{
    if (!address || !user || address == user)
        return;
    users[address].push_back(User{user, std::string(userType)});
    referenced[user].push_back(address);
}

// Removes one matching entry from each side: after two calls to use for the same pair, one unuse
// leaves one reference standing. A pair that was never entered changes nothing.
void Registry::unuse(const void* address, const void* user)
{
    auto at = users.find(address);
    if (at != users.end()) {
        auto one = std::find_if(at->second.begin(), at->second.end(),
                                [user](const User& entry) { return entry.user == user; });
        if (one != at->second.end())
            at->second.erase(one);
        if (at->second.empty())
            users.erase(at);
    }
    auto refs = referenced.find(user);
    if (refs != referenced.end()) {
        auto one = std::find(refs->second.begin(), refs->second.end(), address);
        if (one != refs->second.end())
            refs->second.erase(one);
        if (refs->second.empty())
            referenced.erase(refs);
    }
}

void Registry::forgetUses(const void* address)
{
    // As a user: what it referred to no longer has it as a user.
    auto refs = referenced.find(address);
    if (refs != referenced.end()) {
        const std::vector<const void*> objects = std::move(refs->second);
        referenced.erase(refs);
        // An object listed twice is harmless: the first pass removes all of this user's entries,
        // and the second finds none.
        for (const void* object : objects) {
            auto at = users.find(object);
            if (at == users.end())
                continue;
            std::erase_if(at->second, [address](const User& entry) { return entry.user == address; });
            if (at->second.empty())
                users.erase(at);
        }
    }
    // As an object used: its users keep nothing of it here.
    auto at = users.find(address);
    if (at != users.end()) {
        // Moved out before the erase, which would otherwise destroy the list being walked.
        const std::vector<User> gone = std::move(at->second);
        users.erase(at);
        for (const User& entry : gone) {
            auto userRefs = referenced.find(entry.user);
            if (userRefs == referenced.end())
                continue;
            std::erase(userRefs->second, address);
            if (userRefs->second.empty())
                referenced.erase(userRefs);
        }
    }
}

// Breadth-first: the vector is both result and work queue. The loop uses an index because
// push_back may reallocate, and seen keeps ownership cycles from looping forever.
std::vector<const void*> Registry::withOwned(const void* address) const
{
    std::vector<const void*> all{address};
    std::unordered_set<const void*> seen{address};
    for (size_t i = 0; i < all.size(); ++i) {
        auto children = owned.find(all[i]);
        if (children == owned.end())
            continue;
        for (const void* child : children->second)
            if (seen.insert(child).second)
                all.push_back(child);
    }
    return all;
}

// Users that go down together with the object do not count. If S owns M and X refers to M, the
// answer for S is M used by X; if S also owns X, there is none. found is written only when the
// result is true.
bool Registry::outlivingUser(const void* address, Use& found) const
{
    const std::vector<const void*> going = withOwned(address);
    const std::unordered_set<const void*> goingSet(going.begin(), going.end());
    for (const void* object : going) {
        auto at = users.find(object);
        if (at == users.end())
            continue;
        for (const User& entry : at->second) {
            if (goingSet.count(entry.user))
                continue;
            found = Use{object, entry.user, entry.userType};
            return true;
        }
    }
    return false;
}

std::string Registry::anyType(const void* address) const
{
    auto at = entries.find(address);
    return at == entries.end() || at->second.empty() ? std::string() : at->second.front().type;
}

bool Registry::live(const void* address, std::string_view type) const
{
    return find(address, type) != nullptr;
}

bool Registry::liveAt(const void* address) const
{
    return entries.count(address) > 0;
}

const void* Registry::owner(const void* address, std::string_view type) const
{
    const Entry* entry = find(address, type);
    return entry ? entry->owner : nullptr;
}

std::string Registry::ownerType(const void* address, std::string_view type) const
{
    const Entry* entry = find(address, type);
    return entry ? entry->ownerType : std::string();
}

// The owned set does not record tags, so each child's owner is checked again under the requested
// tag; a child held only under another tag is left out.
std::vector<const void*> Registry::heldBy(const void* owner, std::string_view type) const
{
    std::vector<const void*> held;
    auto children = owned.find(owner);
    if (children == owned.end())
        return held;
    for (const void* child : children->second)
        if (this->owner(child, type) == owner)
            held.push_back(child);
    return held;
}

// An object known under two tags counts twice.
std::size_t Registry::size() const
{
    std::size_t count = 0;
    for (const auto& [address, tags] : entries)
        count += tags.size();
    return count;
}

// Created on the first call and deliberately never deleted, so no static destructor can run before
// a late caller.
Registry& registry()
{
    static Registry* const process = new Registry();
    return *process;
}

void expose(const void* address, std::string_view type)
{
    registry().add(address, type);
}

// Takes the same path as a destruction, so objects owned by this address and references to or from
// it go too.
void withdraw(const void* address)
{
    registry().destroyed(address);
}

} // namespace script_handles
