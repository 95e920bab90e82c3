/*
 * Defines the table through which the GL back end calls the driver. Two macro lists name the entry
 * points, and each is expanded twice: here into typed members of GLFunctions, and in
 * LoadGLExtensions into the lookups that fill them. Adding a row to a list therefore adds both the
 * member and its binding. Core rows carry just a name, while extension rows also carry the string
 * to look up and an optional second one. Callers load the table with a context current, then call
 * through the reference from GetGLFunctions, checking the capabilities before using an extension
 * entry.
 */
#pragma once

// The OpenGL entry points the device uses, bound by name once a context is
// current. Only the GL back end includes this header.

#ifndef GL_GLEXT_PROTOTYPES
#define GL_GLEXT_PROTOTYPES 1
#endif
#include <GL/gl.h>
#include <GL/glext.h>

// The OpenGL 1.1 entry points, bound by their own names; every one must exist.
#define KORVA_GL_CORE_FUNCTIONS(X)                                                                                     \
    X(Enable)                                                                                                          \
    X(Disable)                                                                                                         \
    X(GetString)                                                                                                       \
    X(GetIntegerv)                                                                                                     \
    X(GetFloatv)                                                                                                       \
    X(ClearColor)                                                                                                      \
    X(ClearDepth)                                                                                                      \
    X(Clear)                                                                                                           \
    X(CullFace)                                                                                                        \
    X(FrontFace)                                                                                                       \
    X(MatrixMode)                                                                                                      \
    X(LoadMatrixf)                                                                                                     \
    X(MultMatrixf)                                                                                                     \
    X(PushMatrix)                                                                                                      \
    X(PopMatrix)                                                                                                       \
    X(LoadIdentity)                                                                                                    \
    X(DepthFunc)                                                                                                       \
    X(DepthMask)                                                                                                       \
    X(AlphaFunc)                                                                                                       \
    X(BlendFunc)                                                                                                       \
    X(ColorMask)                                                                                                       \
    X(PolygonOffset)                                                                                                   \
    X(ColorMaterial)                                                                                                   \
    X(LightModeli)                                                                                                     \
    X(LightModelfv)                                                                                                    \
    X(Materialfv)                                                                                                      \
    X(Materialf)                                                                                                       \
    X(Color4fv)                                                                                                        \
    X(Color4ubv)                                                                                                       \
    X(Color4f)                                                                                                         \
    X(Viewport)                                                                                                        \
    X(Scissor)                                                                                                         \
    X(BindTexture)                                                                                                     \
    X(GenTextures)                                                                                                     \
    X(TexImage2D)                                                                                                      \
    X(TexSubImage2D)                                                                                                   \
    X(CopyTexSubImage2D)                                                                                               \
    X(TexParameteri)                                                                                                   \
    X(TexParameterf)                                                                                                   \
    X(TexParameterfv)                                                                                                  \
    X(GetTexParameteriv)                                                                                               \
    X(TexEnvf)                                                                                                         \
    X(TexEnvi)                                                                                                         \
    X(TexEnvfv)                                                                                                        \
    X(TexGeni)                                                                                                         \
    X(TexGenfv)                                                                                                        \
    X(Lightfv)                                                                                                         \
    X(Lightf)                                                                                                          \
    X(GetLightfv)                                                                                                      \
    X(Fogi)                                                                                                            \
    X(Fogf)                                                                                                            \
    X(Fogfv)                                                                                                           \
    X(Hint)                                                                                                            \
    X(IsTexture)                                                                                                       \
    X(DeleteTextures)                                                                                                  \
    X(Finish)                                                                                                          \
    X(GetError)                                                                                                        \
    X(Flush)                                                                                                           \
    X(Vertex3f)                                                                                                        \
    X(Normal3f)                                                                                                        \
    X(TexCoord3f)                                                                                                      \
    X(Begin)                                                                                                           \
    X(End)                                                                                                             \
    X(ReadPixels)                                                                                                      \
    X(PixelStorei)                                                                                                     \
    X(DisableClientState)                                                                                              \
    X(EnableClientState)                                                                                               \
    X(VertexPointer)                                                                                                   \
    X(NormalPointer)                                                                                                   \
    X(ColorPointer)                                                                                                    \
    X(TexCoordPointer)                                                                                                 \
    X(DrawElements)                                                                                                    \
    X(DrawArrays)                                                                                                      \
    X(DrawBuffer)                                                                                                      \
    X(ReadBuffer)

