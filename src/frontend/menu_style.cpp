/*
 * Builds the menu's widgets in code, from bare nodes up to complete controls and message boxes,
 * with sizes and spacing taken from a Look. Node and Fill create the objects, and the other
 * builders add images, texts and controls on top of them. Interactive controls also get a
 * menuFocusMark, which from then on drives the background colour every frame. The builders return
 * raw pointers to objects parented in the scene, so callers can wire or adjust them further.
 */
#include "frontend/menu_style.h"

#include "frontend/menu_parts.h"

namespace frontend::style {

using engine::Color;
using engine::GameObject;
using engine::UIRect;
using engine::Vector2;

namespace {

// An object that carries no engine pointer falls back to the global engine.
engine::Engine& EngineOf(GameObject& o) { return o.engine() ? *o.engine() : engine::Engine::get(); }

void SetColors(engine::Selectable& s, const Look& look) {
    // Normal and highlighted are both white, so highlighting alone changes nothing; the visible
    // focus look comes from the menuFocusMark.
    s.colors.normalColor = Color::white();
    s.colors.highlightedColor = Color::white();
    s.colors.pressedColor = {0.72f, 0.72f, 0.72f, 1};
    s.colors.disabledColor = {0.6f, 0.6f, 0.6f, look.disabledAlpha};
}

// Brightens `bg` while `s` holds the focus; `bar`, when given, shows with it.
void Mark(GameObject& o, engine::Selectable& s, engine::UIImage& bg, GameObject* bar, const Look& look) {
    auto* mark = o.AddComponent<menuFocusMark>();
    mark->target = &s;
    mark->background = &bg;
    mark->accent = bar;
    // The resting colour is copied at this moment, so the background must have its final colour
    // before Mark is called. The mark rewrites bg.color every frame, so a later recolouring has to
    // change mark->normal instead.
    mark->normal = bg.color;
    mark->focused = look.focused;
}

// The focus look of a control whose background is `bg`.
void AddFocusMark(GameObject& o, engine::Selectable& s, engine::UIImage& bg, const Look& look) {
    GameObject* bar = nullptr;
    if (look.focusBar) {
        bar = Node(o, "Focus", 0, 0, 6, 0);
        auto* r = bar->GetComponent<UIRect>();
        // Replaces Node's top-left placement: the anchors span the parent's full height at its
        // left edge, so a height delta of 0 means exactly as tall as the control, and the bar
        // follows if the control is resized.
        r->anchorMin = {0, 0};
        r->anchorMax = {0, 1};
        r->pivot = {0, 0.5f};
        r->anchoredPosition = {};
        r->sizeDelta = {6, 0};
        auto* img = bar->AddComponent<engine::UIImage>();
        img->color = kAccent;
        // The bar lies over the control, so it lets pointer hits through to the background.
        img->raycastTarget = false;
        bar->SetActive(false);
    }
    Mark(o, s, bg, bar, look);
}

// A control of type T on a background of the button colour, with its focus look.
template <class T>
T* Control(GameObject& parent, const std::string& name, float x, float y, float w, float h, const Look& look) {
    GameObject* o = Node(parent, name, x, y, w, h);
    auto* bg = o->AddComponent<engine::UIImage>();
    // Set before AddFocusMark, which takes this colour as the unfocused one.
    bg->color = kButton;
    auto* c = o->AddComponent<T>();
    SetColors(*c, look);
    c->targetGraphic = bg;
    AddFocusMark(*o, *c, *bg, look);
    return c;
}

// A row of the control's background colour that takes no pointer hits itself.
GameObject* Row(GameObject& parent, const std::string& name, float x, float y, float w, float h,
                engine::UIImage** bg) {
    GameObject* row = Node(parent, name, x, y, w, h);
    *bg = row->AddComponent<engine::UIImage>();
    (*bg)->color = kButton;
    (*bg)->raycastTarget = false;
    return row;
}

}  // namespace

// Positions count from the parent's top-left corner with y growing downwards, while the UI's own y
// grows upwards, hence the sign change: a node at x 40, y 30 gets the offset (40, -30).
GameObject* Node(GameObject& parent, const std::string& name, float x, float y, float w, float h) {
    GameObject* o = EngineOf(parent).CreateObject(name, &parent.transform);
    o->layer = engine::Layers::UI;
    o->AddComponent<UIRect>()->Place({0, 1}, {w, h}, {x, -y}, Vector2{0, 1});
    return o;
}

// The child is stretched over its parent, so it needs no size of its own and follows the parent's.
GameObject* Fill(GameObject& parent, const std::string& name) {
    GameObject* o = EngineOf(parent).CreateObject(name, &parent.transform);
    o->layer = engine::Layers::UI;
    o->AddComponent<UIRect>()->Stretch();
    return o;
}

engine::UIImage* Image(GameObject& parent, const std::string& name, float x, float y, float w, float h, Color c) {
    auto* img = Node(parent, name, x, y, w, h)->AddComponent<engine::UIImage>();
    img->color = c;
    return img;
}

engine::UIImage* Decor(GameObject& parent, const std::string& name, float x, float y, float w, float h, Color c) {
    auto* img = Image(parent, name, x, y, w, h, c);
    // Decoration must not catch hits meant for the control or panel it is drawn on.
    img->raycastTarget = false;
    return img;
}

engine::UIText* Text(GameObject& parent, const std::string& name, const std::string& text, float x, float y, float w,
                     float h, float size, engine::TextAnchor align, Color c) {
    auto* t = Node(parent, name, x, y, w, h)->AddComponent<engine::UIText>();
    t->text = text;
    t->fontSize = size;
    t->alignment = align;
    t->color = c;
    return t;
}

GameObject* Panel(GameObject& parent, const std::string& name, const std::string& title, float x, float y, float w,
                  float h, const Look& look) {
    GameObject* p = Node(parent, name, x, y, w, h);
    p->AddComponent<engine::UIImage>()->color = kPanel;
    // The inset is taken off both sides, so title and rule share the same left and right edges: a
    // width of 600 with an inset of 30 leaves 540.
    const float inner = w - 2 * look.panelInset;
    Text(*p, "Title", title, look.panelInset, look.titleY, inner, 44, look.titleFont, engine::TextAnchor::MiddleLeft,
         kAccent);
    Decor(*p, "Rule", look.panelInset, look.ruleY, inner, 2, {1, 1, 1, 0.12f});
    return p;
}

engine::Button* MakeButton(GameObject& parent, const std::string& name, const std::string& caption, float x, float y,
                           float w, float h, std::function<void()> onClick, std::optional<float> fontSize,
                           const Look& look) {
    auto* b = Control<engine::Button>(parent, name, x, y, w, h, look);
    // An empty function is not registered, because calling one would throw; a button without a
    // handler can still be wired later through the returned pointer.
    if (onClick) b->onClick.AddListener(std::move(onClick));
    auto* t = Fill(*b->gameObject(), "Caption")->AddComponent<engine::UIText>();
    t->text = caption;
    // A size given by the caller wins over the look's, as with the 24 that Message passes.
    t->fontSize = fontSize.value_or(look.buttonFont);
    t->alignment = engine::TextAnchor::MiddleCenter;
    t->color = kText;
    return b;
}

engine::Toggle* MakeToggle(GameObject& parent, const std::string& name, const std::string& label, float x, float y,
                           float w, float h, std::function<void(bool)> onChange, const Look& look) {
    auto* tg = Control<engine::Toggle>(parent, name, x, y, w, h, look);
    GameObject* o = tg->gameObject();
    Text(*o, "Label", label, look.labelX, 0, w - look.toggleLabelCut, h, look.labelFont);
    // The box is square, sized by what the row height leaves after equal insets above and below,
    // and is placed from the right edge. With h 60 and an inset of 12 it is 36 wide and high.
    const float box = h - 2 * look.toggleBoxInset;
    auto* frame = Decor(*o, "Box", w - box - look.toggleBoxRight, look.toggleBoxInset, box, box,
                        {0.08f, 0.09f, 0.11f, 1});
    const float checkSize = box - 2 * look.checkInset;
    // The check mark is a child of the box, so its position is the same inset on both axes, which
    // centres it.
    tg->graphic = Decor(*frame->gameObject(), "Check", look.checkInset, look.checkInset, checkSize, checkSize, kAccent);
    // The handler gets the new state as its argument, and an empty one is skipped as in
    // MakeButton.
    if (onChange) tg->onValueChanged.AddListener(std::move(onChange));
    return tg;
}

// The slider component sits on the track and not on the row, and the row ignores pointer hits, so
// pressing the label does not move the value.
engine::Slider* MakeSlider(GameObject& parent, const std::string& name, const std::string& label, float x, float y,
                           float w, float h, std::function<void(float)> onChange, const Look& look) {
    engine::UIImage* rowBg = nullptr;
    GameObject* row = Row(parent, name, x, y, w, h, &rowBg);
    Text(*row, "Label", label, look.labelX, 0, look.labelW, h, look.labelFont);
    const float trackW = w - look.controlX - look.trackRight;
    // Half the row height less 14 centres the 28-high track: in a row of 60 it starts at 16 and
    // ends at 44, with 16 left below.
    GameObject* track = Node(*row, "Track", look.controlX, h * 0.5f - 14, trackW, 28);
    auto* trackImg = track->AddComponent<engine::UIImage>();
    trackImg->color = {0.08f, 0.09f, 0.11f, 1};
    auto* s = track->AddComponent<engine::Slider>();
    SetColors(*s, look);
    s->targetGraphic = trackImg;
    GameObject* fill = Fill(*track, "Fill");
    auto* fillImg = fill->AddComponent<engine::UIImage>();
    fillImg->color = kAccent;
    // The fill and the handle cover parts of the track, so both pass pointer hits through to the
    // slider beneath.
    fillImg->raycastTarget = false;
    s->fillRect = fill->GetComponent<UIRect>();
    if (look.sliderHandle) {
        GameObject* handle = Fill(*track, "Handle");
        auto* hr = handle->GetComponent<UIRect>();
        hr->sizeDelta = {14, 14};
        auto* handleImg = handle->AddComponent<engine::UIImage>();
        handleImg->color = kText;
        handleImg->raycastTarget = false;
        s->handleRect = hr;
    }
    // The row brightens while the slider has the focus.
    Mark(*track, *s, *rowBg, nullptr, look);
    // Registered last, so nothing done while building the slider can reach the caller's handler.
    if (onChange) s->onValueChanged.AddListener(std::move(onChange));
    return s;
}

// Laid out like the slider row: label on the left, and the focusable control in its own box, which
// alone takes the pointer.
engine::InputField* MakeInput(GameObject& parent, const std::string& name, const std::string& label, float x, float y,
                              float w, float h, std::function<void(const std::string&)> onEndEdit, const Look& look) {
    engine::UIImage* rowBg = nullptr;
    GameObject* row = Row(parent, name, x, y, w, h, &rowBg);
    Text(*row, "Label", label, look.labelX, 0, look.labelW, h, look.labelFont);
    const float boxW = w - look.controlX - look.fieldRight, boxH = h - 2 * look.fieldInsetY;
    GameObject* box = Node(*row, "Field", look.controlX, look.fieldInsetY, boxW, boxH);
    auto* boxImg = box->AddComponent<engine::UIImage>();
    boxImg->color = {0.08f, 0.09f, 0.11f, 1};
    auto* f = box->AddComponent<engine::InputField>();
    SetColors(*f, look);
    f->targetGraphic = boxImg;
    // The limit applies to each field made here, whatever its label.
    f->characterLimit = 20;
    const float textW = boxW - 2 * look.fieldPad;
    f->textComponent = Text(*box, "Text", "", look.fieldPad, 0, textW, boxH, look.labelFont);
    // Shares the rectangle and font size of the text component, so the hint stands exactly where
    // typed text appears.
    f->placeholder = Text(*box, "Placeholder", "Your name", look.fieldPad, 0, textW, boxH, look.labelFont,
                          engine::TextAnchor::MiddleLeft, kDim);
    // The row brightens while the field has the focus.
    Mark(*box, *f, *rowBg, nullptr, look);
    if (onEndEdit) f->onEndEdit.AddListener(std::move(onEndEdit));
    return f;
}

// Builds a full-canvas backdrop with a centred box, and leaves it inactive until someone opens it.
// textOut and buttonsOut may be null; buttons are appended to buttonsOut in the order given,
// without clearing it.
GameObject* Message(GameObject& canvas, const std::string& name, const std::string& text,
                    const std::vector<MessageButton>& buttons, engine::UIText** textOut,
                    std::vector<engine::Button*>* buttonsOut) {
    GameObject* root = Fill(canvas, name);
    root->AddComponent<engine::UIImage>()->color = kBackdrop;  // takes the clicks meant for what is beneath
    const float w = 680, h = 300;
    GameObject* box = EngineOf(canvas).CreateObject("Box", &root->transform);
    box->layer = engine::Layers::UI;
    box->AddComponent<UIRect>()->Place({0.5f, 0.5f}, {w, h});
    box->AddComponent<engine::UIImage>()->color = {0.07f, 0.08f, 0.1f, 0.98f};
    Decor(*box, "Accent", 0, 0, w, 4, kAccent);
    auto* t = Text(*box, "Text", text, 40, 30, w - 80, 150, 28, engine::TextAnchor::MiddleCenter);
    if (textOut) *textOut = t;
    // Three or more buttons use the narrower width. Three take 3 * 190 + 2 * 20 = 610 of the 680
    // available, while four would need 820 and overrun the box.
    const float gap = 20, bw = buttons.size() > 2 ? 190 : 240, bh = 64;
    const float total = static_cast<float>(buttons.size()) * bw + static_cast<float>(buttons.size() - 1) * gap;
    // Centres the row. Two buttons take 2 * 240 + 20 = 500, so the first starts at 90 and the
    // second at 350, which leaves 90 on the right.
    float bx = (w - total) * 0.5f;
    for (const auto& mb : buttons) {
        // The buttons' top is 300 - 64 - 30 = 206, below the text area, which ends at 180.
        auto* b = MakeButton(*box, mb.name, mb.caption, bx, h - bh - 30, bw, bh, mb.onClick, 24);
        if (buttonsOut) buttonsOut->push_back(b);
        bx += bw + gap;
    }
    root->SetActive(false);
    return root;
}

}  // namespace frontend::style
