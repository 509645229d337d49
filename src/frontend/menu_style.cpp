#include "frontend/menu_style.h"

#include "frontend/menu_parts.h"

namespace frontend::style {

using engine::Color;
using engine::GameObject;
using engine::UIRect;
using engine::Vector2;

namespace {

engine::Engine& EngineOf(GameObject& o) { return o.engine() ? *o.engine() : engine::Engine::get(); }

void SetColors(engine::Selectable& s) {
    s.colors.normalColor = Color::white();
    s.colors.highlightedColor = Color::white();
    s.colors.pressedColor = {0.72f, 0.72f, 0.72f, 1};
    s.colors.disabledColor = {0.6f, 0.6f, 0.6f, 0.55f};
}

// The focus look of a control whose background is `bg`.
void AddFocusMark(GameObject& o, engine::Selectable& s, engine::UIImage& bg) {
    GameObject* bar = Node(o, "Focus", 0, 0, 6, 0);
    auto* r = bar->GetComponent<UIRect>();
    r->anchorMin = {0, 0};
    r->anchorMax = {0, 1};
    r->pivot = {0, 0.5f};
    r->anchoredPosition = {};
    r->sizeDelta = {6, 0};
    auto* img = bar->AddComponent<engine::UIImage>();
    img->color = kAccent;
    img->raycastTarget = false;
    bar->SetActive(false);
    auto* mark = o.AddComponent<menuFocusMark>();
    mark->target = &s;
    mark->background = &bg;
    mark->accent = bar;
    mark->normal = bg.color;
    mark->focused = kButtonFocus;
}

}  // namespace

GameObject* Node(GameObject& parent, const std::string& name, float x, float y, float w, float h) {
    GameObject* o = EngineOf(parent).CreateObject(name, &parent.transform);
    o->layer = engine::Layers::UI;
    o->AddComponent<UIRect>()->Place({0, 1}, {w, h}, {x, -y}, Vector2{0, 1});
    return o;
}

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
                  float h) {
    GameObject* p = Node(parent, name, x, y, w, h);
    p->AddComponent<engine::UIImage>()->color = kPanel;
    Text(*p, "Title", title, 28, 18, w - 56, 44, 32, engine::TextAnchor::MiddleLeft, kAccent);
    Image(*p, "Rule", 28, 66, w - 56, 2, {1, 1, 1, 0.12f})->raycastTarget = false;
    return p;
}

engine::Button* MakeButton(GameObject& parent, const std::string& name, const std::string& caption, float x, float y,
                           float w, float h, std::function<void()> onClick, float fontSize) {
    GameObject* o = Node(parent, name, x, y, w, h);
    auto* bg = o->AddComponent<engine::UIImage>();
    bg->color = kButton;
    auto* b = o->AddComponent<engine::Button>();
    SetColors(*b);
    b->targetGraphic = bg;
    if (onClick) b->onClick.AddListener(std::move(onClick));
    AddFocusMark(*o, *b, *bg);
    auto* t = Fill(*o, "Caption")->AddComponent<engine::UIText>();
    t->text = caption;
    t->fontSize = fontSize;
    t->alignment = engine::TextAnchor::MiddleCenter;
    t->color = kText;
    return b;
}

engine::Toggle* MakeToggle(GameObject& parent, const std::string& name, const std::string& label, float x, float y,
                           float w, float h, std::function<void(bool)> onChange) {
    GameObject* o = Node(parent, name, x, y, w, h);
    auto* bg = o->AddComponent<engine::UIImage>();
    bg->color = kButton;
    auto* tg = o->AddComponent<engine::Toggle>();
    SetColors(*tg);
    tg->targetGraphic = bg;
    AddFocusMark(*o, *tg, *bg);
    Text(*o, "Label", label, 22, 0, w - 110, h, 24);
    const float box = h - 20;
    auto* frame = Image(*o, "Box", w - box - 18, 10, box, box, {0.08f, 0.09f, 0.11f, 1});
    frame->raycastTarget = false;
    auto* check = Image(*frame->gameObject(), "Check", 6, 6, box - 12, box - 12, kAccent);
    check->raycastTarget = false;
    tg->graphic = check;
    if (onChange) tg->onValueChanged.AddListener(std::move(onChange));
    return tg;
}

