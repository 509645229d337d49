/*
 * Turns the object tree under each canvas into textured quads and text for the renderer.
 * DrawCanvases orders the canvases, then DrawNode walks each tree parent first, so children and
 * later siblings land on top of what was drawn before them. Canvas units become pixels through the
 * scale passed down the recursion. DrawImage builds a cropped rectangle, a fan of wedges or one
 * full quad and submits it as a single batch.
 */
#include "platform/ui/ui_draw.h"

#include <algorithm>
#include <cmath>

#include "platform/render/renderer.h"
#include "platform/ui/widgets.h"

namespace engine {

namespace {

// Corners of a rectangle turned about its pivot by the object's rotation.
void Corners(const Rect& r, Vector2 pivotPx, const Quaternion& q, bool rotated, Vector2 out[4]) {
    Vector2 c[4] = {{r.x, r.y}, {r.x, r.yMax()}, {r.xMax(), r.yMax()}, {r.xMax(), r.y}};
    for (int i = 0; i < 4; ++i) {
        if (rotated) {
            Vector3 d = q * Vector3{c[i].x - pivotPx.x, c[i].y - pivotPx.y, 0};
            out[i] = {pivotPx.x + d.x, pivotPx.y + d.y};
        } else {
            out[i] = c[i];
        }
    }
}

// The texture corners follow the order Corners writes: bottom-left, top-left, top-right,
// bottom-right. Changing one order without the other would twist the picture.
Quad2D MakeQuad(const Vector2 p[4], Vector2 uv0, Vector2 uv1, Color col) {
    Quad2D q;
    for (int i = 0; i < 4; ++i) q.p[i] = p[i];
    q.uv[0] = {uv0.x, uv0.y};
    q.uv[1] = {uv0.x, uv1.y};
    q.uv[2] = {uv1.x, uv1.y};
    q.uv[3] = {uv1.x, uv0.y};
    q.color = col;
    return q;
}

void DrawImage(Renderer& ren, const UIImage& img, const UIRect& rt, Rect r, const Quaternion& q, bool rotated) {
    Color col = img.drawColor();
    if (col.a <= 0.001f) return;
    Vector2 pivotPx{r.x + r.width * rt.pivot.x, r.y + r.height * rt.pivot.y};
    std::vector<Quad2D> quads;
    float f = Mathf::Clamp01(img.fillAmount);
    if (img.type == ImageType::Filled && f <= 0) return;
    if (img.type == ImageType::Filled && img.fillMethod != FillMethod::Radial360 && f < 1) {
        Rect part = r;
        Vector2 uv0{0, 0}, uv1{1, 1};
        // Position and texture are cut by the same share, so the picture is cropped, not squeezed.
        // With width 200, f = 0.25 and origin 1, the part is 50 wide, starts 150 in and samples
        // from u = 0.75.
        if (img.fillMethod == FillMethod::Horizontal) {
            part.width = r.width * f;
            if (img.fillOrigin == 1) {
                part.x = r.xMax() - part.width;
                uv0.x = 1 - f;
            } else {
                uv1.x = f;
            }
        } else {
            part.height = r.height * f;
            if (img.fillOrigin == 1) {
                part.y = r.yMax() - part.height;
                uv0.y = 1 - f;
            } else {
                uv1.y = f;
            }
        }
        Vector2 p[4];
        // The pivot is that of the whole rectangle, so a partly filled image turns about the same
        // point as a full one.
        Corners(part, pivotPx, q, rotated, p);
        quads.push_back(MakeQuad(p, uv0, uv1, col));
    } else if (img.type == ImageType::Filled && img.fillMethod == FillMethod::Radial360 && f < 1) {
        // Wedges from the centre, starting at the bottom.
        int segs = std::max(1, static_cast<int>(std::ceil(48 * f)));
        // The wedge count grows with the fill: f = 0.5 gives 24 wedges of 7.5 degrees each.
        Vector2 c = r.center();
        float a0 = -kPi / 2, span = 2 * kPi * f * (img.fillClockwise ? -1.0f : 1.0f);
        for (int i = 0; i < segs; ++i) {
            float a = a0 + span * static_cast<float>(i) / segs, b = a0 + span * static_cast<float>(i + 1) / segs;
            auto at = [&](float ang) {
                return Vector2{c.x + std::cos(ang) * r.width * 0.5f, c.y + std::sin(ang) * r.height * 0.5f};
            };
            // The last corner is repeated, which collapses the quad into a triangle.
            Vector2 p[4] = {c, at(a), at(b), at(b)};
            Quad2D qd;
            for (int k = 0; k < 4; ++k) {
                qd.p[k] = p[k];
                qd.uv[k] = {r.width > 0 ? (p[k].x - r.x) / r.width : 0, r.height > 0 ? (p[k].y - r.y) / r.height : 0};
            }
            qd.color = col;
            quads.push_back(qd);
        }
    } else {
        Vector2 p[4];
        Corners(r, pivotPx, q, rotated, p);
        quads.push_back(MakeQuad(p, {0, 0}, {1, 1}, col));
    }
    ren.DrawQuads2D(quads, img.sprite);
}

void DrawNode(Renderer& ren, Transform* t, float scale) {
    GameObject* o = t->gameObject();
    // Returning here skips the whole subtree, so children of an inactive object are not drawn
    // either. An object without a UIRect draws nothing itself but still passes on to its children.
    if (!o->activeSelf() || o->destroyPending()) return;
    auto* rt = o->GetComponent<UIRect>();
    if (rt) {
        Rect cr = rt->rect();
        Rect r{cr.x * scale, cr.y * scale, cr.width * scale, cr.height * scale};
        Quaternion q = t->rotation();
        bool rotated = !(q == Quaternion::identity());
        for (auto* img : o->GetComponents<UIImage>())
            if (img->enabled()) DrawImage(ren, *img, *rt, r, q, rotated);
        for (auto* txt : o->GetComponents<UIText>()) {
            if (!txt->enabled() || txt->text.empty()) continue;
            ren.DrawText2D(txt->text, r, txt->fontSize * scale, txt->alignment, txt->drawColor(),
                           txt->horizontalOverflow == HorizontalWrap::Wrap, txt->lineSpacing, txt->font.get());
        }
    }
    for (Transform* ch : t->children()) DrawNode(ren, ch, scale);
}

}  // namespace

void DrawCanvases(Engine& e, Renderer& r) {
    auto cs = e.FindObjectsOfType<Canvas>();
    // The stable sort keeps canvases of equal sortingOrder in the order the search returned them.
    std::stable_sort(cs.begin(), cs.end(), [](Canvas* a, Canvas* b) { return a->sortingOrder < b->sortingOrder; });
    for (Canvas* c : cs) DrawNode(r, &c->gameObject()->transform, c->scaleFactor());
}

}  // namespace engine
