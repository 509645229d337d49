#pragma once
// The OpenGL 3.3 core functions the renderer uses, loaded through SDL once a context is
// current. Until LoadGL() succeeds every pointer is null, so a GL call from a headless
// run cannot go unnoticed.

#include <cstdint>
#include <functional>
#include <string>

#include <GL/glcorearb.h>

#define DL_GL_FUNCTIONS(X)                                                                          \
    X(PFNGLCLEARPROC, glClear) X(PFNGLCLEARCOLORPROC, glClearColor) X(PFNGLVIEWPORTPROC, glViewport) \
    X(PFNGLSCISSORPROC, glScissor) X(PFNGLENABLEPROC, glEnable) X(PFNGLDISABLEPROC, glDisable)       \
    X(PFNGLBLENDFUNCPROC, glBlendFunc) X(PFNGLDEPTHMASKPROC, glDepthMask)                            \
    X(PFNGLDEPTHFUNCPROC, glDepthFunc) X(PFNGLCULLFACEPROC, glCullFace)                              \
    X(PFNGLFRONTFACEPROC, glFrontFace) X(PFNGLGENVERTEXARRAYSPROC, glGenVertexArrays)                \
    X(PFNGLBINDVERTEXARRAYPROC, glBindVertexArray) X(PFNGLDELETEVERTEXARRAYSPROC, glDeleteVertexArrays) \
    X(PFNGLGENBUFFERSPROC, glGenBuffers) X(PFNGLBINDBUFFERPROC, glBindBuffer)                        \
    X(PFNGLBUFFERDATAPROC, glBufferData) X(PFNGLBUFFERSUBDATAPROC, glBufferSubData)                  \
    X(PFNGLDELETEBUFFERSPROC, glDeleteBuffers) X(PFNGLVERTEXATTRIBPOINTERPROC, glVertexAttribPointer) \
    X(PFNGLENABLEVERTEXATTRIBARRAYPROC, glEnableVertexAttribArray)                                   \
    X(PFNGLDRAWELEMENTSPROC, glDrawElements) X(PFNGLDRAWARRAYSPROC, glDrawArrays)                    \
    X(PFNGLCREATESHADERPROC, glCreateShader) X(PFNGLSHADERSOURCEPROC, glShaderSource)                \
    X(PFNGLCOMPILESHADERPROC, glCompileShader) X(PFNGLGETSHADERIVPROC, glGetShaderiv)                \
    X(PFNGLGETSHADERINFOLOGPROC, glGetShaderInfoLog) X(PFNGLCREATEPROGRAMPROC, glCreateProgram)      \
    X(PFNGLATTACHSHADERPROC, glAttachShader) X(PFNGLLINKPROGRAMPROC, glLinkProgram)                  \
    X(PFNGLGETPROGRAMIVPROC, glGetProgramiv) X(PFNGLGETPROGRAMINFOLOGPROC, glGetProgramInfoLog)      \
    X(PFNGLUSEPROGRAMPROC, glUseProgram) X(PFNGLDELETESHADERPROC, glDeleteShader)                    \
    X(PFNGLDELETEPROGRAMPROC, glDeleteProgram) X(PFNGLGETUNIFORMLOCATIONPROC, glGetUniformLocation)  \
    X(PFNGLUNIFORM1IPROC, glUniform1i) X(PFNGLUNIFORM1FPROC, glUniform1f)                            \
    X(PFNGLUNIFORM2FPROC, glUniform2f) X(PFNGLUNIFORM3FPROC, glUniform3f)                            \
    X(PFNGLUNIFORM4FPROC, glUniform4f) X(PFNGLUNIFORMMATRIX4FVPROC, glUniformMatrix4fv)              \
    X(PFNGLBINDATTRIBLOCATIONPROC, glBindAttribLocation) X(PFNGLGENTEXTURESPROC, glGenTextures)      \
    X(PFNGLBINDTEXTUREPROC, glBindTexture) X(PFNGLTEXIMAGE2DPROC, glTexImage2D)                      \
    X(PFNGLTEXPARAMETERIPROC, glTexParameteri) X(PFNGLGENERATEMIPMAPPROC, glGenerateMipmap)          \
    X(PFNGLDELETETEXTURESPROC, glDeleteTextures) X(PFNGLACTIVETEXTUREPROC, glActiveTexture)          \
    X(PFNGLPIXELSTOREIPROC, glPixelStorei) X(PFNGLREADPIXELSPROC, glReadPixels)                      \
    X(PFNGLFINISHPROC, glFinish) X(PFNGLGETSTRINGPROC, glGetString) X(PFNGLGETERRORPROC, glGetError) \
    X(PFNGLREADBUFFERPROC, glReadBuffer)                                                              \
    X(PFNGLGENFRAMEBUFFERSPROC, glGenFramebuffers) X(PFNGLDELETEFRAMEBUFFERSPROC, glDeleteFramebuffers) \
    X(PFNGLBINDFRAMEBUFFERPROC, glBindFramebuffer) X(PFNGLBLITFRAMEBUFFERPROC, glBlitFramebuffer)     \
    X(PFNGLFRAMEBUFFERRENDERBUFFERPROC, glFramebufferRenderbuffer)                                   \
    X(PFNGLCHECKFRAMEBUFFERSTATUSPROC, glCheckFramebufferStatus)                                     \
    X(PFNGLGENRENDERBUFFERSPROC, glGenRenderbuffers) X(PFNGLDELETERENDERBUFFERSPROC, glDeleteRenderbuffers) \
    X(PFNGLBINDRENDERBUFFERPROC, glBindRenderbuffer) X(PFNGLRENDERBUFFERSTORAGEPROC, glRenderbufferStorage)

namespace engine::gl {
#define DL_GL_DECLARE(type, name) extern type name;
DL_GL_FUNCTIONS(DL_GL_DECLARE)
#undef DL_GL_DECLARE

// Loads every function through SDL_GL_GetProcAddress; false (with a message) when one is missing.
bool LoadGL(std::string* error);
bool loaded();
// Counts the contexts loaded so far: GPU objects made under an older context are stale.
uint32_t generation();

// The context lives while anyone holds it (the window and the renderer); the last release
// runs the destroyer that the window registered and unloads the functions.
void SetContextDestroyer(std::function<void()> destroy);
void RetainContext();
void ReleaseContext();
}  // namespace engine::gl
