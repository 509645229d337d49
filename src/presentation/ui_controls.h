#pragma once
// A plain caption button for the race display's controls that the cameras and the replay add.

#include <string>

#include "platform/core/engine.h"
#include "platform/ui/widgets.h"

namespace presentation {

// A button below `parent` (a UI object), placed at `anchor` of the parent with its pivot there.
engine::Button* MakeButton(engine::Engine& e, engine::GameObject& parent, const std::string& name,
                           const std::string& caption, engine::Vector2 anchor, engine::Vector2 size,
                           engine::Vector2 pos, float fontSize = 24);

}  // namespace presentation
