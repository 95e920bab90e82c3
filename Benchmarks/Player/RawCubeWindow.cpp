// The raw loop beside the player's frame: a window made through SDL the way
// the player makes its own (8-bit colour channels, a 24-bit depth buffer,
// double buffered, the compatibility profile, no wait for the vertical
// blank), then per frame the events polled, the window cleared, a directional
// light and the projection set, and a wall of 100 x 50 cubes drawn from one
// vertex buffer, lit and modulated by a white texture as the default
// material draws them, with one matrix load and one indexed draw each, and the
// buffers swapped. The cubes stand where scripts/measure-frame puts them in
// the player's level, before a camera at the origin looking along +z.
//
//   korva-raw-cube-window WIDTH HEIGHT FRAMES FIRST LAST
//
// Draws FRAMES frames and prints, for the frames from FIRST up to LAST, the
// wall time, the processor time of the whole process (every thread, the
// driver's included) and that of the main thread alone per frame, in
// milliseconds:
//   frames 30-90: 12.31 ms wall, 10.12 ms processor time, 4.20 ms on the main thread per frame
//
// The raw start beside the player's start, which scripts/measure-startup
// sets beside it:
//
//   korva-raw-cube-window --start DATA WIDTH HEIGHT [ASSEMBLY...]
//
// Starts the libraries the player starts from the game's Data folder DATA
// (see RawLibraryStart.h; each ASSEMBLY, named relative to DATA, is loaded
// as a game's script assembly), makes the window, draws one frame of a
// single cube 5 units before the camera (the minimal level's) and prints the
// time to it as the player logs its own, from the program's entry and the
// processor time the whole process spent by then:
//   first frame after 612 ms (845 ms of processor time)
#include "Benchmarks/Player/RawLibraryStart.h"

#include <SDL.h>

#include <sys/resource.h>

#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <string>
#include <vector>