engine::Slider* MakeSlider(GameObject& parent, const std::string& name, const std::string& label, float x, float y,
                           float w, float h, std::function<void(float)> onChange) {
    GameObject* row = Node(parent, name, x, y, w, h);
    auto* rowBg = row->AddComponent<engine::UIImage>();
    rowBg->color = kButton;
    rowBg->raycastTarget = false;
    Text(*row, "Label", label, 22, 0, 180, h, 24);
    const float trackX = 210, trackW = w - trackX - 28;
    GameObject* track = Node(*row, "Track", trackX, h * 0.5f - 14, trackW, 28);
    auto* trackImg = track->AddComponent<engine::UIImage>();
    trackImg->color = {0.08f, 0.09f, 0.11f, 1};
    auto* s = track->AddComponent<engine::Slider>();
    SetColors(*s);
    s->targetGraphic = trackImg;
    GameObject* fill = Fill(*track, "Fill");
    auto* fillImg = fill->AddComponent<engine::UIImage>();
    fillImg->color = kAccent;
    fillImg->raycastTarget = false;
    s->fillRect = fill->GetComponent<UIRect>();
    GameObject* handle = Fill(*track, "Handle");
    auto* hr = handle->GetComponent<UIRect>();
    hr->sizeDelta = {14, 14};
    auto* handleImg = handle->AddComponent<engine::UIImage>();
    handleImg->color = kText;
    handleImg->raycastTarget = false;
    s->handleRect = hr;
    // The row brightens while the slider has the focus.
    auto* mark = track->AddComponent<menuFocusMark>();
    mark->target = s;
    mark->background = rowBg;
    mark->normal = kButton;
    mark->focused = kButtonFocus;
    if (onChange) s->onValueChanged.AddListener(std::move(onChange));
    return s;
}

engine::InputField* MakeInput(GameObject& parent, const std::string& name, const std::string& label, float x, float y,
                              float w, float h, std::function<void(const std::string&)> onEndEdit) {
    GameObject* row = Node(parent, name, x, y, w, h);
    auto* rowBg = row->AddComponent<engine::UIImage>();
    rowBg->color = kButton;
    rowBg->raycastTarget = false;
    Text(*row, "Label", label, 22, 0, 180, h, 24);
    GameObject* box = Node(*row, "Field", 210, 8, w - 238, h - 16);
    auto* boxImg = box->AddComponent<engine::UIImage>();
    boxImg->color = {0.08f, 0.09f, 0.11f, 1};
    auto* f = box->AddComponent<engine::InputField>();
    SetColors(*f);
    f->targetGraphic = boxImg;
    f->characterLimit = 20;
    f->textComponent = Text(*box, "Text", "", 12, 0, w - 262, h - 16, 24);
    f->placeholder = Text(*box, "Placeholder", "Your name", 12, 0, w - 262, h - 16, 24, engine::TextAnchor::MiddleLeft,
                          kDim);
    auto* mark = box->AddComponent<menuFocusMark>();
    mark->target = f;
    mark->background = rowBg;
    mark->normal = kButton;
    mark->focused = kButtonFocus;
    if (onEndEdit) f->onEndEdit.AddListener(std::move(onEndEdit));
    return f;
}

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
    Image(*box, "Accent", 0, 0, w, 4, kAccent)->raycastTarget = false;
    auto* t = Text(*box, "Text", text, 40, 30, w - 80, 150, 28, engine::TextAnchor::MiddleCenter);
    if (textOut) *textOut = t;
    const float gap = 20, bw = buttons.size() > 2 ? 190 : 240, bh = 64;
    const float total = static_cast<float>(buttons.size()) * bw + static_cast<float>(buttons.size() - 1) * gap;
    float bx = (w - total) * 0.5f;
    for (const auto& mb : buttons) {
        auto* b = MakeButton(*box, mb.name, mb.caption, bx, h - bh - 30, bw, bh, mb.onClick, 24);
        if (buttonsOut) buttonsOut->push_back(b);
        bx += bw + gap;
    }
    root->SetActive(false);
    return root;
}

}  // namespace frontend::style
