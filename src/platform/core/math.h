/*
 * Small value types for vectors, rotations, colours and matrices, with the scalar functions that
 * go with them. Rotations are built as quaternions from an axis and angle, Euler angles or
 * directions, combined by multiplication, and applied to vectors directly or through a matrix made
 * by TRS. Most of the rotation code expects unit quaternions, so the interpolating and
 * direction-based functions normalise their results. Degenerate input such as a zero direction
 * usually falls back to zero or identity instead of dividing by a tiny length.
 */
#pragma once
// Vectors, quaternions and scalar helpers of the engine layer.
// World axes: +Y up, +Z forward, +X right (a left-handed frame: a positive yaw turns
// +Z towards +X). Angles are in degrees unless a name says otherwise.

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <limits>

namespace engine {

constexpr float kPi = 3.14159265358979323846f;
constexpr float kDeg2Rad = kPi / 180.0f;
constexpr float kRad2Deg = 180.0f / kPi;
// Compared with lengths in some places and squared lengths in others. Against a squared length, as
// in Project, it means a length of about 0.001.
constexpr float kEpsilon = 1e-6f;

struct Vector2 {
    float x = 0, y = 0;
    constexpr Vector2() = default;
    constexpr Vector2(float x_, float y_) : x(x_), y(y_) {}
    constexpr Vector2 operator+(Vector2 o) const { return {x + o.x, y + o.y}; }
    constexpr Vector2 operator-(Vector2 o) const { return {x - o.x, y - o.y}; }
    constexpr Vector2 operator*(float s) const { return {x * s, y * s}; }
    constexpr Vector2 operator/(float s) const { return {x / s, y / s}; }
    // Exact comparison of the components, with no tolerance, so results that differ by rounding
    // are unequal.
    constexpr bool operator==(const Vector2&) const = default;
    float magnitude() const { return std::sqrt(x * x + y * y); }
};

struct Vector3 {
    float x = 0, y = 0, z = 0;
    constexpr Vector3() = default;
    constexpr Vector3(float x_, float y_, float z_) : x(x_), y(y_), z(z_) {}

    static constexpr Vector3 zero() { return {0, 0, 0}; }
    static constexpr Vector3 one() { return {1, 1, 1}; }
    static constexpr Vector3 up() { return {0, 1, 0}; }
    static constexpr Vector3 down() { return {0, -1, 0}; }
    static constexpr Vector3 forward() { return {0, 0, 1}; }
    static constexpr Vector3 back() { return {0, 0, -1}; }
    static constexpr Vector3 right() { return {1, 0, 0}; }
    static constexpr Vector3 left() { return {-1, 0, 0}; }

    constexpr Vector3 operator+(Vector3 o) const { return {x + o.x, y + o.y, z + o.z}; }
    constexpr Vector3 operator-(Vector3 o) const { return {x - o.x, y - o.y, z - o.z}; }
    constexpr Vector3 operator-() const { return {-x, -y, -z}; }
    constexpr Vector3 operator*(float s) const { return {x * s, y * s, z * s}; }
    constexpr Vector3 operator/(float s) const { return {x / s, y / s, z / s}; }
    constexpr Vector3& operator+=(Vector3 o) { x += o.x; y += o.y; z += o.z; return *this; }
    constexpr Vector3& operator-=(Vector3 o) { x -= o.x; y -= o.y; z -= o.z; return *this; }
    constexpr Vector3& operator*=(float s) { x *= s; y *= s; z *= s; return *this; }
    constexpr bool operator==(const Vector3&) const = default;
    // An index other than 0 or 1 gives z; there is no range check.
    float operator[](int i) const { return i == 0 ? x : (i == 1 ? y : z); }
    float& operator[](int i) { return i == 0 ? x : (i == 1 ? y : z); }

    float magnitude() const { return std::sqrt(x * x + y * y + z * z); }
    constexpr float sqrMagnitude() const { return x * x + y * y + z * z; }
    Vector3 normalized() const {
        float m = magnitude();
        // (3, 0, 4) has length 5 and becomes (0.6, 0, 0.8). A vector no longer than 1e-5 becomes
        // zero, so callers that need a direction have to handle a zero result, as LookRotation
        // does.
        return m > 1e-5f ? *this / m : zero();
    }

