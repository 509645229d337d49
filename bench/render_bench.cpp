// Frame cost of a race-like scene at 1280×720: chunked terrain, ten cheap cars with dust,
// name tags and blob shadows, a HUD and a minimap camera. Needs an X display:
//   xvfb-run -a build/bench/dustline_bench --benchmark_filter=Render
// Reports milliseconds per frame (the median over repetitions with
// --benchmark_repetitions), frames per second, draw calls and triangles per frame.

#include <benchmark/benchmark.h>

#include <cmath>
#include <cstdlib>
#include <filesystem>

#include "platform/physics/terrain.h"
#include "platform/render/camera.h"
#include "platform/render/light.h"
#include "platform/render/mesh_renderer.h"
#include "platform/render/particle_system.h"
#include "platform/render/renderer.h"
#include "platform/render/terrain_renderer.h"
#include "platform/render/text_mesh.h"
#include "platform/ui/widgets.h"
#include "platform/window/window.h"

namespace {

using namespace engine;

constexpr int kCars = 10;
constexpr float kTrackRadius = 120;  // m

// Builds a 257 by 257 height grid and a 128 by 128 weight map for four ground layers. The sines
// keep the heights between 0.2 - 0.13 = 0.07 and 0.2 + 0.13 = 0.33. No random numbers are used, so
// each run draws the same ground and its counters can be compared with earlier ones.
std::shared_ptr<TerrainData> RaceTerrain() {
    auto d = std::make_shared<TerrainData>();
    d->size = {600, 30, 600};
    int res = 257;
    std::vector<float> h(static_cast<size_t>(res * res));
    for (int z = 0; z < res; ++z)
        for (int x = 0; x < res; ++x)
            h[static_cast<size_t>(z * res + x)] =
                0.2f + 0.1f * std::sin(x * 0.05f) * std::cos(z * 0.043f) + 0.03f * std::sin(x * 0.31f + z * 0.17f);
    d->SetHeights(res, std::move(h));
    int aw = 128, layers = 4;
    // The weights are interleaved: the four layers of one cell lie side by side, then the next
    // cell follows. Cell (x 1, z 0) therefore fills indices 4 to 7.
    std::vector<float> w(static_cast<size_t>(aw * aw * layers));
    for (int z = 0; z < aw; ++z)
        for (int x = 0; x < aw; ++x) {
            float a = 0.5f + 0.5f * std::sin(x * 0.2f), b = 0.5f + 0.5f * std::cos(z * 0.15f);
            // The four products always add up to 1, whatever a and b are, so the blend neither
            // brightens nor darkens the ground. At x = 0, z = 0, a is 0.5 and b is 1, which gives
            // 0.5, 0.5, 0 and 0.
            float ws[4] = {a * b, (1 - a) * b, a * (1 - b), (1 - a) * (1 - b)};
            for (int l = 0; l < layers; ++l) w[static_cast<size_t>((z * aw + x) * layers + l)] = ws[l];
        }
    d->SetAlphamaps(aw, aw, layers, std::move(w));
    Color cols[4] = {{0.7f, 0.6f, 0.42f}, {0.3f, 0.48f, 0.2f}, {0.5f, 0.45f, 0.4f}, {0.6f, 0.5f, 0.3f}};
    for (int l = 0; l < layers; ++l)
        d->terrainLayers.push_back({"L" + std::to_string(l),
                                    Texture::Procedural("L", 64, 64, [c = cols[l]](float u, float v) {
                                        // The factor runs from 0.7 to 1.0, so the pattern only
                                        // darkens the layer's base colour and no channel can
                                        // exceed 1.
                                        float n = 0.85f + 0.15f * std::sin(u * 80) * std::sin(v * 67);
                                        return Color{c.r * n, c.g * n, c.b * n, 1};
                                    }),
                                    {10, 10}});
    return d;
}

struct RaceScene {
    std::vector<GameObject*> cars;
    GameObject* camera = nullptr;
    GameObject* minimap = nullptr;
    std::vector<UIText*> hud;
};

// Creates every object once. The returned pointers are plain handles to objects made through the
// engine, so they must not be used after it is gone. PlaceCars has to run before a frame is
// stepped, because neither the cars nor the cameras get a position here.
RaceScene BuildRaceScene(Engine& e) {
    RaceScene s;
    Engine::BuildGuard guard(e);
    e.CreateObject("Air")->AddComponent<RenderSettings>();
    e.CreateObject("Sun")->AddComponent<Light>()->transform()->SetEulerAngles({45, 40, 0});
    auto* t = e.CreateObject("Terrain");
    // Half of the 600 m size, so that the terrain is centred on the origin, around which PlaceCars
    // drives its circle.
    t->transform.SetPosition({-300, -8, -300});
    t->AddComponent<TerrainRenderer>()->terrainData = RaceTerrain();

    // Meshes and the tyre, shadow and dust materials are made once and shared by all ten cars.
    // Paint, glass and pointer materials are made per car, so moving either kind across the loop
    // changes how much the renderer can share and with it what the benchmark measures.
    auto body = Mesh::Box({1.8f, 0.6f, 4});
    auto cabin = Mesh::Box({1.5f, 0.5f, 2});
    auto wheel = Mesh::Cylinder(0.35f, 0.3f, 10);
    auto shadowMesh = Mesh::Quad(2.2f, 4.5f);
    auto wheelMat = std::make_shared<Material>("Tyre", Color{0.1f, 0.1f, 0.1f});
    auto shadowMat = std::make_shared<Material>("Blob", Color{0, 0, 0, 0.45f}, Shader::Transparent);
    auto dustMat = std::make_shared<Material>("Dust", Color{0.8f, 0.7f, 0.55f, 0.6f}, Shader::Particle);
    auto pointer = Mesh::Box({4, 0.2f, 6});
    for (int i = 0; i < kCars; ++i) {
        auto* car = e.CreateObject("Car" + std::to_string(i));
        // The cast keeps this from being an integer division, which would give 0 for every car.
        // The blend runs from 0 to 0.9, so the last car is nearly, not fully, the second colour.
        Color paint = Color::Lerp({0.9f, 0.1f, 0.1f}, {0.1f, 0.3f, 0.9f}, static_cast<float>(i) / kCars);
        car->AddComponent<MeshRenderer>(body, std::make_shared<Material>("Paint", paint));
        auto* cab = e.CreateObject("Cabin", &car->transform);
        cab->transform.localPosition = {0, 0.5f, -0.3f};
        cab->AddComponent<MeshRenderer>(cabin, std::make_shared<Material>("Glass", Color{0.2f, 0.25f, 0.3f}));
        for (int k = 0; k < 4; ++k) {
            auto* wh = e.CreateObject("Wheel", &car->transform);
            // The lowest bit of k picks the side and k < 2 the front axle: 0 is front left, 1
            // front right, 2 rear left, 3 rear right.
            wh->transform.localPosition = {k % 2 ? 0.9f : -0.9f, -0.3f, k < 2 ? 1.3f : -1.3f};
            // A quarter turn about Z swings the wheel's own Y axis onto the car's left-right axis,
            // the direction of an axle.
            wh->transform.localRotation = Quaternion::Euler(0, 0, 90);
            wh->AddComponent<MeshRenderer>(wheel, wheelMat);
        }
        auto* sh = e.CreateObject("Shadow", &car->transform);
        sh->transform.localPosition = {0, -0.6f, 0};
        sh->transform.localRotation = Quaternion::Euler(90, 0, 0);
        sh->AddComponent<MeshRenderer>(shadowMesh, shadowMat);
        auto* dust = e.CreateObject("Dust", &car->transform);
        dust->transform.localPosition = {0, -0.5f, -2};
        auto* ps = dust->AddComponent<ParticleSystem>();
        ps->material = dustMat;
        // At 25 particles a second living 1.2 s each, a car carries about 30 once its dust has
        // built up, some 300 for the whole field.
        ps->rateOverTime = 25;
        ps->startSize = 1.2f;
        ps->startLifetime = 1.2f;
        auto* tag = e.CreateObject("NameTag", &car->transform);
        tag->transform.localPosition = {0, 1.75f, 0.5f};
        auto* tm = tag->AddComponent<TextMesh>();
        tm->text = std::to_string(i + 1) + "  Driver " + std::to_string(i);
        tm->characterSize = 0.04f;
        auto* ptr = e.CreateObject("Pointer", &car->transform);
        // The main camera masks this layer out and the minimap camera draws nothing else, so a
        // pointer shows up only on the minimap. Both masks must change together with this layer.
        ptr->layer = Layers::Minimap;
        ptr->transform.localPosition = {0, 25, 0};
        ptr->AddComponent<MeshRenderer>(pointer, std::make_shared<Material>("Ptr", paint, Shader::Unlit));
        s.cars.push_back(car);
    }
    s.camera = e.CreateObject("Main Camera");
    s.camera->tag = "MainCamera";
    auto* cam = s.camera->AddComponent<Camera>();
    cam->farClipPlane = 800;
    cam->cullingMask &= ~(1u << Layers::Minimap);
    s.minimap = e.CreateObject("Minimap");
    auto* mc = s.minimap->AddComponent<Camera>();
    mc->depth = 1;
    mc->orthographic = true;
    mc->orthographicSize = 150;
    // Fractions of the window: at 1280 x 720 this is 256 x 252 pixels, close to square, with a
    // small margin at the right and top edges.
    mc->rect = {0.78f, 0.62f, 0.2f, 0.35f};
    mc->clearFlags = CameraClearFlags::SolidColor;
    mc->cullingMask = 1u << Layers::Minimap;
    // Looks straight down. PlaceCars only moves this camera, so the rotation set here holds for
    // the whole run.
    s.minimap->transform.SetEulerAngles({90, 0, 0});

    auto* canvas = e.CreateObject("HUD");
    canvas->AddComponent<Canvas>();
    canvas->AddComponent<UIRect>();
    const char* lines[] = {"Pos 3/10", "Lap 2/3", "Current 00:41:12", "Last 01:02:33", "Best 01:01:09", "Total 02:03:45"};
    for (int i = 0; i < 6; ++i) {
        auto* o = e.CreateObject("Line", &canvas->transform);
        // Each line is 40 high and the step is 42, which leaves a gap of 2. The offsets run from
        // -20 for the first line to -230 for the sixth.
        o->AddComponent<UIRect>()->Place({0, 1}, {400, 40}, {20, -20 - 42.0f * static_cast<float>(i)}, Vector2{0, 1});
        auto* txt = o->AddComponent<UIText>();
        // The text is set once and the timed loop leaves it alone, so the cost of changing a line
        // is not part of the figures.
        txt->text = lines[i];
        txt->fontSize = 30;
        s.hud.push_back(txt);
    }
    for (int i = 0; i < 4; ++i) {
        auto* o = e.CreateObject("Pedal", &canvas->transform);
        // Two pedals sit at each bottom corner, mirrored: x offsets 90 and 250 from the left edge,
        // -90 and -250 from the right.
        o->AddComponent<UIRect>()->Place({i < 2 ? 0.0f : 1.0f, 0}, {140, 140},
                                          {(i < 2 ? 90.0f : -90.0f) + (i % 2 ? 160.0f : 0.0f) * (i < 2 ? 1 : -1), 90});
        o->AddComponent<UIImage>()->color = {1, 1, 1, 0.35f};
        o->AddComponent<Button>();
    }
    return s;
}

// Places the cars for scene time t directly, without physics. At 0.25 rad/s on a 120 m circle they
// move at 30 m/s, one metre per frame of 1/30 s, and 0.035 rad between neighbours is 4.2 m, just
// over a body length.
void PlaceCars(RaceScene& s, float t) {
    for (int i = 0; i < kCars; ++i) {
        float a = t * 0.25f + static_cast<float>(i) * 0.035f;
        Vector3 p{std::sin(a) * kTrackRadius, 1, std::cos(a) * kTrackRadius};
        // Heading along the circle (positive yaw turns +Z towards +X).
        s.cars[static_cast<size_t>(i)]->transform.SetPositionAndRotation(p, Quaternion::Euler(0, a * kRad2Deg + 90, 0));
    }
    // The car with the highest index has the largest angle and so leads. The chase camera must be
    // moved before LookAt, which aims from the position it has at that moment.
    Transform& lead = s.cars.back()->transform;
    s.camera->transform.SetPosition(lead.position() - lead.forward() * 8 + Vector3{0, 3.5f, 0});
    s.camera->transform.LookAt(lead.position() + Vector3{0, 1, 0});
    s.minimap->transform.SetPosition({lead.position().x, 100, lead.position().z});
}

void BM_RenderRaceFrame(benchmark::State& state) {
    // Tested before any engine exists, so a machine without a display gets a reported skip. Either
    // variable is enough to go on, since SDL can be told to use a driver that needs no X display.
    if (!std::getenv("DISPLAY") && !std::getenv("SDL_VIDEODRIVER")) {
        state.SkipWithError("needs a display: run under xvfb-run -a");
        return;
    }
    auto dir = std::filesystem::temp_directory_path() / "dustline-render-bench";
    std::filesystem::create_directories(dir);
    Log::SetConsoleLevel(LogLevel::Error);
    EngineConfig cfg;
    cfg.headless = false;
    cfg.dataDir = dir;
    cfg.logToFile = false;
    Engine e(cfg);
    MediaOptions mo;
    mo.headless = false;
    InitMediaSubsystems(e, mo);
    RaceScene s = BuildRaceScene(e);
    float t = 0;
    // These frames run before the state loop, so their one-off costs stay out of the timing. The
    // loop then continues from the same t, and the cars do not jump.
    for (int i = 0; i < 10; ++i) {  // warm-up: uploads, particles filling up
        PlaceCars(s, t += 1.0f / 30);
        e.Step(1.0f / 30);
    }
    auto* r = e.GetSubsystem<Renderer>();
    double calls = 0, tris = 0;
    long frames = 0;
    for (auto _ : state) {
        PlaceCars(s, t += 1.0f / 30);
        e.Step(1.0f / 30);  // the window waits for the frame to finish before swapping
        // Read after each step and summed, because the number of visible objects can change as the
        // cars go round; the counters below report the mean per frame.
        calls += r->stats().drawCalls;
        tris += static_cast<double>(r->stats().triangles);
        ++frames;
    }
    // A rate counter is divided by the measured time. UseRealTime on the registration makes that
    // the wall clock, which turns the frame count into true frames per second.
    state.counters["fps"] = benchmark::Counter(static_cast<double>(frames), benchmark::Counter::kIsRate);
    state.counters["drawCalls"] = calls / static_cast<double>(std::max(1L, frames));
    state.counters["triangles"] = tris / static_cast<double>(std::max(1L, frames));
}
BENCHMARK(BM_RenderRaceFrame)->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(3.0);

}  // namespace
