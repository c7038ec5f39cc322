/*
 * Encodes float samples into Vorbis packets with libvorbisenc, then lays packets into Ogg pages
 * with libogg, all in memory. The list of packets passed between the two steps owns its bytes, so
 * it outlives the encoder and can be changed before it is paged. The position of a packet in that
 * list decides its place in the stream: the first begins it, the third closes the headers and the
 * last ends it.
 */
#include "tests/support/ogg_writer.h"

#include <vorbis/vorbisenc.h>

#include <algorithm>
#include <cmath>
#include <numbers>
#include <stdexcept>

namespace kavo::test {

namespace {

constexpr size_t kHeaderPackets = 3;

void Append(std::string& out, const ogg_page& page) {
    out.append(reinterpret_cast<const char*>(page.header), static_cast<size_t>(page.header_len));
    out.append(reinterpret_cast<const char*>(page.body), static_cast<size_t>(page.body_len));
}

// Copies the bytes out, because the packet points into memory of the encoder that later calls
// reuse and the clear calls free.
void Keep(std::vector<TOggPacket>& packets, const ogg_packet& packet) {
    packets.push_back(
        {std::string(reinterpret_cast<const char*>(packet.packet), static_cast<size_t>(packet.bytes)),
         packet.granulepos});
}

}  // namespace

std::vector<TOggPacket> EncodeOgg(int channels, int rate, const std::vector<float>& samples) {
    vorbis_info info;
    vorbis_info_init(&info);
    if (vorbis_encode_init_vbr(&info, channels, rate, 0.4f) != 0) {
        // Only the info has been set up at this point, so it is all there is to release before the
        // throw.
        vorbis_info_clear(&info);
        throw std::runtime_error("vorbis encoder refused the format");
    }
    vorbis_comment comment;
    vorbis_comment_init(&comment);
    vorbis_dsp_state dsp;
    vorbis_analysis_init(&dsp, &info);
    vorbis_block block;
    vorbis_block_init(&dsp, &block);

    std::vector<TOggPacket> packets;
    ogg_packet header, header_comment, header_code;
    vorbis_analysis_headerout(&dsp, &comment, &header, &header_comment, &header_code);
    for (const ogg_packet* p : {&header, &header_comment, &header_code})
        Keep(packets, *p);

    // Whole frames only: 5 samples on 2 channels give 2 frames, and the odd sample is dropped. The
    // division needs at least one channel.
    const size_t frames = samples.size() / static_cast<size_t>(channels);
    constexpr size_t kBlock = 1024;
    // 2500 frames go in as 1024, 1024 and 452; a fourth round finds n at 0 and ends the stream.
    for (size_t at = 0;;) {
        const size_t n = std::min(kBlock, frames - at);
        if (n == 0) {
            // Writing 0 frames tells the encoder that the input is over. The blocks it still holds
            // come out in the loop below, so the break has to wait until after that loop.
            vorbis_analysis_wrote(&dsp, 0);
        } else {
            float** buffer = vorbis_analysis_buffer(&dsp, static_cast<int>(n));
            for (size_t i = 0; i < n; ++i)
                for (int c = 0; c < channels; ++c)
                    buffer[c][i] = samples[(at + i) * channels + c];
            vorbis_analysis_wrote(&dsp, static_cast<int>(n));
            at += n;
        }
        while (vorbis_analysis_blockout(&dsp, &block) == 1) {
            vorbis_analysis(&block, nullptr);
            vorbis_bitrate_addblock(&block);
            ogg_packet packet;
            while (vorbis_bitrate_flushpacket(&dsp, &packet) == 1)
                Keep(packets, packet);
        }
        if (n == 0) break;
    }

    // Released in reverse order of setup: the block refers to the dsp state, and that refers to
    // the info.
    vorbis_block_clear(&block);
    vorbis_dsp_clear(&dsp);
    vorbis_comment_clear(&comment);
    vorbis_info_clear(&info);
    return packets;
}

std::vector<TOggPacket> EncodeOggTone(int channels, int rate, double seconds, double frequency,
                                      double amplitude) {
    // The fraction of a frame is cut off: 0.5 seconds at 11025 make 5512 frames.
    const size_t frames = static_cast<size_t>(seconds * rate);
    std::vector<float> samples(frames * static_cast<size_t>(channels));
    for (size_t i = 0; i < frames; ++i) {
        const float v = static_cast<float>(amplitude * std::sin(2 * std::numbers::pi * frequency * i / rate));
        for (int c = 0; c < channels; ++c)
            samples[i * channels + c] = v;
    }
    return EncodeOgg(channels, rate, samples);
}

std::string PageOgg(const std::vector<TOggPacket>& packets) {
    ogg_stream_state stream;
    ogg_stream_init(&stream, 0x4B41564F);  // a fixed serial keeps the bytes the same from run to run
    std::string out;
    ogg_page page;
    for (size_t i = 0; i < packets.size(); ++i) {
        ogg_packet packet{};
        // libogg copies the body in packetin and does not write to it, so casting away const
        // changes nothing in the caller's packets.
        packet.packet = reinterpret_cast<unsigned char*>(const_cast<char*>(packets[i].bytes.data()));
        packet.bytes = static_cast<long>(packets[i].bytes.size());
        packet.b_o_s = i == 0;
        packet.e_o_s = i + 1 == packets.size();
        packet.granulepos = packets[i].granule;
        packet.packetno = static_cast<ogg_int64_t>(i);
        ogg_stream_packetin(&stream, &packet);
        // A flush after the third packet ends the page there, so audio starts on a fresh one. With
        // pageout alone, the last header could share its page with the first audio packets.
        if (i + 1 == kHeaderPackets) {
            while (ogg_stream_flush(&stream, &page) != 0)
                Append(out, page);
        } else {
            while (ogg_stream_pageout(&stream, &page) != 0)
                Append(out, page);
        }
    }
    // Takes out what pageout held back for a fuller page; an empty packet list gives an empty
    // string.
    while (ogg_stream_flush(&stream, &page) != 0)
        Append(out, page);
    ogg_stream_clear(&stream);
    return out;
}

std::string WriteOgg(int channels, int rate, const std::vector<float>& samples) {
    return PageOgg(EncodeOgg(channels, rate, samples));
}

std::string WriteOggTone(int channels, int rate, double seconds, double frequency, double amplitude) {
    return PageOgg(EncodeOggTone(channels, rate, seconds, frequency, amplitude));
}

}  // namespace kavo::test
