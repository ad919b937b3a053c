// Once warm, a frame of the demo allocates nothing on the heap, whichever effect
// it draws and whether the player's map holds every name the frame reads or
// none. Counted by the operator new of bench/support/allocation_count.cpp.
#include "demo_world.h"

#include "allocation_count.h"
#include "demo/effects.h"

namespace {

// A map as the demo's player hands it over: every track plus the player's own.
ParameterMap playerMap(int effect)
{
    ParameterMap map;
    for (const char* name : {"cam_in", "cam_num", "camx", "camy", "camz", "light_x", "light_y", "light_z",
                             "overlay_id", "p_exposure", "p_fade", "p_overlay_alpha", "p_rotation"})
        map[name] = 0.25f;
    map["effect"] = static_cast<float>(effect);
    map["p_time"] = 3.0f;
    map["p_beat"] = 6.0f;
    return map;
}

TEST_F(DemoWorld, AWarmFrameAllocatesNothing)
{
    makeDemo();
    const struct {
        const char* what;
        ParameterMap (*make)(int effect);
    } cases[] = {
        {"every name given", playerMap},
        {"only the effect",
         [](int effect) {
             return ParameterMap{{"effect", static_cast<float>(effect)}};
         }},
        {"an overlay shown",
         [](int effect) {
             ParameterMap map = playerMap(effect);
             map["overlay_id"] = 2.0f;
             return map;
         }},
    };
    for (const auto& c : cases) {
        for (int effect = 0; effect < kEffectCount; ++effect) {
            SCOPED_TRACE(std::string(c.what) + ", effect " + std::to_string(effect));
            for (int warm = 0; warm < 2; ++warm)
                demo->render(0.0f, c.make(effect));
            ParameterMap params = c.make(effect);
            const size_t before = allocationCount();
            // Moved in, as a player hands over its copy: making that copy is the player's cost.
            demo->render(0.0f, std::move(params));
            EXPECT_EQ(allocationCount() - before, 0u);
        }
    }
    EXPECT_NO_GL_ERROR();
}

} // namespace