    static constexpr float Dot(Vector3 a, Vector3 b) { return a.x * b.x + a.y * b.y + a.z * b.z; }
    // The order of the arguments sets the sign: Cross(up, forward) is right, and Cross(forward,
    // up) is left. LookRotation builds its axes on this.
    static constexpr Vector3 Cross(Vector3 a, Vector3 b) {
        return {a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x};
    }
    static constexpr Vector3 Scale(Vector3 a, Vector3 b) { return {a.x * b.x, a.y * b.y, a.z * b.z}; }
    static float Distance(Vector3 a, Vector3 b) { return (a - b).magnitude(); }
    static Vector3 Lerp(Vector3 a, Vector3 b, float t) {
        t = std::clamp(t, 0.0f, 1.0f);
        return a + (b - a) * t;
    }
    static constexpr Vector3 LerpUnclamped(Vector3 a, Vector3 b, float t) { return a + (b - a) * t; }
    static Vector3 MoveTowards(Vector3 cur, Vector3 target, float maxDelta) {
        Vector3 d = target - cur;
        float m = d.magnitude();
        // Returning the target itself prevents overshoot and makes arrival exact. The second test
        // keeps the division below away from a length near 0 when maxDelta is smaller still. From
        // the origin towards (0, 0, 10) with maxDelta 3, the result is (0, 0, 3).
        if (m <= maxDelta || m < kEpsilon) return target;
        return cur + d / m * maxDelta;
    }
    static Vector3 Project(Vector3 v, Vector3 onNormal) {
        float s = Dot(onNormal, onNormal);
        // Dividing by the squared length lets onNormal have any length: (3, 4, 0) onto (2, 0, 0)
        // gives 6 / 4 = 1.5 times (2, 0, 0), which is (3, 0, 0). For a near-zero normal the result
        // is zero, and ProjectOnPlane then returns v unchanged.
        return s < kEpsilon ? zero() : onNormal * (Dot(v, onNormal) / s);
    }
    static Vector3 ProjectOnPlane(Vector3 v, Vector3 normal) { return v - Project(v, normal); }
    // Unsigned angle in degrees, 0..180.
    static float Angle(Vector3 a, Vector3 b) {
        // The product of both lengths, from a single square root. If either vector is close to
        // zero the angle counts as 0.
        float d = std::sqrt(a.sqrMagnitude() * b.sqrMagnitude());
        if (d < 1e-15f) return 0;
        // Rounding can push the cosine of parallel vectors just past 1, where acos would return
        // NaN, hence the clamp.
        return std::acos(std::clamp(Dot(a, b) / d, -1.0f, 1.0f)) * kRad2Deg;
    }
    // Angle from a to b in degrees, signed by the direction of the rotation about axis.
    static float SignedAngle(Vector3 a, Vector3 b, Vector3 axis) {
        float ang = Angle(a, b);
        // From forward to right about up the cross product is (0, 1, 0), so the angle is +90;
        // swapping a and b gives -90. Where the cross product is zero or at right angles to the
        // axis, the angle stays positive.
        return Dot(axis, Cross(a, b)) < 0 ? -ang : ang;
    }
    static Vector3 Min(Vector3 a, Vector3 b) { return {std::min(a.x, b.x), std::min(a.y, b.y), std::min(a.z, b.z)}; }
    static Vector3 Max(Vector3 a, Vector3 b) { return {std::max(a.x, b.x), std::max(a.y, b.y), std::max(a.z, b.z)}; }
};
constexpr Vector3 operator*(float s, Vector3 v) { return v * s; }

struct Quaternion {
    float x = 0, y = 0, z = 0, w = 1;
    constexpr Quaternion() = default;
    constexpr Quaternion(float x_, float y_, float z_, float w_) : x(x_), y(y_), z(z_), w(w_) {}
    static constexpr Quaternion identity() { return {0, 0, 0, 1}; }
    constexpr bool operator==(const Quaternion&) const = default;

