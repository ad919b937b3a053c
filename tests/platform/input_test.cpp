// Input's down/hit rules over successive snapshots, fed through takeSnapshot as pump would.
#include <gtest/gtest.h>

#include <SDL.h>

#include <array>
#include <climits>
#include <deque>
#include <string>
#include <vector>

#include "platform/input.h"

namespace {

constexpr int kKeys = 8;
// Must leave room for kKey + 1, which is also asked for: codes outside the array end the process.
constexpr int kKey = 4;

// Starts SDL's event system for each test and stops it afterwards, because constructing an Input
// without SDL ends the process.
class InputTest : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_EQ(SDL_Init(SDL_INIT_EVENTS), 0) << SDL_GetError(); }
    void TearDown() override { SDL_Quit(); }
};

// One keyboard array per snapshot: Input keeps a pointer to the latest one,
// so the arrays must not move (a deque keeps them in place).
struct KeySnapshots {
    std::deque<std::array<Uint8, kKeys>> arrays;

    // Makes one snapshot with kKey up or down and all other keys up. The array is stored first and
    // passed from its final place, so this object must live as long as the Input is asked about
    // keys.
    void feed(Input& input, bool held, Uint32 buttons = 0, int x = 0, int y = 0)
    {
        std::array<Uint8, kKeys> keys{};
        keys[kKey] = held ? 1 : 0;
        arrays.push_back(keys);
        input.takeSnapshot(arrays.back().data(), kKeys, x, y, buttons);
    }
};

// The three lists run side by side and must have the same length, since the loop goes by held and
// uses its index for the others.
struct KeyCase {
    const char* name;
    std::vector<bool> held; // the key in each snapshot
    std::vector<bool> down; // keyDown expected after each snapshot
    std::vector<bool> hit;  // keyHit expected after each snapshot
};

} // namespace

TEST_F(InputTest, KeyDownAndHitOverSnapshots)
{
    // A hit means down now and up in the snapshot before. Held for four snapshots, the key is down
    // in all of them but hit in the first alone; pressed, released and pressed again, it is hit
    // twice.
    const KeyCase cases[] = {
        {"pressed", {false, true, false}, {false, true, false}, {false, true, false}},
        {"held for frames", {true, true, true, true}, {true, true, true, true}, {true, false, false, false}},
        {"released", {false, true, false, false}, {false, true, false, false}, {false, true, false, false}},
        {"pressed twice", {true, false, true}, {true, false, true}, {true, false, true}},
        {"never seen", {false, false, false}, {false, false, false}, {false, false, false}},
    };
    for (const KeyCase& c : cases) {
        // A new Input for each case, so that the last snapshot of one case isn't the "before" of
        // the next.
        Input input;
        KeySnapshots snapshots;
        for (size_t i = 0; i < c.held.size(); ++i) {
            snapshots.feed(input, c.held[i]);
            // Asking twice between snapshots gives the same answer.
            for (int ask = 0; ask < 2; ++ask) {
                EXPECT_EQ(input.keyDown(kKey), c.down[i]) << c.name << " snapshot " << i;
                EXPECT_EQ(input.keyHit(kKey), c.hit[i]) << c.name << " snapshot " << i;
            }
            EXPECT_FALSE(input.keyDown(kKey + 1)) << c.name;
        }
    }
}

TEST_F(InputTest, MouseDownAndHitOverSnapshots)
{
    const Uint32 left = SDL_BUTTON_LMASK;
    const Uint32 right = SDL_BUTTON_RMASK;
    struct Step {
        Uint32 buttons;
        bool leftDown, leftHit, rightDown, rightHit;
    };
    // Each button is judged by its own bit. When left is let go in the sixth step, right stays
    // down and is not hit again.
    const Step steps[] = {
        {0, false, false, false, false},
        {left, true, true, false, false},
        {left, true, false, false, false},
        // Left held while right goes down: right is hit at this snapshot, left is not.
        {left | right, true, false, true, true},
        {left | right, true, false, true, false},
        {right, false, false, true, false},
        {0, false, false, false, false},
    };
    Input input;
    KeySnapshots snapshots;
    int i = 0;
    for (const Step& s : steps) {
        // The position changes with each step, from 0,0 to 60,120, so a value kept from an earlier
        // snapshot would show.
        snapshots.feed(input, false, s.buttons, 10 * i, 20 * i);
        EXPECT_EQ(input.mouseDown(SDL_BUTTON_LEFT), s.leftDown) << "step " << i;
        EXPECT_EQ(input.mouseHit(SDL_BUTTON_LEFT), s.leftHit) << "step " << i;
        EXPECT_EQ(input.mouseDown(SDL_BUTTON_RIGHT), s.rightDown) << "step " << i;
        EXPECT_EQ(input.mouseHit(SDL_BUTTON_RIGHT), s.rightHit) << "step " << i;
        EXPECT_FALSE(input.mouseDown(SDL_BUTTON_MIDDLE));
        EXPECT_EQ(input.mousePosition().x, 10 * i);
        EXPECT_EQ(input.mousePosition().y, 20 * i);
        ++i;
    }
}

