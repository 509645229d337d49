#pragma once
// GLSL sources of the renderer. Each body is valid as GLSL 3.30 core and as GLSL ES 3.00;
// only the version line that the renderer puts in front differs.

namespace engine::detail {

// Meshes, text and particles: per-vertex sun and ambient light (uLit 0 for unlit), fog.
inline constexpr const char* kMeshVS = R"(
layout(location = 0) in vec3 aPos;
layout(location = 1) in vec3 aNormal;
layout(location = 2) in vec2 aUV;
layout(location = 3) in vec4 aColor;
uniform mat4 uMVP;
uniform mat4 uModel;
uniform vec3 uSunDir;
uniform vec3 uSunColor;
uniform vec3 uAmbient;
uniform float uLit;
uniform vec4 uTexST;
uniform vec3 uCamPos;
uniform vec4 uFog;
out vec2 vUV;
out vec4 vColor;
out vec3 vLight;
out float vFog;
void main() {
    gl_Position = uMVP * vec4(aPos, 1.0);
    vec3 wp = (uModel * vec4(aPos, 1.0)).xyz;
    vec3 n = normalize(mat3(uModel) * aNormal);
    float d = max(dot(n, -uSunDir), 0.0);
    vLight = mix(vec3(1.0), uAmbient + uSunColor * d, uLit);
    vUV = aUV * uTexST.xy + uTexST.zw;
    vColor = aColor;
    float dist = length(wp - uCamPos);
    vFog = uFog.x < 0.5 ? 1.0 : (uFog.x < 1.5 ? clamp((uFog.z - dist) / max(uFog.z - uFog.y, 0.001), 0.0, 1.0)
                                               : exp(-uFog.w * dist));
}
)";

inline constexpr const char* kMeshFS = R"(
precision mediump float;
in vec2 vUV;
in vec4 vColor;
in vec3 vLight;
in float vFog;
uniform sampler2D uTex;
uniform vec4 uColor;
uniform vec3 uFogColor;
out vec4 fragColor;
void main() {
    vec4 c = texture(uTex, vUV) * uColor * vColor;
    c.rgb = mix(uFogColor, c.rgb * vLight, vFog);
    fragColor = c;
}
)";

// The same for materials without a texture: a sample of the white texture is the dearest
// part of the pixel on a software rasteriser.
inline constexpr const char* kMeshFlatFS = R"(
precision mediump float;
in vec4 vColor;
in vec3 vLight;
in float vFog;
uniform vec4 uColor;
uniform vec3 uFogColor;
out vec4 fragColor;
void main() {
    vec4 c = uColor * vColor;
    c.rgb = mix(uFogColor, c.rgb * vLight, vFog);
    fragColor = c;
}
)";

// Terrain: up to four layers blended by the weights in the vertex colour, tiled in world metres.
inline constexpr const char* kTerrainVS = R"(
layout(location = 0) in vec3 aPos;
layout(location = 1) in vec3 aNormal;
layout(location = 3) in vec4 aWeights;
uniform mat4 uMVP;
uniform vec3 uOrigin;
uniform vec3 uSunDir;
uniform vec3 uSunColor;
uniform vec3 uAmbient;
uniform vec3 uCamPos;
uniform vec4 uFog;
out vec2 vXZ;
out vec4 vW;
out vec3 vLight;
out float vFog;
void main() {
    vec3 wp = aPos + uOrigin;
    gl_Position = uMVP * vec4(wp, 1.0);
    vLight = uAmbient + uSunColor * max(dot(normalize(aNormal), -uSunDir), 0.0);
    vXZ = aPos.xz;
    vW = aWeights;
    float dist = length(wp - uCamPos);
    vFog = uFog.x < 0.5 ? 1.0 : (uFog.x < 1.5 ? clamp((uFog.z - dist) / max(uFog.z - uFog.y, 0.001), 0.0, 1.0)
                                               : exp(-uFog.w * dist));
}
)";

// Its fragment shader is made for each set of layers a triangle blends (renderer.cpp).

// Sky: a full-viewport quad whose normals carry the view rays of its corners.
inline constexpr const char* kSkyVS = R"(
layout(location = 0) in vec3 aPos;
layout(location = 1) in vec3 aRay;
out vec3 vRay;
void main() {
    gl_Position = vec4(aPos.xy, 0.99999, 1.0);
    vRay = aRay;
}
)";

inline constexpr const char* kSkyFS = R"(
precision mediump float;
in vec3 vRay;
uniform vec3 uTop;
uniform vec3 uHorizon;
uniform vec3 uGround;
out vec4 fragColor;
void main() {
    float y = normalize(vRay).y;
    vec3 c = y >= 0.0 ? mix(uHorizon, uTop, pow(y, 0.6)) : mix(uHorizon, uGround, min(1.0, -y * 4.0));
    fragColor = vec4(c, 1.0);
}
)";

// Screen-space quads of the UI, in window pixels.
inline constexpr const char* kUiVS = R"(
layout(location = 0) in vec3 aPos;
layout(location = 2) in vec2 aUV;
layout(location = 3) in vec4 aColor;
uniform vec2 uScreen;
out vec2 vUV;
out vec4 vColor;
void main() {
    gl_Position = vec4(aPos.xy / uScreen * 2.0 - 1.0, 0.0, 1.0);
    vUV = aUV;
    vColor = aColor;
}
)";

inline constexpr const char* kUiFS = R"(
precision mediump float;
in vec2 vUV;
in vec4 vColor;
uniform sampler2D uTex;
out vec4 fragColor;
void main() { fragColor = texture(uTex, vUV) * vColor; }
)";

// Untextured UI quads (panels, bars).
inline constexpr const char* kUiFlatFS = R"(
precision mediump float;
in vec4 vColor;
out vec4 fragColor;
void main() { fragColor = vColor; }
)";

}  // namespace engine::detail
