#pragma once
// RacerName: the floating name tag above an AI car. It shows the car's race position, its
// driver's name and its distance to the player, but only while the car is within reach in
// front of the player. The tag's own object carries the 3D text; renderers on its direct
// children (a background plate) are shown and hidden with the text.

#include <cstdint>
#include <optional>
#include <string>

#include "platform/core/engine.h"

class RacerName : public engine::Behaviour<RacerName> {
public:
    enum class DisplayFormat : int32_t { Rank = 0, RankAndName = 1, NameAndDistance = 2, RankNameDistance = 3 };

    DisplayFormat displayFormat = DisplayFormat::Rank;  // what the text shows
    engine::Transform* target = nullptr;                // the car; set by the race manager
    engine::Vector3 positionOffset{0, 1.75f, 0.5f};     // m from the car's position
    float distanceToDisplay = 30;                        // m, farthest tag-to-player distance shown
    bool onlyShowRankAhead = false;                      // only the car directly ahead in the race order
    bool isPlayerAhead = false;                          // the car is behind the player (worked out every frame)
    engine::GameObject* player = nullptr;                // the player's car, found at start

    void Start() override;
    void LateUpdate() override;

    // The tag's text when shown: rank, name and whole metres joined by two spaces, as the
    // format asks. An unknown format gives nullopt (the text is left as it was).
    static std::optional<std::string> FormatTag(DisplayFormat format, int32_t rank, const std::string& name,
                                                float distance);

private:
    void SetShown(bool shown);
};
