// InplaceFunction: empty or holding a callable, copies that are independent of
// their source, and every callable made destroyed exactly once.
#include "core/inplace_function.h"

#include <gtest/gtest.h>

#include <array>
#include <string>

namespace {

// Counts live instances; big enough that std::function would put it on the heap.
struct Tally {
    static inline int live = 0;
    std::array<char, 200> padding{};
    std::string label;
    int calls = 0;

    explicit Tally(std::string l)
        : label(std::move(l))
    {
        ++live;
    }
    Tally(const Tally& other)
        : padding(other.padding)
        , label(other.label)
        , calls(other.calls)
    {
        ++live;
    }
    ~Tally() { --live; }
    std::string operator()(int n)
    {
        ++calls;
        return label + std::to_string(n) + "/" + std::to_string(calls);
    }
};

using Function = InplaceFunction<std::string(int), 256>;

TEST(InplaceFunction, EmptyUntilGivenACallable)
{
    Function none;
    EXPECT_FALSE(none);
    EXPECT_TRUE(none == nullptr);
    Function alsoNone = nullptr;
    EXPECT_FALSE(alsoNone);
    Function some = [](int n) { return std::to_string(n * 2); };
    EXPECT_TRUE(some != nullptr);
    EXPECT_EQ(some(21), "42");
}

TEST(InplaceFunction, CopiesCarryTheirOwnStateAndEveryCallableIsDestroyedOnce)
{
    {
        Function original = Tally("a");
        EXPECT_EQ(Tally::live, 1);
        EXPECT_EQ(original(1), "a1/1");
        Function copy = original;
        EXPECT_EQ(Tally::live, 2);
        EXPECT_EQ(copy(2), "a2/2");     // carries the count so far...
        EXPECT_EQ(original(3), "a3/2"); // ...and counts on its own from there
        Function assigned = Tally("b");
        assigned = original;
        EXPECT_EQ(Tally::live, 3);
        EXPECT_EQ(assigned(4), "a4/3");
        assigned = nullptr;
        EXPECT_EQ(Tally::live, 2);
        EXPECT_FALSE(assigned);
        const Function& same = original;
        original = same; // assigning itself keeps what it holds
        EXPECT_EQ(Tally::live, 2);
        EXPECT_EQ(original(5), "a5/3");
    }
    EXPECT_EQ(Tally::live, 0);
}

} // namespace
