/*
 * Drives the device's dynamic vertex and index buffers through GetChunk, fill, ReleaseChunk and
 * DrawChunk, and compares the buffer creations, locks and draws logged by an in-memory Direct3D 9
 * runtime with the exact list expected. The step tables are running stories rather than separate
 * cases: a step starts where the earlier ones left the buffers, so a changed vertex count or a
 * reordered step shifts the offsets after it. A marker written into a chunk's first vertex shows
 * whether a draw read the right chunk. The last tests cover a failed lock, chunks that draw
 * nothing, the largest quad chunk and a device reset.
 */
#include "Tests/Runtime/GfxDevice/d3d/GfxDeviceD3D9Fixture.h"

#include "Backends/D3D9/D3D9Interfaces.h"
#include "Runtime/GfxDevice/ChannelBinding.h"
#include "Runtime/GfxDevice/VBO.h"

#include <cstring>

using namespace d3d9;

namespace
{
// The names give the stride: position and normal are three floats each, 12 + 12 = 24 bytes, and
// two coordinate sets of two floats add 16 to make 40. Neither size divides the other, so a change
// of stride can leave a gap: after 72 bytes the next multiple of 40 is 80.
constexpr VertexChannelMask k24Bytes = kVertexMaskPosition | kVertexMaskNormal;
constexpr VertexChannelMask k40Bytes = kVertexMaskPosition | kVertexMaskNormal | kVertexMaskUV | kVertexMaskUV1;

// One chunk to take and the log it should leave. The tables fill it by position, so the order of
// the fields matters.
struct ChunkStep
{
    const char* name;
    VertexChannelMask mask;
    // Write both asks for and releases this many vertices, so the following chunk starts past all
    // of them.
    int vertices;
    int indices;
    DynamicVBORenderMode mode;
    // Buffer creations, locks and draws, as "Name first second third".
    std::vector<std::string> calls;
};

// Adds chunk writing and drawing to the device fixture. The expected lists hold only what
// BufferCalls lets through, so unlocks and state changes never appear in them.
class GfxDeviceD3D9DynamicVBOTest : public GfxDeviceD3D9Test
{
protected:
    // The first chunk of a frame, indexed 24-byte vertices, makes both buffers
    // and locks them from their start.
    static ChunkStep FirstIndexedChunk()
    {
        // No draw is listed because the tests that use this step leave the chunk undrawn. It takes
        // 3 * 24 = 72 vertex bytes and 6 * 2 = 12 index bytes, from which the later offsets count.
        // The index buffer's 65536 bytes hold 32768 indices of 16 bits.
        return {"the first chunk locks both buffers",
                k24Bytes,
                3,
                6,
                kDrawIndexedTriangles,
                {Line(D3D9Call::kCreateVertexBuffer, 1048576, D3DUSAGE_DYNAMIC | D3DUSAGE_WRITEONLY, D3DPOOL_DEFAULT),
                 Line(D3D9Call::kLock, D3DRTYPE_VERTEXBUFFER, D3DLOCK_NOOVERWRITE, 0),
                 Line(D3D9Call::kCreateIndexBuffer, 65536, D3DUSAGE_DYNAMIC | D3DUSAGE_WRITEONLY, D3DFMT_INDEX16),
                 Line(D3D9Call::kLock, D3DRTYPE_INDEXBUFFER, D3DLOCK_NOOVERWRITE, 0)}};
    }

    // The calls that place and draw chunks since the last look.
    std::vector<std::string> BufferCalls()
    {
        std::vector<std::string> lines;
        for (const D3D9CallRecord& record : m_Runtime.GetCalls())
        {
            // Other calls are passed over, so a change in how a draw sets its state does not
            // disturb the expected lists.
            switch (record.call)
            {
            case D3D9Call::kCreateVertexBuffer:
            case D3D9Call::kCreateIndexBuffer:
            case D3D9Call::kLock:
            case D3D9Call::kDrawPrimitive:
            case D3D9Call::kDrawIndexedPrimitive:
                // A failed call would otherwise look the same as a good one, since the line built
                // from it leaves out the result.
                EXPECT_EQ(D3D_OK, record.result) << GetD3D9CallName(record.call);
                lines.push_back(Line(record.call, record.first, record.second, record.third));
                break;
            default:
                break;
            }
        }
        m_Runtime.ClearCalls();
        return lines;
    }

