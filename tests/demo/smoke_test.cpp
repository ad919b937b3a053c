// The smoke's particles: fixed positions around the emitter, nearest first.
#include <gtest/gtest.h>

#include <glm/gtc/matrix_transform.hpp>

#include <set>

#include "demo/smoke.h"

TEST(SmokeParticles, SitAtTheirFixedOffsetsFromTheEmitter)
{
    // The result is sorted by depth, not by index, so each expected particle is looked up by its
    // index.
    const auto particles = makeSmokeParticles(glm::vec3(0.0f), glm::mat4(1.0f));
    const struct {
        int index;
        glm::vec3 position;
    } expected[] = {{0, {3.0f, 0.0f, 0.0f}}, {1, {1.621f, 1.995f, 2.173f}}, {2, {-1.248f, 0.282f, 2.996f}}};
    for (const auto& e : expected) {
        const auto it = std::find_if(particles.begin(), particles.end(),
                                     [&](const SmokeParticle& p) { return p.index == e.index; });
        // Stops here if the index is missing, since the lines below dereference the iterator.
        ASSERT_NE(it, particles.end());
        EXPECT_NEAR(it->position.x, e.position.x, 1e-3f) << e.index;
        EXPECT_NEAR(it->position.y, e.position.y, 1e-3f) << e.index;
        EXPECT_NEAR(it->position.z, e.position.z, 1e-3f) << e.index;
    }
    // Moving the emitter moves every particle with it.
    const auto moved = makeSmokeParticles(glm::vec3(1.0f, 2.0f, 3.0f), glm::mat4(1.0f));
    // The two lists are paired by index. The first emitter is at the origin, so q.position is the
    // bare offset and the exact comparison holds.
    for (const SmokeParticle& p : moved)
        for (const SmokeParticle& q : particles) {
            if (p.index == q.index) {
                EXPECT_EQ(p.position, q.position + glm::vec3(1.0f, 2.0f, 3.0f));
            }
        }
}

TEST(SmokeParticles, AreOrderedNearestToTheCameraFirst)
{
    // Camera at (0, 0, 10) looking along -z: view z = position z - 10.
    const glm::mat4 view = glm::lookAt(glm::vec3(0, 0, 10), glm::vec3(0, 0, 9), glm::vec3(0, 1, 0));
    const auto particles = makeSmokeParticles(glm::vec3(0.0f), view);
    std::set<int> indices;
    // The camera looks along -z, so nearer means a larger view z: position z 2.996 gives -7.004,
    // position z 0 gives -10. A descending z is therefore nearest first.
    for (size_t i = 0; i < particles.size(); ++i) {
        indices.insert(particles[i].index);
        EXPECT_NEAR(particles[i].viewPosition.z, particles[i].position.z - 10.0f, 1e-4f);
        if (i > 0) {
            EXPECT_GE(particles[i - 1].position.z, particles[i].position.z);
        }
    }
    // A set drops duplicates, so a particle returned twice in place of another would lower this
    // count.
    EXPECT_EQ(indices.size(), 10u);
    // Particle 2 (z about 2.996) is the nearest.
    EXPECT_EQ(particles.front().index, 2);
}
