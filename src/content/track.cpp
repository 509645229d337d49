/*
 * Turns a track's JSON description into a ready TrackDef and caches it per scene name. LoadTrack
 * takes a lock, looks in the cache and otherwise calls ReadTrackFile, which builds everything in
 * one pass. Control points become an evenly sampled closed centre line, the line shapes the
 * heightmap and the painted layers, and line and ground together place waypoints, zones, walls and
 * decoration. The order matters: poses and walls read the finished heightmap, and the tyre stacks
 * read the finished brake zones. Other code can then ask a TrackDef for ground height, the nearest
 * line point or the distance from the road.
 */
#include "content/track.h"

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <map>
#include <mutex>
#include <random>

#include "content/json_fields.h"
#include "content/surfaces.h"
#include "platform/core/engine.h"
#include "platform/core/log.h"

namespace content {

using engine::Color;
using engine::Quaternion;
using engine::Vector3;
using detail::Fields;

const std::vector<std::string>& TrackScenes() {
    static const std::vector<std::string> s = {"test1", "test2", "test3", "test4", "test5", "test6"};
    return s;
}

// These strings are also the spellings accepted in track files, because ParseDecorKind compares
// its input with them. Changing one changes the file format.
const char* DecorKindName(DecorKind k) {
    switch (k) {
        case DecorKind::Tree: return "tree";
        case DecorKind::Pine: return "pine";
        case DecorKind::Palm: return "palm";
        case DecorKind::Bush: return "bush";
        case DecorKind::Rock: return "rock";
        case DecorKind::Cactus: return "cactus";
        case DecorKind::SnowBank: return "snowbank";
        case DecorKind::Fence: return "fence";
        case DecorKind::TyreStack: return "tyres";
        case DecorKind::Post: return "post";
    }
    // Reached only for a value outside the cases above. The switch has no default.
    return "tree";
}

// Bilinear lookup in a grid stored row by row, with x running fastest. Positions outside the
// terrain are clamped to its border, so they get the height of the nearest edge.
float TerrainDef::HeightAt(float x, float z) const {
    // Without at least a 2 x 2 grid there is no cell to interpolate in, and the cell size would
    // divide by zero.
    if (heights01.empty() || resolution < 2) return origin.y;
    float cell = size.x / static_cast<float>(resolution - 1);
    float fx = std::clamp((x - origin.x) / cell, 0.0f, static_cast<float>(resolution - 1));
    float fz = std::clamp((z - origin.z) / (size.z / static_cast<float>(resolution - 1)), 0.0f,
                          static_cast<float>(resolution - 1));
    // Stopping at resolution - 2 keeps x0 + 1 and z0 + 1 inside the grid. On the far edge of a 257
    // grid fx is 256, so x0 becomes 255 and tx becomes 1, which gives exactly the last sample.
    int x0 = std::min(static_cast<int>(fx), resolution - 2), z0 = std::min(static_cast<int>(fz), resolution - 2);
    float tx = fx - x0, tz = fz - z0;
    auto h = [&](int i, int j) { return heights01[static_cast<size_t>(j * resolution + i)]; };
    float a = h(x0, z0) + (h(x0 + 1, z0) - h(x0, z0)) * tx;
    float b = h(x0, z0 + 1) + (h(x0 + 1, z0 + 1) - h(x0, z0 + 1)) * tx;
    return origin.y + (a + (b - a) * tz) * size.y;
}

// Returns the nearest sample without interpolating. Any distance works, including negative ones:
// -8 means 8 m before the finish line. The line must not be empty, since its size is used as a
// divisor.
const LinePoint& TrackDef::PointAt(float d) const {
    float L = lapLength > 0 ? lapLength : 1;
    d = std::fmod(d, L);
    if (d < 0) d += L;
    // A distance within half a step of the lap's end rounds up to line.size(), and the modulo
    // brings it back to sample 0.
    size_t i = static_cast<size_t>(std::lround(d / kLineStep)) % line.size();
    return line[i];
}

namespace {

// Works on the ground plane and ignores y. tOut may be null; otherwise it receives the position of
// the closest point, 0 at a and 1 at b. A segment of almost no length is treated as the point a.
float SegmentDistance2D(Vector3 p, Vector3 a, Vector3 b, float* tOut) {
    float dx = b.x - a.x, dz = b.z - a.z;
    float len2 = dx * dx + dz * dz;
    float t = len2 > 1e-9f ? std::clamp(((p.x - a.x) * dx + (p.z - a.z) * dz) / len2, 0.0f, 1.0f) : 0.0f;
    float ex = a.x + dx * t - p.x, ez = a.z + dz * t - p.z;
    if (tOut) *tOut = t;
    return std::sqrt(ex * ex + ez * ez);
}

// Nearest distance from p to the line, skipping the points within `skip` metres (along
// the line) of line index `own` (-1: skip nothing).
float NearestOnLine(const std::vector<LinePoint>& line, Vector3 p, int own, float skip, float* along) {
    // Scans the whole line on every call, so the cost grows with the lap length. If the skip
    // covers the entire lap, the result stays at 1e30.
    const int n = static_cast<int>(line.size());
    const int skipN = own < 0 ? -1 : static_cast<int>(std::ceil(skip / kLineStep));
    float best = 1e30f, bestAlong = 0;
    for (int i = 0; i < n; ++i) {
        if (skipN >= 0) {
            int di = std::abs(i - own);
            // Index distance around the closed lap, taking the shorter way. With n = 1000, own = 5
            // and i = 995, the difference of 990 becomes 10.
            di = std::min(di, n - di);
            if (di <= skipN) continue;
        }
        const auto& a = line[static_cast<size_t>(i)];
        const auto& b = line[static_cast<size_t>((i + 1) % n)];
        float t;
        float d = SegmentDistance2D(p, a.position, b.position, &t);
        if (d < best) {
            best = d;
            // Uses the nominal spacing, so the result can be passed straight back to PointAt.
            bestAlong = a.distance + t * kLineStep;
        }
    }
    if (along) *along = bestAlong;
    return best;
}

// Eases from 0 at e0 to 1 at e1. The edges may be given in falling order, which reverses the ramp,
// but they must differ because their difference is the divisor.
float Smoothstep(float e0, float e1, float x) {
    float t = std::clamp((x - e0) / (e1 - e0), 0.0f, 1.0f);
    return t * t * (3 - 2 * t);
}

// A point as written in the track file. An absent h takes the height of the natural ground at that
// spot, and an absent w takes the road's general width.
struct ControlPoint {
    float x, z;
    std::optional<float> h;
    std::optional<float> w;
};

// One entry of the decoration list. Tyre stacks use only kind and count, since the brake zones
// decide where they go.
struct DecorRule {
    DecorKind kind;
    int count;
    float nearDist, farDist;  // m from the centre line
    float minScale, maxScale;
    uint32_t seed;
};

struct HillSettings {
    float baseHeight = 10;   // m
    float hillHeight = 10;   // m, amplitude of the rolling ground
    float hillScale = 120;   // m, size of one hill
    float edgeRise = 0;      // m added towards the terrain's edge
    float edgeStart = 0.6f;  // fraction of the half size where the rise starts
    uint32_t seed = 1;
};

// Rolling ground away from the road.
float NaturalHeight(const HillSettings& h, const TerrainDef& t, float x, float z) {
    // The seed only shifts where the noise is sampled. The two remainders repeat together after 97
    // * 89 = 8633 seeds, so seed 1 and seed 8634 give the same hills.
    float sx = static_cast<float>(h.seed % 97) * 13.7f, sz = static_cast<float>(h.seed % 89) * 7.3f;
    float n = 0, amp = 1, freq = 1, norm = 0;
    // Four octaves, each weaker and finer than the one before. The weights 1, 0.45, 0.2025 and
    // 0.091 add up to about 1.74, and dividing by that sum keeps hillHeight meaningful as the
    // amplitude.
    for (int o = 0; o < 4; ++o) {
        n += amp * (engine::Mathf::PerlinNoise(x / h.hillScale * freq + sx, z / h.hillScale * freq + sz) - 0.5f) * 2;
        norm += amp;
        amp *= 0.45f;
        freq *= 2.1f;
    }
    float height = h.baseHeight + h.hillHeight * n / norm;
    if (h.edgeRise != 0) {
        float cx = t.origin.x + t.size.x * 0.5f, cz = t.origin.z + t.size.z * 0.5f;
        // Distance from the centre as a fraction of the half size. It is circular, so the corners
        // reach about 1.41 and get the full edgeRise, just as the middle of each side does at 1.
        float r = std::sqrt((x - cx) * (x - cx) + (z - cz) * (z - cz)) / (t.size.x * 0.5f);
        height += h.edgeRise * Smoothstep(h.edgeStart, 1.0f, r);
    }
    return std::clamp(height, 0.0f, t.size.y);
}

// Closed centripetal Catmull-Rom through the control points, sampled densely.
struct DensePoint {
    float x, z, h, w;
};

// Returns 48 points per control point. Only x and z follow the spline; height and width are eased
// between the two neighbouring control points.
std::vector<DensePoint> SampleSpline(const std::vector<ControlPoint>& cp, const std::vector<float>& heights,
                                     const std::vector<float>& widths) {
    const int n = static_cast<int>(cp.size());
    std::vector<DensePoint> out;
    const int sub = 48;
    for (int i = 0; i < n; ++i) {
        // Indices wrap around, so the last control point joins the first one and the curve closes
        // without a special case.
        int i0 = (i - 1 + n) % n, i1 = i, i2 = (i + 1) % n, i3 = (i + 2) % n;
        float px[4] = {cp[i0].x, cp[i1].x, cp[i2].x, cp[i3].x};
        float pz[4] = {cp[i0].z, cp[i1].z, cp[i2].z, cp[i3].z};
        float ph[4] = {heights[i0], heights[i1], heights[i2], heights[i3]};
        float pw[4] = {widths[i0], widths[i1], widths[i2], widths[i3]};
        float t[4] = {0, 0, 0, 0};
        for (int k = 1; k < 4; ++k) {
            float d = std::hypot(px[k] - px[k - 1], pz[k] - pz[k - 1]);
            // Taking the square root of the distance as knot spacing is what makes the spline
            // centripetal. The minimum keeps the knots distinct when two control points coincide,
            // because the formulas below divide by their differences.
            t[k] = t[k - 1] + std::max(std::sqrt(d), 1e-3f);
        }
        for (int s = 0; s < sub; ++s) {
            // s stops short of sub, so a span leaves out its end point, which the next span emits
            // as its first. This avoids duplicates in the closed loop.
            float tt = t[1] + (t[2] - t[1]) * static_cast<float>(s) / sub;
            auto cr = [&](const float* p) {
                float a1 = (t[1] - tt) / (t[1] - t[0]) * p[0] + (tt - t[0]) / (t[1] - t[0]) * p[1];
                float a2 = (t[2] - tt) / (t[2] - t[1]) * p[1] + (tt - t[1]) / (t[2] - t[1]) * p[2];
                float a3 = (t[3] - tt) / (t[3] - t[2]) * p[2] + (tt - t[2]) / (t[3] - t[2]) * p[3];
                float b1 = (t[2] - tt) / (t[2] - t[0]) * a1 + (tt - t[0]) / (t[2] - t[0]) * a2;
                float b2 = (t[3] - tt) / (t[3] - t[1]) * a2 + (tt - t[1]) / (t[3] - t[1]) * a3;
                return (t[2] - tt) / (t[2] - t[1]) * b1 + (tt - t[1]) / (t[2] - t[1]) * b2;
            };
            float u = static_cast<float>(s) / sub;
            float su = u * u * (3 - 2 * u);
            // The easing never leaves the range between the two control values, so height and
            // width cannot overshoot as a spline could. It is also level at both ends, which
            // avoids kinks.
            out.push_back({cr(px), cr(pz), ph[1] + (ph[2] - ph[1]) * su, pw[1] + (pw[2] - pw[1]) * su});
        }
    }
    return out;
}

// Needs a filled heightmap, because y comes from the ground under the shifted position and not
// from the line. Positive lateral points along up x forward, which is +x for a road heading
// towards +z.
Pose PoseOnLine(const TrackDef& t, float d, float lateral, float lift) {
    const auto& p = t.PointAt(d);
    Vector3 right = Vector3::Cross(Vector3::up(), p.forward).normalized();
    Pose pose;
    pose.position = p.position + right * lateral;
    pose.position.y = t.terrain.HeightAt(pose.position.x, pose.position.z) + lift;
    pose.rotation = Quaternion::LookRotation(p.forward);
    return pose;
}

TriggerZone ZoneOnLine(const TrackDef& t, float d, float length, float extraWidth, float height) {
    const auto& p = t.PointAt(d);
    TriggerZone z;
    // Sinks the box half a metre into the road so that no gap opens beneath it. With height 7 the
    // centre is raised by 3, and the box spans from 0.5 below the line point to 6.5 above.
    z.center = p.position + Vector3::up() * (height * 0.5f - 0.5f);
    z.rotation = Quaternion::LookRotation(p.forward);
    z.size = {p.width + extraWidth, height, length};
    return z;
}

// Accepts only the kinds listed in the loop. Fence and Post have names too, but a track file
// cannot ask for them as decoration. A new kind has to be added to this list as well as to
// DecorKindName.
DecorKind ParseDecorKind(const Fields& f) {
    auto s = f.String("kind", std::nullopt);
    for (DecorKind k : {DecorKind::Tree, DecorKind::Pine, DecorKind::Palm, DecorKind::Bush, DecorKind::Rock,
                        DecorKind::Cactus, DecorKind::SnowBank, DecorKind::TyreStack})
        if (s == DecorKindName(k)) return k;
    // No return follows, so this relies on Fail not coming back.
    f.Fail("kind", "unknown decoration '" + s + "' (tree, pine, palm, bush, rock, cactus, snowbank, tyres)");
}

// def names the texture used when the key is absent. It goes through the same palette lookup, so a
// default must exist in the palette too. The physical surface comes from the palette entry, not
// from the track file.
SurfaceLayer ParseLayer(const Fields& surf, const char* key, const char* def, float tile) {
    auto name = surf.String(key, std::string(def));
    const auto* p = detail::FindSurface(name);
    if (!p) surf.Fail(key, "unknown surface texture '" + name + "'");
    return {name, p->surface, tile};
}

}  // namespace

float TrackDef::DistanceFromLine(Vector3 p, float* alongOut) const { return NearestOnLine(line, p, -1, 0, alongOut); }

// Problems in the data surface as AssetError, so the caller gets either a complete track or none.
// The sections depend on earlier ones and cannot be reordered freely.
std::shared_ptr<const TrackDef> ReadTrackFile(const std::string& path) {
    auto json = detail::ReadJsonFile(path);
    Fields root(json, path);
    auto t = std::make_shared<TrackDef>();
    t->file = path;
    t->scene = root.String("scene", std::nullopt);
    std::string stem = std::filesystem::path(path).stem().string();
    // LoadTrack finds the file by scene name, so a mismatch would register one track under the
    // name of another.
    if (t->scene != stem) root.Fail("scene", "'" + t->scene + "' does not match the file name '" + stem + "'");
    t->name = root.String("name", std::nullopt);

    // ---- Terrain and ground
    auto terr = root.Object("terrain", false);
    float size = terr.Number("size", 520.0f, 200, 2000);
    t->terrain.size = {size, terr.Number("maxHeight", 80.0f, 10, 500), size};
    // Centres the terrain on x = z = 0. With the default size of 520 the coordinates run from -260
    // to 260.
    t->terrain.origin = {-size * 0.5f, 0, -size * 0.5f};
    t->terrain.resolution = terr.Int("resolution", 257, 33, 1025);
    // A power of two shares no bits with the number below it. For 257 this is 256 & 255 = 0; for
    // 200 it is 199 & 198 = 198, which is refused.
    if (((t->terrain.resolution - 1) & (t->terrain.resolution - 2)) != 0)
        terr.Fail("resolution", "must be a power of two plus one (129, 257, 513)");
    t->terrain.alphaSize = terr.Int("alphaSize", 512, 64, 2048);
    HillSettings hills;
    hills.baseHeight = terr.Number("baseHeight", 10.0f, 0, t->terrain.size.y);
    hills.hillHeight = terr.Number("hillHeight", 8.0f, 0, t->terrain.size.y);
    hills.hillScale = terr.Number("hillScale", 120.0f, 10, 2000);
    hills.edgeRise = terr.Number("edgeRise", 0.0f, -t->terrain.size.y, t->terrain.size.y);
    hills.edgeStart = terr.Number("edgeStart", 0.6f, 0, 0.99f);
    hills.seed = static_cast<uint32_t>(terr.Int("seed", 1, 0, 1 << 30));

    auto road = root.Object("road", false);
    float roadWidth = road.Number("width", 13.0f, 6, 40);
    float verge = road.Number("verge", 3.0f, 0, 15);
    float maxGrade = road.Number("maxGrade", 0.12f, 0.01f, 0.4f);
    float blend = road.Number("blend", 26.0f, 4, 80);

    auto surf = root.Object("surfaces", false);
    // The kLayer constants index both this list and the four weights stored per texel in alpha, so
    // the two must keep the same order.
    t->terrain.layers.resize(4);
    t->terrain.layers[kLayerOffroad] = ParseLayer(surf, "offroad", "grass", 10);
    t->terrain.layers[kLayerRoad] = ParseLayer(surf, "road", "dirt", 6);
    t->terrain.layers[kLayerVerge] = ParseLayer(surf, "verge", "grass_dry", 8);
    t->terrain.layers[kLayerExtra] = ParseLayer(surf, "extra", "rock", 12);
    t->roadSurface = t->terrain.layers[kLayerRoad].surface;
    float extraAmount = surf.Number("extraAmount", 0.25f, 0, 1);

    // ---- Centre line
    std::vector<ControlPoint> cps;
    for (auto& f : root.Array("line", 4, true)) {
        // Two to four numbers: x, z, height, width. A width can only be given together with a
        // height, since the meaning depends on the position in the list.
        auto n = f.AsNumbers(2, 4);
        ControlPoint c{n[0], n[1], std::nullopt, std::nullopt};
        if (n.size() > 2) c.h = n[2];
        if (n.size() > 3) {
            if (n[3] < 6 || n[3] > 40) throw AssetError(path, f.path(), "road width must lie in 6..40");
            c.w = n[3];
        }
        // With the default size of 520, points may lie up to 220 m from the centre on each axis.
        float half = size * 0.5f - 40;
        if (std::abs(c.x) > half || std::abs(c.z) > half)
            throw AssetError(path, f.path(), "point lies closer than 40 m to the terrain's edge");
        if (c.h && (*c.h < 0 || *c.h > t->terrain.size.y))
            throw AssetError(path, f.path(), "height lies outside the terrain's 0..maxHeight");
        cps.push_back(c);
    }
    std::vector<float> cpH, cpW;
    for (auto& c : cps) {
        // Following the natural ground by default lets the road ride over the hills instead of
        // cutting through them.
        cpH.push_back(c.h ? *c.h : NaturalHeight(hills, t->terrain, c.x, c.z));
        cpW.push_back(c.w ? *c.w : roadWidth);
    }
    auto dense = SampleSpline(cps, cpH, cpW);
    // cum[i] is the distance driven on reaching dense[i]. The extra last entry includes the
    // segment back to the first point and therefore equals the lap length.
    std::vector<float> cum(dense.size() + 1, 0);
    for (size_t i = 0; i < dense.size(); ++i) {
        const auto& a = dense[i];
        const auto& b = dense[(i + 1) % dense.size()];
        cum[i + 1] = cum[i] + std::hypot(b.x - a.x, b.z - a.z);
    }
    float L = cum.back();
    if (L < 300 || L > 5000) root.Fail("line", "lap length " + std::to_string(static_cast<int>(L)) + " m is outside 300..5000");
    // A whole number of samples must fit the closed lap, so the true spacing step differs slightly
    // from kLineStep. Slope and curvature use step, while indices and distances use kLineStep.
    int n = std::max(16, static_cast<int>(std::lround(L / kLineStep)));
    float step = L / static_cast<float>(n);
    t->line.resize(static_cast<size_t>(n));
    {
        // Never reset inside the loop: s only grows, so one walk through cum serves all samples.
        size_t k = 0;
        for (int i = 0; i < n; ++i) {
            float s = static_cast<float>(i) * step;
            while (k + 1 < cum.size() - 1 && cum[k + 1] < s) ++k;
            float seg = cum[k + 1] - cum[k];
            // Coinciding dense points give a segment without length. Its start is used then
            // instead of dividing by zero.
            float u = seg > 1e-6f ? (s - cum[k]) / seg : 0;
            const auto& a = dense[k];
            const auto& b = dense[(k + 1) % dense.size()];
            auto& lp = t->line[static_cast<size_t>(i)];
            lp.position = {a.x + (b.x - a.x) * u, a.h + (b.h - a.h) * u, a.z + (b.z - a.z) * u};
            lp.width = a.w + (b.w - a.w) * u;
            lp.distance = static_cast<float>(i) * kLineStep;  // nominal spacing
        }
    }
    // Also nominal, so that lapLength / kLineStep is exactly the number of samples and PointAt
    // closes the lap at index 0.
    t->lapLength = static_cast<float>(n) * kLineStep;
    // Smooth the road's rise and fall and keep it climbable.
    {
        std::vector<float> h(static_cast<size_t>(n));
        // Each pass averages 17 samples centred on the point. The results go to a separate array
        // first, so a pass never mixes smoothed and unsmoothed heights.
        for (int pass = 0; pass < 3; ++pass) {
            for (int i = 0; i < n; ++i) {
                float sum = 0;
                for (int k = -8; k <= 8; ++k) sum += t->line[static_cast<size_t>((i + k + n) % n)].position.y;
                h[static_cast<size_t>(i)] = sum / 17;
            }
            for (int i = 0; i < n; ++i) t->line[static_cast<size_t>(i)].position.y = h[static_cast<size_t>(i)];
        }
        // Largest height change allowed between neighbours. A maxGrade of 0.12 with a step of 2 m
        // would allow 0.24 m.
        float rise = maxGrade * step;
        for (int pass = 0; pass < 6; ++pass)
            for (int i = 0; i < 2 * n; ++i) {
                // The loop above runs two laps per pass, so a correction made near the end of the
                // lap carries on across the finish line.
                int a = i % n, b = (i + 1) % n;
                auto& pa = t->line[static_cast<size_t>(a)].position.y;
                auto& pb = t->line[static_cast<size_t>(b)].position.y;
                // Only the later point moves. Being clamped against its already adjusted
                // predecessor, it passes the limit along the road.
                pb = std::clamp(pb, pa - rise, pa + rise);
            }
    }
    for (int i = 0; i < n; ++i) {
        const auto& prev = t->line[static_cast<size_t>((i - 1 + n) % n)].position;
        const auto& next = t->line[static_cast<size_t>((i + 1) % n)].position;
        // The direction from the previous to the next sample with the height left out. Poses and
        // zones built from it stay level even on a slope.
        Vector3 f{next.x - prev.x, 0, next.z - prev.z};
        t->line[static_cast<size_t>(i)].forward = f.normalized();
    }
    {
        std::vector<float> k(static_cast<size_t>(n));
        for (int i = 0; i < n; ++i) {
            Vector3 f0 = t->line[static_cast<size_t>((i - 2 + n) % n)].forward;
            Vector3 f1 = t->line[static_cast<size_t>((i + 2) % n)].forward;
            // Signed turning angle between the directions two samples before and two samples
            // after. It is positive when the road turns towards up x forward, the side used for
            // positive lateral offsets.
            float ang = std::atan2(Vector3::Cross(f0, f1).y, Vector3::Dot(f0, f1));
            // Angle per metre, the inverse of the radius. An angle of 0.2 over four steps of 2 m
            // gives 0.025, a bend of 40 m radius.
            k[static_cast<size_t>(i)] = ang / (4 * step);
        }
        for (int i = 0; i < n; ++i) {
            float sum = 0;
            // Averaging seven samples removes jitter that would otherwise split one bend or
            // straight into several when thresholds are applied.
            for (int d = -3; d <= 3; ++d) sum += k[static_cast<size_t>((i + d + n) % n)];
            t->line[static_cast<size_t>(i)].curvature = sum / 7;
        }
    }
    // The road must not run into itself: parts of the lap far apart along the line stay
    // apart on the ground.
    for (int i = 0; i < n; i += 2) {
        const auto& p = t->line[static_cast<size_t>(i)];
        // Room for two half roads, two verges and 4 m between them. With the defaults this is 13 +
        // 6 + 4 = 23 m between centre lines.
        float clearance = p.width + 2 * verge + 4;
        // Neighbouring samples are close by nature, so the stretch within 2.5 clearances along the
        // lap does not count, 57.5 m each way with the defaults.
        float d = NearestOnLine(t->line, p.position, i, clearance * 2.5f, nullptr);
        if (d < clearance)
            root.Fail("line", "the road comes within " + std::to_string(static_cast<int>(d)) + " m of itself near (" +
                                  std::to_string(static_cast<int>(p.position.x)) + ", " +
                                  std::to_string(static_cast<int>(p.position.z)) + ")");
    }

    // ---- Heightmap: natural ground, flattened under the road and blended into it
    auto& td = t->terrain;
    const int res = td.resolution;
    const float cell = td.size.x / static_cast<float>(res - 1);
    td.heights01.assign(static_cast<size_t>(res * res), 0);
    // For each heightmap vertex: distance to the nearest road segment, and the road's height and
    // half width there. 1e9 marks vertices that no segment came near.
    std::vector<float> distField(static_cast<size_t>(res * res), 1e9f), roadH(static_cast<size_t>(res * res), 0),
        halfW(static_cast<size_t>(res * res), 0);
    // With the defaults this is 43.5 m, while the blend ends at 6.5 + 3 + 1.5 + 26 = 37 m, so the
    // ground is natural again before the road stops being considered. distAt reuses the same
    // limit.
    const float reach = verge + blend + 0.5f * roadWidth + 8;  // m, where the road shapes the ground
    for (int i = 0; i < n; ++i) {
        const auto& a = t->line[static_cast<size_t>(i)];
        const auto& b = t->line[static_cast<size_t>((i + 1) % n)];
        // Only vertices in the segment's box, widened by reach, are visited. Testing every vertex
        // against every segment would be far slower.
        int cx0 = std::max(0, static_cast<int>((std::min(a.position.x, b.position.x) - reach - td.origin.x) / cell));
        int cx1 = std::min(res - 1, static_cast<int>((std::max(a.position.x, b.position.x) + reach - td.origin.x) / cell) + 1);
        int cz0 = std::max(0, static_cast<int>((std::min(a.position.z, b.position.z) - reach - td.origin.z) / cell));
        int cz1 = std::min(res - 1, static_cast<int>((std::max(a.position.z, b.position.z) + reach - td.origin.z) / cell) + 1);
        for (int z = cz0; z <= cz1; ++z)
            for (int x = cx0; x <= cx1; ++x) {
                Vector3 p{td.origin.x + x * cell, 0, td.origin.z + z * cell};
                float u;
                float d = SegmentDistance2D(p, a.position, b.position, &u);
                size_t k = static_cast<size_t>(z * res + x);
                // Boxes of neighbouring segments overlap, so the nearest segment wins regardless
                // of the order in which they are visited.
                if (d < distField[k]) {
                    distField[k] = d;
                    roadH[k] = a.position.y + (b.position.y - a.position.y) * u;
                    halfW[k] = 0.5f * (a.width + (b.width - a.width) * u);
                }
            }
    }
    for (int z = 0; z < res; ++z)
        for (int x = 0; x < res; ++x) {
            size_t k = static_cast<size_t>(z * res + x);
            float wx = td.origin.x + x * cell, wz = td.origin.z + z * cell;
            float nat = NaturalHeight(hills, td, wx, wz);
            float h = nat;
            if (distField[k] < reach) {
                // The ground is level with the road out to here, 1.5 m past the verge, so the
                // grid's interpolation does not pull the slope onto the verge.
                float flat = halfW[k] + verge + 1.5f;
                // With flat = 11 and blend = 26, a vertex 24 m from the line is halfway through
                // the ramp and gets the mean of the road and natural heights.
                h = roadH[k] + (nat - roadH[k]) * Smoothstep(flat, flat + blend, distField[k]);
            }
            td.heights01[k] = std::clamp(h / td.size.y, 0.0f, 1.0f);
        }
    // Line heights follow the terrain actually built, so that poses sit on the ground.
    for (auto& p : t->line) p.position.y = td.HeightAt(p.position.x, p.position.z);

    // ---- Painted layers
    {
        const int as = td.alphaSize;
        // Divided by as and not as - 1, because alpha values belong to texel centres, half a cell
        // in, while heights belong to the grid's corners.
        const float acell = td.size.x / static_cast<float>(as);
        std::vector<float> ad(static_cast<size_t>(as * as), 1e9f), aw(static_cast<size_t>(as * as), 0);
        const float areach = roadWidth + verge + 10;
        for (int i = 0; i < n; ++i) {
            const auto& a = t->line[static_cast<size_t>(i)];
            const auto& b = t->line[static_cast<size_t>((i + 1) % n)];
            int cx0 = std::max(0, static_cast<int>((std::min(a.position.x, b.position.x) - areach - td.origin.x) / acell));
            int cx1 = std::min(as - 1, static_cast<int>((std::max(a.position.x, b.position.x) + areach - td.origin.x) / acell) + 1);
            int cz0 = std::max(0, static_cast<int>((std::min(a.position.z, b.position.z) - areach - td.origin.z) / acell));
            int cz1 = std::min(as - 1, static_cast<int>((std::max(a.position.z, b.position.z) + areach - td.origin.z) / acell) + 1);
            for (int z = cz0; z <= cz1; ++z)
                for (int x = cx0; x <= cx1; ++x) {
                    Vector3 p{td.origin.x + (x + 0.5f) * acell, 0, td.origin.z + (z + 0.5f) * acell};
                    float u;
                    float d = SegmentDistance2D(p, a.position, b.position, &u);
                    size_t k = static_cast<size_t>(z * as + x);
                    if (d < ad[k]) {
                        ad[k] = d;
                        aw[k] = 0.5f * (a.width + (b.width - a.width) * u);
                    }
                }
        }
        td.alpha.assign(static_cast<size_t>(as * as * 4), 0);
        float seedOff = static_cast<float>(hills.seed % 53) * 3.1f;
        for (int z = 0; z < as; ++z)
            for (int x = 0; x < as; ++x) {
                size_t k = static_cast<size_t>(z * as + x);
                float wx = td.origin.x + (x + 0.5f) * acell, wz = td.origin.z + (z + 0.5f) * acell;
                // Wavers the borders by up to 0.6 m either way so they do not look ruled. Both the
                // road's and the verge's edge use the same value, so the verge keeps its width.
                float edgeNoise = (engine::Mathf::PerlinNoise(wx * 0.15f + seedOff, wz * 0.15f) - 0.5f) * 1.2f;
                float d = ad[k];
                float hw = aw[k];
                float wRoad = 0, wVerge = 0;
                if (d < 1e8f) {
                    wRoad = 1 - Smoothstep(hw - 0.7f + edgeNoise, hw + 0.5f + edgeNoise, d);
                    // The verge takes its share only from what the road left over, so the two
                    // weights together never exceed 1.
                    wVerge = (1 - wRoad) * (1 - Smoothstep(hw + verge - 0.6f + edgeNoise, hw + verge + 1.2f + edgeNoise, d));
                }
                float patch = engine::Mathf::PerlinNoise(wx / 40.0f + seedOff, wz / 40.0f + 17.0f);
                // Stays one vertex away from the border because the slope below reads the
                // neighbours on both sides.
                int hx = std::clamp(static_cast<int>(std::lround((wx - td.origin.x) / cell)), 1, res - 2);
                int hz = std::clamp(static_cast<int>(std::lround((wz - td.origin.z) / cell)), 1, res - 2);
                auto hs = [&](int i, int j) { return td.heights01[static_cast<size_t>(j * res + i)] * td.size.y; };
                // Surface normal from height differences across two cells. Its y is 1 on flat
                // ground and falls as the slope steepens.
                Vector3 nrm = Vector3{hs(hx - 1, hz) - hs(hx + 1, hz), 2 * cell, hs(hx, hz - 1) - hs(hx, hz + 1)}.normalized();
                // Falling edges: 0 for a normal y of 0.85 or more, about 32 degrees, rising to 1
                // at 0.7, about 46 degrees.
                float steep = Smoothstep(0.85f, 0.7f, nrm.y);
                // Steep ground shows the extra layer whatever the noise says. Elsewhere it appears
                // where the noise is high: with extraAmount 0.25 it starts at 0.75 and is full at
                // 0.83.
                float wExtra = std::max(steep, Smoothstep(1 - extraAmount, 1 - extraAmount + 0.08f, patch));
                // The remainder is split between the extra and offroad layers, so the four weights
                // of a texel add up to 1.
                float rest = 1 - wRoad - wVerge;
                float* o = &td.alpha[k * 4];
                o[kLayerRoad] = wRoad;
                o[kLayerVerge] = wVerge;
                o[kLayerExtra] = rest * wExtra;
                o[kLayerOffroad] = rest * (1 - wExtra);
            }
    }

    // ---- Race placements
    const float L2 = t->lapLength;
    // About one waypoint every 6 m. Dividing the lap by the rounded count keeps the gap across the
    // finish line as wide as the others.
    for (int i = 0, count = std::max(8, static_cast<int>(std::lround(L2 / 6))); i < count; ++i)
        t->waypoints.push_back(PoseOnLine(*t, L2 * static_cast<float>(i) / count, 0, 0.5f));
    {
        int count = std::max(8, static_cast<int>(std::lround(L2 / 16)));
        for (int i = 0; i < count; ++i)
            t->routeNodes.push_back(PoseOnLine(*t, L2 * (static_cast<float>(i) + 0.5f) / count, 0, 0.5f));
    }
    {
        float w = t->PointAt(0).width;
        for (int k = 0; k < 10; ++k) {
            // Staggered grid: even slots a quarter of the width to one side, odd slots to the
            // other. Slot 0 stands 8 m before the line and slot 9 stands 44 m before it; PointAt
            // wraps the negative distances.
            float lateral = (k % 2 == 0 ? -1.0f : 1.0f) * w * 0.25f;
            t->spawnPoints.push_back(PoseOnLine(*t, -(8.0f + 4.0f * k), lateral, 0.35f));
        }
        t->startPoint = PoseOnLine(*t, -30, 0, 0.35f);
        t->finishLine = ZoneOnLine(*t, 0, 3, 6, 7);
    }
    // Brake zones before the tight bends: a bend is where the radius drops under 70 m.
    {
        // Accepts any index around the lap. Nearly straight samples report 1e5 m, which avoids
        // dividing by zero.
        auto radiusAt = [&](int i) {
            float k = std::abs(t->line[static_cast<size_t>((i % n + n) % n)].curvature);
            return k > 1e-5f ? 1 / k : 1e5f;
        };
        int i = 0;
        // Start the scan on a straight so that a bend across the line is seen whole.
        int start = 0;
        for (int k = 0; k < n; ++k)
            if (radiusAt(k) > 70) {
                start = k;
                break;
            }
        while (i < n) {
            int idx = start + i;
            if (radiusAt(idx) < 70) {
                int j = idx;
                float rMin = 1e5f;
                while (j < start + n + n && radiusAt(j) < 70) rMin = std::min(rMin, radiusAt(j++));
                // May exceed the lap length when the scan has passed the finish line. PointAt
                // wraps it inside ZoneOnLine.
                float entry = static_cast<float>(idx) * kLineStep;
                // Speed in m/s at which the tightest radius needs a sideways acceleration of 1.05
                // * 9.81. A 40 m radius gives about 20.3.
                float v = std::sqrt(9.81f * 1.05f * rMin);
                if (v < 30) {
                    float len = 36;
                    BrakeZoneDef bz;
                    // The centre lies 14 m before the bend and the zone is 36 m long, so it covers
                    // the last 32 m of approach and the first 4 m of the bend.
                    bz.zone = ZoneOnLine(*t, entry - len * 0.5f + 4, len, 4, 6);
                    // Slower bends brake harder. At 20.3 m/s the amount is 0.3 + 9.7 / 40, about
                    // 0.54.
                    bz.brakeAmount = std::clamp(0.3f + (30 - v) / 40, 0.3f, 0.8f);
                    bz.targetSpeed = std::max(v, 10.0f);
                    t->brakeZones.push_back(bz);
                }
                // Jumps past the whole bend so that it yields a single zone. Sample j already
                // ended the bend, so it is skipped as well.
                i += (j - idx) + 1;
            } else {
                ++i;
            }
        }
    }
    auto cp = root.Object("checkpoints", false);
    {
        int count = cp.Int("time", 4, 1, 12);
        for (int k = 1; k <= count; ++k) {
            TimeCheckpointDef c;
            // Divides the lap into count + 1 equal stretches, the last of which ends at the finish
            // line. Four checkpoints stand at 1/5, 2/5, 3/5 and 4/5 of the lap.
            c.zone = ZoneOnLine(*t, L2 * static_cast<float>(k) / (count + 1), 3, 6, 7);
            t->timeCheckpoints.push_back(c);
        }
        // Speed traps at the ends of the longest straights.
        int traps = cp.Int("speedTraps", 2, 1, 6);
        std::vector<std::pair<int, int>> straights;  // (length in samples, end index)
        auto straightAt = [&](int k) { return std::abs(t->line[static_cast<size_t>(k % n)].curvature) < 1.0f / 150; };
        // Counting starts from a sample in a bend, so a straight across the finish line is counted
        // as one. The loop returns to that same sample at the end, which closes the last run.
        int k0 = 0;
        while (k0 < n && straightAt(k0)) ++k0;
        int run = 0;
        for (int k = k0 + 1; k <= k0 + n; ++k) {
            if (straightAt(k)) {
                ++run;
            } else if (run > 0) {
                straights.push_back({run, (k - 1) % n});
                run = 0;
            }
        }
        // Longest first. The trap loop relies on this to prefer long straights, and the nitro loop
        // to stop at the first short one.
        std::sort(straights.begin(), straights.end(), [](auto& a, auto& b) { return a.first > b.first; });
        std::vector<float> at;
        for (auto& s : straights) {
            if (static_cast<int>(at.size()) >= traps) break;
            // A fifth of the straight's length before its end. A run of 50 samples ending at index
            // 200 gives sample 190. The result can be negative when the straight ends just after
            // the finish line, hence the wrapping below.
            float d = static_cast<float>(s.second - s.first / 5) * kLineStep;
            bool clash = false;
            for (float o : at) clash |= std::abs(o - d) < 60;
            if (!clash && std::abs(std::fmod(d + L2, L2)) > 20) at.push_back(std::fmod(d + L2, L2));
        }
        // Guarantees at least one speed trap, halfway round, on a lap without a suitable straight.
        if (at.empty()) at.push_back(L2 * 0.5f);
        std::sort(at.begin(), at.end());
        for (float d : at) t->speedTraps.push_back(ZoneOnLine(*t, d, 3, 6, 7));

        // A motorbike's driver may burn nitro where a straight of 50 m or more begins;
        // clear of the finish line so the grid does not fire it at the start.
        std::vector<float> nitroAt;
        for (auto& s : straights) {
            if (static_cast<float>(s.first) * kLineStep < 50) break;
            // The first sample of the run is second - first + 1, so this lies two samples into the
            // straight. Adding the lap length handles a straight that began before the finish
            // line.
            float d = std::fmod(static_cast<float>(s.second - s.first + 3) * kLineStep + L2, L2);
            if (d < 20 || d > L2 - 20) continue;
            nitroAt.push_back(d);
        }
        std::sort(nitroAt.begin(), nitroAt.end());
        for (float d : nitroAt) t->nitroTriggers.push_back(ZoneOnLine(*t, d, 3, 6, 7));
    }
    // The scan began on a straight and not at distance 0, so the zones are not yet in lap order. A
    // zone stores no distance, so each is projected back onto the line to compare them.
    std::sort(t->brakeZones.begin(), t->brakeZones.end(), [&](const BrakeZoneDef& a, const BrakeZoneDef& b) {
        float da, db;
        t->DistanceFromLine(a.zone.center, &da);
        t->DistanceFromLine(b.zone.center, &db);
        return da < db;
    });

    // ---- Walls on both sides, pulled in where another part of the lap runs close
    auto walls = root.Object("walls", false);
    t->wallHeight = walls.Number("height", 1.2f, 0.3f, 5);
    t->wallsVisible = walls.Bool("visible", true);
    float wallOffset = walls.Number("offset", 3.0f, 0.5f, 30);
    for (int side : {-1, 1}) {
        // Unbroken runs of wall points on this side. A new run begins wherever points have to be
        // left out.
        std::vector<std::vector<Vector3>> pieces(1);
        // When the two counts end equal, no point was dropped and the wall is a closed ring.
        int iterations = 0, kept = 0;
        for (int i = 0; i < n; i += 2, ++iterations) {
            const auto& p = t->line[static_cast<size_t>(i)];
            Vector3 right = Vector3::Cross(Vector3::up(), p.forward).normalized();
            float off = p.width * 0.5f + verge + wallOffset;
            Vector3 q = p.position + right * (off * static_cast<float>(side));
            // Distance from the planned wall point to other parts of the lap. The stretch around
            // sample i is skipped, because the point's own road is always near.
            float dOther = NearestOnLine(t->line, q, i, 3 * (p.width + verge), nullptr);
            // Moves the wall to about the middle between the two centre lines. With off = 12.5 and
            // another part 8.5 m from the point, the new offset is 10.5.
            if (dOther < off + 2) off = std::min(off, (off + dOther) * 0.5f);
            q = p.position + right * (off * static_cast<float>(side));
            // On the inside of a tight bend an offset point can land close to another stretch of
            // the same bend. Being over a metre nearer than intended shows this, and the point is
            // dropped.
            bool onOwnRoad = t->DistanceFromLine(q, nullptr) < off - 1.0f;
            bool offRoad = off > p.width * 0.5f + 1.0f;
            if (onOwnRoad || !offRoad) {
                // Several dropped points in a row leave one gap, because an empty run is reused
                // and not followed by another.
                if (!pieces.back().empty()) pieces.emplace_back();
                continue;
            }
            q.y = td.HeightAt(q.x, q.z);
            pieces.back().push_back(q);
            ++kept;
        }
        if (kept == iterations) {
            pieces.back().push_back(pieces.back().front());  // one unbroken ring
        } else if (pieces.size() > 1 && !pieces.front().empty() && !pieces.back().empty() &&
                   Vector3::Distance(pieces.back().back(), pieces.front().front()) < 8) {
            // The piece running over the finish line continues into the first one.
            pieces.back().insert(pieces.back().end(), pieces.front().begin(), pieces.front().end());
            // Its points have just been appended to the last piece, so keeping it would build that
            // stretch twice.
            pieces.erase(pieces.begin());
        }
        // A single point makes no wall segment, so shorter pieces are discarded.
        for (auto& piece : pieces)
            if (piece.size() >= 2) t->wallLines.push_back(std::move(piece));
    }

    // ---- Scene values
    auto race = root.Object("race", false);
    t->race.laps = race.Int("laps", 3, 1, 99);
    t->race.countdownFrom = race.Int("countdownFrom", 3, 1, 10);
    t->race.countdownDelay = race.Number("countdownDelay", 3.0f, 0, 10);
    t->race.eliminationTime = race.Number("eliminationTime", 20.0f, 5, 300);
    auto control = root.Object("control", true);
    auto q = control.Numbers("qTimes", 3, 3, 10, 600);
    // The list may only stay level or fall, so q[0], used for the checkpoint budget below, is the
    // longest time.
    for (size_t k = 1; k < q.size(); ++k)
        if (q[k] > q[k - 1]) control.Fail("qTimes", "times must not rise with the car class");
    t->control.qTimes = q;
    t->control.diffCor = control.Number("diffCor", 0.0f, -1, 1);
    t->control.diffStep = control.Number("diffStep", 0.05f, 0, 0.2f);
    t->control.diffN = control.Int("diffN", 10, 1, 10);
    // A checkpoint race is one lap: the first budget reaches the first checkpoint and each
    // checkpoint buys the next stretch, with some room for a mistake.
    float segment = q[0] / static_cast<float>(t->timeCheckpoints.size() + 1);
    t->race.initialCheckpointTime = race.Number("initialCheckpointTime", std::ceil(segment * 1.35f + 4), 1, 600);
    float add = race.Number("timeToAdd", std::ceil(segment * 1.3f), 1, 600);
    for (auto& c : t->timeCheckpoints) c.timeToAdd = add;

    t->dustColor = root.ColorValue("dust", Color{0.6f, 0.5f, 0.38f, 0.5f});
    auto atm = root.Object("atmosphere", false);
    auto& a = t->atmosphere;
    // Values missing from the file keep what the atmosphere was initialised with, as each is
    // passed as its own default.
    a.sunEuler = atm.Vec3("sun", a.sunEuler);
    a.sunColor = atm.ColorValue("sunColor", a.sunColor);
    a.sunIntensity = atm.Number("sunIntensity", 1.0f, 0, 3);
    a.ambient = atm.ColorValue("ambient", a.ambient);
    a.skyTop = atm.ColorValue("skyTop", a.skyTop);
    a.skyHorizon = atm.ColorValue("skyHorizon", a.skyHorizon);
    // Defaults to the horizon colour so that distant ground fades into the sky. skyHorizon
    // therefore has to be read first.
    a.fogColor = atm.ColorValue("fog", a.skyHorizon);
    a.fogStart = atm.Number("fogStart", 150.0f, 0, 5000);
    a.fogEnd = atm.Number("fogEnd", 700.0f, 1, 10000);
    if (a.fogEnd <= a.fogStart) atm.Fail("fogEnd", "must lie beyond fogStart");

    // ---- Decoration, placed by a coarse map of the distance from the road
    const int cres = 65;
    const float ccell = td.size.x / static_cast<float>(cres - 1);
    // distField is filled only near the road, so placement farther out needs this second map. On a
    // 520 m terrain its points are about 8 m apart. Points no segment reaches keep 1e9, above the
    // largest permitted far of 2000, so nothing is placed around them.
    std::vector<float> coarse(static_cast<size_t>(cres * cres), 1e9f);
    {
        const float creach = 160;
        // Joins every second sample, since this coarse map does not need the full detail of the
        // line.
        for (int i = 0; i < n; i += 2) {
            const auto& a = t->line[static_cast<size_t>(i)];
            const auto& b = t->line[static_cast<size_t>((i + 2) % n)];
            int cx0 = std::max(0, static_cast<int>((std::min(a.position.x, b.position.x) - creach - td.origin.x) / ccell));
            int cx1 = std::min(cres - 1, static_cast<int>((std::max(a.position.x, b.position.x) + creach - td.origin.x) / ccell) + 1);
            int cz0 = std::max(0, static_cast<int>((std::min(a.position.z, b.position.z) - creach - td.origin.z) / ccell));
            int cz1 = std::min(cres - 1, static_cast<int>((std::max(a.position.z, b.position.z) + creach - td.origin.z) / ccell) + 1);
            for (int z = cz0; z <= cz1; ++z)
                for (int x = cx0; x <= cx1; ++x) {
                    Vector3 p{td.origin.x + x * ccell, 0, td.origin.z + z * ccell};
                    float d = SegmentDistance2D(p, a.position, b.position, nullptr);
                    auto& c = coarse[static_cast<size_t>(z * cres + x)];
                    c = std::min(c, d);
                }
        }
    }
    auto distAt = [&](float x, float z) {
        int ix = std::clamp(static_cast<int>(std::lround((x - td.origin.x) / cell)), 0, res - 1);
        int iz = std::clamp(static_cast<int>(std::lround((z - td.origin.z) / cell)), 0, res - 1);
        float fine = distField[static_cast<size_t>(iz * res + ix)];
        // Exact enough near the road, where objects must keep their distance. Beyond reach the
        // fine map is incomplete and the coarse one takes over.
        if (fine < reach) return fine;
        // The upper limit of 63.999 keeps x0 at 63 or less, so x0 + 1 is still a valid column.
        float fx = std::clamp((x - td.origin.x) / ccell, 0.0f, cres - 1.001f);
        float fz = std::clamp((z - td.origin.z) / ccell, 0.0f, cres - 1.001f);
        int x0 = static_cast<int>(fx), z0 = static_cast<int>(fz);
        float tx = fx - x0, tz = fz - z0;
        auto c = [&](int i, int j) { return coarse[static_cast<size_t>(j * cres + i)]; };
        float top = c(x0, z0) + (c(x0 + 1, z0) - c(x0, z0)) * tx;
        float bot = c(x0, z0 + 1) + (c(x0 + 1, z0 + 1) - c(x0, z0 + 1)) * tx;
        // The fine map has already shown that the spot is at least reach away, so an interpolated
        // value below that is raised to it.
        return std::max(reach, top + (bot - top) * tz);
    };
    for (auto& f : root.Array("decoration", 0, false)) {
        DecorRule r;
        r.kind = ParseDecorKind(f);
        r.count = f.Int("count", std::nullopt, 0, 600);
        // By default 3 m beyond the wall, which is 15.5 m from the centre line with the default
        // road.
        r.nearDist = f.Number("near", roadWidth * 0.5f + verge + wallOffset + 3, 0, 500);
        r.farDist = f.Number("far", 90.0f, r.nearDist + 1, 2000);
        r.minScale = f.Number("minScale", 0.8f, 0.1f, 10);
        r.maxScale = f.Number("maxScale", 1.3f, r.minScale, 10);
        r.seed = static_cast<uint32_t>(f.Int("seed", 1, 0, 1 << 30));
        if (r.kind == DecorKind::TyreStack) {
            // On the outside of each braking bend, behind the wall.
            for (auto& bz : t->brakeZones) {
                float along;
                t->DistanceFromLine(bz.zone.center, &along);
                for (int k = 0; k < r.count; ++k) {
                    // The zone's centre lies 14 m before the bend, so the first stack stands about
                    // 8 m into it and the others follow at 5 m intervals.
                    const auto& p = t->PointAt(along + 22 + 5.0f * k);
                    float sign = p.curvature >= 0 ? -1.0f : 1.0f;  // outside of the turn
                    Vector3 right = Vector3::Cross(Vector3::up(), p.forward).normalized();
                    Vector3 pos = p.position + right * (sign * (p.width * 0.5f + verge + wallOffset + 1.2f));
                    // The outside of one bend may be another part of the road, so a stack that
                    // would land on road or verge is left out.
                    if (NearestOnLine(t->line, pos, -1, 0, nullptr) < p.width * 0.5f + verge) continue;
                    pos.y = td.HeightAt(pos.x, pos.z);
                    t->decoration.push_back({r.kind, pos, static_cast<float>(k) * 37, 1});
                }
            }
            continue;
        }
        // The same file gives the same layout on each load. Two rules with equal kind and seed
        // draw the same positions, so they need different seeds. The kind's numeric value counts
        // too, so reordering the enum moves the decoration.
        std::mt19937 rng(r.seed * 7919u + static_cast<uint32_t>(r.kind));
        std::uniform_real_distribution<float> ux(td.origin.x + 8, td.origin.x + td.size.x - 8);
        std::uniform_real_distribution<float> uz(td.origin.z + 8, td.origin.z + td.size.z - 8);
        std::uniform_real_distribution<float> u01(0, 1);
        int placed = 0;
        // Limits the search to 40 attempts per object. If the allowed band is narrow or absent,
        // fewer objects are placed and loading still ends.
        for (int tries = 0; tries < r.count * 40 && placed < r.count; ++tries) {
            float x = ux(rng), z = uz(rng);
            float d = distAt(x, z);
            if (d < r.nearDist || d > r.farDist) continue;
            float y = td.HeightAt(x, z);
            // The braces evaluate left to right, so the angle is drawn before the scale. Adding or
            // reordering draws would change the objects that follow.
            t->decoration.push_back({r.kind, {x, y, z}, u01(rng) * 360, r.minScale + (r.maxScale - r.minScale) * u01(rng)});
            ++placed;
        }
    }
    return t;
}

// Returns null when the track data is faulty, so callers must check. Failures are not cached, and
// the next call reads the file again. Only AssetError is handled here; other exceptions pass
// through.
std::shared_ptr<const TrackDef> LoadTrack(const std::string& scene) {
    static std::mutex mu;
    static std::map<std::string, std::shared_ptr<const TrackDef>> cache;
    // Held during the whole load, so two threads asking for the same scene cannot build it twice.
    // Requests for other scenes wait as well.
    std::lock_guard<std::mutex> lock(mu);
    if (auto it = cache.find(scene); it != cache.end()) return it->second;
    auto path = (engine::Engine::AssetDir() / "tracks" / (scene + ".json")).string();
    try {
        auto t = ReadTrackFile(path);
        // The cache keeps its own reference, so a loaded track stays in memory until the program
        // ends, and callers share one read-only object.
        cache[scene] = t;
        return t;
    } catch (const AssetError& e) {
        engine::Log::Error("Track '", scene, "' not loaded: ", e.what());
        return nullptr;
    }
}

}  // namespace content