// Extension entry points: X(member, name, fallback name or nullptr).
#define KORVA_GL_EXTENSION_FUNCTIONS(X)                                                                                \
    X(ActiveTexture, "glActiveTextureARB", "glActiveTexture")                                                          \
    X(ClientActiveTexture, "glClientActiveTextureARB", "glClientActiveTexture")                                        \
    X(MultiTexCoord3f, "glMultiTexCoord3fARB", "glMultiTexCoord3f")                                                    \
    X(BlendColor, "glBlendColor", "glBlendColorEXT")                                                                   \
    X(TexImage3D, "glTexImage3D", "glTexImage3DEXT")                                                                   \
    X(CompressedTexImage2DARB, "glCompressedTexImage2DARB", "glCompressedTexImage2D")                                  \
    X(CompressedTexSubImage2DARB, "glCompressedTexSubImage2DARB", "glCompressedTexSubImage2D")                         \
    X(GetProgramivARB, "glGetProgramivARB", nullptr)                                                                   \
    X(ProgramLocalParameter4fvARB, "glProgramLocalParameter4fvARB", nullptr)                                           \
    X(GenProgramsARB, "glGenProgramsARB", nullptr)                                                                     \
    X(BindProgramARB, "glBindProgramARB", nullptr)                                                                     \
    X(ProgramStringARB, "glProgramStringARB", nullptr)                                                                 \
    X(DeleteProgramsARB, "glDeleteProgramsARB", nullptr)                                                               \
    X(UseProgramObjectARB, "glUseProgramObjectARB", nullptr)                                                           \
    X(CreateProgramObjectARB, "glCreateProgramObjectARB", nullptr)                                                     \
    X(CreateShaderObjectARB, "glCreateShaderObjectARB", nullptr)                                                       \
    X(ShaderSourceARB, "glShaderSourceARB", nullptr)                                                                   \
    X(CompileShaderARB, "glCompileShaderARB", nullptr)                                                                 \
    X(AttachObjectARB, "glAttachObjectARB", nullptr)                                                                   \
    X(LinkProgramARB, "glLinkProgramARB", nullptr)                                                                     \
    X(DeleteObjectARB, "glDeleteObjectARB", nullptr)                                                                   \
    X(GetObjectParameterivARB, "glGetObjectParameterivARB", nullptr)                                                   \
    X(GetInfoLogARB, "glGetInfoLogARB", nullptr)                                                                       \
    X(GetActiveAttribARB, "glGetActiveAttribARB", nullptr)                                                             \
    X(GetAttribLocationARB, "glGetAttribLocationARB", nullptr)                                                         \
    X(GetActiveUniformARB, "glGetActiveUniformARB", nullptr)                                                           \
    X(GetUniformLocationARB, "glGetUniformLocationARB", nullptr)                                                       \
    X(Uniform1iARB, "glUniform1iARB", nullptr)                                                                         \
    X(Uniform1fvARB, "glUniform1fvARB", nullptr)                                                                       \
    X(Uniform2fvARB, "glUniform2fvARB", nullptr)                                                                       \
    X(Uniform3fvARB, "glUniform3fvARB", nullptr)                                                                       \
    X(Uniform4fvARB, "glUniform4fvARB", nullptr)                                                                       \
    X(UniformMatrix4fvARB, "glUniformMatrix4fvARB", nullptr)                                                           \
    X(BindBufferARB, "glBindBufferARB", nullptr)                                                                       \
    X(GenBuffersARB, "glGenBuffersARB", nullptr)                                                                       \
    X(DeleteBuffersARB, "glDeleteBuffersARB", nullptr)                                                                 \
    X(BufferDataARB, "glBufferDataARB", nullptr)                                                                       \
    X(MapBufferARB, "glMapBufferARB", nullptr)                                                                         \
    X(UnmapBufferARB, "glUnmapBufferARB", nullptr)                                                                     \
    X(VertexAttribPointerARB, "glVertexAttribPointerARB", nullptr)                                                     \
    X(EnableVertexAttribArrayARB, "glEnableVertexAttribArrayARB", nullptr)                                             \
    X(DisableVertexAttribArrayARB, "glDisableVertexAttribArrayARB", nullptr)                                           \
    X(LockArraysEXT, "glLockArraysEXT", nullptr)                                                                       \
    X(UnlockArraysEXT, "glUnlockArraysEXT", nullptr)                                                                   \
    X(GenFramebuffersEXT, "glGenFramebuffersEXT", "glGenFramebuffers")                                                 \
    X(DeleteFramebuffersEXT, "glDeleteFramebuffersEXT", "glDeleteFramebuffers")                                        \
    X(BindFramebufferEXT, "glBindFramebufferEXT", "glBindFramebuffer")                                                 \
    X(FramebufferTexture2DEXT, "glFramebufferTexture2DEXT", "glFramebufferTexture2D")                                  \
    X(CheckFramebufferStatusEXT, "glCheckFramebufferStatusEXT", "glCheckFramebufferStatus")                            \
    X(GenRenderbuffersEXT, "glGenRenderbuffersEXT", "glGenRenderbuffers")                                              \
    X(DeleteRenderbuffersEXT, "glDeleteRenderbuffersEXT", "glDeleteRenderbuffers")                                     \
    X(BindRenderbufferEXT, "glBindRenderbufferEXT", "glBindRenderbuffer")                                              \
    X(RenderbufferStorageEXT, "glRenderbufferStorageEXT", "glRenderbufferStorage")                                     \
    X(FramebufferRenderbufferEXT, "glFramebufferRenderbufferEXT", "glFramebufferRenderbuffer")                         \
    X(GenerateMipmapEXT, "glGenerateMipmapEXT", "glGenerateMipmap")                                                    \
    X(FenceSync, "glFenceSync", nullptr)                                                                               \
    X(ClientWaitSync, "glClientWaitSync", nullptr)                                                                     \
    X(DeleteSync, "glDeleteSync", nullptr)