namespace
{
// The cubes a frame draws: a wall of columns x rows, one unit apart, at a
// distance before the camera.
struct CubeWall
{
    int columns;
    int rows;
    float distance;
};
constexpr CubeWall kFrameWall{100, 50, 90.0f};
constexpr CubeWall kStartCube{1, 1, 5.0f};

// The GL entry points the loop uses, found through SDL as the player finds
// its own.
using GLenum = unsigned int;
using GLuint = unsigned int;
using GLint = int;
using GLsizei = int;
using GLfloat = float;
using GLbitfield = unsigned int;
using GLsizeiptr = intptr_t;

constexpr GLenum kTriangles = 0x0004;
constexpr GLenum kUnsignedShort = 0x1403;
constexpr GLenum kFloat = 0x1406;
constexpr GLenum kModelView = 0x1700;
constexpr GLenum kProjection = 0x1701;
constexpr GLenum kDepthTest = 0x0B71;
constexpr GLenum kCullFace = 0x0B44;
constexpr GLenum kLighting = 0x0B50;
constexpr GLenum kLight0 = 0x4000;
constexpr GLenum kPosition = 0x1203;
constexpr GLenum kDiffuse = 0x1201;
constexpr GLenum kAmbient = 0x1200;
constexpr GLenum kFrontAndBack = 0x0408;
constexpr GLenum kLightModelAmbient = 0x0B53;
constexpr GLenum kVertexArray = 0x8074;
constexpr GLenum kNormalArray = 0x8075;
constexpr GLenum kTextureCoordArray = 0x8078;
constexpr GLenum kTexture2D = 0x0DE1;
constexpr GLenum kTextureMagFilter = 0x2800;
constexpr GLenum kTextureMinFilter = 0x2801;
constexpr GLenum kLinear = 0x2601;
constexpr GLenum kRGBA = 0x1908;
constexpr GLenum kUnsignedByte = 0x1401;
constexpr GLenum kArrayBuffer = 0x8892;
constexpr GLenum kElementArrayBuffer = 0x8893;
constexpr GLenum kStaticDraw = 0x88E4;
constexpr GLbitfield kColorBufferBit = 0x4000;
constexpr GLbitfield kDepthBufferBit = 0x0100;

struct GL
{
    void (*Viewport)(GLint, GLint, GLsizei, GLsizei);
    void (*ClearColor)(GLfloat, GLfloat, GLfloat, GLfloat);
    void (*Clear)(GLbitfield);
    void (*Enable)(GLenum);
    void (*MatrixMode)(GLenum);
    void (*LoadMatrixf)(const GLfloat*);
    void (*Lightfv)(GLenum, GLenum, const GLfloat*);
    void (*LightModelfv)(GLenum, const GLfloat*);
    void (*Materialfv)(GLenum, GLenum, const GLfloat*);
    void (*EnableClientState)(GLenum);
    void (*VertexPointer)(GLint, GLenum, GLsizei, const void*);
    void (*NormalPointer)(GLenum, GLsizei, const void*);
    void (*TexCoordPointer)(GLint, GLenum, GLsizei, const void*);
    void (*GenTextures)(GLsizei, GLuint*);
    void (*BindTexture)(GLenum, GLuint);
    void (*TexParameteri)(GLenum, GLenum, GLint);
    void (*TexImage2D)(GLenum, GLint, GLint, GLsizei, GLsizei, GLint, GLenum, GLenum, const void*);
    void (*DrawElements)(GLenum, GLsizei, GLenum, const void*);
    void (*GenBuffers)(GLsizei, GLuint*);
    void (*BindBuffer)(GLenum, GLuint);
    void (*BufferData)(GLenum, GLsizeiptr, const void*, GLenum);
};

template <class Function> bool Find(Function& function, const char* name)
{
    function = reinterpret_cast<Function>(SDL_GL_GetProcAddress(name));
    if (function == nullptr)
        std::fprintf(stderr, "korva-raw-cube-window: no %s\n", name);
    return function != nullptr;
}

bool FindAll(GL& gl)
{
    return Find(gl.Viewport, "glViewport") && Find(gl.ClearColor, "glClearColor") && Find(gl.Clear, "glClear") &&
           Find(gl.Enable, "glEnable") && Find(gl.MatrixMode, "glMatrixMode") &&
           Find(gl.LoadMatrixf, "glLoadMatrixf") && Find(gl.Lightfv, "glLightfv") &&
           Find(gl.LightModelfv, "glLightModelfv") && Find(gl.Materialfv, "glMaterialfv") &&
           Find(gl.EnableClientState, "glEnableClientState") && Find(gl.VertexPointer, "glVertexPointer") &&
           Find(gl.NormalPointer, "glNormalPointer") && Find(gl.TexCoordPointer, "glTexCoordPointer") &&
           Find(gl.GenTextures, "glGenTextures") && Find(gl.BindTexture, "glBindTexture") &&
           Find(gl.TexParameteri, "glTexParameteri") && Find(gl.TexImage2D, "glTexImage2D") &&
           Find(gl.DrawElements, "glDrawElements") && Find(gl.GenBuffers, "glGenBuffers") &&
           Find(gl.BindBuffer, "glBindBuffer") && Find(gl.BufferData, "glBufferData");
}

// A unit cube, four vertices (position, normal, texture coordinates) and two
// triangles per face.
struct Vertex
{
    float position[3];
    float normal[3];
    float uv[2];
};

void BuildCube(Vertex (&vertices)[24], uint16_t (&indices)[36])
{
    for (int face = 0; face < 6; ++face)
    {
        const int axis = face / 2;
        const float sign = face % 2 == 0 ? 1.0f : -1.0f;
        const int u = (axis + 1) % 3;
        const int v = (axis + 2) % 3;
        for (int corner = 0; corner < 4; ++corner)
        {
            Vertex& vertex = vertices[face * 4 + corner];
            vertex.position[axis] = 0.5f * sign;
            vertex.position[u] = (corner & 1) != 0 ? 0.5f : -0.5f;
            vertex.position[v] = (corner & 2) != 0 ? 0.5f : -0.5f;
            vertex.normal[axis] = sign;
            vertex.normal[u] = 0.0f;
            vertex.normal[v] = 0.0f;
            vertex.uv[0] = (corner & 1) != 0 ? 1.0f : 0.0f;
            vertex.uv[1] = (corner & 2) != 0 ? 1.0f : 0.0f;
        }
        // Counter-clockwise seen from outside on either side.
        const uint16_t base = uint16_t(face * 4);
        const uint16_t order[2][6] = {{0, 1, 3, 0, 3, 2}, {0, 3, 1, 0, 2, 3}};
        for (int k = 0; k < 6; ++k)
            indices[face * 6 + k] = uint16_t(base + order[face % 2][k]);
    }
}

double WallMilliseconds()
{
    timespec now{};
    clock_gettime(CLOCK_MONOTONIC, &now);
    return double(now.tv_sec) * 1e3 + double(now.tv_nsec) * 1e-6;
}

double ProcessorMilliseconds()
{
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    const auto milliseconds = [](const timeval& time)
    { return double(time.tv_sec) * 1e3 + double(time.tv_usec) * 1e-3; };
    return milliseconds(usage.ru_utime) + milliseconds(usage.ru_stime);
}

double MainThreadMilliseconds()
{
    timespec used{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &used);
    return double(used.tv_sec) * 1e3 + double(used.tv_nsec) * 1e-6;
}

void Fail(const char* what)
{
    std::fprintf(stderr, "korva-raw-cube-window: %s: %s\n", what, SDL_GetError());
    SDL_Quit();
}

// The window and its context, made as the player makes its own, with the
// entry points the drawing uses.
struct Window
{
    SDL_Window* window = nullptr;
    SDL_GLContext context = nullptr;
    GL gl{};
};

bool OpenWindow(int width, int height, Window& out)
{
    if (SDL_Init(SDL_INIT_VIDEO) != 0)
    {
        Fail("SDL_Init");
        return false;
    }
    SDL_GL_SetAttribute(SDL_GL_RED_SIZE, 8);
    SDL_GL_SetAttribute(SDL_GL_GREEN_SIZE, 8);
    SDL_GL_SetAttribute(SDL_GL_BLUE_SIZE, 8);
    SDL_GL_SetAttribute(SDL_GL_ALPHA_SIZE, 8);
    SDL_GL_SetAttribute(SDL_GL_DEPTH_SIZE, 24);
    SDL_GL_SetAttribute(SDL_GL_DOUBLEBUFFER, 1);
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_PROFILE_MASK, SDL_GL_CONTEXT_PROFILE_COMPATIBILITY);
    out.window = SDL_CreateWindow("korva-raw-cube-window", SDL_WINDOWPOS_UNDEFINED, SDL_WINDOWPOS_UNDEFINED, width,
                                  height, SDL_WINDOW_OPENGL | SDL_WINDOW_SHOWN);
    if (out.window == nullptr)
    {
        Fail("SDL_CreateWindow");
        return false;
    }
    out.context = SDL_GL_CreateContext(out.window);
    if (out.context == nullptr)
    {
        Fail("SDL_GL_CreateContext");
        return false;
    }
    SDL_GL_SetSwapInterval(0);
    if (!FindAll(out.gl))
    {
        SDL_Quit();
        return false;
    }
    return true;
}