    // The product applies b first and then this rotation, so the order matters: (a * b) * v equals
    // a * (b * v) for unit quaternions.
    constexpr Quaternion operator*(Quaternion b) const {
        return {w * b.x + x * b.w + y * b.z - z * b.y,
                w * b.y + y * b.w + z * b.x - x * b.z,
                w * b.z + z * b.w + x * b.y - y * b.x,
                w * b.w - x * b.x - y * b.y - z * b.z};
    }
    constexpr Vector3 operator*(Vector3 v) const {
        // v' = v + 2w(q×v) + 2q×(q×v)
        Vector3 q{x, y, z};
        // The shortcut holds for unit quaternions. For a yaw of 90, q is (0, 0.707, 0) and w is
        // 0.707: forward gives t = (1.414, 0, 0), t * w = (1, 0, 0) and the last cross product (0,
        // 0, -1), which add up to right.
        Vector3 t = Vector3::Cross(q, v) * 2.0f;
        return v + t * w + Vector3::Cross(q, t);
    }

    static Quaternion AngleAxis(float degrees, Vector3 axis) {
        Vector3 n = axis.normalized();
        // A quaternion stores the sine and cosine of half the angle, since it acts twice on a
        // vector when rotating it.
        float h = degrees * kDeg2Rad * 0.5f;
        float s = std::sin(h);
        return {n.x * s, n.y * s, n.z * s, std::cos(h)};
    }
    // Rotation by z degrees about Z, then x about X, then y about Y (roll, pitch, yaw).
    static Quaternion Euler(float ex, float ey, float ez) {
        // The rightmost factor acts first, which gives the order Z, X, Y. eulerAngles inverts this
        // exact order, so both have to change together.
        return AngleAxis(ey, Vector3::up()) * AngleAxis(ex, Vector3::right()) * AngleAxis(ez, Vector3::forward());
    }
    static Quaternion Euler(Vector3 e) { return Euler(e.x, e.y, e.z); }
    // Euler angles in degrees, each in [0, 360), inverse of Euler().
    Vector3 eulerAngles() const {
        // Rotation matrix elements needed for the Y-X-Z decomposition.
        float sinX = 2.0f * (w * x - y * z);
        // Rounding may take the sine slightly outside -1..1, which asin would turn into NaN.
        sinX = std::clamp(sinX, -1.0f, 1.0f);
        float ex, ey, ez;
        // Within about 0.26 degrees of straight up or down, yaw and roll turn about the same line
        // and can't be told apart. Roll is set to 0 and yaw takes the combined turn: Euler(90, 30,
        // 10) comes back as about (90, 20, 0).
        if (std::fabs(sinX) > 0.99999f) {
            ex = std::asin(sinX);
            ey = std::atan2(-2.0f * (x * z - w * y), 1.0f - 2.0f * (y * y + z * z));
            ez = 0;
        } else {
            ex = std::asin(sinX);
            ey = std::atan2(2.0f * (x * z + w * y), 1.0f - 2.0f * (x * x + y * y));
            ez = std::atan2(2.0f * (x * y + w * z), 1.0f - 2.0f * (x * x + z * z));
        }
        auto wrap = [](float r) {
            float d = r * kRad2Deg;
            d = std::fmod(d, 360.0f);
            if (d < 0) d += 360.0f;
            // fmod keeps the sign, so -30 becomes 330. A tiny negative angle plus 360 can round to
            // 360 itself, and this line brings it back to 0 to keep the range half-open.
            if (d >= 360.0f) d -= 360.0f;
            return d;
        };
        return {wrap(ex), wrap(ey), wrap(ez)};
    }

