/*
 * Checks the registry that tracks which object addresses are live, under which type tags, who owns
 * them and who uses them. The tests register a few addresses with add, addView, adopt or use, end
 * some of them, and then check which others went too. Ownership decides how far an end spreads,
 * while a use only makes outlivingUser report that something would be left behind. Addresses serve
 * purely as identities, so one can be registered again after its object is destroyed.
 */
#include "host/script_handles.h"

#include <gtest/gtest.h>

using script_handles::Registry;

namespace {

// Distinct addresses that are never dereferenced.
struct Objects {
    // Eight one-byte slots give eight different addresses, so at() takes 0 to 7.
    char slot[8] = {};
    const void* at(int index) const { return &slot[index]; }
};

TEST(ScriptHandles, AnObjectIsLiveUnderItsOwnTagsUntilDestroyed)
{
    Registry registry;
    Objects objects;
    registry.add(objects.at(0), "_p_Instance");
    registry.addView(objects.at(0), "_p_Renderable");
    EXPECT_TRUE(registry.live(objects.at(0), "_p_Instance"));
    EXPECT_TRUE(registry.live(objects.at(0), "_p_Renderable"));
    // Address and tag must both match: a live address under a foreign tag fails, and so does a
    // known tag at an unregistered address.
    EXPECT_FALSE(registry.live(objects.at(0), "_p_Mesh"));
    EXPECT_FALSE(registry.live(objects.at(1), "_p_Instance"));
    // destroyed takes no tag, so one call ends the object under both of its tags.
    registry.destroyed(objects.at(0));
    EXPECT_FALSE(registry.live(objects.at(0), "_p_Instance"));
    EXPECT_FALSE(registry.live(objects.at(0), "_p_Renderable"));
    EXPECT_EQ(registry.size(), 0u);
    // A new object at the same address is live again.
    registry.add(objects.at(0), "_p_Instance");
    EXPECT_TRUE(registry.live(objects.at(0), "_p_Instance"));
}

TEST(ScriptHandles, DestroyingAnOwnerDestroysWhatItOwnsAllTheWayDown)
{
    Registry registry;
    Objects objects;
    const void* scene = objects.at(0);
    const void* instance = objects.at(1);
    const void* matrix = objects.at(2);
    const void* other = objects.at(3);
    registry.add(scene, "_p_Scene");
    registry.add(instance, "_p_Instance");
    registry.add(other, "_p_Instance");
    // The instance gets its owner after being added, the matrix below gets one in add itself; both
    // kinds of link must carry the destruction.
    registry.adopt(instance, scene, "_p_Scene");
    registry.add(matrix, "_p_glm__mat4x4", instance, "_p_Renderable");
    EXPECT_EQ(registry.owner(instance, "_p_Instance"), scene);
    EXPECT_EQ(registry.ownerType(instance, "_p_Instance"), "_p_Scene");
    EXPECT_EQ(registry.owner(matrix, "_p_glm__mat4x4"), instance);
    // The end runs from scene to instance to matrix, so three of the four objects go and size is
    // 1. The other instance has the same tag but no owner, and stays.
    registry.destroyed(scene);
    EXPECT_FALSE(registry.live(instance, "_p_Instance"));
    EXPECT_FALSE(registry.live(matrix, "_p_glm__mat4x4"));
    EXPECT_TRUE(registry.live(other, "_p_Instance"));
    EXPECT_EQ(registry.size(), 1u);
}

TEST(ScriptHandles, AnAdoptedObjectLeavesItsFormerOwner)
{
    Registry registry;
    Objects objects;
    registry.add(objects.at(0), "_p_MaterialStore");
    registry.add(objects.at(1), "_p_MaterialStore");
    registry.add(objects.at(2), "_p_Material");
    registry.adopt(objects.at(2), objects.at(0), "_p_MaterialStore");
    // The second adopt moves the material. If the first store kept its claim, destroying that
    // store would end the material too.
    registry.adopt(objects.at(2), objects.at(1), "_p_MaterialStore");
    registry.destroyed(objects.at(0));
    EXPECT_TRUE(registry.live(objects.at(2), "_p_Material"));
    registry.destroyed(objects.at(1));
    EXPECT_FALSE(registry.live(objects.at(2), "_p_Material"));
}

TEST(ScriptHandles, AMemberAtItsObjectsAddressDiesWithItButIsOwned)
{
    Registry registry;
    Objects objects;
    const void* state = objects.at(0);
    registry.add(state, "_p_MouseState");
    // Owner and member share one address here, so only the tag tells them apart, and owner must be
    // asked with both.
    registry.add(state, "_p_MousePosition", state, "_p_MouseState");
    EXPECT_EQ(registry.owner(state, "_p_MousePosition"), state);
    EXPECT_EQ(registry.owner(state, "_p_MouseState"), nullptr);
    // Following ownership from this address leads back to the same address; the call must still
    // finish and remove both records.
    registry.destroyed(state);
    EXPECT_EQ(registry.size(), 0u);
}

TEST(ScriptHandles, AnOwnerThatReplacedWhatItHeldStaysLive)
{
    Registry registry;
    Objects objects;
    registry.add(objects.at(0), "_p_MeshStore");
    registry.add(objects.at(1), "_p_Mesh", objects.at(0), "_p_MeshStore");
    registry.add(objects.at(2), "_p_Mesh", objects.at(0), "_p_MeshStore");
    // Unlike destroyed, this ends the two meshes and keeps the store's own record.
    registry.destroyedOwned(objects.at(0));
    EXPECT_TRUE(registry.live(objects.at(0), "_p_MeshStore"));
    EXPECT_FALSE(registry.live(objects.at(1), "_p_Mesh"));
    EXPECT_FALSE(registry.live(objects.at(2), "_p_Mesh"));
    // Handed out again after the reload, the new meshes belong to the store as before.
    registry.add(objects.at(1), "_p_Mesh", objects.at(0), "_p_MeshStore");
    registry.destroyed(objects.at(0));
    EXPECT_EQ(registry.size(), 0u);
}

TEST(ScriptHandles, AUsedObjectHasAnOutlivingUserUntilTheUserGoes)
{
    Registry registry;
    Objects objects;
    const void* store = objects.at(0);
    const void* material = objects.at(1);
    const void* instance = objects.at(2);
    const void* scene = objects.at(3);
    registry.add(store, "_p_MaterialStore");
    registry.add(material, "_p_Material");
    registry.adopt(material, store, "_p_MaterialStore");
    registry.add(scene, "_p_Scene");
    registry.add(instance, "_p_Instance");
    registry.adopt(instance, scene, "_p_Scene");
    // The used object comes first, its user second, followed by the user's tag.
    registry.use(material, instance, "_p_Instance");

    // Filled in by outlivingUser; the fields are read only after it has answered true.
    Registry::Use use;
    // The store holds what the instance uses: refused, naming both.
    ASSERT_TRUE(registry.outlivingUser(store, use));
    // The question was about the store, but the answer names the material, the owned object that
    // is actually in use.
    EXPECT_EQ(use.used, material);
    EXPECT_EQ(use.user, instance);
    EXPECT_EQ(use.userType, "_p_Instance");
    ASSERT_TRUE(registry.outlivingUser(material, use));
    // A user that goes with the object does not hold it back.
    EXPECT_FALSE(registry.outlivingUser(scene, use));
    // Now the scene uses the instance it owns. The user is the object being asked about, so
    // nothing would outlive it.
    registry.use(instance, scene, "_p_Scene");
    EXPECT_FALSE(registry.outlivingUser(scene, use));

    // The user's owner going takes the use with it.
    registry.destroyed(scene);
    EXPECT_FALSE(registry.outlivingUser(store, use));
}

TEST(ScriptHandles, EachReferenceIsLetGoOnce)
{
    Registry registry;
    Objects objects;
    const void* texture = objects.at(0);
    const void* material = objects.at(1);
    registry.add(texture, "_p_Texture");
    registry.add(material, "_p_Material");
    // A material whose texture and emission map are the same texture.
    registry.use(texture, material, "_p_Material");
    registry.use(texture, material, "_p_Material");
    Registry::Use use;
    // Uses are counted per pair: two uses less one leaves the texture held, and the second unuse
    // frees it.
    registry.unuse(texture, material);
    EXPECT_TRUE(registry.outlivingUser(texture, use));
    registry.unuse(texture, material);
    EXPECT_FALSE(registry.outlivingUser(texture, use));
    // Unknown references and a self reference change nothing.
    registry.unuse(texture, material);
    registry.use(texture, texture, "_p_Texture");
    EXPECT_FALSE(registry.outlivingUser(texture, use));
    // A destroyed object used by another leaves no use behind for a new object at its address.
    registry.use(texture, material, "_p_Material");
    registry.destroyed(texture);
    registry.add(texture, "_p_Texture");
    EXPECT_FALSE(registry.outlivingUser(texture, use));
}

} // namespace
