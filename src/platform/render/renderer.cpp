/*
 * Draws a frame with OpenGL in two stages. Render refreshes light, render scale and target, then
 * for each camera culls, sorts and draws opaque meshes, terrain, sky, blended meshes, text and
 * particles, and finally lets the canvases queue their quads. Present then draws that 2D queue
 * over the picture. GPU copies of meshes and textures are made when first drawn and renewed when
 * their version changes. The helpers share GL state such as the bound program, depth mask and
 * active texture unit, so their order matters.
 */
#include "platform/render/renderer.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstring>
#include <map>
#include <optional>
#include <unordered_map>

#include "platform/physics/terrain.h"
#include "platform/render/gl.h"
#include "platform/render/gpu_trash.h"
#include "platform/render/light.h"
#include "platform/render/mesh_renderer.h"
#include "platform/render/particle_system.h"
#include "platform/render/render_scale.h"
#include "platform/render/shaders.h"
#include "platform/render/terrain_renderer.h"
#include "platform/render/text_mesh.h"
#include "platform/ui/ui_draw.h"

namespace engine {

using namespace gl;

namespace {

// The one vertex format for meshes, terrain, sky, particles and UI. The last four bytes are a
// colour for most of them but layer weights for terrain, and the sky puts its view ray where the
// normal goes.
struct Vertex {
    float px, py, pz;
    float nx, ny, nz;
    float u, v;
    uint8_t r, g, b, a;
};
// SetupVertexLayout has the offsets 12, 24 and 32 written out, so padding or a new field must not
// change the layout unnoticed.
static_assert(sizeof(Vertex) == 36);

// Rounds instead of truncating: 0.5 gives 127.5 and so 128. Values outside 0..1 are clamped first,
// as the cast to a byte would wrap them.
uint8_t B(float v) { return static_cast<uint8_t>(std::lround(std::clamp(v, 0.0f, 1.0f) * 255.0f)); }

// Records the attributes into the vertex array bound now, reading from the array buffer bound now;
// both must be bound before the call. The attribute numbers 0 to 3 have to agree with the vertex
// shaders.
void SetupVertexLayout() {
    auto stride = static_cast<GLsizei>(sizeof(Vertex));
    glEnableVertexAttribArray(0);
    glVertexAttribPointer(0, 3, GL_FLOAT, GL_FALSE, stride, reinterpret_cast<void*>(0));
    glEnableVertexAttribArray(1);
    glVertexAttribPointer(1, 3, GL_FLOAT, GL_FALSE, stride, reinterpret_cast<void*>(12));
    glEnableVertexAttribArray(2);
    glVertexAttribPointer(2, 2, GL_FLOAT, GL_FALSE, stride, reinterpret_cast<void*>(24));
    glEnableVertexAttribArray(3);
    // Normalised, so the shader receives the bytes 0..255 as 0..1.
    glVertexAttribPointer(3, 4, GL_UNSIGNED_BYTE, GL_TRUE, stride, reinterpret_cast<void*>(32));
}

// A linked program with its uniform locations, looked up by name once and then remembered.
struct Program {
    GLuint id = 0;
    std::unordered_map<std::string, GLint> locs;
    GLint loc(const char* name) {
        auto it = locs.find(name);
        if (it != locs.end()) return it->second;
        GLint l = glGetUniformLocation(id, name);
        // A name the program does not use gives -1, which is remembered too. OpenGL ignores writes
        // to location -1, so shared setup code may set uniforms that a simpler program lacks.
        locs.emplace(name, l);
        return l;
    }
};

// Logs a failure but still returns the shader id, so the caller carries on and a broken shader
// shows up again as a link error instead of stopping the program.
GLuint Compile(GLenum type, const char* body) {
    std::string src = std::string("#version 330 core\n") + body;  // the bodies are also GLSL ES 3.00
    GLuint s = glCreateShader(type);
    const char* p = src.c_str();
    glShaderSource(s, 1, &p, nullptr);
    glCompileShader(s);
    GLint ok = 0;
    glGetShaderiv(s, GL_COMPILE_STATUS, &ok);
    if (!ok) {
        char log[2048] = {};
        glGetShaderInfoLog(s, sizeof log, nullptr, log);
        Log::Error("Shader compile failed: ", log);
    }
    return s;
}

Program Link(const char* vs, const char* fs) {
    Program p;
    p.id = glCreateProgram();
    GLuint v = Compile(GL_VERTEX_SHADER, vs), f = Compile(GL_FRAGMENT_SHADER, fs);
    glAttachShader(p.id, v);
    glAttachShader(p.id, f);
    glLinkProgram(p.id);
    GLint ok = 0;
    glGetProgramiv(p.id, GL_LINK_STATUS, &ok);
    if (!ok) {
        char log[2048] = {};
        glGetProgramInfoLog(p.id, sizeof log, nullptr, log);
        Log::Error("Shader link failed: ", log);
    }
    // An attached shader is only marked here; OpenGL frees it when the program itself is deleted.
    glDeleteShader(v);
    glDeleteShader(f);
    return p;
}

// Frustum planes (a·x + b·y + c·z + d >= 0 inside) from a view-projection matrix.
struct Frustum {
    // Ordered left, right, bottom, top, near, far. Each plane is the matrix's last row plus or
    // minus one of the first three: for i = 0, plane 0 stands for w + x >= 0 and plane 1 for w - x
    // >= 0.
    float p[6][4];
    explicit Frustum(const Matrix4x4& m) {
        for (int i = 0; i < 3; ++i)
            for (int s = 0; s < 2; ++s) {
                float sign = s == 0 ? 1.0f : -1.0f;
                float* pl = p[i * 2 + s];
                for (int c = 0; c < 4; ++c) pl[c] = m.at(3, c) + sign * m.at(i, c);
            }
    }
    bool Visible(const Bounds& b) const {
        if (b.extents == Vector3::zero() && b.center == Vector3::zero()) return true;  // unknown: draw
        for (auto& pl : p) {
            // r is the box's reach along the plane normal, d the signed distance of its centre.
            // The planes are not of unit length, but both values scale alike, so the sign of d + r
            // holds. A box is rejected only when wholly behind one plane; some boxes off a corner
            // of the frustum are still drawn.
            float r = std::fabs(pl[0]) * b.extents.x + std::fabs(pl[1]) * b.extents.y + std::fabs(pl[2]) * b.extents.z;
            float d = pl[0] * b.center.x + pl[1] * b.center.y + pl[2] * b.center.z + pl[3];
            if (d + r < 0) return false;
        }
        return true;
    }
};

// Filled once per frame by Render and copied into each lit program by SetLightUniforms. fog holds
// the mode (0 off, 1 linear, 2 otherwise), start, end and density, in that order.
struct FrameLight {
    Vector3 sunDir{0.3f, -0.8f, 0.5f};
    Vector3 sunColor{1, 0.96f, 0.88f};
    Vector3 ambient{0.4f, 0.42f, 0.45f};
    float fog[4] = {0, 0, 0, 0};
    Vector3 fogColor{0.7f, 0.75f, 0.8f};
};

// Which of the four terrain layers a triangle blends (bit l: layer l has weight at one of
// its corners). A layer without weight at any corner has none inside either, so its texture
// is not sampled there: most of a track's ground is one or two layers.
constexpr int kLayerSets = 16;

// One terrain chunk: full-resolution vertices plus a skirt ring; per detail level, an index
// range for each layer set.
struct TerrainChunk {
    detail::GpuHandle gpu;
    Bounds bounds;  // world
    // Indexed by detail level, then layer set. The values count indices, not bytes or triangles,
    // into the chunk's single index buffer.
    uint32_t first[4][kLayerSets] = {}, count[4][kLayerSets] = {};
};

// The terrain's fragment shader for one layer set: samples only the layers in the set.
std::string TerrainFragmentShader(int set) {
    static const char* comp[4] = {"x", "y", "z", "w"};
    // Two layers' tile sizes share one vec4, which is why layers 1 and 3 read the zw half.
    static const char* tile[4] = {"uTile01.xy", "uTile01.zw", "uTile23.xy", "uTile23.zw"};
    std::string body = R"(
precision mediump float;
in vec2 vXZ;
in vec4 vW;
in vec3 vLight;
in float vFog;
uniform sampler2D uLayer0;
uniform sampler2D uLayer1;
uniform sampler2D uLayer2;
uniform sampler2D uLayer3;
uniform vec4 uTile01;
uniform vec4 uTile23;
uniform vec4 uTint;
uniform vec3 uFogColor;
out vec4 fragColor;
void main() {
)";
    auto sample = [&](int l) { return "texture(uLayer" + std::to_string(l) + ", vXZ / " + tile[l] + ").rgb"; };
    int n = 0, only = 0;
    for (int l = 0; l < 4; ++l)
        if (set >> l & 1) ++n, only = l;
    // No layer has weight, as when all of them were dropped as traces: layer 0 is shown plain
    // instead of black. With exactly one layer no weights are needed either, since dividing by
    // their sum would cancel them.
    if (n == 0) {
        body += "    vec3 c = " + sample(0) + ";\n";
    } else if (n == 1) {
        body += "    vec3 c = " + sample(only) + ";\n";
    } else {
        std::string sum, mix;
        for (int l = 0; l < 4; ++l) {
            if (!(set >> l & 1)) continue;
            // For set 5 (layers 0 and 2) the sum becomes "vW.x + vW.z" and only uLayer0 and
            // uLayer2 enter the mix.
            std::string w = std::string("vW.") + comp[l];
            sum += (sum.empty() ? "" : " + ") + w;
            mix += (mix.empty() ? "" : " + ") + sample(l) + " * " + w;
        }
        body += "    float s = " + sum + ";\n";
        // Dividing by the sum keeps the brightness even where the weights do not add up to 1; the
        // threshold avoids dividing by almost zero.
        body += "    vec3 c = s > 0.0001 ? (" + mix + ") / s : " + sample(0) + ";\n";
    }
    body += R"(    c *= uTint.rgb * vLight;
    fragColor = vec4(mix(uFogColor, c, vFog), 1.0);
}
)";
    return body;
}

