/*
 * Turns a stored setting into a render scale and, in automatic mode, steers that scale by measured
 * frame times. ChooseRenderScale interprets the value once; AutoRenderScale then gathers frames
 * until a period is full and passes their median to NextAutoRenderScale, which moves at most one
 * step.
 */
#include "platform/render/render_scale.h"

#include <algorithm>
#include <cmath>
#include <sstream>

namespace engine {

namespace {
std::string Show(float v) {
    std::ostringstream s;
    s << v;
    return s.str();
}
}  // namespace

bool IsValidRenderScale(float v, const RenderScaleRules& rules) {
    return v == 0 || (v >= rules.minFixed && v <= rules.maxScale);
}

RenderScaleChoice ChooseRenderScale(const SettingsStore::Value* stored, const RenderScaleRules& rules) {
    RenderScaleChoice c;
    if (!stored) return c;
    float v = 0;
    if (auto* f = std::get_if<float>(stored))
        v = *f;
    else if (auto* i = std::get_if<int>(stored))
        v = static_cast<float>(*i);
    else {
        c.problem = "RenderScale is not a number ('" + std::get<std::string>(*stored) + "'); drawing at full resolution";
        return c;
    }
    // Must come before the clamp, which would let a NaN through.
    if (!std::isfinite(v)) {
        c.problem = "RenderScale is not a finite number; drawing at full resolution";
        return c;
    }
    if (v == 0) {
        c.automatic = true;
        c.scale = rules.maxScale;
        return c;
    }
    // With the default rules 0.3 becomes 0.5 and sets a problem text, while 0.75 is kept as it is.
    c.scale = std::clamp(v, rules.minFixed, rules.maxScale);
    if (c.scale != v)
        c.problem = "RenderScale " + Show(v) + " is out of range (0 for automatic, or " + Show(rules.minFixed) + " to " +
                    Show(rules.maxScale) + "); using " + Show(c.scale);
    return c;
}

float NextAutoRenderScale(float scale, float medianMs, const RenderScaleRules& rules) {
    float next = scale;
    if (medianMs > rules.slowFrameMs) next = scale - rules.step;
    else if (medianMs < rules.fastFrameMs) next = scale + rules.step;
    // Whole tenths, so that repeated steps do not drift.
    next = std::round(next / rules.step) * rules.step;
    // From 0.8, a median of 20 ms gives 0.7 and one of 10 ms gives 0.9; between the two limits the
    // scale holds.
    return std::clamp(next, rules.minAuto, rules.maxScale);
}

bool AutoRenderScale::AddFrame(float frameMs) {
    // The negated comparison also rejects NaN, which would otherwise poison the sum.
    if (!(frameMs >= 0) || frameMs > rules_.stallMs) return false;
    frames_.push_back(frameMs);
    elapsedMs_ += frameMs;
    if (elapsedMs_ < rules_.decisionPeriod * 1000.0f) return false;
    // Only the middle element needs its sorted place; with an even count it is the upper of the
    // two middle ones.
    auto mid = frames_.begin() + static_cast<std::ptrdiff_t>(frames_.size() / 2);
    std::nth_element(frames_.begin(), mid, frames_.end());
    scale_ = NextAutoRenderScale(scale_, *mid, rules_);
    frames_.clear();
    elapsedMs_ = 0;
    return true;
}

void AutoRenderScale::Reset(float scale) {
    scale_ = std::clamp(scale, rules_.minAuto, rules_.maxScale);
    frames_.clear();
    elapsedMs_ = 0;
}

}  // namespace engine
