/*
 * Each frame, places a tag by its target car and decides whether it can be seen. LateUpdate first
 * drops pointers to objects that are gone, then measures, moves and turns the tag, and last sets
 * text and visibility together. Both a target and a player are needed; without either one the tag
 * goes blank where it stands.
 */
#include "race/name_racer_name.h"

#include "platform/render/mesh_renderer.h"
#include "platform/render/text_mesh.h"
#include "race/Statistics.h"
#include "race/minimap_markers.h"

std::optional<std::string> RacerName::FormatTag(DisplayFormat format, int32_t rank, const std::string& name,
                                                float distance) {
    const std::string r = std::to_string(rank);
    const std::string m = std::to_string(static_cast<int32_t>(distance)) + "M";  // whole metres, toward zero
    switch (format) {
        case DisplayFormat::Rank: return r;
        case DisplayFormat::RankAndName: return r + "  " + name;
        case DisplayFormat::NameAndDistance: return name + "  " + m;
        case DisplayFormat::RankNameDistance: return r + "  " + name + "  " + m;
    }
    return std::nullopt;
}

void RacerName::Start() { player = engine().FindWithTag("Player"); }

void RacerName::SetShown(bool shown) {
    // Reaches the renderers on the children, not those on the tag's own object, which is why
    // LateUpdate also clears the text.
    for (engine::Transform* child : transform()->children())
        for (auto* r : child->gameObject()->GetComponents<engine::Renderable>()) r->SetEnabled(shown);
}

void RacerName::LateUpdate() {
    if (target && !race::detail::IsLive(engine(), target)) target = nullptr;
    if (player && !race::detail::IsLive(engine(), &player->transform)) player = nullptr;
    // Searched again whenever the pointer is empty, so a player car that appears or is replaced
    // later is picked up.
    if (!player) player = engine().FindWithTag("Player");
    auto* text = GetComponent<engine::TextMesh>();
    if (!target || !player) {
        // Nothing to measure against: keep the last place, show nothing.
        if (text) text->text.clear();
        SetShown(false);
        return;
    }

    engine::Transform& self = *transform();
    const float d = engine::Vector3::Distance(self.position(), player->transform.position());

    self.SetPosition(target->localPosition + positionOffset);
    const engine::Vector3 own = self.eulerAngles();
    self.SetEulerAngles({own.x, target->eulerAngles().y, own.z});

    // In the player's own space z points forward: a car at z = -3 is behind, so this becomes true
    // and the tag is hidden.
    isPlayerAhead = player->transform.InverseTransformPoint(target->position()).z < 0;

    auto* stats = target->gameObject()->GetComponent<Statistics>();
    auto* playerStats = player->GetComponent<Statistics>();
    const int32_t rank = stats ? stats->rank : 0;
    bool shown = d <= distanceToDisplay && !isPlayerAhead;
    // With the player in 4th place, only the car in 3rd keeps its tag.
    if (onlyShowRankAhead) shown = shown && playerStats && rank == playerStats->rank - 1;

    if (text) {
        if (!shown) {
            text->text.clear();
        } else if (auto t = FormatTag(displayFormat, rank, target->gameObject()->name, d)) {
            text->text = *t;
        }
    }
    SetShown(shown);
}