// What a terrain's chunks were built from. DrawTerrain compares these fields with the current ones
// and rebuilds everything on any difference; the null data pointer makes the first comparison
// fail.
struct TerrainCache {
    uint64_t dataVersion = ~0ull;
    const TerrainData* data = nullptr;
    Vector3 origin;
    int chunkCells = 0;
    std::vector<TerrainChunk> chunks;
};

// The inputs of the last text layout beside the mesh made from them. Colour is left out because it
// travels in the material and needs no new layout.
struct TextCache {
    std::string text;
    float size = 0, spacing = 0;
    TextAnchor anchor{};
    const Font* font = nullptr;
    Mesh mesh;
};

// The offscreen colour and depth the cameras draw into below full render scale.
struct SceneTarget {
    // fbo is 0 when there is no usable target, which is also how EnsureTarget reports failure to
    // Render.
    GLuint fbo = 0, color = 0, depth = 0;
    int width = 0, height = 0;  // px
};

constexpr const char* kRenderScaleKey = "RenderScale";

struct Cmd2D {
    std::shared_ptr<Texture> tex;
    std::vector<Quad2D> quads;
    // In window pixels from the lower-left corner; a width or height of zero means no clipping.
    Rect clip{0, 0, 0, 0};
};

}  // namespace

struct Renderer::Impl {
    Program mesh, sky, ui;
    Program meshFlat;  // the mesh program for materials without a texture
    Program uiFlat;    // and the UI's, for quads without one
    // DrawMesh and DrawParticles must set both before calling UseMaterial, which uploads them to
    // whichever program the material picks.
    Matrix4x4 meshMVP, meshModel;  // of what is drawn next with UseMaterial
    Program terrain[kLayerSets];  // by layer set, linked when first drawn
    GLuint streamVao = 0, streamVbo = 0, streamIbo = 0;
    uint32_t streamIboQuads = 0;
    std::shared_ptr<Texture> particleTex;
    std::shared_ptr<Material> particleMat;
    std::unordered_map<const TerrainRenderer*, TerrainCache> terrains;
    std::unordered_map<const TextMesh*, TextCache> texts;
    std::vector<Cmd2D> cmds2D;
    Rect clip2D{0, 0, 0, 0};
    FrameLight light;
    int width = 1, height = 1;
    // Points at the owning Renderer's counters. The drawing helpers use it unchecked, so it is set
    // first thing in the constructor.
    RenderStats* stats = nullptr;

    SceneTarget target;
    RenderScaleChoice scaleChoice;
    std::optional<SettingsStore::Value> scaleStored;  // the settings value the choice was made from
    std::optional<float> scaleOverride;
    AutoRenderScale autoScale;
    std::optional<std::chrono::steady_clock::time_point> lastFrame;
    float scale = 1;  // of the last frame

    float UpdateRenderScale(SettingsStore& settings);
    void EnsureTarget(int w, int h);
    void ReleaseTarget();

    void BindTexture(const std::shared_ptr<Texture>& t, int unit);
    void UploadMesh(Mesh& m);
    void StreamQuads(const std::vector<Vertex>& verts, size_t quads);
    void EnsureQuadIndices(uint32_t quads);
    void SetLightUniforms(Program& p, Vector3 camPos);
    void DrawMesh(Mesh& m, const std::vector<std::shared_ptr<Material>>& mats, const Matrix4x4& model,
                  const Matrix4x4& vp, Vector3 camPos);
    void UseMaterial(const Material& mat);
    void DrawSky(const Camera& cam);
    void BuildTerrain(const TerrainRenderer& tr, TerrainCache& tc, const TerrainData& d);
    void DrawTerrain(const TerrainRenderer& tr, const Matrix4x4& vp, const Frustum& fr, Vector3 camPos);
    void DrawParticles(const std::vector<ParticleSystem*>& systems, const Camera& cam, const Matrix4x4& vp);
    void DrawText(const TextMesh& t, const Matrix4x4& vp, Vector3 camPos);
    void Flush2D();
};

// GPU objects of an earlier context (another engine's window) are forgotten, not deleted.
static void Validate(detail::GpuHandle& h) {
    // An id from another context may name a different object in this one, so it must be neither
    // used nor deleted. Zeroing the ids, version and capacities makes the next use create and fill
    // new objects.
    if (h.generation == gl::generation()) return;
    h.vao = h.vbo = h.ibo = h.tex = 0;
    h.uploadedVersion = 0;
    h.capacityBytes = h.indexCapacityBytes = 0;
    h.generation = gl::generation();
}

// Deletes GPU objects whose owners are gone, at a moment when the context is in use. Entries of
// another context generation are dropped without a GL call, since their numbers may belong to live
// objects here.
static void EmptyTrash() {
    for (auto& o : detail::GpuTrash()) {
        if (o.generation != gl::generation()) continue;
        if (o.vao) glDeleteVertexArrays(1, &o.vao);
        if (o.vbo) glDeleteBuffers(1, &o.vbo);
        if (o.ibo) glDeleteBuffers(1, &o.ibo);
        if (o.tex) glDeleteTextures(1, &o.tex);
    }
    detail::GpuTrash().clear();
}

// Leaves the texture bound and its unit active. A null pointer stands for plain white, so a shader
// always has something to sample.
void Renderer::Impl::BindTexture(const std::shared_ptr<Texture>& tp, int unit) {
    Texture& t = tp ? *tp : *Texture::White();
    Validate(t.gpu);
    glActiveTexture(static_cast<GLenum>(GL_TEXTURE0 + unit));
    if (!t.gpu.tex) glGenTextures(1, &t.gpu.tex);
    glBindTexture(GL_TEXTURE_2D, t.gpu.tex);
    if (t.gpu.uploadedVersion != t.version()) {
        // Rows are handed over without padding between them.
        glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
        glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, t.width(), t.height(), 0, GL_RGBA, GL_UNSIGNED_BYTE, t.pixels().data());
        // Wrap and filter are applied together with the pixels, so they are read only when the
        // texture's version differs from the uploaded one.
        GLint wrap = t.wrap == TextureWrap::Repeat ? GL_REPEAT : GL_CLAMP_TO_EDGE;
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, wrap);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, wrap);
        bool lin = t.filter != TextureFilter::Point;
        if (t.mipmaps) {
            glGenerateMipmap(GL_TEXTURE_2D);
            GLint min = t.filter == TextureFilter::Trilinear ? GL_LINEAR_MIPMAP_LINEAR
                        : lin                                ? GL_LINEAR_MIPMAP_NEAREST
                                                             : GL_NEAREST_MIPMAP_NEAREST;
            glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, min);
        } else {
            glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, lin ? GL_LINEAR : GL_NEAREST);
        }
        // Enlarging never uses mipmaps, so only linear or nearest is valid here, even for a
        // trilinear texture.
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, lin ? GL_LINEAR : GL_NEAREST);
        t.gpu.uploadedVersion = t.version();
    }
}

// Brings the GPU copy up to date with the mesh's version. It may return early without binding
// anything, so the caller binds the vertex array itself.
void Renderer::Impl::UploadMesh(Mesh& m) {
    Validate(m.gpu);
    if (m.gpu.vao && m.gpu.uploadedVersion == m.version()) return;
    if (!m.gpu.vao) {
        glGenVertexArrays(1, &m.gpu.vao);
        glGenBuffers(1, &m.gpu.vbo);
        glGenBuffers(1, &m.gpu.ibo);
        glBindVertexArray(m.gpu.vao);
        glBindBuffer(GL_ARRAY_BUFFER, m.gpu.vbo);
        glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, m.gpu.ibo);
        SetupVertexLayout();
    } else {
        // The vertex array remembers its index buffer, so binding it restores that one. The array
        // buffer binding is not part of it and must be set by hand.
        glBindVertexArray(m.gpu.vao);
        glBindBuffer(GL_ARRAY_BUFFER, m.gpu.vbo);
    }
    std::vector<Vertex> v(m.vertices.size());
    for (size_t i = 0; i < v.size(); ++i) {
        Vector3 p = m.vertices[i];
        // Normals, texture coordinates and colours may be shorter than the vertex list; the rest
        // get up, (0, 0) and white.
        Vector3 n = i < m.normals.size() ? m.normals[i] : Vector3::up();
        Vector2 uv = i < m.uvs.size() ? m.uvs[i] : Vector2{};
        Color c = i < m.colors.size() ? m.colors[i] : Color::white();
        v[i] = {p.x, p.y, p.z, n.x, n.y, n.z, uv.x, uv.y, B(c.r), B(c.g), B(c.b), B(c.a)};
    }
    auto vb = static_cast<uint32_t>(v.size() * sizeof(Vertex));
    auto ib = static_cast<uint32_t>(m.indices.size() * sizeof(uint32_t));
    GLenum usage = m.dynamic ? GL_DYNAMIC_DRAW : GL_STATIC_DRAW;
    // A dynamic mesh that still fits overwrites its buffer in place, which spares a new allocation
    // when text changes from one score to the next. The capacity remembers the largest block
    // allocated, not the current use, so a mesh may shrink and grow again within it. Empty data
    // takes the other branch.
    if (m.dynamic && vb <= m.gpu.capacityBytes && vb > 0)
        glBufferSubData(GL_ARRAY_BUFFER, 0, vb, v.data());
    else {
        glBufferData(GL_ARRAY_BUFFER, vb, v.data(), usage);
        m.gpu.capacityBytes = vb;
    }
    if (m.dynamic && ib <= m.gpu.indexCapacityBytes && ib > 0)
        glBufferSubData(GL_ELEMENT_ARRAY_BUFFER, 0, ib, m.indices.data());
    else {
        glBufferData(GL_ELEMENT_ARRAY_BUFFER, ib, m.indices.data(), usage);
        m.gpu.indexCapacityBytes = ib;
    }
    m.gpu.uploadedVersion = m.version();
}