void CloseWindow(Window& window)
{
    SDL_GL_DeleteContext(window.context);
    SDL_DestroyWindow(window.window);
    SDL_Quit();
}

// The cube's buffers and the default material's texture, bound for every
// frame.
void SetUpCubes(const GL& gl)
{
    Vertex vertices[24] = {};
    uint16_t indices[36] = {};
    BuildCube(vertices, indices);
    GLuint buffers[2] = {};
    gl.GenBuffers(2, buffers);
    gl.BindBuffer(kArrayBuffer, buffers[0]);
    gl.BufferData(kArrayBuffer, sizeof(vertices), vertices, kStaticDraw);
    gl.BindBuffer(kElementArrayBuffer, buffers[1]);
    gl.BufferData(kElementArrayBuffer, sizeof(indices), indices, kStaticDraw);
    gl.EnableClientState(kVertexArray);
    gl.EnableClientState(kNormalArray);
    gl.VertexPointer(3, kFloat, sizeof(Vertex), nullptr);
    gl.NormalPointer(kFloat, sizeof(Vertex), reinterpret_cast<const void*>(12));
    gl.EnableClientState(kTextureCoordArray);
    gl.TexCoordPointer(2, kFloat, sizeof(Vertex), reinterpret_cast<const void*>(24));

    // The default material's texture: 4 x 4 white texels, filtered
    // bilinearly without mipmaps, modulating the lit colour.
    uint8_t whiteTexels[4 * 4 * 4];
    for (uint8_t& texel : whiteTexels)
        texel = 255;
    GLuint texture = 0;
    gl.GenTextures(1, &texture);
    gl.BindTexture(kTexture2D, texture);
    gl.TexParameteri(kTexture2D, kTextureMinFilter, GLint(kLinear));
    gl.TexParameteri(kTexture2D, kTextureMagFilter, GLint(kLinear));
    gl.TexImage2D(kTexture2D, 0, GLint(kRGBA), 4, 4, 0, kRGBA, kUnsignedByte, whiteTexels);
}