// Each member starts null, which is what lets LoadGLExtensions reset the whole table by assigning
// a fresh GLFunctions{}. The member type is taken from the prototype in the GL headers: Enable
// becomes a pointer with the type of ::glEnable. The operand of decltype is not evaluated, so
// naming the prototype here does not call the function or require the linker to find it.
// GL_GLEXT_PROTOTYPES has to be defined before the GL headers are included, because without a
// declaration the decltype does not compile.
struct GLFunctions
{
    // The prototypes only give the member types; every call goes through the table.
#define KORVA_GL_CORE_MEMBER(member) decltype(&::gl##member) member = nullptr;
// The lookup strings are ignored here; the type comes from the member name alone. So a member must
// be spelled as a declared function without its gl prefix, and the strings must name functions of
// the same signature. ActiveTexture has the type of ::glActiveTexture although glActiveTextureARB
// is looked up first, and GenFramebuffersEXT has the type of ::glGenFramebuffersEXT although
// glGenFramebuffers may be what fills it.
#define KORVA_GL_EXTENSION_MEMBER(member, name, fallback) decltype(&::gl##member) member = nullptr;
    // Each row of a list becomes one member declaration. The rows are joined by trailing
    // backslashes, so a new row in the middle needs one too, and a line comment inside a list
    // would swallow the rows after it. The helper macros are undefined straight after use, but the
    // two lists stay defined because LoadGLExtensions expands them again. A name may appear just
    // once across both lists, since a repeat would declare the same member twice.
    KORVA_GL_CORE_FUNCTIONS(KORVA_GL_CORE_MEMBER)
    KORVA_GL_EXTENSION_FUNCTIONS(KORVA_GL_EXTENSION_MEMBER)
#undef KORVA_GL_CORE_MEMBER
#undef KORVA_GL_EXTENSION_MEMBER
};

// The process-wide table. Entry points the driver lacks stay null; whether an
// extension may be used is decided by the capabilities, never by a non-null
// entry point.
GLFunctions& GetGLFunctions();

// Binds every entry of the table by name (then by its fallback name) with a
// context current. False, with a logged message, when an OpenGL 1.1 entry
// point is missing: such a driver cannot run the device.
bool LoadGLExtensions();