// Grows the shared index buffer, which holds the same pattern for any set of quads. Quad 1 uses
// vertices 4 to 7 and gets the indices 4, 5, 6, 4, 6, 7, so callers must supply four corners per
// quad in order around its edge.
void Renderer::Impl::EnsureQuadIndices(uint32_t quads) {
    if (quads <= streamIboQuads) return;
    uint32_t n = std::max(quads, 4096u);
    std::vector<uint32_t> idx(static_cast<size_t>(n) * 6);
    for (uint32_t q = 0; q < n; ++q) {
        uint32_t b = q * 4;
        uint32_t* o = &idx[static_cast<size_t>(q) * 6];
        o[0] = b; o[1] = b + 1; o[2] = b + 2; o[3] = b; o[4] = b + 2; o[5] = b + 3;
    }
    // The index buffer binding belongs to the vertex array. Binding streamVao first makes the
    // upload reach streamIbo and not the buffer of the mesh drawn last.
    glBindVertexArray(streamVao);
    glBufferData(GL_ELEMENT_ARRAY_BUFFER, static_cast<GLsizeiptr>(idx.size() * 4), idx.data(), GL_STATIC_DRAW);
    streamIboQuads = n;
}

// Draws quads that live for one draw call. The caller has already chosen the program, its uniforms
// and the blend, depth and culling state, and verts holds four entries per quad.
void Renderer::Impl::StreamQuads(const std::vector<Vertex>& verts, size_t quads) {
    EnsureQuadIndices(static_cast<uint32_t>(quads));
    glBindVertexArray(streamVao);
    glBindBuffer(GL_ARRAY_BUFFER, streamVbo);
    // Asking for new storage each time lets the driver keep the old contents for draws still under
    // way instead of waiting for them.
    glBufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(verts.size() * sizeof(Vertex)), verts.data(), GL_STREAM_DRAW);
    glDrawElements(GL_TRIANGLES, static_cast<GLsizei>(quads * 6), GL_UNSIGNED_INT, nullptr);
    stats->drawCalls++;
    stats->triangles += static_cast<long>(quads * 2);
}

// Uniform calls write to the program in use, so p must be the one made current just before. The
// values stay with that program until they are set again.
void Renderer::Impl::SetLightUniforms(Program& p, Vector3 camPos) {
    glUniform3f(p.loc("uSunDir"), light.sunDir.x, light.sunDir.y, light.sunDir.z);
    glUniform3f(p.loc("uSunColor"), light.sunColor.x, light.sunColor.y, light.sunColor.z);
    glUniform3f(p.loc("uAmbient"), light.ambient.x, light.ambient.y, light.ambient.z);
    glUniform3f(p.loc("uCamPos"), camPos.x, camPos.y, camPos.z);
    glUniform4f(p.loc("uFog"), light.fog[0], light.fog[1], light.fog[2], light.fog[3]);
    glUniform3f(p.loc("uFogColor"), light.fogColor.x, light.fogColor.y, light.fogColor.z);
}

// Makes the material's program current and sets its uniforms and the blend, depth-write and
// culling state. Each of these is set in both directions, so nothing leaks from the material
// before; code that needs something else must change it after this call.
void Renderer::Impl::UseMaterial(const Material& mat) {
    // White times the colour is just the colour, so the plain white texture takes the cheaper
    // program without a texture lookup.
    bool textured = mat.mainTexture && mat.mainTexture != Texture::White();
    Program& p = textured ? mesh : meshFlat;
    glUseProgram(p.id);
    glUniformMatrix4fv(p.loc("uMVP"), 1, GL_FALSE, meshMVP.m);
    glUniformMatrix4fv(p.loc("uModel"), 1, GL_FALSE, meshModel.m);
    glUniform4f(p.loc("uColor"), mat.color.r, mat.color.g, mat.color.b, mat.color.a);
    glUniform1f(p.loc("uLit"), mat.shader == Shader::Opaque || mat.shader == Shader::Transparent ? 1.0f : 0.0f);
    if (textured) {
        glUniform4f(p.loc("uTexST"), mat.mainTextureScale.x, mat.mainTextureScale.y, mat.mainTextureOffset.x,
                    mat.mainTextureOffset.y);
        BindTexture(mat.mainTexture, 0);
    }
    if (mat.blended()) {
        glEnable(GL_BLEND);
        // Blended surfaces are still hidden by nearer opaque ones but write no depth, so they
        // cannot cut holes in blended things drawn after them.
        glDepthMask(GL_FALSE);
        // Additive adds light to the picture without darkening it; the other blended shaders cover
        // what is behind them by their alpha.
        if (mat.shader == Shader::Additive)
            glBlendFunc(GL_SRC_ALPHA, GL_ONE);
        else
            glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
    } else {
        glDisable(GL_BLEND);
        glDepthMask(GL_TRUE);
    }
    if (mat.doubleSided)
        glDisable(GL_CULL_FACE);
    else
        glEnable(GL_CULL_FACE);
}

void Renderer::Impl::DrawMesh(Mesh& m, const std::vector<std::shared_ptr<Material>>& mats, const Matrix4x4& model,
                              const Matrix4x4& vp, Vector3 camPos) {
    if (m.vertices.empty() || m.indices.empty()) return;
    UploadMesh(m);
    meshMVP = vp * model;
    meshModel = model;
    (void)camPos;
    glBindVertexArray(m.gpu.vao);
    static const Material fallback("Default");
    for (int s = 0; s < m.subMeshCount(); ++s) {
        SubMesh sm = m.GetSubMesh(s);
        // An empty range or one past the end of the indices is skipped, since the GPU would read
        // beyond the buffer.
        if (sm.indexCount == 0 || sm.firstIndex + sm.indexCount > m.indices.size()) continue;
        // With two materials and three sub-meshes the picks are 0, 1 and 1. A null entry falls
        // back to the default material below.
        const Material* mat = mats.empty() ? &fallback
                                           : mats[std::min(static_cast<size_t>(s), mats.size() - 1)].get();
        UseMaterial(mat ? *mat : fallback);
        glBindVertexArray(m.gpu.vao);
        // With a bound index buffer the last argument is an offset in bytes, hence four per index.
        glDrawElements(GL_TRIANGLES, static_cast<GLsizei>(sm.indexCount), GL_UNSIGNED_INT,
                       reinterpret_cast<void*>(static_cast<uintptr_t>(sm.firstIndex) * 4));
        stats->drawCalls++;
        stats->triangles += sm.indexCount / 3;
    }
}

void Renderer::Impl::DrawSky(const Camera& cam) {
    const RenderSettings& rs = RenderSettings::Current();
    Quaternion q = cam.transform()->rotation();
    // t is half the view's height at distance 1. For a 90 degree field of view t = 1, and with
    // aspect 2 the upper right corner looks along (2, 1, 1) before the camera's rotation.
    float t = std::tan(cam.fieldOfView * kDeg2Rad * 0.5f), a = cam.aspect();
    std::vector<Vertex> v(4);
    float cx[4] = {-1, -1, 1, 1}, cy[4] = {-1, 1, 1, -1};
    for (int i = 0; i < 4; ++i) {
        // The rays are not normalised, because only then does interpolating between the corners
        // give the right direction for each pixel. An orthographic camera looks the same way
        // everywhere, so all its corners get one ray.
        Vector3 ray = cam.orthographic ? q * Vector3::forward() : q * Vector3{cx[i] * t * a, cy[i] * t, 1};
        v[i] = {cx[i], cy[i], 0, ray.x, ray.y, ray.z, 0, 0, 255, 255, 255, 255};
    }
    glUseProgram(sky.id);
    glUniform3f(sky.loc("uTop"), rs.skyTopColor.r, rs.skyTopColor.g, rs.skyTopColor.b);
    glUniform3f(sky.loc("uHorizon"), rs.skyHorizonColor.r, rs.skyHorizonColor.g, rs.skyHorizonColor.b);
    glUniform3f(sky.loc("uGround"), rs.skyGroundColor.r, rs.skyGroundColor.g, rs.skyGroundColor.b);
    // At the far end of the depth range, tested but not written.
    glDepthMask(GL_FALSE);
    glDisable(GL_BLEND);
    glDisable(GL_CULL_FACE);
    StreamQuads(v, 1);
    glEnable(GL_DEPTH_TEST);
    glDepthMask(GL_TRUE);
}