    // Writes the chunk whole, its first vertex's x being marker and its
    // indices those of consecutive triangles, and releases it.
    void Write(DynamicVBO& vbo, const ChunkStep& step, float marker)
    {
        void* vertices = nullptr;
        uint16_t* indices = nullptr;
        // A fatal assertion leaves only this helper, not the test, so a caller still goes on to
        // its own draw and checks.
        ASSERT_TRUE(vbo.GetChunk(step.mask, step.vertices, step.indices, step.mode, &vertices, &indices));
        ASSERT_NE(vertices, nullptr);
        // The position comes first in a vertex, so the chunk's first four bytes are the x that
        // DrawnMarker reads back.
        std::memcpy(vertices, &marker, sizeof(marker));
        // A chunk without indices may get no index pointer. Six indices over three vertices become
        // 0 1 2 0 1 2, which stay inside the chunk.
        for (int i = 0; i < step.indices && indices != nullptr; ++i)
            indices[i] = static_cast<uint16_t>(i % step.vertices);
        vbo.ReleaseChunk(step.vertices, step.mode == kDrawIndexedTriangles ? step.indices : 0);
    }

    void WriteAndDraw(DynamicVBO& vbo, const ChunkStep& step, float marker)
    {
        Write(vbo, step, marker);
        vbo.DrawChunk(m_Binding);
    }

    // The x of the first vertex the last draw read.
    float DrawnMarker()
    {
        // Zero stands for a draw that read nothing. The markers start at 1, so it cannot pass for
        // one of them.
        float drawn = 0.0f;
        if (State().drawnVertices.size() >= sizeof(drawn))
            std::memcpy(&drawn, State().drawnVertices.data(), sizeof(drawn));
        return drawn;
    }