// One frame: the events polled, the window cleared, the sun and the camera
// set, the wall's cubes drawn and the buffers swapped. False once the window
// was asked to close.
bool DrawFrame(const Window& window, int width, int height, const CubeWall& wall)
{
    const GL& gl = window.gl;
    // A 60-degree vertical field of view from 0.3 to 1000, the camera's
    // defaults; OpenGL's eye space looks along -z, the level's camera along
    // +z, so the view flips z.
    const float aspect = float(width) / float(height);
    const float focal = 1.0f / std::tan(30.0f * 0.017453292f);
    const float nearPlane = 0.3f, farPlane = 1000.0f;
    const GLfloat projection[16] = {focal / aspect,
                                    0,
                                    0,
                                    0,
                                    0,
                                    focal,
                                    0,
                                    0,
                                    0,
                                    0,
                                    (farPlane + nearPlane) / (nearPlane - farPlane),
                                    -1,
                                    0,
                                    0,
                                    2.0f * farPlane * nearPlane / (nearPlane - farPlane),
                                    0};
    // The sun, turned 50 degrees down and 30 to the side, shines along its
    // +z; the light position points back towards it, in the view's space.
    const float pitch = 50.0f * 0.017453292f, yaw = -30.0f * 0.017453292f;
    const GLfloat towardsSun[4] = {-std::cos(pitch) * std::sin(yaw), std::sin(pitch), std::cos(pitch) * std::cos(yaw),
                                   0.0f};
    const GLfloat sunColor[4] = {0.5f, 0.5f, 0.5f, 1.0f};
    const GLfloat ambient[4] = {0.2f, 0.2f, 0.2f, 1.0f};
    const GLfloat white[4] = {1.0f, 1.0f, 1.0f, 1.0f};
    const GLfloat flipZ[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, -1, 0, 0, 0, 0, 1};

    bool quit = false;
    SDL_Event event;
    while (SDL_PollEvent(&event) != 0)
        quit |= event.type == SDL_QUIT;

    gl.Viewport(0, 0, width, height);
    gl.ClearColor(0.19f, 0.3f, 0.47f, 0.0f);
    gl.Clear(kColorBufferBit | kDepthBufferBit);
    gl.Enable(kDepthTest);
    gl.Enable(kCullFace);
    gl.Enable(kTexture2D);
    gl.MatrixMode(kProjection);
    gl.LoadMatrixf(projection);
    gl.MatrixMode(kModelView);
    gl.LoadMatrixf(flipZ);
    gl.Enable(kLighting);
    gl.LightModelfv(kLightModelAmbient, ambient);
    gl.Lightfv(kLight0, kPosition, towardsSun);
    gl.Lightfv(kLight0, kDiffuse, sunColor);
    gl.Enable(kLight0);
    gl.Materialfv(kFrontAndBack, kDiffuse, white);
    gl.Materialfv(kFrontAndBack, kAmbient, white);
    for (int i = 0; i < wall.columns * wall.rows; ++i)
    {
        const float x = float(i % wall.columns) - float(wall.columns - 1) * 0.5f;
        const float y = float(i / wall.columns) - float(wall.rows - 1) * 0.5f;
        const GLfloat modelView[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, -1, 0, x, y, -wall.distance, 1};
        gl.LoadMatrixf(modelView);
        gl.DrawElements(kTriangles, 36, kUnsignedShort, nullptr);
    }
    SDL_GL_SwapWindow(window.window);
    return !quit;
}