// Cuts the heightmap into square chunks, each with its own vertex and index buffer. Every detail
// level reuses the same vertices and merely skips some, so changing level costs no upload.
// tc.origin must be set beforehand, as the chunk bounds are made in world space from it.
void Renderer::Impl::BuildTerrain(const TerrainRenderer& tr, TerrainCache& tc, const TerrainData& d) {
    tc.chunks.clear();
    tc.data = &d;
    tc.dataVersion = static_cast<uint64_t>(d.version());
    tc.chunkCells = std::clamp(tr.chunkCells, 4, 128);
    int res = d.heightmapResolution();
    // No surface can be made from fewer than two samples a side. The data and version are already
    // noted, so this is not tried again until something changes.
    if (res < 2) return;
    int cells = res - 1;
    int cc = tc.chunkCells;
    // Detail levels step 1, 2, 4, 8 samples; a chunk must be divisible by the coarsest step.
    while (cc % 8) ++cc;
    // Rounded up to a multiple of 8: a request for 50 cells builds chunks of 56.
    tc.chunkCells = cc;
    float sx = d.size.x / static_cast<float>(cells), sz = d.size.z / static_cast<float>(cells);
    // A twentieth of the terrain's height but at least 1, meant to reach below the gap that two
    // neighbouring detail levels can leave.
    float skirt = std::max(1.0f, d.size.y * 0.05f);
    int nAw = d.alphamapWidth(), nAh = d.alphamapHeight(), nL = d.alphamapLayers();
    // Layer weights at a height sample as bytes; without an alphamap layer 0 gets everything. The
    // weight map may have another resolution: with 512 cells and 256 columns, sample 300 reads
    // column 150, and the last sample, 512, is held at column 255.
    auto weightsAt = [&](int x, int z) {
        uint8_t w[4] = {255, 0, 0, 0};
        if (nAw > 0 && nAh > 0 && nL > 0) {
            int col = std::min(nAw - 1, x * nAw / std::max(1, cells));
            int row = std::min(nAh - 1, z * nAh / std::max(1, cells));
            auto ws = d.GetAlphamap(col, row);
            for (int l = 0; l < 4; ++l) w[l] = l < static_cast<int>(ws.size()) ? B(ws[static_cast<size_t>(l)]) : 0;
            // A trace of a layer is invisible after the blend; dropping it spares its texture.
            for (auto& v : w)
                if (v < 4) v = 0;
        }
        return std::array<uint8_t, 4>{w[0], w[1], w[2], w[3]};
    };
    for (int cz = 0; cz < cells; cz += cc)
        for (int cx = 0; cx < cells; cx += cc) {
            TerrainChunk ch;
            ch.gpu.generation = gl::generation();
            int n = cc + 1;  // samples per side (some may be past the edge: clamped)
            std::vector<Vertex> verts;
            std::vector<uint8_t> setOf;  // layer set of each vertex
            verts.reserve(static_cast<size_t>(n * n + 4 * n));
            float ymin = 1e9f, ymax = -1e9f;
            auto sample = [&](int ix, int iz, float drop) {
                // In a chunk that reaches past the terrain the extra samples all fall on the edge.
                // Their triangles have no area and draw nothing, so every chunk can share the same
                // index layout.
                int gx = std::min(cx + ix, cells), gz = std::min(cz + iz, cells);
                float h = d.GetHeight01(gx, gz) * d.size.y;
                // The lowered skirt counts as well, so the culling box encloses everything the
                // chunk draws.
                ymin = std::min(ymin, h - drop);
                ymax = std::max(ymax, h);
                float u = static_cast<float>(gx) / static_cast<float>(cells);
                float v = static_cast<float>(gz) / static_cast<float>(cells);
                Vector3 nrm = d.GetInterpolatedNormal(u, v);
                auto w = weightsAt(gx, gz);
                verts.push_back({static_cast<float>(gx) * sx, h - drop, static_cast<float>(gz) * sz, nrm.x, nrm.y, nrm.z,
                                 u, v, w[0], w[1], w[2], w[3]});
                // Bit l is set when layer l kept any weight here; add below joins these bits for
                // whole triangles.
                setOf.push_back(static_cast<uint8_t>((w[0] ? 1 : 0) | (w[1] ? 2 : 0) | (w[2] ? 4 : 0) | (w[3] ? 8 : 0)));
            };
            for (int iz = 0; iz < n; ++iz)
                for (int ix = 0; ix < n; ++ix) sample(ix, iz, 0);
            // Skirt ring below the four edges hides cracks between detail levels:
            // edge 0 (z=0), 1 (x=cc), 2 (z=cc), 3 (x=0), each n samples.
            uint32_t skirtBase = static_cast<uint32_t>(verts.size());
            // Skirt vertices follow the grid at skirtBase + e * n + i. The index loop below relies
            // on this order, with e being the edge and i the place along it.
            for (int e = 0; e < 4; ++e)
                for (int i = 0; i < n; ++i) {
                    int ix = e == 0 ? i : e == 1 ? cc : e == 2 ? i : 0;
                    int iz = e == 0 ? 0 : e == 1 ? i : e == 2 ? cc : i;
                    sample(ix, iz, skirt);
                }
            std::vector<uint32_t> idx;
            auto at = [&](int ix, int iz) { return static_cast<uint32_t>(iz * n + ix); };
            std::vector<uint32_t> bySet[kLayerSets];
            // Files triangles under the union of their corners' layers: corners with sets 1, 1 and
            // 2 go to set 3. All the triangles passed in one call share one set, so a cell is
            // never split between two shaders.
            auto add = [&](std::initializer_list<uint32_t> tri) {
                int set = 0;
                for (uint32_t i : tri) set |= setOf[i];
                bySet[set].insert(bySet[set].end(), tri);
            };
            for (int lod = 0; lod < 4; ++lod) {
                // With 32 cells a side, level 0 has 2048 surface triangles and level 3, taking
                // every eighth sample, has 32.
                int s = 1 << lod;
                for (auto& b : bySet) b.clear();
                for (int iz = 0; iz < cc; iz += s)
                    for (int ix = 0; ix < cc; ix += s) {
                        // Walks the cell's corners clockwise as seen from above, which makes the
                        // upper side the front face.
                        uint32_t a = at(ix, iz), b = at(ix, iz + s), c = at(ix + s, iz + s), dd = at(ix + s, iz);
                        add({a, b, c, a, c, dd});
                    }
                for (int e = 0; e < 4; ++e)
                    for (int i = 0; i < cc; i += s) {
                        // The upper edge reuses the surface's own vertices, so skirt and ground
                        // meet without a seam at every detail level.
                        uint32_t top0 = e == 0 ? at(i, 0) : e == 1 ? at(cc, i) : e == 2 ? at(i, cc) : at(0, i);
                        uint32_t top1 = e == 0 ? at(i + s, 0) : e == 1 ? at(cc, i + s) : e == 2 ? at(i + s, cc) : at(0, i + s);
                        uint32_t bot0 = skirtBase + static_cast<uint32_t>(e * n + i);
                        uint32_t bot1 = skirtBase + static_cast<uint32_t>(e * n + i + s);
                        // Both windings: the skirt is seen from outside whichever edge it is.
                        add({top0, bot0, bot1, top0, bot1, top1, top0, bot1, bot0, top0, top1, bot1});
                    }
                // Lays the sets end to end, so that each is one unbroken range a single draw call
                // can cover.
                for (int set = 0; set < kLayerSets; ++set) {
                    ch.first[lod][set] = static_cast<uint32_t>(idx.size());
                    ch.count[lod][set] = static_cast<uint32_t>(bySet[set].size());
                    idx.insert(idx.end(), bySet[set].begin(), bySet[set].end());
                }
            }
            glGenVertexArrays(1, &ch.gpu.vao);
            glGenBuffers(1, &ch.gpu.vbo);
            glGenBuffers(1, &ch.gpu.ibo);
            glBindVertexArray(ch.gpu.vao);
            glBindBuffer(GL_ARRAY_BUFFER, ch.gpu.vbo);
            glBufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(verts.size() * sizeof(Vertex)), verts.data(), GL_STATIC_DRAW);
            // Done while the chunk's vertex array is bound, which therefore remembers this index
            // buffer for drawing.
            glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, ch.gpu.ibo);
            glBufferData(GL_ELEMENT_ARRAY_BUFFER, static_cast<GLsizeiptr>(idx.size() * 4), idx.data(), GL_STATIC_DRAW);
            SetupVertexLayout();
            // The box is moved by the origin but not turned or scaled: terrain uses only its
            // object's position.
            float x0 = static_cast<float>(cx) * sx, z0 = static_cast<float>(cz) * sz;
            float x1 = static_cast<float>(std::min(cx + cc, cells)) * sx, z1 = static_cast<float>(std::min(cz + cc, cells)) * sz;
            Vector3 lo = tc.origin + Vector3{x0, ymin, z0}, hi = tc.origin + Vector3{x1, ymax, z1};
            ch.bounds = {(lo + hi) * 0.5f, (hi - lo) * 0.5f};
            tc.chunks.push_back(std::move(ch));
        }
}

