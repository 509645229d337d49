/*
 * Fills the engine's world with objects made entirely from code. The ground's heights, blend
 * weights and two textures are computed from sine formulas with no random input, so the same
 * terrain comes out of each call. World objects get a position first and then the component that
 * gives them a look or a function, while UI objects are created under their parent's transform,
 * because UIRect lays a widget out inside its parent. Two cameras view the result: one from behind
 * the row of boxes' near side, one from high above.
 */
#include "platform/render/sample_scene.h"

#include <cmath>

#include "platform/audio/audio.h"
#include "platform/physics/terrain.h"
#include "platform/render/camera.h"
#include "platform/render/light.h"
#include "platform/render/mesh_renderer.h"
#include "platform/render/particle_system.h"
#include "platform/render/terrain_renderer.h"
#include "platform/render/text_mesh.h"
#include "platform/ui/widgets.h"

namespace engine {

namespace {

// Two ground layers: sand and grass, blended in stripes, on gentle hills.
std::shared_ptr<TerrainData> SampleTerrain() {
    auto d = std::make_shared<TerrainData>();
    d->size = {200, 12, 200};
    int res = 129;
    // One height per grid point, stored row by row with x running fastest. The product of sine and
    // cosine lies between -1 and 1, so the heights stay between 0.15 and 0.45.
    std::vector<float> h(static_cast<size_t>(res * res));
    for (int z = 0; z < res; ++z)
        for (int x = 0; x < res; ++x)
            h[static_cast<size_t>(z * res + x)] = 0.3f + 0.15f * std::sin(x * 0.11f) * std::cos(z * 0.07f);
    d->SetHeights(res, std::move(h));
    int aw = 64;
    // Two weights per cell, side by side: index (z * 64 + x) * 2 holds sand and the next one
    // grass. Cell x = 1, z = 0 therefore uses entries 2 and 3.
    std::vector<float> w(static_cast<size_t>(aw * aw * 2));
    for (int z = 0; z < aw; ++z)
        for (int x = 0; x < aw; ++x) {
            // Shifted sine, so it stays in 0 to 1; grass takes the remainder and the two weights
            // add up to 1. The z term slants the stripes.
            float sand = 0.5f + 0.5f * std::sin(x * 0.3f + z * 0.1f);
            w[static_cast<size_t>((z * aw + x) * 2)] = sand;
            w[static_cast<size_t>((z * aw + x) * 2 + 1)] = 1 - sand;
        }
    d->SetAlphamaps(aw, aw, 2, std::move(w));
    auto noise = [](Color a, Color b) {
        // Captures the colours by value, because the returned function is called after this call's
        // parameters are gone.
        return [a, b](float u, float v) {
            float n = 0.5f + 0.5f * std::sin(u * 91.7f) * std::sin(v * 73.3f + u * 13.1f);
            return Color::Lerp(a, b, n);
        };
    };
    // The order of the layers must match the weights above: sand is layer 0, grass layer 1.
    // Swapping the two lines would swap the materials on the ground.
    d->terrainLayers.push_back({"Sand", Texture::Procedural("Sand", 64, 64, noise({0.76f, 0.64f, 0.45f}, {0.66f, 0.52f, 0.36f})), {8, 8}});
    d->terrainLayers.push_back({"Grass", Texture::Procedural("Grass", 64, 64, noise({0.3f, 0.5f, 0.2f}, {0.22f, 0.4f, 0.15f})), {8, 8}});
    return d;
}

}  // namespace

void BuildRenderSampleScene(Engine& e) {
    Engine::BuildGuard guard(e);
    auto* air = e.CreateObject("RenderSettings");
    air->AddComponent<RenderSettings>();
    auto* sun = e.CreateObject("Sun");
    sun->transform.SetEulerAngles({50, 30, 0});
    sun->AddComponent<Light>();

    auto* ground = e.CreateObject("Terrain");
    // The position is the terrain's minimum corner, so with a side of 200 it runs from -100 to 100
    // in x and from -60 to 140 in z, around the other objects.
    ground->transform.SetPosition({-100, -4, -60});
    ground->AddComponent<TerrainRenderer>()->terrainData = SampleTerrain();

    // A row of boxes in three colours, and a ghost-like see-through one.
    auto box = Mesh::Box();
    Color cols[3] = {{0.85f, 0.2f, 0.15f}, {0.2f, 0.45f, 0.85f}, {0.95f, 0.8f, 0.2f}};
    for (int i = 0; i < 6; ++i) {
        auto* b = e.CreateObject("Box" + std::to_string(i));
        // The boxes stand 3 apart from x = -7.5 to 7.5, alternating between z = 12 and 14, each
        // turned 20 degrees further than the last. They share one mesh but have a material each;
        // boxes 0 and 3 get the same colour.
        b->transform.SetPosition({-7.5f + 3.0f * static_cast<float>(i), 1.0f, 12.0f + 2.0f * static_cast<float>(i % 2)});
        b->transform.SetEulerAngles({0, 20.0f * static_cast<float>(i), 0});
        b->transform.localScale = {1.5f, 1.5f, 1.5f};
        b->AddComponent<MeshRenderer>(box, std::make_shared<Material>("Box", cols[i % 3]));
    }
    auto* ghost = e.CreateObject("Ghost");
    ghost->transform.SetPosition({0, 1, 8});
    // Stands between the main camera at z = -4 and the boxes at z = 12, so the blending has
    // something behind it to show.
    ghost->AddComponent<MeshRenderer>(Mesh::Sphere(1.2f), std::make_shared<Material>("Ghost", Color{0.6f, 0.9f, 1, 0.4f}, Shader::Transparent));

    auto* dust = e.CreateObject("Dust");
    dust->transform.SetPosition({4, 0.3f, 10});
    auto* ps = dust->AddComponent<ParticleSystem>();
    ps->startColor = {0.8f, 0.7f, 0.55f, 0.7f};
    ps->rateOverTime = 40;
    ps->startSpeed = 2;

    auto* tag = e.CreateObject("NameTag");
    tag->transform.SetPosition({-4.5f, 3.2f, 12});
    auto* tm = tag->AddComponent<TextMesh>();
    tm->text = "1  Dustline";
    // With TextMesh's default font size of 10 the letters are 0.05 × 10 = 0.5 m high.
    tm->characterSize = 0.05f;

    auto* camObj = e.CreateObject("Main Camera");
    camObj->tag = "MainCamera";
    camObj->transform.SetPosition({0, 4, -4});
    // Must follow SetPosition, since the direction is taken from where the camera stands: 16
    // forward and 3 down.
    camObj->transform.LookAt({0, 1, 12});
    camObj->AddComponent<Camera>();
    camObj->AddComponent<AudioListener>();

    // A corner view from above, as a minimap would be.
    auto* mini = e.CreateObject("Minimap Camera");
    mini->transform.SetPosition({0, 60, 10});
    mini->transform.SetEulerAngles({90, 0, 0});
    auto* mc = mini->AddComponent<Camera>();
    mc->depth = 1;
    // Spans 0.75 to 0.98 across and 0.70 to 0.97 upwards, which leaves a thin margin to the
    // corner.
    mc->rect = {0.75f, 0.7f, 0.23f, 0.27f};
    mc->clearFlags = CameraClearFlags::SolidColor;
    mc->backgroundColor = {0.1f, 0.1f, 0.12f, 1};

    auto* canvasObj = e.CreateObject("Canvas");
    canvasObj->layer = Layers::UI;
    canvasObj->AddComponent<Canvas>();
    canvasObj->AddComponent<UIRect>();
    auto* btnObj = e.CreateObject("Button", &canvasObj->transform);
    auto* br = btnObj->AddComponent<UIRect>();
    // No pivot is given, so it follows the anchor: the lower-left corner sits at (30, 30) and the
    // button reaches (250, 90) in canvas units.
    br->Place({0, 0}, {220, 60}, {30, 30});
    btnObj->AddComponent<UIImage>()->color = {0.15f, 0.15f, 0.2f, 0.85f};
    btnObj->AddComponent<Button>();
    auto* capObj = e.CreateObject("Text", &btnObj->transform);
    capObj->AddComponent<UIRect>()->Stretch();
    auto* cap = capObj->AddComponent<UIText>();
    cap->text = "Race!";
    cap->fontSize = 30;
    cap->alignment = TextAnchor::MiddleCenter;
    auto* barObj = e.CreateObject("Bar", &canvasObj->transform);
    // Anchor and pivot are the lower-right corner, so the negative x moves the bar inwards. On a
    // canvas 1280 units wide it covers x from 950 to 1250.
    barObj->AddComponent<UIRect>()->Place({1, 0}, {300, 24}, {-30, 40});
    auto* bar = barObj->AddComponent<UIImage>();
    bar->color = {0.2f, 0.85f, 0.3f, 1};
    bar->type = ImageType::Filled;
    bar->fillAmount = 0.6f;
}

}  // namespace engine
