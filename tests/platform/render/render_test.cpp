// Rendering: headless runs make no GL call; a real window draws a picture that is the
// right way round; cameras project as the world frame says.

#include <gtest/gtest.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <fcntl.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <set>

#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wunused-function"
#define STB_IMAGE_STATIC
#define STB_IMAGE_IMPLEMENTATION
#include <stb_image.h>
#pragma GCC diagnostic pop

#include "platform/render/camera.h"
#include "platform/render/gl.h"
#include "platform/render/mesh_renderer.h"
#include "platform/render/particle_system.h"
#include "platform/render/renderer.h"
#include "platform/render/sample_scene.h"
#include "platform/ui/canvas.h"
#include "platform/ui/event_system.h"
#include "platform/ui/widgets.h"
#include "platform/window/window.h"
#include "support/engine_fixture.h"

extern char** environ;

namespace engine {
namespace {

using testing::TestWorld;

TEST(RenderHeadless, SceneRunsWithoutAnyGlCall) {
    TestWorld w;
    InitMediaSubsystems(w.engine(), MediaOptions{});
    BuildRenderSampleScene(w.engine());
    w.Step(10);
    // No renderer and no GL functions: every GL entry point is still null, so a stray call
    // would have crashed the run.
    EXPECT_EQ(w.engine().GetSubsystem<Renderer>(), nullptr);
    EXPECT_EQ(EnsureRenderer(w.engine()), nullptr);
    EXPECT_FALSE(gl::loaded());
    EXPECT_EQ(gl::glClear, nullptr);
    // The logic still runs: particles are simulated, the UI button takes a click.
    auto* dust = w.engine().Find("Dust")->GetComponent<ParticleSystem>();
    EXPECT_GT(dust->particleCount(), 0);
    auto* button = w.engine().Find("Canvas/Button")->GetComponent<Button>();
    int clicks = 0;
    button->onClick.AddListener([&] { ++clicks; });
    Vector2 c = button->GetComponent<UIRect>()->screenRect().center();
    w.input().SetMousePosition(c);
    w.Press(KeyCode::Mouse0);
    w.Step();
    w.Release(KeyCode::Mouse0);
    w.Step();
    EXPECT_EQ(clicks, 1);
}

TEST(RenderParticles, FadeByScreenShare) {
    struct Case {
        float share, limit, fade;
    } cases[] = {
        {0.1f, 0.6f, 1},     // small on screen: untouched
        {0.3f, 0.6f, 1},     // half the limit: fading starts
        {0.45f, 0.6f, 0.5f},  // halfway through the fade
        {0.6f, 0.6f, 0},     // at the limit: gone
        {5.0f, 0.6f, 0},     // wrapped round the camera
        {5.0f, 0.0f, 1},     // no limit
    };
    for (const Case& c : cases)
        EXPECT_NEAR(ParticleScreenFade(c.share, c.limit), c.fade, 1e-4f) << c.share << " of " << c.limit;
    for (float s = 0.3f; s < 0.6f; s += 0.05f) EXPECT_GE(ParticleScreenFade(s, 0.6f), ParticleScreenFade(s + 0.05f, 0.6f));
}

TEST(RenderCamera, ProjectsLeftHandedWithoutMirroring) {
    TestWorld w;
    auto* o = w.engine().CreateObject("Cam");
    auto* cam = o->AddComponent<Camera>();
    // Looking along +Z from the origin: +X is to the right, +Y up, depth is the distance.
    struct Row {
        Vector3 world;
        bool right, up;
    } rows[] = {{{3, 0, 10}, true, false}, {{-3, 0, 10}, false, false}, {{0, 3, 10}, false, true}};
    for (auto& r : rows) {
        Vector3 s = cam->WorldToScreenPoint(r.world);
        EXPECT_EQ(s.x > 640, r.right) << r.world.x;
        if (r.world.y != 0) {
            EXPECT_EQ(s.y > 360, r.up);
        }
        EXPECT_NEAR(s.z, 10, 1e-4f);
    }
    EXPECT_NEAR(cam->WorldToScreenPoint({0, 0, 5}).x, 640, 1e-3f);
    // Turned 90° to the right (positive yaw), the camera looks along +X.
    o->transform.SetEulerAngles({0, 90, 0});
    EXPECT_NEAR(cam->WorldToScreenPoint({10, 0, 0}).x, 640, 1e-2f);
    EXPECT_GT(cam->WorldToScreenPoint({10, 0, -3}).x, 640);  // -Z is now on the right
    // A viewport rectangle places the point in that corner of the screen.
    cam->rect = {0.75f, 0.75f, 0.25f, 0.25f};
    Vector3 s = cam->WorldToScreenPoint({10, 0, 0});
    EXPECT_NEAR(s.x, 1120, 1e-2f);
    EXPECT_NEAR(s.y, 630, 1e-2f);
    // A ray through the centre of that viewport goes along the view axis.
    Ray ray = cam->ScreenPointToRay({1120, 630});
    EXPECT_NEAR(ray.direction.x, 1, 1e-4f);
}

// An X display for the windowed tests: the one we run on, else a private Xvfb.
class Display {
public:
    Display() {
        if (const char* d = std::getenv("DISPLAY"); d && *d) {
            ok_ = true;
            return;
        }
        int fds[2];
        if (pipe(fds) != 0) return;
        std::string fd = std::to_string(fds[1]);
        const char* argv[] = {"Xvfb", "-displayfd", fd.c_str(), "-screen", "0", "1280x720x24", "-nolisten", "tcp", nullptr};
        posix_spawn_file_actions_t fa;
        posix_spawn_file_actions_init(&fa);
        posix_spawn_file_actions_addopen(&fa, 2, "/dev/null", O_WRONLY, 0);  // its start-up chatter
        posix_spawn_file_actions_addclose(&fa, fds[0]);
        int rc = posix_spawnp(&pid_, "Xvfb", &fa, nullptr, const_cast<char**>(argv), environ);
        posix_spawn_file_actions_destroy(&fa);
        if (rc != 0) {
            pid_ = 0;
            close(fds[0]);
            close(fds[1]);
            return;
        }
        close(fds[1]);
        char buf[32] = {};
        ssize_t n = read(fds[0], buf, sizeof buf - 1);
        close(fds[0]);
        if (n <= 0) return;
        std::string num(buf, static_cast<size_t>(n));
        while (!num.empty() && (num.back() == '\n' || num.back() == ' ')) num.pop_back();
        setenv("DISPLAY", (":" + num).c_str(), 1);
        ok_ = true;
    }
    ~Display() {
        if (pid_ > 0) {
            kill(pid_, SIGTERM);
            waitpid(pid_, nullptr, 0);
            unsetenv("DISPLAY");
        }
    }
    bool ok() const { return ok_; }
    // One display for the whole test run.
    static Display& Shared() {
        static Display d;
        return d;
    }

private:
    pid_t pid_ = 0;
    bool ok_ = false;
};

struct Image {
    int w = 0, h = 0;
    std::vector<uint8_t> px;  // RGBA, top row first
    const uint8_t* at(int x, int y) const { return &px[(static_cast<size_t>(y) * static_cast<size_t>(w) + static_cast<size_t>(x)) * 4]; }
};

Image LoadPng(const std::filesystem::path& p) {
    Image img;
    int n = 0;
    unsigned char* d = stbi_load(p.string().c_str(), &img.w, &img.h, &n, 4);
    if (d) {
        img.px.assign(d, d + static_cast<size_t>(img.w) * static_cast<size_t>(img.h) * 4);
        stbi_image_free(d);
    }
    return img;
}

// A windowed engine on the display, with the renderer.
struct WindowedWorld {
    std::filesystem::path dir;
    std::unique_ptr<Engine> engine;
    explicit WindowedWorld(int w, int h) {
        std::string tmpl = (std::filesystem::temp_directory_path() / "dustline-render-XXXXXX").string();
        dir = mkdtemp(tmpl.data());
        Log::SetConsoleLevel(LogLevel::Error);
        EngineConfig cfg;
        cfg.headless = false;
        cfg.dataDir = dir;
        cfg.seed = 1;
        engine = std::make_unique<Engine>(cfg);
        MediaOptions mo;
        mo.headless = false;
        mo.width = w;
        mo.height = h;
        InitMediaSubsystems(*engine, mo);
    }
    ~WindowedWorld() {
        engine.reset();
        std::error_code ec;
        std::filesystem::remove_all(dir, ec);
    }
    Image Shot(const std::string& name) {
        auto path = dir / name;
        engine->GetSubsystem<Window>()->RequestScreenshot(path, 0);
        engine->Step(1.0f / 30);
        return LoadPng(path);
    }
};

TEST(RenderWindow, PictureIsTheRightWayRound) {
    if (!Display::Shared().ok()) GTEST_SKIP() << "no X display and no Xvfb";
    WindowedWorld ww(320, 240);
    Engine& e = *ww.engine;
    auto* camObj = e.CreateObject("Cam");
    auto* cam = camObj->AddComponent<Camera>();
    cam->clearFlags = CameraClearFlags::SolidColor;
    cam->backgroundColor = Color::black();
    auto box = Mesh::Box({2, 2, 2});
    auto place = [&](Vector3 p, Color c) {
        e.CreateObject("B")->AddComponent<MeshRenderer>(box, std::make_shared<Material>("M", c, Shader::Unlit))->transform()->SetPosition(p);
    };
    place({4, 0, 12}, Color::red());
    place({-4, 0, 12}, {0, 0, 1, 1});
    place({0, 3.5f, 12}, Color::green());
    e.Step(1.0f / 30);
    Image img = ww.Shot("shot.png");
    ASSERT_EQ(img.w, 320);
    ASSERT_EQ(img.h, 240);
    // Where each colour lies: red right, blue left, green above the centre.
    double sx[3] = {}, sy[3] = {}, n[3] = {};
    for (int y = 0; y < img.h; ++y)
        for (int x = 0; x < img.w; ++x) {
            const uint8_t* p = img.at(x, y);
            for (int c = 0; c < 3; ++c)
                if (p[c] > 200 && p[(c + 1) % 3] < 50 && p[(c + 2) % 3] < 50) {
                    sx[c] += x;
                    sy[c] += y;
                    n[c] += 1;
                }
        }
    ASSERT_GT(n[0], 50);
    ASSERT_GT(n[1], 50);
    ASSERT_GT(n[2], 50);
    EXPECT_GT(sx[0] / n[0], 200);  // red
    EXPECT_LT(sx[2] / n[2], 120);  // blue
    EXPECT_LT(sy[1] / n[1], 100);  // green, rows counted from the top
    auto* r = e.GetSubsystem<Renderer>();
    ASSERT_NE(r, nullptr);
    EXPECT_EQ(r->stats().triangles, 36);
}

TEST(RenderWindow, SampleSceneScreenshotHasAPicture) {
    if (!Display::Shared().ok()) GTEST_SKIP() << "no X display and no Xvfb";
    WindowedWorld ww(640, 360);
    Engine& e = *ww.engine;
    BuildRenderSampleScene(e);
    e.StepFrames(5, 1.0f / 30);
    Image img = ww.Shot("sample.png");
    ASSERT_EQ(img.w, 640);
    std::set<uint32_t> colours;
    for (size_t i = 0; i + 3 < img.px.size(); i += 4 * 7)
        colours.insert(img.px[i] | (img.px[i + 1] << 8) | (img.px[i + 2] << 16));
    EXPECT_GT(colours.size(), 50u);
    // The sky gradient (bluish) fills the top-left of the main view, while the minimap in
    // the top-right corner looks down on the terrain (sand and grass, not blue).
    const uint8_t* sky = img.at(10, 5);
    EXPECT_GT(sky[2], sky[0]);
    const uint8_t* corner = img.at(640 - 30, 30);
    EXPECT_LT(corner[2], std::max(corner[0], corner[1]));
    auto* r = e.GetSubsystem<Renderer>();
    EXPECT_GT(r->stats().drawCalls, 5);
    EXPECT_EQ(r->stats().cameras, 2);
}

// A puff right in front of the lens would veil the whole picture: it is left out, while the
// same puff further off is drawn, and behind the camera nothing is.
TEST(RenderWindow, ParticlesFillingTheViewAreLeftOut) {
    if (!Display::Shared().ok()) GTEST_SKIP() << "no X display and no Xvfb";
    WindowedWorld ww(320, 240);
    Engine& e = *ww.engine;
    auto* cam = e.CreateObject("Cam")->AddComponent<Camera>();
    cam->clearFlags = CameraClearFlags::SolidColor;
    cam->backgroundColor = Color::black();
    auto puff = [&](Vector3 at) {
        auto* ps = e.CreateObject("Puff")->AddComponent<ParticleSystem>();
        ps->transform()->SetPosition(at);
        ps->playOnAwake = false;
        ps->rateOverTime = 0;
        ps->startLifetime = 2;
        ps->startLifetimeRandom = 0;
        ps->startSize = 4;  // m
        ps->startSizeRandom = 0;
        ps->endSizeFactor = 1;
        ps->startSpeed = ps->startSpeedRandom = 0;
        ps->shapeRadius = 0;
        ps->endAlpha = 1;
        return ps;
    };
    ParticleSystem* near = puff({0, 0, 1.5f});
    ParticleSystem* far = puff({8, 0, 40});  // right of the centre
    ParticleSystem* behind = puff({0, 0, -5});
    e.Step(1.0f / 30);
    for (auto* ps : {near, far, behind}) ps->Emit(1);
    e.StepFrames(10, 1.0f / 30);  // past the fade-in
    auto* r = e.GetSubsystem<Renderer>();
    ASSERT_NE(r, nullptr);
    EXPECT_EQ(r->stats().particles, 1);
    Image img = ww.Shot("clear.png");
    ASSERT_EQ(img.w, 320);
    EXPECT_LT(img.at(160, 120)[0], 10);
    EXPECT_GT(img.at(203, 120)[0], 100);  // the far puff
    // Without the limit, the near puff veils the picture.
    near->maxScreenSize = 0;
    img = ww.Shot("veil.png");
    EXPECT_GT(img.at(160, 120)[0], 100);
    EXPECT_EQ(r->stats().particles, 2);
}

// Below full render scale the world still fills the window, a corner camera stays in its
// corner, and the UI keeps its full-resolution edges; a bad stored scale is clamped and left
// as it was stored.
TEST(RenderWindow, ScaledWorldFillsTheWindowUnderAFullSizeUi) {
    if (!Display::Shared().ok()) GTEST_SKIP() << "no X display and no Xvfb";
    WindowedWorld ww(320, 240);
    Engine& e = *ww.engine;
    auto camera = [&](Color c, Rect rect, float depth) {
        auto* cam = e.CreateObject("Cam")->AddComponent<Camera>();
        cam->clearFlags = CameraClearFlags::SolidColor;
        cam->backgroundColor = c;
        cam->rect = rect;
        cam->depth = depth;
    };
    camera(Color::red(), {0, 0, 1, 1}, 0);
    camera({0, 0, 1, 1}, {0.75f, 0.75f, 0.25f, 0.25f}, 1);  // a blue corner view
    auto* canvasObj = e.CreateObject("Canvas");
    canvasObj->AddComponent<Canvas>()->referenceResolution = {320, 240};  // canvas units = pixels
    canvasObj->AddComponent<UIRect>();
    auto* panel = e.CreateObject("Panel");
    panel->transform.SetParent(&canvasObj->transform, false);
    // Odd edges, which a half-resolution picture could not hold sharp.
    panel->AddComponent<UIRect>()->Place({0, 0}, {101, 51}, {101, 51}, Vector2{0, 0});
    panel->AddComponent<UIImage>()->color = Color::green();

    auto* r = e.GetSubsystem<Renderer>();
    ASSERT_NE(r, nullptr);
    for (float scale : {1.0f, 0.5f}) {
        SCOPED_TRACE(scale);
        e.settings().SetFloat("RenderScale", scale);
        e.Step(1.0f / 30);
        Image img = ww.Shot("scaled.png");
        ASSERT_EQ(img.w, 320);
        ASSERT_EQ(img.h, 240);
        EXPECT_FLOAT_EQ(r->renderScale(), scale);
        auto is = [&](int x, int windowY, int c) {  // windowY counted from the bottom
            const uint8_t* p = img.at(x, img.h - 1 - windowY);
            return p[c] > 240 && p[(c + 1) % 3] < 15 && p[(c + 2) % 3] < 15;
        };
        for (auto [x, y] : {std::pair{0, 0}, {319, 0}, {0, 239}, {160, 120}, {230, 230}, {300, 170}}) EXPECT_TRUE(is(x, y, 0)) << x << "," << y;
        for (auto [x, y] : {std::pair{245, 185}, {319, 239}, {280, 210}}) EXPECT_TRUE(is(x, y, 2)) << x << "," << y;
        // The panel covers window pixels 101..201 by 51..101, edges sharp.
        EXPECT_TRUE(is(101, 51, 1));
        EXPECT_TRUE(is(201, 101, 1));
        EXPECT_TRUE(is(100, 70, 0));
        EXPECT_TRUE(is(202, 70, 0));
        EXPECT_TRUE(is(150, 50, 0));
        EXPECT_TRUE(is(150, 102, 0));
    }
    e.settings().SetFloat("RenderScale", 0.2f);
    e.Step(1.0f / 30);
    EXPECT_FLOAT_EQ(r->renderScale(), 0.5f);
    EXPECT_FLOAT_EQ(e.settings().GetFloat("RenderScale"), 0.2f);
}

}  // namespace
}  // namespace engine