// Draws one terrain in passes, one for each layer set in view. Chunks are culled and given a
// detail level once, and the passes then go through that list.
void Renderer::Impl::DrawTerrain(const TerrainRenderer& tr, const Matrix4x4& vp, const Frustum& fr, Vector3 camPos) {
    auto data = tr.data();
    if (!data) return;
    TerrainCache& tc = terrains[&tr];
    Vector3 origin = tr.transform()->position();
    // The vertices are relative to the origin and would survive a move, but the world boxes would
    // not, so a move rebuilds as well.
    if (tc.data != data.get() || tc.dataVersion != static_cast<uint64_t>(data->version()) || tc.chunkCells != tr.chunkCells ||
        !(tc.origin == origin)) {
        // Set before BuildTerrain, which reads it for the bounds.
        tc.origin = origin;
        BuildTerrain(tr, tc, *data);
        // Remembers the size asked for in place of the rounded one. Otherwise a request for 50
        // would differ from the built 56 and the terrain would be rebuilt every frame.
        tc.chunkCells = tr.chunkCells;
    }
    Vector2 tiles[4];
    for (int l = 0; l < 4; ++l) {
        std::shared_ptr<Texture> tex;
        // A layer that does not exist gets a default tile size and, through the null texture,
        // plain white.
        tiles[l] = {15, 15};
        if (l < static_cast<int>(data->terrainLayers.size())) {
            tex = data->terrainLayers[static_cast<size_t>(l)].texture;
            tiles[l] = data->terrainLayers[static_cast<size_t>(l)].tileSize;
        }
        BindTexture(tex, l);
    }
    glDisable(GL_BLEND);
    glDepthMask(GL_TRUE);
    glEnable(GL_CULL_FACE);

    // The visible chunks and their detail levels, then one pass per layer set.
    std::vector<std::pair<const TerrainChunk*, int>> visible;
    for (auto& ch : tc.chunks) {
        if (!fr.Visible(ch.bounds)) continue;
        // The point of the box nearest to the camera, which is the camera itself when it is
        // inside; a large chunk underfoot thus gets full detail even if its centre is far off.
        Vector3 c = Vector3::Max(ch.bounds.min(), Vector3::Min(camPos, ch.bounds.max()));
        float dist = (c - camPos).magnitude();
        float ld = std::max(1.0f, tr.lodDistance);
        // For a lodDistance of 100 the levels change at 100, 200 and 400.
        visible.push_back({&ch, dist < ld ? 0 : dist < 2 * ld ? 1 : dist < 4 * ld ? 2 : 3});
    }
    // The shader divides by the tile size, so zero must not reach it.
    auto tile = [](float v) { return std::max(0.01f, v); };
    const char* names[4] = {"uLayer0", "uLayer1", "uLayer2", "uLayer3"};
    for (int set = 0; set < kLayerSets; ++set) {
        bool any = false;
        // A set with no triangles in view costs neither a program switch nor, before its first
        // use, a link.
        for (auto& [ch, lod] : visible) any |= ch->count[lod][set] > 0;
        if (!any) continue;
        Program& p = terrain[set];
        if (!p.id) p = Link(detail::kTerrainVS, TerrainFragmentShader(set).c_str());
        glUseProgram(p.id);
        glUniformMatrix4fv(p.loc("uMVP"), 1, GL_FALSE, vp.m);
        glUniform3f(p.loc("uOrigin"), origin.x, origin.y, origin.z);
        SetLightUniforms(p, camPos);
        glUniform4f(p.loc("uTint"), tr.tint.r, tr.tint.g, tr.tint.b, tr.tint.a);
        for (int l = 0; l < 4; ++l) glUniform1i(p.loc(names[l]), l);
        glUniform4f(p.loc("uTile01"), tile(tiles[0].x), tile(tiles[0].y), tile(tiles[1].x), tile(tiles[1].y));
        glUniform4f(p.loc("uTile23"), tile(tiles[2].x), tile(tiles[2].y), tile(tiles[3].x), tile(tiles[3].y));
        for (auto& [ch, lod] : visible) {
            uint32_t count = ch->count[lod][set];
            if (!count) continue;
            glBindVertexArray(ch->gpu.vao);
            glDrawElements(GL_TRIANGLES, static_cast<GLsizei>(count), GL_UNSIGNED_INT,
                           reinterpret_cast<void*>(static_cast<uintptr_t>(ch->first[lod][set]) * 4));
            stats->drawCalls++;
            stats->triangles += count / 3;
        }
    }
    // The code that follows expects texture unit 0 to be active, and the layers above were bound
    // up to unit 3.
    glActiveTexture(GL_TEXTURE0);
    glUseProgram(mesh.id);
}

// Builds camera-facing quads for all systems on the CPU, in world space, and draws them material
// by material. Because the vertices are already in world space, one matrix serves systems of
// either simulation space.
void Renderer::Impl::DrawParticles(const std::vector<ParticleSystem*>& systems, const Camera& cam, const Matrix4x4& vp) {
    if (systems.empty()) return;
    Quaternion q = cam.transform()->rotation();
    Vector3 right = q * Vector3::right(), up = q * Vector3::up(), forward = q * Vector3::forward();
    Vector3 camPos = cam.transform()->position();
    // A particle's share of the view's height is its size over this times its depth.
    float viewHeight = cam.orthographic ? 2 * std::max(0.001f, cam.orthographicSize)
                                        : 2 * std::tan(cam.fieldOfView * kDeg2Rad * 0.5f);
    // One batch per material, so ten cars' dust costs one draw call.
    std::map<const Material*, std::vector<ParticleSystem*>> byMat;
    // Systems without a material share the default puff and so fall into one batch as well.
    for (auto* ps : systems) byMat[ps->material ? ps->material.get() : particleMat.get()].push_back(ps);
    Matrix4x4 id;
    meshMVP = vp;
    meshModel = id;
    std::vector<Vertex> verts;
    for (auto& [mat, list] : byMat) {
        verts.clear();
        size_t quads = 0;
        for (auto* ps : list) {
            Matrix4x4 toWorld = ps->simulationSpace == ParticleSpace::Local ? ps->transform()->localToWorldMatrix() : id;
            for (const Particle& p : ps->particles()) {
                float t = p.lifetime > 0 ? std::clamp(p.age / p.lifetime, 0.0f, 1.0f) : 1.0f;
                // Half the edge length, as the corners lie this far from the centre along each
                // axis. A particle of size 1 that doubles over its life has 0.75 at half time.
                float size = p.size * (1 + (ps->endSizeFactor - 1) * t) * 0.5f;
                Color c = p.color;
                c.a *= 1 + (ps->endAlpha - 1) * t;
                // Fade in over the first tenth of life so puffs do not pop.
                c.a *= std::min(1.0f, t * 10.0f);
                Vector3 pos = ps->simulationSpace == ParticleSpace::Local ? toWorld.MultiplyPoint(p.position) : p.position;
                if (ps->maxScreenSize > 0) {
                    // Depth along the view direction, not the straight distance, because that is
                    // what perspective divides by. An orthographic view shrinks nothing, so 1
                    // stands in.
                    float depth = cam.orthographic ? 1.0f : Vector3::Dot(pos - camPos, forward);
                    // At or behind the camera the share is made huge, so the fade gives 0 and the
                    // particle is skipped below. With a 90 degree view, half size 0.5 at depth 2
                    // fills 1 / (2 * 2), a quarter of the height.
                    float share = depth > 0.001f ? 2 * size / (depth * viewHeight) : 1e9f;
                    c.a *= ParticleScreenFade(share, ps->maxScreenSize);
                }
                if (c.a * 255 < 0.5f) continue;  // would not change a pixel
                float cr = std::cos(p.rotation * kDeg2Rad), sr = std::sin(p.rotation * kDeg2Rad);
                // Turns the camera's right and up axes by the particle's rotation, so the quad
                // spins while still facing the camera.
                Vector3 r = (right * cr + up * sr) * size, u = (up * cr - right * sr) * size;
                Vector3 corners[4] = {pos - r - u, pos - r + u, pos + r + u, pos + r - u};
                Vector2 uvs[4] = {{0, 0}, {0, 1}, {1, 1}, {1, 0}};
                for (int k = 0; k < 4; ++k)
                    verts.push_back({corners[k].x, corners[k].y, corners[k].z, 0, 1, 0, uvs[k].x, uvs[k].y, B(c.r), B(c.g),
                                     B(c.b), B(c.a)});
                ++quads;
            }
        }
        if (!quads) continue;
        stats->particles += static_cast<int>(quads);
        // Works on a copy: the material may be shared with meshes, and forcing a blended shader on
        // the original would change those too. Without blending the fades computed above would not
        // show.
        Material m = *mat;
        if (!m.blended()) m.shader = Shader::Particle;
        UseMaterial(m);
        // Must follow UseMaterial, which sets culling from the material.
        glDisable(GL_CULL_FACE);
        StreamQuads(verts, quads);
    }
}

