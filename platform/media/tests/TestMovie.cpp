/*
 * Builds movies for tests by running FFmpeg's command-line tool on synthetic lavfi sources, then
 * remuxes the result with libavformat when a display matrix is asked for, and reads movies back to
 * count one stream's packets and length. makeMovie builds a shell command from a MovieSpec and
 * quotes every argument. It fails the running test through gtest assertions when the tool or the
 * remux fails. countStream and makeTemporaryFolder report problems with ADD_FAILURE but still
 * return a value, so the test goes on.
 */
#include "platform/media/tests/TestMovie.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <sys/wait.h>

extern "C" {
#include <libavformat/avformat.h>
}

namespace av::test {

std::string makeTemporaryFolder()
{
    // TMPDIR is used when set. mkdtemp replaces the trailing six X characters in place, so the
    // string must stay writable and end in them.
    std::string pattern = (std::getenv("TMPDIR") ? std::getenv("TMPDIR") : "/tmp") + std::string("/media-test-XXXXXX");
    // On failure the pattern is returned unchanged, still ending in XXXXXX.
    if (!mkdtemp(pattern.data()))
        ADD_FAILURE() << "cannot make a temporary folder";
    return pattern;
}

namespace {

// Wraps text in single quotes for the shell. An embedded quote closes the quoted run, adds an
// escaped quote and reopens it, so it's becomes 'it'\''s'.
std::string quote(const std::string& text)
{
    std::string quoted = "'";
    for (char c : text)
        quoted += c == '\'' ? std::string("'\\''") : std::string(1, c);
    return quoted + "'";
}

// Copies every stream of `source` into `target`, giving the first video the display matrix.
bool remuxWithMatrix(const std::string& source, const std::string& target, const MovieSpec& spec)
{
    // Once the input is open there are no early returns, so the packet, output and input are all
    // released at the end; `ok` records the first failure.
    AVFormatContext* input = nullptr;
    if (avformat_open_input(&input, source.c_str(), nullptr, nullptr) < 0)
        return false;
    avformat_find_stream_info(input, nullptr);
    AVFormatContext* output = nullptr;
    avformat_alloc_output_context2(&output, nullptr, spec.container.c_str(), target.c_str());
    bool matrixWritten = false;
    for (unsigned i = 0; i < input->nb_streams; ++i) {
        AVStream* in = input->streams[i];
        AVStream* out = avformat_new_stream(output, nullptr);
        avcodec_parameters_copy(out->codecpar, in->codecpar);
        // A zero codec tag lets the muxer pick the target container's tag instead of keeping the
        // source's.
        out->codecpar->codec_tag = 0;
        out->time_base = in->time_base;
        av_dict_copy(&out->metadata, in->metadata, 0);
        if (in->codecpar->codec_type == AVMEDIA_TYPE_VIDEO && !matrixWritten) {
            // The display matrix is nine 32-bit integers (36 bytes). a, b, c and d go to entries
            // 0, 1, 3 and 4 in 16.16 fixed point, so 1.0 becomes 65536. Entry 8 holds 1.0 in 2.30
            // fixed point, which is 1 << 30, and the memset leaves the other entries zero.
            auto* m = reinterpret_cast<int32_t*>(av_stream_new_side_data(out, AV_PKT_DATA_DISPLAYMATRIX, 36));
            std::memset(m, 0, 36);
            m[0] = int32_t(spec.matrix[0] * 65536);
            m[1] = int32_t(spec.matrix[1] * 65536);
            m[3] = int32_t(spec.matrix[2] * 65536);
            m[4] = int32_t(spec.matrix[3] * 65536);
            m[8] = 1 << 30;
            matrixWritten = true;
        }
    }
    av_dict_copy(&output->metadata, input->metadata, 0);
    // If opening the file or writing the header fails, no packets are copied and the trailer is
    // skipped.
    bool ok = avio_open(&output->pb, target.c_str(), AVIO_FLAG_WRITE) >= 0 && avformat_write_header(output, nullptr) >= 0;
    AVPacket* packet = av_packet_alloc();
    while (ok && av_read_frame(input, packet) >= 0) {
        // Output streams were created in input order, so an input index is also the output index.
        // Timestamps are rescaled because writing the header may change a stream's time base.
        av_packet_rescale_ts(packet, input->streams[packet->stream_index]->time_base, output->streams[packet->stream_index]->time_base);
        ok = av_interleaved_write_frame(output, packet) >= 0;
        av_packet_unref(packet);
    }
    ok = ok && av_write_trailer(output) >= 0;
    av_packet_free(&packet);
    avio_closep(&output->pb);
    avformat_free_context(output);
    avformat_close_input(&input);
    return ok;
}

} // namespace

void makeMovie(const std::string& path, const MovieSpec& spec)
{
    // Any nonzero entry asks for a matrix. The tool then writes an intermediate file and the remux
    // writes `path`: for a.mov with container mov, the intermediate is a.mov.plain.mov.
    bool withMatrix = spec.matrix[0] || spec.matrix[1] || spec.matrix[2] || spec.matrix[3];
    std::string encoded = withMatrix ? path + ".plain." + spec.container : path;
    std::string command = "/usr/bin/ffmpeg -nostdin -hide_banner -loglevel error -y";
    std::string duration = std::to_string(spec.seconds);
    if (spec.video) {
        // The colour source makes even sides of at least 2 pixels: other sizes are scaled to,
        // in a format that keeps odd sides.
        bool plain = spec.width >= 2 && spec.height >= 2 && spec.width % 2 == 0 && spec.height % 2 == 0;
        std::string size = std::to_string(spec.width) + "x" + std::to_string(spec.height);
        std::string timing = ":r=" + std::to_string(spec.rate) + ":d=" + duration;
        // A 320x240 movie is drawn at that size directly. A 321x240 one is drawn at 32x32 and
        // scaled to 321:240 in yuv444p.
        std::string source = plain ? "color=c=blue:s=" + size + timing
                                   : "color=c=blue:s=32x32" + timing + ",format=yuv444p,scale=" + std::to_string(spec.width) + ":"
                + std::to_string(spec.height);
        // The red box is iw/4 by ih/4 from the top-left corner, for example 80x60 of a 320x240
        // picture.
        command += " -f lavfi -i " + quote(source + ",drawbox=x=0:y=0:w=iw/4:h=ih/4:c=red:t=fill");
    }
    // The tone uses the same duration as the picture.
    if (spec.audio)
        command += " -f lavfi -i " + quote("sine=frequency=440:sample_rate=48000:duration=" + duration);
    for (const auto& [key, value] : spec.metadata)
        command += " -metadata " + quote(key + "=" + value);
    // 4:2:0 needs even sides; odd ones keep every chroma sample.
    if (spec.video)
        command += std::string(" -c:v libx264 -preset ultrafast -pix_fmt ") + (spec.width % 2 || spec.height % 2 ? "yuv444p" : "yuv420p");
    // The mp3 container gets MP3 audio; every other container gets AAC.
    if (spec.audio)
        command += spec.container == "mp3" ? " -c:a libmp3lame" : " -c:a aac";
    if (spec.container == "mov")
        command += " -movflags use_metadata_tags"; // keeps keys such as com.apple.quicktime.model
    // -f sets the output format from spec.container, not from the path's extension.
    command += " -f " + spec.container + " " + quote(encoded);
    int status = std::system(command.c_str());
    // On failure ASSERT_TRUE returns from makeMovie before any remux and prints the command.
    ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << command;
    if (withMatrix) {
        ASSERT_TRUE(remuxWithMatrix(encoded, path, spec)) << "cannot add the display matrix to " << path;
        // The intermediate is removed only after a successful remux.
        std::remove(encoded.c_str());
    }
}

StreamCount countStream(const std::string& path, bool video)
{
    StreamCount count;
    AVFormatContext* input = nullptr;
    if (avformat_open_input(&input, path.c_str(), nullptr, nullptr) < 0) {
        ADD_FAILURE() << "cannot open " << path;
        return count;
    }
    avformat_find_stream_info(input, nullptr);
    // A negative index means there is no stream of that kind. The count then stays zero and the
    // test does not fail.
    int index = av_find_best_stream(input, video ? AVMEDIA_TYPE_VIDEO : AVMEDIA_TYPE_AUDIO, -1, -1, nullptr, 0);
    if (index >= 0) {
        AVStream* stream = input->streams[index];
        if (stream->duration != AV_NOPTS_VALUE)
            count.seconds = stream->duration * av_q2d(stream->time_base);
        AVPacket* packet = av_packet_alloc();
        while (av_read_frame(input, packet) >= 0) {
            // Packets of other streams are read and dropped; the comparison adds 1 or 0.
            count.packets += packet->stream_index == index;
            av_packet_unref(packet);
        }
        av_packet_free(&packet);
    }
    avformat_close_input(&input);
    return count;
}

} // namespace av::test
