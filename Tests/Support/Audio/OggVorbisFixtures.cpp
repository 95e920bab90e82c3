/*
 * Encodes a sine tone to Ogg Vorbis in memory. Samples enter the encoder in chunks, DrainEncoder
 * turns finished blocks into packets and packets into pages, and the pages' bytes are appended to
 * one vector. The header packets must precede all audio, and the encoder must be told the input
 * has ended before the last drain. The damaged variant alters a few bytes of such a result.
 */
#include "Tests/Support/Audio/OggVorbisFixtures.h"

#include <vorbis/vorbisenc.h>

#include <algorithm>
#include <cmath>
#include <numbers>

namespace
{
void AppendPage(std::vector<uint8_t>& out, const ogg_page& page)
{
    out.insert(out.end(), page.header, page.header + page.header_len);
    out.insert(out.end(), page.body, page.body + page.body_len);
}

// Hands every finished block to the stream and every full page to out.
void DrainEncoder(vorbis_dsp_state& dsp, vorbis_block& block, ogg_stream_state& stream, std::vector<uint8_t>& out)
{
    ogg_packet packet;
    ogg_page page;
    // A chunk may complete several blocks or none, so each loop runs until its source is empty.
    // Samples and packets left over wait inside the encoder and the stream for the next call.
    while (vorbis_analysis_blockout(&dsp, &block) == 1)
    {
        vorbis_analysis(&block, nullptr);
        vorbis_bitrate_addblock(&block);
        while (vorbis_bitrate_flushpacket(&dsp, &packet))
        {
            ogg_stream_packetin(&stream, &packet);
            while (ogg_stream_pageout(&stream, &page))
                AppendPage(out, page);
        }
    }
}
} // namespace

std::vector<uint8_t> MakeOggVorbis(const OggToneFixture& fixture)
{
    std::vector<uint8_t> out;
    vorbis_info info;
    vorbis_info_init(&info);
    if (vorbis_encode_init_vbr(&info, fixture.channels, fixture.rate, 0.3f) != 0)
    {
        vorbis_info_clear(&info);
        // Settings the encoder refuses give an empty vector.
        return out;
    }
    vorbis_comment comment;
    vorbis_comment_init(&comment);
    vorbis_dsp_state dsp;
    vorbis_analysis_init(&dsp, &info);
    vorbis_block block;
    vorbis_block_init(&dsp, &block);
    ogg_stream_state stream;
    ogg_stream_init(&stream, 1);

    ogg_packet header;
    ogg_packet commentHeader;
    ogg_packet codeHeader;
    vorbis_analysis_headerout(&dsp, &comment, &header, &commentHeader, &codeHeader);
    ogg_stream_packetin(&stream, &header);
    ogg_stream_packetin(&stream, &commentHeader);
    ogg_stream_packetin(&stream, &codeHeader);
    ogg_page page;
    // Flushing writes pages that are not yet full, so the audio begins on a page of its own, as
    // Vorbis in Ogg requires.
    while (ogg_stream_flush(&stream, &page))
        AppendPage(out, page);

    const long frames = std::lround(fixture.seconds * fixture.rate);
    constexpr long kChunk = 4096;
    for (long start = 0; start < frames; start += kChunk)
    {
        // The last chunk may be shorter: 44100 frames are ten chunks of 4096 and one of 3140.
        const long count = std::min(kChunk, frames - start);
        float** buffers = vorbis_analysis_buffer(&dsp, int(count));
        for (long i = 0; i < count; ++i)
        {
            // Counted from the start of the tone, not of the chunk, so the wave has no jump where
            // chunks meet.
            const double phase = 2.0 * std::numbers::pi * fixture.toneHz * double(start + i) / fixture.rate;
            const float sample = fixture.amplitude * float(std::sin(phase));
            for (int channel = 0; channel < fixture.channels; ++channel)
                buffers[channel][i] = sample;
        }
        vorbis_analysis_wrote(&dsp, int(count));
        DrainEncoder(dsp, block, stream, out);
    }
    // Writing zero samples marks the end of the input and lets the encoder release its last
    // blocks.
    vorbis_analysis_wrote(&dsp, 0);
    DrainEncoder(dsp, block, stream, out);
    while (ogg_stream_flush(&stream, &page))
        AppendPage(out, page);

    // The block refers to the encoder state and that to the info, so they are cleared in this
    // order.
    ogg_stream_clear(&stream);
    vorbis_block_clear(&block);
    vorbis_dsp_clear(&dsp);
    vorbis_comment_clear(&comment);
    vorbis_info_clear(&info);
    return out;
}

std::vector<uint8_t> MakeDamagedOggVorbis()
{
    std::vector<uint8_t> ogg = MakeOggVorbis({2, 44100, 4.0, 441.0, 0.5f});
    // For 40000 bytes this is 30000, and bytes 30000 to 30003 are changed.
    const size_t damaged = ogg.size() * 3 / 4;
    for (size_t i = damaged; i < damaged + 4 && i < ogg.size(); ++i)
        ogg[i] ^= 0xA5;
    return ogg;
}