// Draws a text mesh as a blended mesh in the world, laying out its glyphs only when the text,
// size, anchor, font or line spacing has changed.
void Renderer::Impl::DrawText(const TextMesh& t, const Matrix4x4& vp, Vector3 camPos) {
    if (t.text.empty()) return;
    std::shared_ptr<Font> font = t.font;
    if (!font) {
        try {
            font = Font::Default();
        } catch (const std::exception& e) {
            // A missing default font would fail again in each frame, so it is logged once and the
            // text is left out.
            static bool told = false;
            if (!told) Log::Error(e.what());
            told = true;
            return;
        }
    }
    TextCache& tc = texts[&t];
    float size = t.characterSize * t.fontSize;
    if (tc.text != t.text || tc.size != size || tc.anchor != t.anchor || tc.font != font.get() || tc.spacing != t.lineSpacing) {
        tc.text = t.text;
        tc.size = size;
        tc.anchor = t.anchor;
        tc.font = font.get();
        tc.spacing = t.lineSpacing;
        auto quads = font->Layout(t.text, size, t.anchor, 0, 0, 0, t.lineSpacing);
        Mesh& m = tc.mesh;
        m.vertices.clear();
        m.uvs.clear();
        m.normals.clear();
        m.indices.clear();
        // Lets UploadMesh reuse the buffers when the new text fits into the old room.
        m.dynamic = true;
        for (auto& g : quads) {
            uint32_t b = static_cast<uint32_t>(m.vertices.size());
            m.vertices.insert(m.vertices.end(), {{g.x0, g.y0, 0}, {g.x0, g.y1, 0}, {g.x1, g.y1, 0}, {g.x1, g.y0, 0}});
            m.uvs.insert(m.uvs.end(), {{g.u0, g.v0}, {g.u0, g.v1}, {g.u1, g.v1}, {g.u1, g.v0}});
            for (int k = 0; k < 4; ++k) m.normals.push_back({0, 0, -1});
            m.indices.insert(m.indices.end(), {b, b + 1, b + 2, b, b + 2, b + 3});
        }
        // Raises the version that UploadMesh compares; without it the old glyphs would stay on the
        // GPU.
        m.MarkDirty();
    }
    // Made anew for each draw, so a changed colour shows at once. The Particle shader is unlit,
    // which keeps the text readable whatever the sun does.
    Material mat("Text", t.color, Shader::Particle);
    mat.mainTexture = font->atlas();
    mat.doubleSided = true;
    DrawMesh(tc.mesh, {std::make_shared<Material>(mat)}, t.transform()->localToWorldMatrix(), vp, camPos);
}

// Draws the queued UI quads in the order they came and empties the queue. Pixel coordinates are
// used throughout, and uScreen must be set in both UI programs because the loop switches between
// them.
void Renderer::Impl::Flush2D() {
    if (cmds2D.empty()) return;
    glUseProgram(uiFlat.id);
    glUniform2f(uiFlat.loc("uScreen"), static_cast<float>(width), static_cast<float>(height));
    glUseProgram(ui.id);
    glUniform2f(ui.loc("uScreen"), static_cast<float>(width), static_cast<float>(height));
    glUniform1i(ui.loc("uTex"), 0);
    glViewport(0, 0, width, height);
    // Overlap is decided by order alone: later quads cover earlier ones, and nothing in the 3D
    // world can hide the UI.
    glDisable(GL_DEPTH_TEST);
    glDisable(GL_CULL_FACE);
    glEnable(GL_BLEND);
    glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
    std::vector<Vertex> verts;
    for (size_t i = 0; i < cmds2D.size();) {
        // Merge consecutive commands that share a texture and clip.
        const Cmd2D& first = cmds2D[i];
        verts.clear();
        size_t quads = 0;
        size_t j = i;
        // Only neighbours are merged, since moving a quad past others could change what covers
        // what. Textures A, A, B, A give three draws, not two. j stops at the first command that
        // differs, and the next round starts there.
        for (; j < cmds2D.size() && cmds2D[j].tex == first.tex && cmds2D[j].clip == first.clip; ++j)
            for (auto& q : cmds2D[j].quads) {
                for (int k = 0; k < 4; ++k)
                    verts.push_back({q.p[k].x, q.p[k].y, 0, 0, 0, 1, q.uv[k].x, q.uv[k].y, B(q.color.r), B(q.color.g),
                                     B(q.color.b), B(q.color.a)});
                ++quads;
            }
        if (first.clip.width > 0 && first.clip.height > 0) {
            glEnable(GL_SCISSOR_TEST);
            glScissor(static_cast<GLint>(first.clip.x), static_cast<GLint>(first.clip.y),
                      static_cast<GLsizei>(first.clip.width), static_cast<GLsizei>(first.clip.height));
        } else {
            glDisable(GL_SCISSOR_TEST);
        }
        if (first.tex == Texture::White()) {
            glUseProgram(uiFlat.id);
        } else {
            glUseProgram(ui.id);
            BindTexture(first.tex, 0);
        }
        if (quads) StreamQuads(verts, quads);
        i = j;
    }
    // The scissor would otherwise limit the next clear, and the 3D passes count on the depth test
    // being on.
    glDisable(GL_SCISSOR_TEST);
    glEnable(GL_DEPTH_TEST);
    cmds2D.clear();
    clip2D = {0, 0, 0, 0};
}

// Gives the scale for this frame. An override beats the stored setting, and 0 from either means
// automatic. Call it once per frame, since it also measures the time since the last call.
float Renderer::Impl::UpdateRenderScale(SettingsStore& settings) {
    // The choice is made again only when the stored value changes, so a bad one warns once.
    std::optional<SettingsStore::Value> stored;
    if (scaleOverride) {
        stored = *scaleOverride;
    } else if (auto it = settings.values().find(kRenderScaleKey); it != settings.values().end()) {
        stored = it->second;
    }
    if (stored != scaleStored) {
        bool wasAutomatic = scaleChoice.automatic;
        scaleStored = stored;
        scaleChoice = ChooseRenderScale(stored ? &*stored : nullptr);
        if (!scaleChoice.problem.empty()) Log::Warning(scaleChoice.problem);
        // Only on entering automatic mode, so another stored value that also means automatic does
        // not throw away the scale reached so far.
        if (scaleChoice.automatic && !wasAutomatic) autoScale.Reset(scaleChoice.scale);
    }
    auto now = std::chrono::steady_clock::now();
    if (scaleChoice.automatic && lastFrame)
        autoScale.AddFrame(std::chrono::duration<float, std::milli>(now - *lastFrame).count());
    // Kept up in fixed mode too, so the first time measured after switching to automatic is one
    // frame and not the whole stretch before it.
    lastFrame = now;
    return scaleChoice.automatic ? autoScale.scale() : scaleChoice.scale;
}

// Makes the offscreen target match the given size and reuses it when it already does. On failure
// it is left released with fbo 0, and the caller must check for that. Either way the window's
// framebuffer is bound afterwards if anything was made.
void Renderer::Impl::EnsureTarget(int w, int h) {
    if (target.fbo && target.width == w && target.height == h) return;
    ReleaseTarget();
    glGenFramebuffers(1, &target.fbo);
    glGenRenderbuffers(1, &target.color);
    glGenRenderbuffers(1, &target.depth);
    glBindRenderbuffer(GL_RENDERBUFFER, target.color);
    // Renderbuffers suffice because the picture is only drawn into and then copied to the window,
    // never sampled as a texture.
    glRenderbufferStorage(GL_RENDERBUFFER, GL_RGBA8, w, h);
    glBindRenderbuffer(GL_RENDERBUFFER, target.depth);
    glRenderbufferStorage(GL_RENDERBUFFER, GL_DEPTH_COMPONENT24, w, h);
    glBindRenderbuffer(GL_RENDERBUFFER, 0);
    glBindFramebuffer(GL_FRAMEBUFFER, target.fbo);
    glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_RENDERBUFFER, target.color);
    glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_DEPTH_ATTACHMENT, GL_RENDERBUFFER, target.depth);
    if (glCheckFramebufferStatus(GL_FRAMEBUFFER) != GL_FRAMEBUFFER_COMPLETE) {
        Log::Error("The offscreen target for the render scale cannot be made; drawing at full resolution");
        glBindFramebuffer(GL_FRAMEBUFFER, 0);
        ReleaseTarget();
        return;
    }
    glBindFramebuffer(GL_FRAMEBUFFER, 0);
    // Noted only once the framebuffer is complete, so the early return above cannot match a failed
    // one.
    target.width = w;
    target.height = h;
}

void Renderer::Impl::ReleaseTarget() {
    if (target.fbo) glDeleteFramebuffers(1, &target.fbo);
    if (target.color) glDeleteRenderbuffers(1, &target.color);
    if (target.depth) glDeleteRenderbuffers(1, &target.depth);
    // Zeroes the ids and size, so a second call does nothing and EnsureTarget starts afresh.
    target = {};
}

// ---------------------------------------------------------------------------------------

