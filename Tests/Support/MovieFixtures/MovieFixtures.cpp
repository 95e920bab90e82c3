/*
 * Encodes a MovieFixture into the bytes of an Ogg file in memory, using libtheora and libvorbis.
 * MakeMovie lets EncodeVideo and EncodeSound each build one logical stream, split into its first
 * page, its other header pages and its timed data pages, and then joins the parts. The split is
 * needed because Ogg wants the first page of every stream ahead of all other pages. Data pages
 * carry a time in seconds, which is the key for interleaving the two streams.
 */
#include "Tests/Support/MovieFixtures/MovieFixtures.h"

#include <algorithm>
#include <cmath>
#include <ogg/ogg.h>
#include <theora/theoraenc.h>
#include <vorbis/vorbisenc.h>

namespace
{
struct TimedPage
{
    // Seconds at which the page's content ends, taken from its granule position.
    double time = 0;
    std::vector<uint8_t> bytes;
};

// Copies the page at once, because an ogg_page only points into buffers of the stream state that
// later calls reuse.
void AppendPage(std::vector<uint8_t>& out, const ogg_page& page)
{
    out.insert(out.end(), page.header, page.header + page.header_len);
    out.insert(out.end(), page.body, page.body + page.body_len);
}

TimedPage Timed(const ogg_page& page, double time)
{
    TimedPage timed;
    timed.time = time;
    AppendPage(timed.bytes, page);
    return timed;
}

int RoundUp16(int value)
{
    // Adding 15 and clearing the low four bits rounds up: 50 becomes 65 and then 64, while 64
    // becomes 79 and then stays 64.
    return (value + 15) & ~15;
}

struct EncodedStream
{
    std::vector<uint8_t> firstPage;
    std::vector<uint8_t> otherHeaderPages;
    std::vector<TimedPage> dataPages;
};

EncodedStream EncodeVideo(const MovieFixture& fixture, int serial)
{
    EncodedStream stream;
    th_info info;
    th_info_init(&info);
    // Theora codes frames in multiples of 16. The sum is what gets rounded: a picture 60 wide at
    // offset 8 needs 68, so the frame is 80 wide.
    info.frame_width = RoundUp16(fixture.width + fixture.pictureX);
    info.frame_height = RoundUp16(fixture.height + fixture.pictureY);
    info.pic_width = fixture.width;
    info.pic_height = fixture.height;
    info.pic_x = fixture.pictureX;
    info.pic_y = fixture.pictureY;
    info.fps_numerator = fixture.framesPerSecond;
    info.fps_denominator = 1;
    info.aspect_numerator = 1;
    info.aspect_denominator = 1;
    info.colorspace = TH_CS_UNSPECIFIED;
    info.pixel_fmt = fixture.pixelFormat == 444 ? TH_PF_444 : (fixture.pixelFormat == 422 ? TH_PF_422 : TH_PF_420);
    info.target_bitrate = fixture.videoBitrate;
    // Quality selects the encoding when the bit rate is 0; 63 is the top of Theora's range.
    info.quality = fixture.videoBitrate == 0 ? 63 : 0;
    th_enc_ctx* encoder = th_encode_alloc(&info);

    ogg_stream_state os;
    ogg_stream_init(&os, serial);
    th_comment comment;
    th_comment_init(&comment);
    if (!fixture.videoDuration.empty())
        th_comment_add_tag(&comment, const_cast<char*>("DURATION"), const_cast<char*>(fixture.videoDuration.c_str()));
    ogg_packet packet;
    ogg_page page;
    bool first = true;
    const uint8_t garbage[16] = {0x81, 'x', 'x', 'x', 'x', 'x', 'x', 1, 2, 3, 4, 5, 6, 7, 8, 9};
    int headerIndex = 0;
    while (th_encode_flushheader(encoder, &comment, &packet) > 0)
    {
        // Index 1 is the second header packet. Only the packet's pointer and length are swapped,
        // and libogg then copies the bytes and computes the page checksum over them, so the page
        // itself stays valid.
        if (headerIndex++ == 1 && fixture.damagedHeader == "video")
        {
            packet.packet = const_cast<uint8_t*>(garbage);
            packet.bytes = sizeof(garbage);
        }
        ogg_stream_packetin(&os, &packet);
        if (first)
        {
            // The first header packet must sit alone on the stream's first page, so it is flushed
            // before the next packet goes in.
            while (ogg_stream_flush(&os, &page) != 0)
                AppendPage(stream.firstPage, page);
            first = false;
        }
    }
    // Closes the header pages here, so that the first frame starts on a fresh page.
    while (ogg_stream_flush(&os, &page) != 0)
        AppendPage(stream.otherHeaderPages, page);
    th_comment_clear(&comment);

    const int frameWidth = int(info.frame_width);
    const int frameHeight = int(info.frame_height);
    // Shifts from luma to chroma size: a 64x48 frame has chroma planes of 32x24 for 420, 32x48 for
    // 422 and 64x48 for 444.
    const int shiftX = fixture.pixelFormat == 444 ? 0 : 1;
    const int shiftY = fixture.pixelFormat == 420 ? 1 : 0;
    const int chromaWidth = frameWidth >> shiftX;
    const int chromaHeight = frameHeight >> shiftY;
    std::vector<uint8_t> y(size_t(frameWidth) * frameHeight);
    std::vector<uint8_t> u(size_t(chromaWidth) * chromaHeight);
    std::vector<uint8_t> v(u.size());
    for (int frame = 0; frame < fixture.frameCount; ++frame)
    {
        // The planes are reused for each frame. Filling them with mid-grey also gives the area
        // outside the picture a defined value.
        std::fill(y.begin(), y.end(), uint8_t(128));
        std::fill(u.begin(), u.end(), uint8_t(128));
        std::fill(v.begin(), v.end(), uint8_t(128));
        for (int row = 0; row < fixture.height; ++row)
            for (int column = 0; column < fixture.width; ++column)
                y[size_t(row + fixture.pictureY) * frameWidth + column + fixture.pictureX] =
                    fixture.luma ? fixture.luma(frame, column, row) : FrameLuma(frame);
        // Every chroma sample whose block reaches into the picture.
        for (int row = fixture.pictureY >> shiftY; row <= (fixture.pictureY + fixture.height - 1) >> shiftY; ++row)
            for (int column = fixture.pictureX >> shiftX; column <= (fixture.pictureX + fixture.width - 1) >> shiftX;
                 ++column)
            {
                // The block start is turned into a picture coordinate, which can be negative at
                // the edge. With 420 and pictureX 3, column 1 covers coded pixels 2 and 3, so it
                // starts at -1 and is clamped to 0; column 2 starts at 1.
                const int x = ChromaSamplePixel((column << shiftX) - fixture.pictureX, fixture.pictureX, shiftX);
                const int yAt = ChromaSamplePixel((row << shiftY) - fixture.pictureY, fixture.pictureY, shiftY);
                const size_t at = size_t(row) * chromaWidth + column;
                u[at] = fixture.chromaU ? fixture.chromaU(frame, x, yAt) : 128;
                v[at] = fixture.chromaV ? fixture.chromaV(frame, x, yAt) : 128;
            }
        th_ycbcr_buffer buffer;
        // Width, height, stride and data; the rows have no padding, so the stride equals the
        // width.
        buffer[0] = {frameWidth, frameHeight, frameWidth, y.data()};
        buffer[1] = {chromaWidth, chromaHeight, chromaWidth, u.data()};
        buffer[2] = {chromaWidth, chromaHeight, chromaWidth, v.data()};
        th_encode_ycbcr_in(encoder, buffer);
        // The flag is true for the last frame, which lets the encoder mark the end of the stream.
        while (th_encode_packetout(encoder, frame + 1 == fixture.frameCount, &packet) > 0)
            ogg_stream_packetin(&os, &packet);
        // Flushing after each frame keeps two frames from sharing a page. A Theora granule
        // position packs a keyframe number with an offset, so the encoder is needed to turn it
        // into seconds.
        while (ogg_stream_flush(&os, &page) != 0)
            stream.dataPages.push_back(Timed(page, th_granule_time(encoder, ogg_page_granulepos(&page))));
    }
    ogg_stream_clear(&os);
    th_encode_free(encoder);
    th_info_clear(&info);
    return stream;
}

EncodedStream EncodeSound(const MovieFixture& fixture, int serial)
{
    EncodedStream stream;
    vorbis_info info;
    vorbis_info_init(&info);
    vorbis_encode_init_vbr(&info, fixture.soundChannels, fixture.soundRate, 0.3f);
    if (fixture.soundWithoutBitrate)
    {
        // vorbis_encode_init_vbr fills these fields and the identification header is written from
        // them, so they are cleared between the two.
        info.bitrate_nominal = 0;
        info.bitrate_upper = 0;
        info.bitrate_lower = 0;
    }
    vorbis_comment comment;
    vorbis_comment_init(&comment);
    if (!fixture.soundDuration.empty())
        vorbis_comment_add_tag(&comment, "DURATION", fixture.soundDuration.c_str());
    vorbis_dsp_state dsp;
    vorbis_block block;
    vorbis_analysis_init(&dsp, &info);
    vorbis_block_init(&dsp, &block);

    ogg_stream_state os;
    ogg_stream_init(&os, serial);
    ogg_packet identification, commentPacket, setup;
    vorbis_analysis_headerout(&dsp, &comment, &identification, &commentPacket, &setup);
    ogg_page page;
    // The identification packet gets the first page to itself, as the Vorbis mapping for Ogg
    // requires.
    ogg_stream_packetin(&os, &identification);
    while (ogg_stream_flush(&os, &page) != 0)
        AppendPage(stream.firstPage, page);
    const uint8_t garbage[16] = {3, 'x', 'x', 'x', 'x', 'x', 'x', 1, 2, 3, 4, 5, 6, 7, 8, 9};
    if (fixture.damagedHeader == "sound")
    {
        commentPacket.packet = const_cast<uint8_t*>(garbage);
        commentPacket.bytes = sizeof(garbage);
    }
    ogg_stream_packetin(&os, &commentPacket);
    ogg_stream_packetin(&os, &setup);
    // Comment and setup may share pages, but the sound data has to begin on a new one.
    while (ogg_stream_flush(&os, &page) != 0)
        AppendPage(stream.otherHeaderPages, page);

    // Chunks of 1024 sample frames, then an empty write that ends the stream.
    const int chunk = 1024;
    int start = 0;
    for (;;)
    {
        const int count = std::min(chunk, fixture.soundFrames - start);
        if (count > 0)
        {
            float** buffer = vorbis_analysis_buffer(&dsp, count);
            for (int frame = 0; frame < count; ++frame)
                for (int channel = 0; channel < fixture.soundChannels; ++channel)
                    buffer[channel][frame] = fixture.sample ? fixture.sample(start + frame, channel)
                                                            : 0.25f * float(std::sin(0.05 * (start + frame) + channel));
            start += count;
        }
        // For 2500 sample frames the writes are 1024, 1024, 452 and 0. The library reads 0 as the
        // end of input; max covers a negative soundFrames.
        vorbis_analysis_wrote(&dsp, std::max(count, 0));
        while (vorbis_analysis_blockout(&dsp, &block) == 1)
        {
            // With a null packet the analysis leaves its output to the bit rate manager, which
            // hands the packets out in the loop below.
            vorbis_analysis(&block, nullptr);
            vorbis_bitrate_addblock(&block);
            ogg_packet packet;
            while (vorbis_bitrate_flushpacket(&dsp, &packet) != 0)
            {
                ogg_stream_packetin(&os, &packet);
                // Takes pages as they fill up, so one page can hold many packets. The granule
                // position counts sample frames: 11025 at a rate of 22050 is 0.5 seconds.
                while (ogg_stream_pageout(&os, &page) != 0)
                    stream.dataPages.push_back(Timed(page, double(ogg_page_granulepos(&page)) / fixture.soundRate));
            }
        }
        if (count <= 0)
            break;
    }
    // Collects what is still waiting for a full page.
    while (ogg_stream_flush(&os, &page) != 0)
        stream.dataPages.push_back(Timed(page, double(ogg_page_granulepos(&page)) / fixture.soundRate));
    ogg_stream_clear(&os);
    // The block and the analysis state refer to info, so info is cleared last.
    vorbis_block_clear(&block);
    vorbis_dsp_clear(&dsp);
    vorbis_comment_clear(&comment);
    vorbis_info_clear(&info);
    return stream;
}
} // namespace