    // Left as constructed: DrawChunk needs a binding, but no expectation here depends on what it
    // holds.
    ChannelBinding m_Binding;
};

TEST_F(GfxDeviceD3D9DynamicVBOTest, ChunksFollowOneAnotherOnTheirOwnStrideAndDiscardOnlyWhenFull)
{
    const UINT kIB = D3DRTYPE_INDEXBUFFER;
    const UINT kVB = D3DRTYPE_VERTEXBUFFER;
    // A lock's offset is the end of the data so far, rounded up to a multiple of the new stride.
    // So 72 becomes 80, then 80 + 4 * 40 = 240, 240 + 3 * 40 = 360, and 360 + 8 * 40 = 680 becomes
    // 696. A draw's third number is its first vertex without indices, 80 / 40 = 2, and its first
    // index with them: byte 12 is index 6 and byte 18 is index 9. The quads between those two use
    // none of the dynamic indices.
    const ChunkStep steps[] = {
        {"indexed triangles make both buffers",
         k24Bytes,
         3,
         6,
         kDrawIndexedTriangles,
         {Line(D3D9Call::kCreateVertexBuffer, 1048576, D3DUSAGE_DYNAMIC | D3DUSAGE_WRITEONLY, D3DPOOL_DEFAULT),
          Line(D3D9Call::kLock, kVB, D3DLOCK_NOOVERWRITE, 0),
          Line(D3D9Call::kCreateIndexBuffer, 65536, D3DUSAGE_DYNAMIC | D3DUSAGE_WRITEONLY, D3DFMT_INDEX16),
          Line(D3D9Call::kLock, kIB, D3DLOCK_NOOVERWRITE, 0),
          Line(D3D9Call::kDrawIndexedPrimitive, D3DPT_TRIANGLELIST, 2, 0)}},
        {"40-byte vertices after 72 bytes start at 80; a strip has no indices",
         k40Bytes,
         4,
         0,
         kDrawTriangleStrip,
         {Line(D3D9Call::kLock, kVB, D3DLOCK_NOOVERWRITE, 80),
          Line(D3D9Call::kDrawPrimitive, D3DPT_TRIANGLESTRIP, 2, 2)}},
        {"indices follow the earlier ones",
         k40Bytes,
         3,
         3,
         kDrawIndexedTriangles,
         {Line(D3D9Call::kLock, kVB, D3DLOCK_NOOVERWRITE, 240), Line(D3D9Call::kLock, kIB, D3DLOCK_NOOVERWRITE, 12),
          Line(D3D9Call::kDrawIndexedPrimitive, D3DPT_TRIANGLELIST, 1, 6)}},
        {"quads draw with the shared quad indices",
         k40Bytes,
         8,
         0,
         kDrawQuads,
         {Line(D3D9Call::kLock, kVB, D3DLOCK_NOOVERWRITE, 360),
          Line(D3D9Call::kCreateIndexBuffer, 196560, D3DUSAGE_WRITEONLY, D3DFMT_INDEX16),
          Line(D3D9Call::kLock, kIB, 0, 0), Line(D3D9Call::kDrawIndexedPrimitive, D3DPT_TRIANGLELIST, 4, 0)}},
        {"back to 24-byte vertices: after 680 bytes they start at 696, vertex 29",
         k24Bytes,
         3,
         3,
         kDrawIndexedTriangles,
         {Line(D3D9Call::kLock, kVB, D3DLOCK_NOOVERWRITE, 696), Line(D3D9Call::kLock, kIB, D3DLOCK_NOOVERWRITE, 18),
          Line(D3D9Call::kDrawIndexedPrimitive, D3DPT_TRIANGLELIST, 1, 9)}},
        {"a chunk that does not fit discards and starts at 0",
         k40Bytes,
         26200,
         0,
         kDrawTriangleStrip,
         {Line(D3D9Call::kLock, kVB, D3DLOCK_DISCARD, 0),
          Line(D3D9Call::kDrawPrimitive, D3DPT_TRIANGLESTRIP, 26198, 0)}},
        {"a chunk larger than the buffer grows it to twice the request",
         k40Bytes,
         30000,
         0,
         kDrawTriangleStrip,
         {Line(D3D9Call::kCreateVertexBuffer, 2400000, D3DUSAGE_DYNAMIC | D3DUSAGE_WRITEONLY, D3DPOOL_DEFAULT),
          Line(D3D9Call::kLock, kVB, D3DLOCK_NOOVERWRITE, 0),
          Line(D3D9Call::kDrawPrimitive, D3DPT_TRIANGLESTRIP, 29998, 0)}},
    };
    ASSERT_TRUE(m_Device->BeginFrame());
    DynamicVBO& vbo = *m_Device->GetDynamicVBO();
    float marker = 1.0f;
    // The last two steps differ in why they do not fit. After 696 + 72 = 768 bytes a 40-byte chunk
    // would start at 800, and 26200 * 40 = 1048000 bytes from there pass the end at 1048576,
    // though they fit an emptied buffer. 30000 * 40 = 1200000 bytes fit no buffer of that size, so
    // one of 2400000 replaces it.
    for (const ChunkStep& step : steps)
    {
        SCOPED_TRACE(step.name);
        // Drops what BeginFrame logged, so the first step too is compared with its own calls
        // alone.
        m_Runtime.ClearCalls();
        WriteAndDraw(vbo, step, marker);
        EXPECT_EQ(step.calls, BufferCalls());
        // The draw starts at the chunk's first vertex.
        EXPECT_EQ(marker, DrawnMarker());
        marker += 1.0f;
    }
    m_Device->EndFrame();
}

// Each step writes a chunk, then draws it, ends the frame, or does neither;
// a lock the buffer still held would make the next lock of it fail.
TEST_F(GfxDeviceD3D9DynamicVBOTest, ChunksWrittenBackToBackShareOneLockUntilADrawOrTheFrameEnd)
{
    enum class Then
    {
        kNothing,
        kDraw,
        kEndFrame,
    };
    // An empty call list in the chunk is a claim of its own: the kept lock served the chunk and no
    // buffer was locked again.
    struct KeptStep
    {
        ChunkStep chunk;
        Then then;
    };
    const UINT kIB = D3DRTYPE_INDEXBUFFER;
    const UINT kVB = D3DRTYPE_VERTEXBUFFER;
    // The vertex data ends in turn at 72, 240, 336, 408, 480, 552, 624 and 720 bytes, which gives
    // the offset of each new vertex lock. The indices end at 6, 9, 12 and 15, and the strips
    // between do not move them.
    const KeptStep steps[] = {
        {FirstIndexedChunk(), Then::kNothing},
        {{"40-byte vertices after 72 bytes start at 80 inside the kept lock", k40Bytes, 4, 0, kDrawTriangleStrip, {}},
         Then::kNothing},
        {{"24-byte vertices after 240 bytes come from the kept lock too; the strip's draw gives that lock back",
          k24Bytes,
          4,
          0,
          kDrawTriangleStrip,
          {Line(D3D9Call::kDrawPrimitive, D3DPT_TRIANGLESTRIP, 2, 10)}},
         Then::kDraw},
        {{"the vertex buffer is locked again; the index lock, which the strip did not read, is kept",
          k24Bytes,
          3,
          3,
          kDrawIndexedTriangles,
          {Line(D3D9Call::kLock, kVB, D3DLOCK_NOOVERWRITE, 336),
           Line(D3D9Call::kDrawIndexedPrimitive, D3DPT_TRIANGLELIST, 1, 6)}},
         Then::kDraw},
        {{"after an indexed draw both buffers are locked again; then the frame ends",
          k24Bytes,
          3,
          3,
          kDrawIndexedTriangles,
          {Line(D3D9Call::kLock, kVB, D3DLOCK_NOOVERWRITE, 408), Line(D3D9Call::kLock, kIB, D3DLOCK_NOOVERWRITE, 18)}},
         Then::kEndFrame},
        {{"the next frame locks both where the last one stopped",
          k24Bytes,
          3,
          3,
          kDrawIndexedTriangles,
          {Line(D3D9Call::kLock, kVB, D3DLOCK_NOOVERWRITE, 480), Line(D3D9Call::kLock, kIB, D3DLOCK_NOOVERWRITE, 24)}},
         Then::kNothing},
        {{"more indices than are left discard the index buffer alone",
          k24Bytes,
          3,
          32760,
          kDrawIndexedTriangles,
          {Line(D3D9Call::kLock, kIB, D3DLOCK_DISCARD, 0),
           Line(D3D9Call::kDrawIndexedPrimitive, D3DPT_TRIANGLELIST, 10920, 0)}},
         Then::kDraw},
        {{"a strip locks the vertices after the drawn ones",
          k24Bytes,
          4,
          0,
          kDrawTriangleStrip,
          {Line(D3D9Call::kLock, kVB, D3DLOCK_NOOVERWRITE, 624)}},
         Then::kNothing},
        {{"more vertices than are left discard the kept lock's buffer",
          k24Bytes,
          43668,
          0,
          kDrawTriangleStrip,
          {Line(D3D9Call::kLock, kVB, D3DLOCK_DISCARD, 0)}},
         Then::kNothing},
        {{"more vertices than the buffer holds grow it while it is locked",
          k24Bytes,
          50000,
          0,
          kDrawTriangleStrip,
          {Line(D3D9Call::kCreateVertexBuffer, 2400000, D3DUSAGE_DYNAMIC | D3DUSAGE_WRITEONLY, D3DPOOL_DEFAULT),
           Line(D3D9Call::kLock, kVB, D3DLOCK_NOOVERWRITE, 0),
           Line(D3D9Call::kDrawPrimitive, D3DPT_TRIANGLESTRIP, 49998, 0)}},
         Then::kDraw},
    };
    ASSERT_TRUE(m_Device->BeginFrame());
    DynamicVBO& vbo = *m_Device->GetDynamicVBO();
    float marker = 1.0f;
    // The last steps run out of room one buffer at a time. 15 + 32760 indices pass the 32768 there
    // are, while the vertices of the same chunk still follow on at 552. 720 + 43668 * 24 = 1048752
    // bytes pass the vertex buffer's end by 176, so it is discarded. 50000 * 24 = 1200000 bytes
    // exceed even the whole buffer, so a new one is made.
    for (const KeptStep& step : steps)
    {
        SCOPED_TRACE(step.chunk.name);
        m_Runtime.ClearCalls();
        Write(vbo, step.chunk, marker);
        // A draw needs the buffers it reads unlocked, so it ends their kept locks. Without one the
        // locks stay for the next step.
        if (step.then == Then::kDraw)
            vbo.DrawChunk(m_Binding);
        // Compared before the frame ends, so a step answers only for its own write and draw.
        EXPECT_EQ(step.chunk.calls, BufferCalls());
        if (step.then == Then::kDraw)
        {
            EXPECT_EQ(marker, DrawnMarker()) << "the draw starts at the chunk's first vertex";
        }
        if (step.then == Then::kEndFrame)
        {
            m_Device->EndFrame();
            ASSERT_TRUE(m_Device->BeginFrame());
        }
        marker += 1.0f;
    }
    m_Device->EndFrame();
}

// The kept locks hand out whole vertices of the chunk's stride and whole
// indices up to the ends of the buffers, counted from what chunks wrote, not
// what they asked for; one more than is left locks again.
TEST_F(GfxDeviceD3D9DynamicVBOTest, KeptLocksHandOutTheRoomLeftToTheLastWholeVertexAndIndex)
{
    // Separates what a chunk asks for from what it reports on release, since only the second moves
    // the next chunk's start.
    struct RoomStep
    {
        ChunkStep taken;
        int writtenVertices;
        int writtenIndices;
    };
    const UINT kIB = D3DRTYPE_INDEXBUFFER;
    const UINT kVB = D3DRTYPE_VERTEXBUFFER;
    // The second step asks for 100 vertices and 300 indices but writes 2 and 3, so the data ends
    // at 72 + 48 = 120 bytes and at index 9. Then 120 + 43685 * 24 = 1048560 leaves 16 bytes, too
    // few for a vertex, and 9 + 32759 = 32768 fills the index buffer exactly. After both are
    // discarded, 3 indices are written and 32765 are left.
    const RoomStep steps[] = {
        {FirstIndexedChunk(), 3, 6},
        {{"a chunk written short moves past only what it wrote", k24Bytes, 100, 300, kDrawIndexedTriangles, {}}, 2, 3},
        {{"the rest of both buffers: 43685 vertices after 120 bytes leave 16, and 32759 indices after 18 bytes",
          k24Bytes,
          43685,
          32759,
          kDrawIndexedTriangles,
          {}},
         43685,
         32759},
        {{"a vertex and indices more discard both",
          k24Bytes,
          1,
          3,
          kDrawIndexedTriangles,
          {Line(D3D9Call::kLock, kVB, D3DLOCK_DISCARD, 0), Line(D3D9Call::kLock, kIB, D3DLOCK_DISCARD, 0)}},
         1,
         3},
        {{"one index more than the 32765 left discards the index buffer alone",
          k24Bytes,
          3,
          32766,
          kDrawIndexedTriangles,
          {Line(D3D9Call::kLock, kIB, D3DLOCK_DISCARD, 0)}},
         3,
         3},
    };
    ASSERT_TRUE(m_Device->BeginFrame());
    DynamicVBO& vbo = *m_Device->GetDynamicVBO();
    // Null until a chunk has been released. The first step makes new locks, so it is not compared
    // with these.
    const uint8_t* expectedVertices = nullptr;
    const uint16_t* expectedIndices = nullptr;
    for (const RoomStep& step : steps)
    {
        const ChunkStep& taken = step.taken;
        SCOPED_TRACE(taken.name);
        m_Runtime.ClearCalls();
        void* vertices = nullptr;
        uint16_t* indices = nullptr;
        ASSERT_TRUE(vbo.GetChunk(taken.mask, taken.vertices, taken.indices, taken.mode, &vertices, &indices));
        ASSERT_NE(nullptr, vertices);
        ASSERT_NE(nullptr, indices);
        EXPECT_EQ(taken.calls, BufferCalls());
        // Only a kept lock has a known address. A new lock may map the buffer elsewhere, so its
        // pointers are just taken as the base for the next step.
        if (taken.calls.empty())
        {
            EXPECT_EQ(expectedVertices, vertices) << "a kept chunk starts where the one before stopped";
            EXPECT_EQ(expectedIndices, indices);
        }
        // Every byte taken is writable: the sanitizers see a write past the lock.
        std::memset(vertices, 0, size_t(taken.vertices) * 24);
        std::memset(indices, 0, size_t(taken.indices) * sizeof(uint16_t));
        vbo.ReleaseChunk(step.writtenVertices, step.writtenIndices);
        // Advances by the written count, not the taken one: the short chunk moves this by 48
        // bytes, not 2400. Every step here uses the 24-byte stride.
        expectedVertices = static_cast<const uint8_t*>(vertices) + size_t(step.writtenVertices) * 24;
        expectedIndices = indices + step.writtenIndices;
    }
    m_Device->EndFrame();
}

// The first chunk leaves both buffers locked. The next one's 3 vertices fit the kept vertex lock,
// but 6 + 32766 indices pass 32768, so the index buffer has to be locked with discard, and that
// lock is made to fail.
TEST_F(GfxDeviceD3D9DynamicVBOTest, AFailedIndexLockGivesBackTheKeptVertexLock)
{
    ASSERT_TRUE(m_Device->BeginFrame());
    DynamicVBO& vbo = *m_Device->GetDynamicVBO();
    Write(vbo, {"indexed", k24Bytes, 3, 6, kDrawIndexedTriangles, {}}, 1.0f);
    m_Runtime.ClearCalls();
    void* vertices = nullptr;
    uint16_t* indices = nullptr;
    {
        LogCapture log;
        m_Runtime.InjectResult(D3D9Call::kLock, E_FAIL);
        EXPECT_FALSE(vbo.GetChunk(k24Bytes, 3, 32766, kDrawIndexedTriangles, &vertices, &indices));
        EXPECT_TRUE(log.Contains("d3d: failed to lock dynamic index buffer with discard"));
    }
    // The vertices were at hand when the index lock failed, yet neither pointer is given out, so a
    // caller cannot fill half a chunk.
    EXPECT_EQ(nullptr, vertices);
    EXPECT_EQ(nullptr, indices);
    EXPECT_FALSE(vbo.IsLocked());
    // BufferCalls expects every buffer call in the log to have succeeded, so the failed lock is
    // removed before the next look.
    m_Runtime.ClearCalls();
    Write(vbo, {"indexed", k24Bytes, 3, 3, kDrawIndexedTriangles, {}}, 2.0f);
    // The vertices go on at 72, so the failed chunk used up no room, while the indices start from
    // 0.
    const std::vector<std::string> relocked = {Line(D3D9Call::kLock, D3DRTYPE_VERTEXBUFFER, D3DLOCK_NOOVERWRITE, 72),
                                               Line(D3D9Call::kLock, D3DRTYPE_INDEXBUFFER, D3DLOCK_NOOVERWRITE, 0)};
    EXPECT_EQ(relocked, BufferCalls());
    m_Device->EndFrame();
}

TEST_F(GfxDeviceD3D9DynamicVBOTest, ChunksThatCannotBeDrawnDrawNothing)
{
    ASSERT_TRUE(m_Device->BeginFrame());
    DynamicVBO& vbo = *m_Device->GetDynamicVBO();
    void* vertices = nullptr;
    uint16_t* indices = nullptr;
    struct Released
    {
        const char* name;
        DynamicVBORenderMode mode;
        int vertices;
        int indices;
    };
    // Each case reserves 8 vertices and 6 indices and differs in what it releases. Twelve vertices
    // would make three whole quads, so it is only the 8 reserved that rule them out.
    const Released cases[] = {
        {"no vertices", kDrawTriangleStrip, 0, 0},
        {"indexed without indices", kDrawIndexedTriangles, 3, 0},
        {"more vertices than reserved", kDrawQuads, 12, 0},
    };
    for (const Released& c : cases)
    {
        SCOPED_TRACE(c.name);
        ASSERT_TRUE(vbo.GetChunk(k24Bytes, 8, 6, c.mode, &vertices, &indices));
        vbo.ReleaseChunk(c.vertices, c.indices);
        // Drops the locks GetChunk may have made. DrawChunk must then add no call at all, not even
        // a state change.
        m_Runtime.ClearCalls();
        vbo.DrawChunk(m_Binding);
        EXPECT_TRUE(m_Runtime.GetCalls().empty());
    }
    {
        LogCapture log;
        // 16381 quads are one past the limit. The request is refused as a whole: no pointer is
        // given and no lock is left behind.
        EXPECT_FALSE(vbo.GetChunk(k24Bytes, 4 * 16381, 0, kDrawQuads, &vertices, &indices));
        EXPECT_EQ(nullptr, vertices);
        EXPECT_TRUE(log.Contains("d3d: a chunk of 16381 quads is more than the 16380 quads one draw takes"));
        EXPECT_FALSE(vbo.IsLocked());
    }
    // The largest quad chunk is drawn.
    ASSERT_TRUE(vbo.GetChunk(k24Bytes, 4 * 16380, 0, kDrawQuads, &vertices, &indices));
    vbo.ReleaseChunk(4 * 16380, 0);
    m_Runtime.ClearCalls();
    vbo.DrawChunk(m_Binding);
    // The first quads drawn may also make and lock the shared quad indices, so only the last call
    // is compared. Two triangles a quad make 32760.
    EXPECT_EQ(Line(D3D9Call::kDrawIndexedPrimitive, D3DPT_TRIANGLELIST, 2 * 16380, 0), BufferCalls().back());
    m_Device->EndFrame();
}

TEST_F(GfxDeviceD3D9DynamicVBOTest, TheDynamicBufferIsDroppedBeforeAResetAndMadeAgain)
{
    ASSERT_TRUE(m_Device->BeginFrame());
    // A strip needs no indices, so the vertex buffer is the only buffer made and the object count
    // can fall by exactly one.
    const ChunkStep step = {"strip", k24Bytes, 4, 0, kDrawTriangleStrip, {}};
    WriteAndDraw(*m_Device->GetDynamicVBO(), step, 1.0f);
    m_Device->EndFrame();
    const int live = m_Runtime.GetLiveObjectCount();
    // What the screen manager runs before it changes the mode.
    ResetD3DDevice();
    EXPECT_EQ(live - 1, m_Runtime.GetLiveObjectCount()) << "the default-pool vertex buffer is given back";
    ASSERT_TRUE(m_Device->BeginFrame());
    m_Runtime.ClearCalls();
    // The dynamic VBO is asked for again after the reset rather than held in a reference across
    // it.
    WriteAndDraw(*m_Device->GetDynamicVBO(), step, 2.0f);
    EXPECT_EQ(Line(D3D9Call::kCreateVertexBuffer, 1048576, D3DUSAGE_DYNAMIC | D3DUSAGE_WRITEONLY, D3DPOOL_DEFAULT),
              BufferCalls().front());
    m_Device->EndFrame();
}
} // namespace