Renderer::Renderer(Engine& e) : impl_(std::make_unique<Impl>()), engine_(e) {
    // Paired with ReleaseContext at the end of the destructor; all GL calls of this object lie
    // between the two.
    gl::RetainContext();
    Impl& I = *impl_;
    I.stats = &stats_;
    I.mesh = Link(detail::kMeshVS, detail::kMeshFS);
    I.meshFlat = Link(detail::kMeshVS, detail::kMeshFlatFS);
    I.uiFlat = Link(detail::kUiVS, detail::kUiFlatFS);
    I.sky = Link(detail::kSkyVS, detail::kSkyFS);
    I.ui = Link(detail::kUiVS, detail::kUiFS);
    glGenVertexArrays(1, &I.streamVao);
    glGenBuffers(1, &I.streamVbo);
    glGenBuffers(1, &I.streamIbo);
    glBindVertexArray(I.streamVao);
    glBindBuffer(GL_ARRAY_BUFFER, I.streamVbo);
    // Bound after streamVao so that the vertex array takes it in; EnsureQuadIndices later relies
    // on this link.
    glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, I.streamIbo);
    SetupVertexLayout();
    I.EnsureQuadIndices(4096);
    // A soft round puff for particle systems without a material.
    I.particleTex = Texture::Procedural("Particle", 64, 64, [](float u, float v) {
        float dx = u - 0.5f, dy = v - 0.5f;
        float r = std::sqrt(dx * dx + dy * dy) * 2;
        // 1 in the middle, falling to 0 at the inscribed circle. Squaring softens the rim: halfway
        // out a is 0.5 and the alpha 0.25.
        float a = std::clamp(1 - r, 0.0f, 1.0f);
        return Color{1, 1, 1, a * a};
    });
    // Keeps filtering at the rim from mixing in texels of the opposite side.
    I.particleTex->wrap = TextureWrap::Clamp;
    I.particleMat = std::make_shared<Material>("Default-Particle", Color::white(), Shader::Particle);
    I.particleMat->mainTexture = I.particleTex;
    glFrontFace(GL_CW);  // left-handed world: front faces wind clockwise on screen
    glCullFace(GL_BACK);
    glEnable(GL_DEPTH_TEST);
    // Equal depth has to pass: the sky lies exactly at the far end, the value the depth buffer is
    // cleared to.
    glDepthFunc(GL_LEQUAL);
}

Renderer::~Renderer() {
    Impl& I = *impl_;
    // The caches go before EmptyTrash so that anything they queue on the way out is still deleted
    // in this context.
    for (auto& [k, tc] : I.terrains) tc.chunks.clear();
    I.texts.clear();
    I.particleTex.reset();
    // Objects queued by owners that died; the context lives until we release it.
    EmptyTrash();
    I.ReleaseTarget();
    glDeleteProgram(I.mesh.id);
    glDeleteProgram(I.meshFlat.id);
    glDeleteProgram(I.uiFlat.id);
    // Layer sets that were never drawn have no program.
    for (auto& p : I.terrain)
        if (p.id) glDeleteProgram(p.id);
    glDeleteProgram(I.sky.id);
    glDeleteProgram(I.ui.id);
    glDeleteVertexArrays(1, &I.streamVao);
    glDeleteBuffers(1, &I.streamVbo);
    glDeleteBuffers(1, &I.streamIbo);
    gl::ReleaseContext();
}

Vector2 Renderer::drawableSize() const { return engine_.input().screenSize(); }

// The caches are keyed by object address. Emptying them keeps a new scene's object from being
// taken for an old one that lived at the same place.
void Renderer::OnSceneUnload() {
    impl_->terrains.clear();
    impl_->texts.clear();
}

// Draws the 3D picture and queues the canvases, but not the 2D queue itself: Present does that
// later, so labels added in between still land on top.
void Renderer::Render() {
    Impl& I = *impl_;
    stats_ = {};
    Vector2 sz = engine_.input().screenSize();
    I.width = std::max(1, static_cast<int>(sz.x));
    I.height = std::max(1, static_cast<int>(sz.y));
    EmptyTrash();
    // Forget caches of renderers that are gone.
    std::vector<Renderable*> all = engine_.FindObjectsOfType<Renderable>();
    {
        // Compares addresses only and never follows the cached pointers, as their objects may
        // already be destroyed.
        std::unordered_map<const void*, bool> live;
        for (auto* r : all) live[r] = true;
        for (auto it = I.terrains.begin(); it != I.terrains.end();) it = live.count(it->first) ? std::next(it) : I.terrains.erase(it);
        for (auto it = I.texts.begin(); it != I.texts.end();) it = live.count(it->first) ? std::next(it) : I.texts.erase(it);
    }

    // The frame's light and air.
    const RenderSettings& rs = RenderSettings::Current();
    // One light is used, the first one found, and it acts as the sun wherever it stands: only its
    // direction counts. Without one a mild slanting light keeps the scene readable.
    if (Light* sun = engine_.FindObjectOfType<Light>()) {
        I.light.sunDir = sun->transform()->forward().normalized();
        I.light.sunColor = {sun->color.r * sun->intensity, sun->color.g * sun->intensity, sun->color.b * sun->intensity};
    } else {
        I.light.sunDir = Vector3{0.3f, -0.8f, 0.5f}.normalized();
        I.light.sunColor = {0.9f, 0.88f, 0.82f};
    }
    I.light.ambient = {rs.ambientLight.r, rs.ambientLight.g, rs.ambientLight.b};
    I.light.fog[0] = rs.fog == FogMode::Off ? 0.0f : rs.fog == FogMode::Linear ? 1.0f : 2.0f;
    I.light.fog[1] = rs.fogStartDistance;
    I.light.fog[2] = rs.fogEndDistance;
    I.light.fog[3] = rs.fogDensity;
    I.light.fogColor = {rs.fogColor.r, rs.fogColor.g, rs.fogColor.b};

    // Below full scale the cameras draw into the offscreen target; at 1, straight to the
    // window as ever, with no extra pass.
    I.scale = I.UpdateRenderScale(engine_.settings());
    int tw = I.width, th = I.height;
    if (I.scale < 1) {
        // A 1920 by 1080 window at scale 0.7 gives 1344 by 756. The floor of 1 keeps a tiny window
        // from asking for an empty target.
        tw = std::max(1, static_cast<int>(std::lround(static_cast<float>(I.width) * I.scale)));
        th = std::max(1, static_cast<int>(std::lround(static_cast<float>(I.height) * I.scale)));
    }
    bool offscreen = tw != I.width || th != I.height;
    if (offscreen) {
        I.EnsureTarget(tw, th);
        // If the target could not be made, the frame goes straight to the window and the size and
        // scale are put back below, so that the reported scale is what was really drawn.
        offscreen = I.target.fbo != 0;
    } else if (I.target.fbo) {
        // Back at full size the target's memory is given up.
        I.ReleaseTarget();
    }
    if (offscreen) {
        glBindFramebuffer(GL_FRAMEBUFFER, I.target.fbo);
    } else {
        tw = I.width;
        th = I.height;
        I.scale = 1;
    }
    // Window pixels to target pixels: the cameras' rects keep their place in the picture.
    float sx = static_cast<float>(tw) / static_cast<float>(I.width), sy = static_cast<float>(th) / static_cast<float>(I.height);

    std::vector<Camera*> cams = engine_.FindObjectsOfType<Camera>();
    // A higher depth is drawn later and so on top; cameras of equal depth keep the order they were
    // found in.
    std::stable_sort(cams.begin(), cams.end(), [](Camera* a, Camera* b) { return a->depth < b->depth; });
    // Clear the whole screen first: a corner camera (the minimap) alone must not leave
    // the rest of the screen showing old frames.
    {
        glViewport(0, 0, tw, th);
        // Clearing obeys the scissor, so a leftover rectangle would spare the rest of the screen.
        glDisable(GL_SCISSOR_TEST);
        glClearColor(0, 0, 0, 1);
        glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
    }
    for (Camera* cam : cams) {
        ++stats_.cameras;
        Rect pr = cam->pixelRect();
        auto vx = static_cast<GLint>(std::lround(pr.x * sx)), vy = static_cast<GLint>(std::lround(pr.y * sy));
        auto vw = static_cast<GLsizei>(std::lround(pr.width * sx)), vh = static_cast<GLsizei>(std::lround(pr.height * sy));
        if (vw <= 0 || vh <= 0) continue;
        glViewport(vx, vy, vw, vh);
        // Clearing ignores the viewport. Only the scissor keeps this camera from wiping what the
        // others drew beside it.
        glEnable(GL_SCISSOR_TEST);
        glScissor(vx, vy, vw, vh);
        // A depth clear does nothing while depth writes are off.
        glDepthMask(GL_TRUE);
        switch (cam->clearFlags) {
            case CameraClearFlags::SolidColor:
                glClearColor(cam->backgroundColor.r, cam->backgroundColor.g, cam->backgroundColor.b, 1);
                glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
                break;
            case CameraClearFlags::Skybox:
                glClear(GL_DEPTH_BUFFER_BIT);  // the sky follows the opaque world
                break;
            case CameraClearFlags::Depth: glClear(GL_DEPTH_BUFFER_BIT); break;
            case CameraClearFlags::Nothing: break;
        }
        // Applied from right to left: world to camera, then camera to clip space. The frustum
        // planes below are therefore in world space, like the bounds tested against them.
        Matrix4x4 vp = cam->projectionMatrix() * cam->worldToCameraMatrix();
        Frustum fr(vp);
        Vector3 camPos = cam->transform()->position();

        struct Item {
            MeshRenderer* mr;
            int queue;
            float dist;
        };
        std::vector<Item> opaque, blended;
        std::vector<ParticleSystem*> particles;
        std::vector<TextMesh*> texts;
        std::vector<TerrainRenderer*> terrains;
        for (Renderable* r : all) {
            if (!cam->IsLayerDrawn(r->gameObject()->layer)) continue;
            if (auto* mr = dynamic_cast<MeshRenderer*>(r)) {
                if (!mr->mesh) continue;
                Bounds b = mr->worldBounds();
                if (!fr.Visible(b)) continue;
                const Material* m = mr->material();
                // The first material decides queue and blending for the whole mesh when sorting;
                // its other sub-meshes are drawn along with it, each with its own state from
                // UseMaterial.
                int q = m ? m->effectiveRenderQueue() : RenderQueue::Geometry;
                bool isBlended = m && m->blended();
                // The squared distance sorts the same way and spares the root.
                float d = (b.center - camPos).sqrMagnitude();
                (isBlended || q >= RenderQueue::Transparent ? blended : opaque).push_back({mr, q, d});
            } else if (auto* ps = dynamic_cast<ParticleSystem*>(r)) {
                if (ps->particleCount() > 0 && fr.Visible(ps->worldBounds())) particles.push_back(ps);
            } else if (auto* tm = dynamic_cast<TextMesh*>(r)) {
                if (fr.Visible(tm->worldBounds())) texts.push_back(tm);
            } else if (auto* tr = dynamic_cast<TerrainRenderer*>(r)) {
                // Not tested here, since DrawTerrain culls chunk by chunk.
                terrains.push_back(tr);
            }
        }
        // Both mesh programs need this camera's light and position, because UseMaterial picks
        // between them for each material.
        glUseProgram(I.meshFlat.id);
        I.SetLightUniforms(I.meshFlat, camPos);
        glUseProgram(I.mesh.id);
        glUniform1i(I.mesh.loc("uTex"), 0);
        I.SetLightUniforms(I.mesh, camPos);
        // Within a queue, meshes that share a material come together, and among those the nearest
        // first, so that hidden pixels fail the depth test early. Sorting by the material's
        // address only groups them; the order of the groups means nothing.
        std::stable_sort(opaque.begin(), opaque.end(), [](const Item& a, const Item& b) {
            if (a.queue != b.queue) return a.queue < b.queue;
            if (a.mr->material() != b.mr->material()) return a.mr->material() < b.mr->material();
            return a.dist < b.dist;
        });
        for (auto& it : opaque) I.DrawMesh(*it.mr->mesh, it.mr->materials, it.mr->transform()->localToWorldMatrix(), vp, camPos);
        // The terrain after the cars and scenery: the ground they cover fails the depth test
        // before its layers are sampled.
        for (auto* tr : terrains) I.DrawTerrain(*tr, vp, fr, camPos);
        // The sky after the opaque world, behind it: only the pixels left uncovered pay for it.
        if (cam->clearFlags == CameraClearFlags::Skybox) {
            I.DrawSky(*cam);
            glUseProgram(I.mesh.id);
        }
        // Farthest first within a queue: each blended surface mixes with what is already behind
        // it, so near ones must come last.
        std::stable_sort(blended.begin(), blended.end(), [](const Item& a, const Item& b) {
            if (a.queue != b.queue) return a.queue < b.queue;
            return a.dist > b.dist;
        });
        for (auto& it : blended) I.DrawMesh(*it.mr->mesh, it.mr->materials, it.mr->transform()->localToWorldMatrix(), vp, camPos);
        for (auto* t : texts) I.DrawText(*t, vp, camPos);
        // Particles come last and write no depth, so they veil everything drawn before them that
        // is not nearer.
        I.DrawParticles(particles, *cam, vp);
        // Blended draws leave depth writes off, which would stop the next camera's depth clear.
        glDepthMask(GL_TRUE);
        glDisable(GL_BLEND);
    }
    // The copy to the window obeys the scissor too and would be cut to the last camera's
    // rectangle.
    glDisable(GL_SCISSOR_TEST);
    if (offscreen) {
        // Stretched onto the whole window; the UI then draws on top at full resolution.
        glBindFramebuffer(GL_READ_FRAMEBUFFER, I.target.fbo);
        glBindFramebuffer(GL_DRAW_FRAMEBUFFER, 0);
        // Only colour is copied. Linear filtering smooths the enlarged pixels, and the UI needs no
        // depth from the scene.
        glBlitFramebuffer(0, 0, tw, th, 0, 0, I.width, I.height, GL_COLOR_BUFFER_BIT, GL_LINEAR);
        glBindFramebuffer(GL_FRAMEBUFFER, 0);
    }
    // The canvases queue their quads now; OnGUI labels follow them and go on top.
    DrawCanvases(engine_, *this);
}