std::vector<uint8_t> MakeMovie(const MovieFixture& fixture)
{
    std::vector<EncodedStream> streams;
    // The serial numbers must differ, since a demuxer uses them to tell the streams apart. With
    // neither picture nor sound, the result is empty.
    if (fixture.width > 0 && fixture.height > 0)
        streams.push_back(EncodeVideo(fixture, 101));
    if (fixture.soundChannels > 0)
        streams.push_back(EncodeSound(fixture, 202));

    std::vector<uint8_t> out;
    for (const EncodedStream& stream : streams)
        out.insert(out.end(), stream.firstPage.begin(), stream.firstPage.end());
    for (const EncodedStream& stream : streams)
        out.insert(out.end(), stream.otherHeaderPages.begin(), stream.otherHeaderPages.end());
    std::vector<TimedPage> pages;
    for (const EncodedStream& stream : streams)
        pages.insert(pages.end(), stream.dataPages.begin(), stream.dataPages.end());
    // The sort must be stable: pages of one stream with equal times have to keep their order. On a
    // tie between streams video comes first, because its pages were added first.
    std::stable_sort(pages.begin(), pages.end(),
                     [](const TimedPage& a, const TimedPage& b) { return a.time < b.time; });
    for (const TimedPage& page : pages)
        out.insert(out.end(), page.bytes.begin(), page.bytes.end());
    return out;
}
