// UI widgets driven headless: layout, hit-testing, fingers, focus navigation, editing.

#include <gtest/gtest.h>

#include "platform/ui/event_system.h"
#include "platform/ui/widgets.h"
#include "support/engine_fixture.h"

namespace engine {
namespace {

using testing::TestWorld;

// A 1280×720 canvas (the headless screen) and helpers to put widgets on it.
struct UiFixture {
    TestWorld world;
    GameObject* canvas;

    UiFixture() {
        canvas = world.engine().CreateObject("Canvas");
        canvas->AddComponent<Canvas>();
        canvas->AddComponent<UIRect>();
    }
    GameObject* Widget(const std::string& name, Vector2 center, Vector2 size, Transform* parent = nullptr) {
        auto* o = world.engine().CreateObject(name, parent ? parent : &canvas->transform);
        o->AddComponent<UIRect>()->Place({0, 0}, size, center, Vector2{0.5f, 0.5f});
        o->AddComponent<UIImage>();
        return o;
    }
    Button* MakeButton(const std::string& name, Vector2 center, int* clicks) {
        auto* b = Widget(name, center, {200, 80})->AddComponent<Button>();
        if (clicks) b->onClick.AddListener([clicks] { ++*clicks; });
        return b;
    }
    void Click(Vector2 p) {
        world.input().SetMousePosition(p);
        world.Press(KeyCode::Mouse0);
        world.Step();
        world.Release(KeyCode::Mouse0);
        world.Step();
    }
    UIEventSystem& events() { return EnsureUIEventSystem(world.engine()); }
};

TEST(UiLayout, AnchorsScaleWithTheScreen) {
    UiFixture f;
    f.canvas->GetComponent<Canvas>()->referenceResolution = {640, 360};
    auto* o = f.world.engine().CreateObject("Bar", &f.canvas->transform);
    auto* r = o->AddComponent<UIRect>();
    // Stretched along the top edge, 40 units high, inset 10 on each side.
    r->anchorMin = {0, 1};
    r->anchorMax = {1, 1};
    r->pivot = {0.5f, 1};
    r->sizeDelta = {-20, 40};
    r->anchoredPosition = {0, -5};
    Rect c = r->rect();
    EXPECT_FLOAT_EQ(c.x, 10);
    EXPECT_FLOAT_EQ(c.width, 620);
    EXPECT_FLOAT_EQ(c.yMax(), 355);
    EXPECT_FLOAT_EQ(c.height, 40);
    // The headless screen is twice the reference size: pixels are twice the units.
    Rect s = r->screenRect();
    EXPECT_FLOAT_EQ(s.x, 20);
    EXPECT_FLOAT_EQ(s.width, 1240);
    // A wider window keeps the height match half way (log blend of width and height).
    f.world.input().SetScreenSize({2560, 720});
    EXPECT_NEAR(f.canvas->GetComponent<Canvas>()->scaleFactor(), 2.828f, 1e-3f);
}

TEST(UiHitTest, TopmostTargetTakesThePress) {
    UiFixture f;
    int clicks = 0;
    Button* b = f.MakeButton("Play", {300, 300}, &clicks);
    // A caption inside the button is no raycast target; a panel drawn over the right half
    // blocks it; an inactive overlay does not.
    auto* cap = f.world.engine().CreateObject("Caption", &b->transform()->gameObject()->transform);
    cap->AddComponent<UIRect>()->Stretch();
    cap->AddComponent<UIText>()->text = "Play";
    f.Widget("Cover", {380, 300}, {40, 80});
    f.Widget("Hidden", {300, 300}, {400, 400})->SetActive(false);
    struct Row {
        Vector2 at;
        const char* hit;  // object name, or "" for nothing
    } rows[] = {
        {{300, 300}, "Play"},   // centre: the caption passes the press to the button
        {{201, 261}, "Play"},   // inside the lower-left corner
        {{199, 300}, ""},       // just left of it
        {{390, 300}, "Cover"},  // covered part
        {{300, 341}, ""},       // above it
    };
    f.world.Step();
    for (auto& r : rows) {
        GameObject* hit = f.events().Raycast(r.at);
        EXPECT_EQ(hit ? hit->name : std::string(), r.hit) << r.at.x << "," << r.at.y;
    }
    f.Click({300, 300});
    f.Click({390, 300});
    EXPECT_EQ(clicks, 1);
    // A greyed button takes no click.
    b->interactable = false;
    f.Click({300, 300});
    EXPECT_EQ(clicks, 1);
}

TEST(UiHitTest, TwoFingersHoldTwoButtons) {
    UiFixture f;
    int gas = 0, brake = 0;
    Button* g = f.MakeButton("Gas", {1100, 150}, &gas);
    Button* b = f.MakeButton("Brake", {180, 150}, &brake);
    f.world.Step();
    f.world.TouchDown({1100, 150}, 0);
    f.world.TouchDown({180, 150}, 1);
    f.world.Step();
    EXPECT_TRUE(g->isPressed());
    EXPECT_TRUE(b->isPressed());
    // The first finger lifts (the other stays): only its button clicks.
    f.world.input().SetTouches({{1, {180, 150}, TouchPhase::Stationary}});
    f.world.Step();
    EXPECT_FALSE(g->isPressed());
    EXPECT_TRUE(b->isPressed());
    EXPECT_EQ(gas, 1);
    EXPECT_EQ(brake, 0);
    // A finger that slides off its button before lifting does not click it.
    f.world.input().SetTouches({{1, {640, 500}, TouchPhase::Moved}});
    f.world.Step();
    f.world.Lift();
    f.world.Step();
    EXPECT_EQ(brake, 0);
    EXPECT_FALSE(b->isPressed());
}

TEST(UiNavigation, ArrowsMoveFocusEnterClicksEscapeGoesBack) {
    UiFixture f;
    int clicks[3] = {0, 0, 0};
    Button* top = f.MakeButton("Top", {640, 500}, &clicks[0]);
    Button* mid = f.MakeButton("Middle", {640, 350}, &clicks[1]);
    Button* low = f.MakeButton("Low", {640, 200}, &clicks[2]);
    Button* side = f.MakeButton("Side", {1000, 350}, nullptr);
    int backs = 0;
    f.events().onBack.AddListener([&] { ++backs; });
    f.world.Step();

    f.world.Tap(KeyCode::DownArrow);  // nothing focused yet: the top-left widget
    EXPECT_EQ(f.events().focused(), top);
    f.world.Tap(KeyCode::JoystickDPadDown);
    EXPECT_EQ(f.events().focused(), mid);
    f.world.Tap(KeyCode::RightArrow);
    EXPECT_EQ(f.events().focused(), side);
    f.world.Tap(KeyCode::LeftArrow);
    EXPECT_EQ(f.events().focused(), mid);
    // A greyed widget is passed over.
    low->interactable = false;
    f.world.Tap(KeyCode::DownArrow);
    EXPECT_EQ(f.events().focused(), mid);
    f.world.Tap(KeyCode::Return);
    f.world.Tap(KeyCode::JoystickA);
    EXPECT_EQ(clicks[1], 2);
    EXPECT_EQ(clicks[0] + clicks[2], 0);
    f.world.Tap(KeyCode::Escape);
    f.world.Tap(KeyCode::JoystickB);
    EXPECT_EQ(backs, 2);
    // Destroying the focused widget leaves nothing focused (not a dangling one).
    f.world.engine().Destroy(mid->gameObject());
    f.world.Step();
    EXPECT_EQ(f.events().focused(), nullptr);
}

TEST(UiSlider, PointerAndKeysSetTheValueWithinRange) {
    UiFixture f;
    auto* o = f.Widget("Music", {640, 360}, {400, 40});  // spans x 440..840
    auto* s = o->AddComponent<Slider>();
    auto* fill = f.world.engine().CreateObject("Fill", &o->transform)->AddComponent<UIRect>();
    s->fillRect = fill;
    std::vector<float> seen;
    s->onValueChanged.AddListener([&](float v) { seen.push_back(v); });
    f.world.Step();

    f.world.input().SetMousePosition({540, 360});
    f.world.Press(KeyCode::Mouse0);
    f.world.Step();
    EXPECT_NEAR(s->value(), 0.25f, 1e-4f);
    f.world.input().SetMousePosition({1000, 360});  // dragged past the end: clamped
    f.world.Step();
    EXPECT_FLOAT_EQ(s->value(), 1.0f);
    f.world.Release(KeyCode::Mouse0);
    f.world.Step();
    EXPECT_FLOAT_EQ(fill->anchorMax.x, 1.0f);
    ASSERT_EQ(seen.size(), 2u);

    // Focused (by the press), left/right step it and keep the focus.
    f.world.Tap(KeyCode::LeftArrow);
    EXPECT_NEAR(s->value(), 0.9f, 1e-4f);
    EXPECT_EQ(f.events().focused(), s);
    s->SetValue(-3);
    EXPECT_FLOAT_EQ(s->value(), 0);
    size_t before = seen.size();
    s->SetValueWithoutNotify(0.5f);
    s->SetValue(0.5f);  // unchanged: no call
    EXPECT_EQ(seen.size(), before);
    s->SetValue(std::nanf(""));
    EXPECT_FLOAT_EQ(s->value(), 0);
}

TEST(UiInputField, TypingBackspaceEnterAndLimit) {
    UiFixture f;
    auto* o = f.Widget("Name", {640, 360}, {400, 60});
    auto* field = o->AddComponent<InputField>();
    auto* txt = f.world.engine().CreateObject("Text", &o->transform)->AddComponent<UIText>();
    field->textComponent = txt;
    field->characterLimit = 6;
    std::vector<std::string> ended;
    field->onEndEdit.AddListener([&](const std::string& s) { ended.push_back(s); });
    f.world.Step();

    f.world.input().AddText("ignored");  // not editing yet
    f.Click({640, 360});
    ASSERT_TRUE(field->isEditing());
    EXPECT_EQ(field->text(), "");
    f.world.input().AddText("Zé W");
    f.world.Step();
    EXPECT_EQ(field->text(), "Zé W");
    f.world.Tap(KeyCode::Backspace);
    f.world.Tap(KeyCode::Backspace);
    EXPECT_EQ(field->text(), "Zé");  // the two-byte é went as one character
    f.world.input().AddText("12345");
    f.world.Step();
    EXPECT_EQ(field->text(), "Zé1234");  // six characters at most
    EXPECT_EQ(txt->text.substr(0, 7), "Zé1234");
    f.world.Tap(KeyCode::Return);
    EXPECT_FALSE(field->isEditing());
    ASSERT_EQ(ended, std::vector<std::string>{"Zé1234"});

    // Enter on the focused field starts editing again; a press elsewhere ends it.
    f.world.Tap(KeyCode::Return);
    EXPECT_TRUE(field->isEditing());
    f.Click({50, 50});
    EXPECT_FALSE(field->isEditing());
    EXPECT_EQ(ended.size(), 2u);
    // Escape while editing ends the edit instead of going back.
    int backs = 0;
    f.events().onBack.AddListener([&] { ++backs; });
    f.world.Tap(KeyCode::Return);
    f.Click({640, 360});
    f.world.Tap(KeyCode::Escape);
    EXPECT_FALSE(field->isEditing());
    EXPECT_EQ(backs, 0);
}

TEST(UiToggle, ClickFlipsAndNotifies) {
    UiFixture f;
    auto* o = f.Widget("Dust", {640, 360}, {60, 60});
    auto* t = o->AddComponent<Toggle>();
    auto* check = f.world.engine().CreateObject("Check", &o->transform)->AddComponent<UIImage>();
    t->graphic = check;
    std::vector<bool> seen;
    t->onValueChanged.AddListener([&](bool v) { seen.push_back(v); });
    t->SetIsOnWithoutNotify(false);
    f.world.Step();
    EXPECT_FALSE(check->enabled());
    f.Click({640, 360});
    EXPECT_TRUE(t->isOn());
    EXPECT_TRUE(check->enabled());
    EXPECT_EQ(seen, std::vector<bool>{true});
}

}  // namespace
}  // namespace engine