// Call it after Render, which sets the window size used here.
void Renderer::Present() { impl_->Flush2D(); }

// Queues quads with the clip in force now; nothing is drawn until Present. The queue copies the
// quads and holds the texture by shared pointer, so the caller may drop both at once.
void Renderer::DrawQuads2D(const std::vector<Quad2D>& quads, const std::shared_ptr<Texture>& tex) {
    if (quads.empty()) return;
    auto& cmds = impl_->cmds2D;
    const std::shared_ptr<Texture>& t = tex ? tex : Texture::White();
    // Adding to the last command when texture and clip agree keeps the queue short without
    // changing the drawing order.
    if (!cmds.empty() && cmds.back().tex == t && cmds.back().clip == impl_->clip2D)
        cmds.back().quads.insert(cmds.back().quads.end(), quads.begin(), quads.end());
    else
        cmds.push_back({t, quads, impl_->clip2D});
}

// Lays the text out inside the pixel rectangle and queues one quad per glyph. Empty or fully
// transparent text is dropped before the font is even looked up.
void Renderer::DrawText2D(std::string_view text, Rect px, float sizePx, TextAnchor anchor, Color color, bool wrap,
                          float lineSpacing, const Font* font) {
    if (text.empty() || color.a <= 0) return;
    // Keeps the default font alive to the end of the function, as font is only a plain pointer to
    // it.
    std::shared_ptr<Font> def;
    if (!font) {
        try {
            def = Font::Default();
        } catch (const std::exception& e) {
            static bool told = false;
            if (!told) Log::Error(e.what());
            told = true;
            return;
        }
        font = def.get();
    }
    auto glyphs = font->Layout(text, sizePx, anchor, px.width, px.height, wrap ? px.width : 0, lineSpacing);
    std::vector<Quad2D> quads;
    quads.reserve(glyphs.size());
    for (auto& g : glyphs) {
        Quad2D q;
        // Glyph positions are relative to the rectangle's corner. The corners run lower left,
        // upper left, upper right, lower right, as the shared quad indices expect; the texture
        // coordinates follow the same order.
        q.p[0] = {px.x + g.x0, px.y + g.y0};
        q.p[1] = {px.x + g.x0, px.y + g.y1};
        q.p[2] = {px.x + g.x1, px.y + g.y1};
        q.p[3] = {px.x + g.x1, px.y + g.y0};
        q.uv[0] = {g.u0, g.v0};
        q.uv[1] = {g.u0, g.v1};
        q.uv[2] = {g.u1, g.v1};
        q.uv[3] = {g.u1, g.v0};
        q.color = color;
        quads.push_back(q);
    }
    DrawQuads2D(quads, font->atlas());
}

// Applies to quads queued from now on, not to those already waiting. An empty rectangle turns
// clipping off.
void Renderer::SetClip2D(Rect px) { impl_->clip2D = px; }

float Renderer::renderScale() const { return impl_->scale; }
bool Renderer::renderScaleAutomatic() const { return impl_->scaleChoice.automatic; }
// Takes effect at the next Render and then outranks the stored setting. 0 asks for automatic;
// other values go through the same range check as stored ones.
void Renderer::SetRenderScaleOverride(float scale) { impl_->scaleOverride = scale; }

// Returns the bound framebuffer's picture as four bytes per pixel, bottom row first, and writes
// its size to the two arguments. After Render that is the window at full size, even when the scene
// was drawn smaller; the UI is included only after Present.
std::vector<uint8_t> Renderer::ReadPixels(int& width, int& height) {
    width = impl_->width;
    height = impl_->height;
    std::vector<uint8_t> px(static_cast<size_t>(width) * static_cast<size_t>(height) * 4);
    glFinish();
    // Rows follow each other without padding, matching the size of px.
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
    glReadPixels(0, 0, width, height, GL_RGBA, GL_UNSIGNED_BYTE, px.data());
    return px;
}

// Gives the engine's single renderer, making it on first use. The result is null in headless mode
// or before a window has made its OpenGL context, so callers must check it.
Renderer* EnsureRenderer(Engine& e) {
    if (e.headless()) return nullptr;
    if (auto* r = e.GetSubsystem<Renderer>()) return r;
    if (!gl::loaded()) {
        Log::Error("No OpenGL context: the renderer needs the window to be created first");
        return nullptr;
    }
    return e.AddSubsystem(std::make_unique<Renderer>(e));
}

}  // namespace engine