int Usage()
{
    std::fprintf(stderr, "usage: korva-raw-cube-window WIDTH HEIGHT FRAMES FIRST LAST (FIRST < LAST <= FRAMES)\n"
                         "       korva-raw-cube-window --start DATA WIDTH HEIGHT [ASSEMBLY...]\n");
    return 2;
}

int RunFrames(int width, int height, int frames, int first, int last)
{
    Window window;
    if (!OpenWindow(width, height, window))
        return 1;
    SetUpCubes(window.gl);
    double wallStart = 0.0, processorStart = 0.0, mainThreadStart = 0.0;
    bool open = true;
    for (int frame = 0; frame < frames && open; ++frame)
    {
        if (frame == first)
        {
            wallStart = WallMilliseconds();
            processorStart = ProcessorMilliseconds();
            mainThreadStart = MainThreadMilliseconds();
        }
        if (frame == last)
        {
            const double wall = (WallMilliseconds() - wallStart) / (last - first);
            const double processor = (ProcessorMilliseconds() - processorStart) / (last - first);
            const double mainThread = (MainThreadMilliseconds() - mainThreadStart) / (last - first);
            std::printf("frames %d-%d: %.2f ms wall, %.2f ms processor time, %.2f ms on the main thread per frame\n",
                        first, last, wall, processor, mainThread);
            std::fflush(stdout);
        }
        open = DrawFrame(window, width, height, kFrameWall);
    }
    CloseWindow(window);
    return 0;
}

int RunStart(const std::string& dataFolder, int width, int height, const std::vector<std::string>& assemblies)
{
    const double entry = WallMilliseconds();
    if (!StartPlayerLibraries(dataFolder, assemblies))
        return 1;
    Window window;
    if (!OpenWindow(width, height, window))
        return 1;
    SetUpCubes(window.gl);
    DrawFrame(window, width, height, kStartCube);
    std::printf("first frame after %.0f ms (%.0f ms of processor time)\n", WallMilliseconds() - entry,
                ProcessorMilliseconds());
    std::fflush(stdout);
    CloseWindow(window);
    StopPlayerLibraries();
    return 0;
}
} // namespace

int main(int argc, char** argv)
{
    if (argc >= 5 && std::string(argv[1]) == "--start")
    {
        const int width = std::atoi(argv[3]);
        const int height = std::atoi(argv[4]);
        if (width < 1 || height < 1)
            return Usage();
        return RunStart(argv[2], width, height, std::vector<std::string>(argv + 5, argv + argc));
    }
    if (argc != 6)
        return Usage();
    const int width = std::atoi(argv[1]);
    const int height = std::atoi(argv[2]);
    const int frames = std::atoi(argv[3]);
    const int first = std::atoi(argv[4]);
    const int last = std::atoi(argv[5]);
    if (width < 1 || height < 1 || first < 0 || last <= first || frames < last)
        return Usage();
    return RunFrames(width, height, frames, first, last);
}
