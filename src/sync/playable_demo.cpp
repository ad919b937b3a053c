/*
 * Keeps the list of players a demo is loaded in, so that its destruction can make each of them
 * forget it.
 */
#include "sync/playable_demo.h"

#include <algorithm>

#include "sync/demo_player.h"

PlayableDemo::~PlayableDemo()
{
    // Copy first: forgetDemo calls back into detachPlayer.
    const std::vector<DemoPlayer*> attached = players;
    for (DemoPlayer* player : attached)
        player->forgetDemo(this);
}

void PlayableDemo::attachPlayer(DemoPlayer* player)
{
    // Listed once however often it attaches, so forgetDemo runs once per player.
    if (std::find(players.begin(), players.end(), player) == players.end())
        players.push_back(player);
}

void PlayableDemo::detachPlayer(DemoPlayer* player)
{
    players.erase(std::remove(players.begin(), players.end(), player), players.end());
}
