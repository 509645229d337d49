#pragma once
// The render scale of the 3D view: the world is drawn at `scale` × the window's size and
// stretched onto it, while the UI stays at full resolution. Fixed (0.5..1) or automatic,
// where it follows the frame time to hold about 60 frames per second.

#include <string>
#include <vector>

#include "platform/core/settings.h"

namespace engine {

struct RenderScaleRules {
    float minFixed = 0.5f;         // lowest fixed scale
    float minAuto = 0.6f;          // the automatic scale goes no lower
    float maxScale = 1.0f;         // full resolution
    float step = 0.1f;             // automatic change per decision
    float slowFrameMs = 17.5f;     // ms, median above this: lower the scale
    float fastFrameMs = 12.0f;     // ms, median below this: raise it
    float decisionPeriod = 1.0f;   // s of wall time between decisions
    float stallMs = 250.0f;        // ms, longer frames are loading stalls and not counted
};

// What a stored or given value asks for.
struct RenderScaleChoice {
    bool automatic = false;
    float scale = 1;      // the fixed scale; for automatic, where it starts
    std::string problem;  // why the value was not taken as it stands (empty: it was)
};

// The "RenderScale" settings value (null: not set): 1 = full resolution, 0.5..1 fixed,
// 0 automatic. Out of range is clamped, a non-number or non-finite value gives 1; both say
// why in `problem`.
RenderScaleChoice ChooseRenderScale(const SettingsStore::Value* stored, const RenderScaleRules& rules = {});
// True for values the command line accepts: 0 or 0.5..1.
bool IsValidRenderScale(float v, const RenderScaleRules& rules = {});

// The automatic scale after a second whose median frame time was `medianMs`.
float NextAutoRenderScale(float scale, float medianMs, const RenderScaleRules& rules = {});

// Collects frame times and, once per decision period, moves the automatic scale.
class AutoRenderScale {
public:
    explicit AutoRenderScale(const RenderScaleRules& rules = {}) : rules_(rules) {}
    // Adds one frame's wall time; true when the scale was reconsidered (it may stay).
    bool AddFrame(float frameMs);
    float scale() const { return scale_; }
    void Reset(float scale);

private:
    RenderScaleRules rules_;
    float scale_ = 1;
    float elapsedMs_ = 0;  // ms collected since the last decision
    std::vector<float> frames_;  // ms
};

}  // namespace engine
