#pragma once
// Drawing of the canvases, called by the renderer once the cameras have drawn.

namespace engine {

class Engine;
class Renderer;

void DrawCanvases(Engine& e, Renderer& r);

}  // namespace engine