    static float Dot(Quaternion a, Quaternion b) { return a.x * b.x + a.y * b.y + a.z * b.z + a.w * b.w; }
    Quaternion normalized() const {
        float m = std::sqrt(x * x + y * y + z * z + w * w);
        return m < kEpsilon ? identity() : Quaternion{x / m, y / m, z / m, w / m};
    }
    // Flipping the vector part gives the true inverse only for a unit quaternion, as there is no
    // division by the squared length.
    static constexpr Quaternion Inverse(Quaternion q) { return {-q.x, -q.y, -q.z, q.w}; }
    // Angle in degrees between two rotations.
    static float Angle(Quaternion a, Quaternion b) {
        // q and -q are the same rotation, so the sign of the dot product is dropped; without that,
        // equal rotations could measure 360 degrees apart.
        float d = std::min(std::fabs(Dot(a, b)), 1.0f);
        // Differences below about 0.16 degrees come out as 0, and RotateTowards therefore jumps to
        // its target once it is that close.
        return d > 1.0f - 1e-6f ? 0.0f : std::acos(d) * 2.0f * kRad2Deg;
    }
    static Quaternion SlerpUnclamped(Quaternion a, Quaternion b, float t) {
        float c = Dot(a, b);
        // Negating b keeps its rotation but makes the blend take the shorter way round.
        if (c < 0) { b = {-b.x, -b.y, -b.z, -b.w}; c = -c; }
        float k0, k1;
        // For nearly equal rotations the sine below approaches 0, so plain linear weights replace
        // the division; the final normalisation corrects the length.
        if (c > 0.9995f) {
            k0 = 1 - t; k1 = t;
        } else {
            float th = std::acos(c), s = std::sin(th);
            // For rotations 90 degrees apart th is 45 degrees, as quaternions hold half angles. At
            // t = 0.5 both weights are sin(22.5) / sin(45), about 0.54. A t outside 0..1 continues
            // the turn past the ends.
            k0 = std::sin((1 - t) * th) / s;
            k1 = std::sin(t * th) / s;
        }
        return Quaternion{a.x * k0 + b.x * k1, a.y * k0 + b.y * k1, a.z * k0 + b.z * k1, a.w * k0 + b.w * k1}.normalized();
    }
    static Quaternion Slerp(Quaternion a, Quaternion b, float t) { return SlerpUnclamped(a, b, std::clamp(t, 0.0f, 1.0f)); }
    static Quaternion Lerp(Quaternion a, Quaternion b, float t) {
        t = std::clamp(t, 0.0f, 1.0f);
        if (Dot(a, b) < 0) b = {-b.x, -b.y, -b.z, -b.w};
        // Blends in a straight line and restores unit length, which avoids trigonometry. It
        // follows the same path as Slerp, but the turning speed varies slightly along the way.
        return Quaternion{a.x + (b.x - a.x) * t, a.y + (b.y - a.y) * t, a.z + (b.z - a.z) * t, a.w + (b.w - a.w) * t}.normalized();
    }
    static Quaternion RotateTowards(Quaternion from, Quaternion to, float maxDegrees) {
        float ang = Angle(from, to);
        if (ang < 1e-4f) return to;
        // The step becomes a fraction of the whole angle: with 90 degrees left and maxDegrees 30,
        // t is 1/3. The limit of 1 prevents overshoot, while a negative maxDegrees turns away from
        // the target.
        return SlerpUnclamped(from, to, std::min(1.0f, maxDegrees / ang));
    }
    static Quaternion FromToRotation(Vector3 from, Vector3 to);
    // Rotation whose forward (+Z) is `forward` and whose up is as close to `up` as possible.
    static Quaternion LookRotation(Vector3 forward, Vector3 up = Vector3::up());
};

inline Quaternion Quaternion::FromToRotation(Vector3 from, Vector3 to) {
    Vector3 a = from.normalized(), b = to.normalized();
    float d = Vector3::Dot(a, b);
    if (d > 0.999999f) return identity();
    if (d < -0.999999f) {
        // Opposite directions leave the axis open, so one at right angles to a is chosen. The
        // cross product with right vanishes when a lies along X, and up is used in that case.
        Vector3 axis = Vector3::Cross(Vector3::right(), a);
        if (axis.sqrMagnitude() < 1e-6f) axis = Vector3::Cross(Vector3::up(), a);
        return AngleAxis(180.0f, axis);
    }
    Vector3 c = Vector3::Cross(a, b);
    // The vector (cross, 1 + cosine) points the same way as the half-angle quaternion, so
    // normalising it is enough. Forward to right gives (0, 1, 0, 1), a yaw of 90 after scaling. If
    // an input is zero, the cross and dot products are 0 and the result is identity.
    return Quaternion{c.x, c.y, c.z, 1.0f + d}.normalized();
}

inline Quaternion Quaternion::LookRotation(Vector3 forward, Vector3 up) {
    Vector3 f = forward.normalized();
    if (f.sqrMagnitude() < kEpsilon) return identity();
    Vector3 r = Vector3::Cross(up, f);
    // When up is parallel to f there is no sideways direction, so world forward stands in for up.
    // If f lies along Z as well, that also fails and world right is used. Looking straight up with
    // the default up gives r = (-1, 0, 0).
    if (r.sqrMagnitude() < 1e-8f) r = Vector3::Cross(Vector3::forward(), f).sqrMagnitude() > 1e-8f
                                        ? Vector3::Cross(Vector3::forward(), f) : Vector3::right();
    r = r.normalized();
    // f and r are perpendicular unit vectors, so u already has length 1.
    Vector3 u = Vector3::Cross(f, r);
    // Columns r, u, f form the rotation matrix.
    float m00 = r.x, m01 = u.x, m02 = f.x;
    float m10 = r.y, m11 = u.y, m12 = f.y;
    float m20 = r.z, m21 = u.z, m22 = f.z;
    float tr = m00 + m11 + m22;
    Quaternion q;
    // The trace equals 4w² - 1, so a positive value means w is large enough to divide by, with s =
    // 4w. Otherwise the largest diagonal element selects x, y or z as the divisor, which keeps s
    // away from 0. A yaw of 180 has diagonal (-1, 1, -1): the y branch gets s = 4 and y = 1.
    if (tr > 0) {
        float s = std::sqrt(tr + 1.0f) * 2;
        q = {(m21 - m12) / s, (m02 - m20) / s, (m10 - m01) / s, 0.25f * s};
    } else if (m00 > m11 && m00 > m22) {
        float s = std::sqrt(1.0f + m00 - m11 - m22) * 2;
        q = {0.25f * s, (m01 + m10) / s, (m02 + m20) / s, (m21 - m12) / s};
    } else if (m11 > m22) {
        float s = std::sqrt(1.0f + m11 - m00 - m22) * 2;
        q = {(m01 + m10) / s, 0.25f * s, (m12 + m21) / s, (m02 - m20) / s};
    } else {
        float s = std::sqrt(1.0f + m22 - m00 - m11) * 2;
        q = {(m02 + m20) / s, (m12 + m21) / s, 0.25f * s, (m10 - m01) / s};
    }
    return q.normalized();
}

// Defaults to opaque white. Components are stored as given, without clamping to 0..1.
struct Color {
    float r = 1, g = 1, b = 1, a = 1;
    constexpr Color() = default;
    constexpr Color(float r_, float g_, float b_, float a_ = 1) : r(r_), g(g_), b(b_), a(a_) {}
    constexpr bool operator==(const Color&) const = default;
    static constexpr Color white() { return {1, 1, 1, 1}; }
    static constexpr Color black() { return {0, 0, 0, 1}; }
    static constexpr Color red() { return {1, 0, 0, 1}; }
    static constexpr Color green() { return {0, 1, 0, 1}; }
    static constexpr Color yellow() { return {1, 0.92f, 0.016f, 1}; }
    static constexpr Color clear() { return {0, 0, 0, 0}; }
    static Color Lerp(Color a, Color b, float t) {
        t = std::clamp(t, 0.0f, 1.0f);
        return {a.r + (b.r - a.r) * t, a.g + (b.g - a.g) * t, a.b + (b.b - a.b) * t, a.a + (b.a - a.a) * t};
    }
};

// Column-major 4×4 matrix, as OpenGL expects it.
struct Matrix4x4 {
    // Starts as identity; TRS relies on this for its bottom row, which it leaves unset.
    float m[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};
    float& at(int row, int col) { return m[col * 4 + row]; }
    float at(int row, int col) const { return m[col * 4 + row]; }
    static Matrix4x4 TRS(Vector3 t, Quaternion r, Vector3 s);
    // With column vectors the right-hand matrix acts first, so parent * child takes a child-space
    // point into the parent's space.
    Matrix4x4 operator*(const Matrix4x4& o) const {
        Matrix4x4 out;
        for (int c = 0; c < 4; ++c)
            for (int rr = 0; rr < 4; ++rr) {
                float v = 0;
                for (int k = 0; k < 4; ++k) v += at(rr, k) * o.at(k, c);
                out.at(rr, c) = v;
            }
        return out;
    }
    Vector3 MultiplyPoint(Vector3 p) const {
        float w = at(3, 0) * p.x + at(3, 1) * p.y + at(3, 2) * p.z + at(3, 3);
        Vector3 r{at(0, 0) * p.x + at(0, 1) * p.y + at(0, 2) * p.z + at(0, 3),
                  at(1, 0) * p.x + at(1, 1) * p.y + at(1, 2) * p.z + at(1, 3),
                  at(2, 0) * p.x + at(2, 1) * p.y + at(2, 2) * p.z + at(2, 3)};
        // Division by w makes projection matrices work too; a TRS matrix has w = 1 and is
        // unaffected. With w near 0 the point is returned undivided.
        return std::fabs(w) > kEpsilon ? r / w : r;
    }
};

inline Matrix4x4 Matrix4x4::TRS(Vector3 t, Quaternion q, Vector3 s) {
    Matrix4x4 r;
    // Each column is an axis scaled first and then rotated, so the matrix scales, rotates and
    // translates in that order. With t = (5, 0, 0), a yaw of 90 and scale 2, the point (0, 0, 1)
    // lands at (7, 0, 0).
    Vector3 cx = q * Vector3{s.x, 0, 0}, cy = q * Vector3{0, s.y, 0}, cz = q * Vector3{0, 0, s.z};
    r.at(0, 0) = cx.x; r.at(1, 0) = cx.y; r.at(2, 0) = cx.z;
    r.at(0, 1) = cy.x; r.at(1, 1) = cy.y; r.at(2, 1) = cy.z;
    r.at(0, 2) = cz.x; r.at(1, 2) = cz.y; r.at(2, 2) = cz.z;
    r.at(0, 3) = t.x; r.at(1, 3) = t.y; r.at(2, 3) = t.z;
    return r;
}

// Scalar helpers with the engine's usual meanings.
namespace Mathf {
// A NaN fails both comparisons and passes through unchanged.
inline float Clamp(float v, float lo, float hi) { return v < lo ? lo : (v > hi ? hi : v); }
inline int Clamp(int v, int lo, int hi) { return v < lo ? lo : (v > hi ? hi : v); }
inline float Clamp01(float v) { return Clamp(v, 0.0f, 1.0f); }
inline float Lerp(float a, float b, float t) { return a + (b - a) * Clamp01(t); }
inline float LerpUnclamped(float a, float b, float t) { return a + (b - a) * t; }
// The range may run downwards: 15 between 20 and 10 gives -5 / -10 = 0.5. An empty range gives 0
// instead of dividing by zero.
inline float InverseLerp(float a, float b, float v) { return a != b ? Clamp01((v - a) / (b - a)) : 0.0f; }
// t wrapped into [0, length).
inline float Repeat(float t, float length) { return Clamp(t - std::floor(t / length) * length, 0.0f, length); }
inline float PingPong(float t, float length) {
    // One round trip is twice the length. With length 3, t = 4 gives 3 - |4 - 3| = 2 on the way
    // back, and t = -1 wraps to 5 and gives 1.
    t = Repeat(t, length * 2);
    return length - std::fabs(t - length);
}
// Shortest signed difference between two angles, in (-180, 180].
inline float DeltaAngle(float current, float target) {
    float d = Repeat(target - current, 360.0f);
    // From 350 to 10 the wrapped difference is 20; from 10 to 350 it is 340, which becomes -20.
    if (d > 180.0f) d -= 360.0f;
    return d;
}
inline float MoveTowards(float cur, float target, float maxDelta) {
    // Landing on the target exactly stops the value from swinging back and forth around it.
    if (std::fabs(target - cur) <= maxDelta) return target;
    return cur + (target > cur ? maxDelta : -maxDelta);
}
// Sign with 0 counted as positive, as the engine's scripts expect.
inline float Sign(float v) { return v >= 0 ? 1.0f : -1.0f; }
inline bool Approximately(float a, float b) {
    // The tolerance grows with the values: near 1000 it is about 0.001. The tiny constant lets 0
    // equal 0 under the strict comparison, but beside 0 even 1e-30 counts as different.
    return std::fabs(b - a) < std::max(1e-6f * std::max(std::fabs(a), std::fabs(b)), 1e-37f * 8);
}
inline int RoundToInt(float v) { return static_cast<int>(std::nearbyint(v)); }  // ties to even
// Rounds towards minus infinity, so -1.5 gives -2 where a plain cast gives -1. The result has to
// fit an int, as an out-of-range cast is undefined.
inline int FloorToInt(float v) { return static_cast<int>(std::floor(v)); }
inline int CeilToInt(float v) { return static_cast<int>(std::ceil(v)); }
inline float Abs(float v) { return std::fabs(v); }
inline float Max(float a, float b) { return a > b ? a : b; }
inline float Min(float a, float b) { return a < b ? a : b; }
inline constexpr float Infinity = std::numeric_limits<float>::infinity();
// 2D gradient noise, values of about 0..1 (defined in random.cpp).
float PerlinNoise(float x, float y);
}  // namespace Mathf

}  // namespace engine
