// A callable like std::function that keeps what it calls inside itself, in a
// buffer of Capacity bytes, instead of on the heap: one made every frame costs no
// allocation. A callable that does not fit is refused when compiling. May be
// empty; calling an empty one is a programming error (asserted).
#pragma once

#include <cassert>
#include <cstddef>
#include <new>
#include <type_traits>
#include <utility>

// Stores a callable as raw bytes and reaches it through a table of three functions made for its
// type: call, copy and destroy. Construction from a callable builds it in storage and points
// operations at that table; later calls, copies and destruction go through the pointer. Null
// operations means empty, and storage then holds no object.
template <typename Signature, std::size_t Capacity>
class InplaceFunction;

template <typename R, typename... Args, std::size_t Capacity>
class InplaceFunction<R(Args...), Capacity> {
public:
    InplaceFunction() = default;
    InplaceFunction(std::nullptr_t) { }

    // Excluding InplaceFunction itself leaves copies of a non-const object to the copy
    // constructor; otherwise this template would match better and try to wrap the object in
    // itself.
    template <typename F>
    requires(!std::is_same_v<std::remove_cvref_t<F>, InplaceFunction> &&
             std::is_invocable_r_v<R, std::remove_cvref_t<F>&, Args...>) InplaceFunction(F&& callable)
    {
        using Callable = std::remove_cvref_t<F>;
        static_assert(sizeof(Callable) <= Capacity, "the callable does not fit: raise the capacity");
        // Storage is aligned for max_align_t and no further, so an over-aligned callable is
        // refused.
        static_assert(alignof(Callable) <= alignof(std::max_align_t));
        ::new (static_cast<void*>(storage)) Callable(std::forward<F>(callable));
        operations = &operationsFor<Callable>;
    }

    // Also serves moves, since no move constructor is declared: the source keeps its callable.
    InplaceFunction(const InplaceFunction& other) { copyFrom(other); }

    InplaceFunction& operator=(const InplaceFunction& other)
    {
        // Self-assignment would otherwise destroy the callable before copying from it.
        if (this != &other) {
            reset();
            copyFrom(other);
        }
        return *this;
    }

    ~InplaceFunction() { reset(); }

    explicit operator bool() const { return operations != nullptr; }
    friend bool operator==(const InplaceFunction& function, std::nullptr_t) { return !function; }

    R operator()(Args... args)
    {
        assert(operations && "calling an empty InplaceFunction");
        return operations->call(storage, std::forward<Args>(args)...);
    }

private:
    struct Operations {
        R (*call)(void* callable, Args&&... args);
        void (*copy)(void* to, const void* from);
        void (*destroy)(void* callable);
    };

    // One constant table per callable type. The lambdas capture nothing, so they convert to plain
    // function pointers, and each restores the type that the void pointer lost. The copy entry
    // makes a move-only callable fail to compile.
    template <typename Callable>
    static constexpr Operations operationsFor = {
        [](void* callable, Args&&... args) -> R {
            return (*static_cast<Callable*>(callable))(std::forward<Args>(args)...);
        },
        [](void* to, const void* from) { ::new (to) Callable(*static_cast<const Callable*>(from)); },
        [](void* callable) { static_cast<Callable*>(callable)->~Callable(); },
    };

    void copyFrom(const InplaceFunction& other)
    {
        if (other.operations)
            other.operations->copy(storage, other.storage);
        // Set after the copy: if the callable's copy constructor throws during an assignment, this
        // object stays empty and reset has nothing to destroy.
        operations = other.operations;
    }

    void reset()
    {
        if (operations)
            operations->destroy(storage);
        operations = nullptr;
    }

    alignas(std::max_align_t) unsigned char storage[Capacity];
    const Operations* operations = nullptr;
};
