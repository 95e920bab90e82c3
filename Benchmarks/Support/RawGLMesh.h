#pragma once

#include "Runtime/GfxDevice/opengl/GLFunctions.h"

#include <cstddef>
#include <cstdint>

// A mesh made straight through OpenGL, for the raw loops benchmarks set
// beside the engine: interleaved vertices in one buffer, 16-bit triangle
// indices in another. The benchmark device's context must be current.
struct RawGLMesh
{
    GLuint vertices = 0;
    GLuint indices = 0;
    GLsizei indexCount = 0;
};

inline RawGLMesh CreateRawGLMesh(const void* vertexData, size_t vertexBytes, const uint16_t* indexData,
                                 size_t indexCount)
{
    const GLFunctions& gl = GetGLFunctions();
    RawGLMesh mesh;
    mesh.indexCount = GLsizei(indexCount);
    gl.GenBuffersARB(1, &mesh.vertices);
    gl.BindBufferARB(GL_ARRAY_BUFFER_ARB, mesh.vertices);
    gl.BufferDataARB(GL_ARRAY_BUFFER_ARB, GLsizeiptrARB(vertexBytes), vertexData, GL_STATIC_DRAW);
    gl.GenBuffersARB(1, &mesh.indices);
    gl.BindBufferARB(GL_ELEMENT_ARRAY_BUFFER_ARB, mesh.indices);
    gl.BufferDataARB(GL_ELEMENT_ARRAY_BUFFER_ARB, GLsizeiptrARB(indexCount * sizeof(uint16_t)), indexData,
                     GL_STATIC_DRAW);
    return mesh;
}

// Binds both buffers: client array pointers set next read from the vertices.
inline void BindRawGLMesh(const RawGLMesh& mesh)
{
    const GLFunctions& gl = GetGLFunctions();
    gl.BindBufferARB(GL_ARRAY_BUFFER_ARB, mesh.vertices);
    gl.BindBufferARB(GL_ELEMENT_ARRAY_BUFFER_ARB, mesh.indices);
}

inline void DrawRawGLMesh(const RawGLMesh& mesh)
{
    GetGLFunctions().DrawElements(GL_TRIANGLES, mesh.indexCount, GL_UNSIGNED_SHORT, nullptr);
}

// Unbinds and deletes both buffers.
inline void DeleteRawGLMesh(RawGLMesh& mesh)
{
    const GLFunctions& gl = GetGLFunctions();
    gl.BindBufferARB(GL_ARRAY_BUFFER_ARB, 0);
    gl.BindBufferARB(GL_ELEMENT_ARRAY_BUFFER_ARB, 0);
    gl.DeleteBuffersARB(1, &mesh.vertices);
    gl.DeleteBuffersARB(1, &mesh.indices);
    mesh = RawGLMesh();
}
