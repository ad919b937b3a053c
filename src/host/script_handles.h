// The objects scripts may name: every handle the binding accepts must point at an
// object in this registry, under the type tag the handle carries. The binding adds
// objects when it hands them to a script (constructors, results), moves them under
// an owner when the engine takes them over, and removes them when they are
// destroyed: by their delete_ command, by an owning object command, or together
// with the owner that held them. A destroyed object's handle is then refused
// instead of reaching freed memory.
//
// Entries are keyed by address and type tag. One object may be known under several
// tags (a derived class and its base, a record and its first member share an
// address). A new object allocated where a destroyed one was is live again under
// its own tag, and the old handle text, being the same, names the new object.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <unordered_map>
#include <unordered_set>
#include <vector>

namespace script_handles {

class Registry {
public:
    // An object known under `type` from now on, owned by no other object.
    void add(const void* address, std::string_view type);
    // An object that `owner` (known under `ownerType`) destroys with itself.
    void add(const void* address, std::string_view type, const void* owner, std::string_view ownerType);
    // Another tag for the object already known at `address`, with the same owner.
    void addView(const void* address, std::string_view type);
    // The object at `address` now belongs to `owner`, under every tag it is known by.
    void adopt(const void* address, const void* owner, std::string_view ownerType);
    // The object at `address` is gone, and with it every object it owned.
    void destroyed(const void* address);
    // Every object `owner` holds is gone (it replaced them), the owner itself stays.
    void destroyedOwned(const void* owner);

    // `user` (known under `userType`) refers to the object at `address` without
    // owning it, and would reach freed memory if the object went first. Once per
    // reference: a user that refers to an object twice is entered twice.
    void use(const void* address, const void* user, std::string_view userType);
    // One such reference is gone (the user now refers to something else).
    void unuse(const void* address, const void* user);

    // A user that would outlive the object at `address`: one that refers to the
    // object or to anything it owns (and so destroys with itself) while not being
    // owned by it. `used` is the object referred to.
    struct Use {
        const void* used = nullptr;
        const void* user = nullptr;
        std::string userType;
    };
    bool outlivingUser(const void* address, Use& found) const;
    // Every object the object at `address` owns, itself included, recursively.
    std::vector<const void*> withOwned(const void* address) const;
    // The first tag the object at `address` is known by; empty when it is not known.
    std::string anyType(const void* address) const;

    bool live(const void* address, std::string_view type) const;
    // Whether any tag names a live object at `address`.
    bool liveAt(const void* address) const;
    // The owner of the object at `address` known under `type`: null when it has none.
    const void* owner(const void* address, std::string_view type) const;
    // The tag the owner was known by when it took the object, empty when there is no owner.
    std::string ownerType(const void* address, std::string_view type) const;

    // The objects `owner` holds that are known under `type`.
    std::vector<const void*> heldBy(const void* owner, std::string_view type) const;

    // Number of (address, tag) entries.
    std::size_t size() const;

private:
    struct Entry {
        std::string type;
        const void* owner = nullptr;
        std::string ownerType;
    };
    const Entry* find(const void* address, std::string_view type) const;
    void insert(const void* address, std::string_view type, const void* owner, std::string_view ownerType);
    void unlinkOwner(const void* address, const void* owner);

    std::unordered_map<const void*, std::vector<Entry>> entries;
    std::unordered_map<const void*, std::unordered_set<const void*>> owned; // owner -> objects
    struct User {
        const void* user;
        std::string userType;
    };
    std::unordered_map<const void*, std::vector<User>> users;             // object -> its users
    std::unordered_map<const void*, std::vector<const void*>> referenced; // user -> objects it uses
    void forgetUses(const void* address);
};

// The registry of the process: shared by every interpreter the package is registered
// in, as handles are. It is never destroyed, so object commands deleted while the
// process ends still find it.
Registry& registry();

// For engine code that hands its own object to a script as a handle text it made
// itself: the object is accepted under `type` (for example "_p_Scene") until it is
// withdrawn or destroyed through the binding.
void expose(const void* address, std::string_view type);
void withdraw(const void* address);

} // namespace script_handles
