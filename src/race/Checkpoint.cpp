/*
 * Both containers rebuild their list and rename the objects below them on every Update, so a
 * marker added or moved in the hierarchy is picked up at the next call.
 */
#include "race/Checkpoint.h"

#include <cstdio>

#include "race/RaceManager.h"

void CheckpointContainer::Update() {
    checkpoints.clear();
    // The container takes index 0, so the markers themselves start at index 1.
    checkpoints.push_back(transform());
    for (engine::Transform* t : RaceManager::ChildrenDepthFirst(transform())) {
        checkpoints.push_back(t);
        if (auto* c = t->gameObject()->GetComponent<Checkpoint>())
            t->gameObject()->name = c->checkpointType == Checkpoint::CheckpointType::Speedtrap
                                        ? "Checkpoint(SpeedTrap)"
                                        : "Checkpoint(TimeCheckpoint)";
    }
}

void SpawnpointContainer::Update() {
    spawnpoints.clear();
    spawnpoints.push_back(transform());
    int number = 0;
    for (engine::Transform* t : RaceManager::ChildrenDepthFirst(transform())) {
        spawnpoints.push_back(t);
        char buf[16];
        // Counting up before formatting keeps name and index together: "01" is spawnpoints[1].
        std::snprintf(buf, sizeof buf, "%02d", ++number);
        t->gameObject()->name = buf;
    }
}