// SDL button n is bit n - 1 of the mask, so 1 to 32 are the numbers that fit in 32 bits. With all
// bits set, a wrong number could easily seem down: 33 would need a shift by 32, which C++ leaves
// undefined and which some processors treat as a shift by 0. INT_MIN is there because subtracting
// 1 from it overflows.
TEST_F(InputTest, ButtonNumbersOutsideTheMaskAreNeverDown)
{
    Input input;
    KeySnapshots snapshots;
    snapshots.feed(input, false, 0);
    snapshots.feed(input, false, 0xffffffffu);
    for (int button : {0, -1, -31, 33, 64, 1000, INT_MIN, INT_MAX}) {
        EXPECT_FALSE(input.mouseDown(button)) << button;
        EXPECT_FALSE(input.mouseHit(button)) << button;
    }
    // The highest valid number, on the top bit. It is a hit as well, because the snapshot before
    // had no bits set.
    EXPECT_TRUE(input.mouseDown(32));
    EXPECT_TRUE(input.mouseHit(32));
    EXPECT_TRUE(input.mouseHit(1));
}

TEST_F(InputTest, StartsWithNothingHeldBefore)
{
    // The snapshot "before" the first pump is all up, so a key held at start is a hit once.
    Input input;
    EXPECT_EQ(input.mousePosition().x, 0);
    EXPECT_EQ(input.mousePosition().y, 0);
    // With no snapshot taken yet, no button is hit and the position is 0,0.
    EXPECT_FALSE(input.mouseHit(1));
    KeySnapshots snapshots;
    snapshots.feed(input, true);
    EXPECT_TRUE(input.keyHit(kKey));
}

TEST_F(InputTest, UsesSdlKeyboardAfterConstruction)
{
    Input input;
    // No array was fed here, so the count comes from SDL's own keyboard state.
    EXPECT_EQ(input.getKeyCount(), SDL_NUM_SCANCODES);
    input.pump();
    EXPECT_FALSE(input.keyDown(SDL_SCANCODE_ESCAPE));
    EXPECT_FALSE(input.keyHit(SDL_SCANCODE_ESCAPE));
}

using InputDeathTest = InputTest;

// The alias keeps the fixture but gives the suite a name ending in DeathTest, and GoogleTest runs
// such suites first. Valid codes go from 0 to count - 1, so -1 and count are the nearest wrong
// ones on either side.
TEST_F(InputDeathTest, InvalidKeyCodesAreFatal)
{
    Input input;
    const int count = input.getKeyCount();
    EXPECT_EXIT(input.keyDown(-1), ::testing::ExitedWithCode(1), "Trying to check invalid key code -1");
    EXPECT_EXIT(input.keyDown(count), ::testing::ExitedWithCode(1),
                "Trying to check invalid key code " + std::to_string(count));
    EXPECT_EXIT(input.keyHit(count + 7), ::testing::ExitedWithCode(1),
                "Trying to check invalid key code " + std::to_string(count + 7));
}

// Uses no fixture, so SDL is not started. The suite needs its own name because GoogleTest doesn't
// allow TEST and TEST_F to share one.
TEST(InputDeathTestNoSdl, NeedsSdlInitialised)
{
    EXPECT_EXIT(Input(), ::testing::ExitedWithCode(1), "SDL was not initialized before using Input class.");
}
