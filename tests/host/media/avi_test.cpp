// The AVI reader over files made by ffmpeg, checked against what ffmpeg's own
// demuxer finds in them, and over files the kit writes for what ffmpeg never
// writes: rec lists, palette changes, empty frames and sizes that lie.
#include "host/media/avi.h"

#include "host/runtime/game_files.h"
#include "host/runtime/loader.h"
#include "kit/avi.h"
#include "kit/env.h"

#include <gtest/gtest.h>

extern "C" {
#include <libavcodec/defs.h>
}

#include <string>
#include <vector>

namespace avi_test {
namespace {

// The first letter sits in the lowest byte, so the value equals the four characters of the file
// read as a little-endian number: 0x47504A4D.
constexpr uint32_t MJPG = 'M' | 'J' << 8 | 'P' << 16 | 'G' << 24;

std::vector<uint8_t> bytes(const std::string& s)
{
    return std::vector<uint8_t>(s.begin(), s.end());
}

// A literal's bytes, zeros inside it included.
template <size_t N> std::vector<uint8_t> raw(const char (&s)[N])
{
    // N counts the literal's closing zero, so N - 1 leaves it out and "RIF" gives three bytes.
    // Going through std::string would stop at the first zero inside, five bytes into
    // "RIFX\4\0\0\0AVI ".
    return std::vector<uint8_t>(s, s + N - 1);
}

// Every frame read, one after the other, and the sizes read.
std::string all_frames(avi_file* avi, std::vector<uint32_t>* sizes = nullptr)
{
    std::string out;
    for (int32_t i = 0; i < avi_info(avi)->frames; i++) {
        const uint8_t* data = nullptr;
        uint32_t n = avi_read_frame(avi, i, &data);
        EXPECT_NE(n, UINT32_MAX) << "frame " << i;
        // UINT32_MAX is the reader's failure value, not a length; going on would ask append for
        // nearly 4 GB.
        if (n == UINT32_MAX)
            break;
        out.append(reinterpret_cast<const char*>(data), n);
        // An empty frame adds nothing to the joined bytes, so only this list shows that it was
        // there.
        if (sizes)
            sizes->push_back(n);
    }
    return out;
}

std::string all_sound(avi_file* avi)
{
    std::string out(avi_info(avi)->sound_bytes, '\0');
    uint32_t n = avi_read_audio(avi, reinterpret_cast<uint8_t*>(out.data()), uint32_t(out.size()));
    EXPECT_EQ(n, out.size());
    return out;
}

// Overwrites four bytes in place, lowest first: 0xFFFFFFF0 becomes F0 FF FF FF. The vector is not
// grown, so at + 4 must not pass its end.
void put32(std::vector<uint8_t>& b, size_t at, uint32_t v)
{
    for (int i = 0; i < 4; i++)
        b[at + size_t(i)] = uint8_t(v >> (8 * i));
}

// Gives the offset of the first match. Callers do arithmetic on it as it comes, so the tag must be
// present.
size_t find(const std::vector<uint8_t>& b, const std::string& what)
{
    std::string s(b.begin(), b.end());
    return s.find(what);
}

// A LIST chunk's id and data, for nesting lists by hand.
mkgame::avi_chunk_def list(const std::vector<mkgame::avi_chunk_def>& inner)
{
    // The list's type opens its data. The list's own size is not written here: whoever writes the
    // returned chunk adds it, as the loop below does for inner chunks. One inner chunk holding "5"
    // gives 4 + 8 + 1 + 1 = 14 bytes.
    std::vector<uint8_t> data = bytes("rec ");
    for (const mkgame::avi_chunk_def& c : inner) {
        data.insert(data.end(), c.id.begin(), c.id.end());
        for (int i = 0; i < 4; i++)
            data.push_back(uint8_t(c.data.size() >> (8 * i)));
        data.insert(data.end(), c.data.begin(), c.data.end());
        // RIFF chunks start on even offsets, so odd data gets a zero after it that the size does
        // not count. Without it a reader that skips the pad would look for the next id one byte
        // too far on.
        if (c.data.size() % 2)
            data.push_back(0);
    }
    return {"LIST", data};
}

struct Avi : testing::Test {
    kit::test_env env; // a file cut short is told of under its name, in the data folder's terms
    kit::temp_dir dir;

    std::string made(const std::string& name, int w, int h, int fps, int frames, const std::string& video,
                     const std::string& sound)
    {
        std::string path = dir.file(name);
        EXPECT_TRUE(kit::ffmpeg_avi(path, w, h, fps, frames, video, sound)) << name;
        return path;
    }
};

TEST_F(Avi, FilesMadeByFfmpegGiveTheFramesAndSoundItsDemuxerFinds)
{
    // rate, channels and bits are compared only where has_sound is 1, so the zeros and -1s in the
    // other rows are fillers. The raw video rows expect a fourcc of 0.
    struct row {
        const char* name;
        int w, h, fps, frames;
        const char* video;
        const char* sound;
        uint32_t fourcc;
        int has_sound, rate, channels, bits;
    };
    const row rows[] = {
        // Raw RGB is stored top-down, with a negative biHeight.
        {"u8.avi", 32, 24, 10, 6, "-c:v rawvideo -pix_fmt bgr24", "-c:a pcm_u8 -ar 11025 -ac 1", 0, 1, 11025, 1, 8},
        {"s16.avi", 32, 24, 25, 5, "-c:v mjpeg", "-c:a pcm_s16le -ar 22050 -ac 2", MJPG, 1, 22050, 2, 16},
        {"silent.avi", 16, 16, 20, 3, "-c:v rawvideo -pix_fmt pal8", "", 0, 0, 0, 0, 0},
        // Sound the mix cannot play leaves the pictures playable.
        {"s24.avi", 16, 16, 20, 3, "-c:v mjpeg", "-c:a pcm_s24le -ar 8000 -ac 1", MJPG, 0, -1, -1, -1},
        {"quad.avi", 16, 16, 20, 3, "-c:v mjpeg", "-c:a pcm_s16le -ar 8000 -ac 4", MJPG, 0, -1, -1, -1},
        {"alaw.avi", 16, 16, 20, 3, "-c:v mjpeg", "-c:a pcm_alaw -ar 8000 -ac 1", MJPG, 0, -1, -1, -1},
    };
    for (const row& r : rows) {
        SCOPED_TRACE(r.name);
        std::string path = made(r.name, r.w, r.h, r.fps, r.frames, r.video, r.sound);
        const char* error = nullptr;
        avi_file* avi = avi_open(path.c_str(), &error);
        ASSERT_NE(avi, nullptr) << error;
        const avi_movie_info* info = avi_info(avi);
        EXPECT_EQ(info->us_per_frame, uint32_t(1000000 / r.fps));
        EXPECT_EQ(info->frames, r.frames);
        EXPECT_EQ(info->fourcc, r.fourcc);
        EXPECT_EQ(info->width, r.w);
        EXPECT_EQ(info->height, r.h);
        EXPECT_EQ(info->has_sound, r.has_sound);
        EXPECT_EQ(all_frames(avi), kit::ffmpeg_stream_bytes(path, "v"));
        if (r.has_sound) {
            EXPECT_EQ(info->rate, r.rate);
            EXPECT_EQ(info->channels, r.channels);
            EXPECT_EQ(info->bits, r.bits);
            std::string sound = kit::ffmpeg_stream_bytes(path, "a");
            // Without this, two empty results would pass as equal sound.
            ASSERT_FALSE(sound.empty());
            EXPECT_EQ(info->sound_bytes, sound.size());
            EXPECT_EQ(all_sound(avi), sound);
        }
        avi_close(avi);
    }
}

TEST_F(Avi, RecListsGiveTheSameTables)
{
    std::string path = made("plain.avi", 32, 24, 10, 6, "-c:v rawvideo -pix_fmt bgr24", "-c:a pcm_s16le -ar 8000 -ac 1");
    avi_file* plain = avi_open(path.c_str(), nullptr);
    ASSERT_NE(plain, nullptr);
    std::vector<uint32_t> plain_sizes;
    std::string frames = all_frames(plain, &plain_sizes), sound = all_sound(plain);
    for (int per_list : {1, 2, 3}) {
        std::string rec = dir.write("rec.avi", mkgame::avi_in_rec_lists(bytes(kit::read_file(path)), per_list));
        avi_file* avi = avi_open(rec.c_str(), nullptr);
        ASSERT_NE(avi, nullptr) << per_list;
        std::vector<uint32_t> sizes;
        EXPECT_EQ(avi_info(avi)->frames, avi_info(plain)->frames);
        EXPECT_EQ(all_frames(avi, &sizes), frames) << per_list;
        // Joined bytes cannot tell frames of 3 and 2 bytes from frames of 2 and 3, so the sizes
        // are compared as well.
        EXPECT_EQ(sizes, plain_sizes);
        EXPECT_EQ(all_sound(avi), sound) << per_list;
        avi_close(avi);
    }
    avi_close(plain);
}

TEST_F(Avi, PaletteChangesAreNotFramesAndEmptyChunksRepeatAFrame)
{
    mkgame::avi_def def;
    def.sound_tag = 1;
    // Only the 00dc and 00db chunks count as frames: "abc", "de", the empty one and "f". The
    // palette change 00pc, the other stream's 02dc and the index chunk ix00 are passed over, and
    // the two 01wb chunks join into the sound.
    def.chunks = {{"00dc", bytes("abc")}, {"00pc", bytes("palette")}, {"01wb", bytes("snd")},
                  {"00db", bytes("de")},  {"02dc", bytes("other")},   {"00dc", {}},
                  {"ix00", bytes("idx")}, {"01wb", bytes("!")},       {"00dc", bytes("f")}};
    def.rec_every = 2;
    avi_file* avi = avi_open(dir.write("kinds.avi", mkgame::avi_bytes(def)).c_str(), nullptr);
    ASSERT_NE(avi, nullptr);
    std::vector<uint32_t> sizes;
    EXPECT_EQ(all_frames(avi, &sizes), "abcdef");
    // The empty chunk keeps its place as frame 2 with size 0; dropping it would show "f" one frame
    // too early.
    EXPECT_EQ(sizes, (std::vector<uint32_t>{3, 2, 0, 1}));
    EXPECT_EQ(avi_info(avi)->sound_bytes, 4u);
    EXPECT_EQ(all_sound(avi), "snd!");
    EXPECT_EQ(avi_read_frame(avi, 4, nullptr), UINT32_MAX);
    EXPECT_EQ(avi_read_frame(avi, -1, nullptr), UINT32_MAX);
    avi_close(avi);
}

TEST_F(Avi, ListsNestFourLevelsBelowMovi)
{
    mkgame::avi_def def;
    mkgame::avi_chunk_def deep = {"00dc", bytes("5")};
    // Built from the inside out: list 5 is made first and list 1 last, each with its own number as
    // a frame ahead of the next list down. The walk so meets 1, 2, 3 and 4 in file order, then the
    // list that holds "5" twice.
    for (int level = 5; level >= 1; level--)
        deep = list({{"00dc", bytes(std::to_string(level))}, deep});
    def.chunks = {deep};
    avi_file* avi = avi_open(dir.write("deep.avi", mkgame::avi_bytes(def)).c_str(), nullptr);
    ASSERT_NE(avi, nullptr);
    EXPECT_EQ(all_frames(avi), "1234"); // the fifth list is skipped whole
    avi_close(avi);
}

TEST_F(Avi, EveryFrameIsFollowedByTheDecodersPaddingOfZeros)
{
    // libavcodec may read past the end of its input by up to this many bytes, so the reader's
    // constant has to follow the library's.
    EXPECT_EQ(AVI_FRAME_PADDING, uint32_t(AV_INPUT_BUFFER_PADDING_SIZE));
    mkgame::avi_def def;
    // The long frame comes first so that a buffer used again would still hold 0xEE after "xy" if
    // the padding were not cleared for the second read.
    def.chunks = {{"00dc", std::vector<uint8_t>(200, 0xEE)}, {"00dc", bytes("xy")}};
    avi_file* avi = avi_open(dir.write("pad.avi", mkgame::avi_bytes(def)).c_str(), nullptr);
    ASSERT_NE(avi, nullptr);
    const uint8_t* data = nullptr;
    ASSERT_EQ(avi_read_frame(avi, 0, &data), 200u);
    ASSERT_EQ(avi_read_frame(avi, 1, &data), 2u);
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(data), 2), "xy");
    EXPECT_EQ(std::vector<uint8_t>(data + 2, data + 2 + AVI_FRAME_PADDING), std::vector<uint8_t>(AVI_FRAME_PADDING, 0));
    avi_close(avi);
}

TEST_F(Avi, ReadAudioStopsWhenTheBufferIsFull)
{
    mkgame::avi_def def;
    def.sound_tag = 1;
    def.chunks = {{"00dc", bytes("a")}, {"01wb", bytes("1234")}, {"01wb", bytes("5678")}};
    avi_file* avi = avi_open(dir.write("snd.avi", mkgame::avi_bytes(def)).c_str(), nullptr);
    ASSERT_NE(avi, nullptr);
    char buf[8] = {};
    // Six bytes take all of the first chunk and two of the second, so the read crosses chunks and
    // stops inside one. The buffer's last two bytes stay zero, which ends the string below.
    EXPECT_EQ(avi_read_audio(avi, reinterpret_cast<uint8_t*>(buf), 6), 6u);
    EXPECT_EQ(std::string(buf), "123456");
    avi_close(avi);
}

TEST_F(Avi, BrokenFilesFailWithTheirReason)
{
    mkgame::avi_def def;
    def.chunks = {{"00dc", bytes("ab")}};
    std::vector<uint8_t> good = mkgame::avi_bytes(def);
    std::vector<uint8_t> no_video = good;
    no_video[find(no_video, "vids")] = 't';
    // "movi" is the list's type, with "LIST" and a four-byte size ahead of it, so cutting 8 bytes
    // before it drops the list from its very first byte.
    std::vector<uint8_t> no_movi(good.begin(), good.begin() + long(find(good, "movi") - 8));
    std::vector<uint8_t> huge_hdrl = good; // hides the movi list inside itself
    // The size sits just before the type. The oversized header list is still walked and its video
    // stream found, so the reason given is the missing movi list.
    put32(huge_hdrl, find(huge_hdrl, "hdrl") - 4, 0xFFFFFFF0);

    struct row {
        const char* name;
        std::vector<uint8_t> bytes;
        const char* error;
    };
    // empty.avi has neither a stream nor a movi list and must name the stream, which fixes the
    // order in which the two are reported.
    const row rows[] = {
        {"riff.avi", raw("RIFX\4\0\0\0AVI "), "not an AVI file"},
        {"wave.avi", raw("RIFF\4\0\0\0WAVE"), "not an AVI file"},
        {"tiny.avi", raw("RIF"), "not an AVI file"},
        {"empty.avi", raw("RIFF\4\0\0\0AVI "), "no video stream"},
        {"novideo.avi", no_video, "no video stream"},
        {"nomovi.avi", no_movi, "no movi list"},
        {"hdrl.avi", huge_hdrl, "no movi list"},
    };
    for (const row& r : rows) {
        const char* error = nullptr;
        EXPECT_EQ(avi_open(dir.write(r.name, r.bytes).c_str(), &error), nullptr) << r.name;
        EXPECT_STREQ(error, r.error) << r.name;
    }
    const char* error = nullptr;
    EXPECT_EQ(avi_open(dir.file("gone.avi").c_str(), &error), nullptr);
    EXPECT_STREQ(error, "cannot open the file");
}

TEST_F(Avi, SizesThatRunPastTheirListOrTheFileEndTheWalk)
{
    std::string path = made("cut.avi", 32, 24, 10, 6, "-c:v rawvideo -pix_fmt bgr24", "-c:a pcm_u8 -ar 8000 -ac 1");
    std::vector<uint8_t> whole = bytes(kit::read_file(path));
    avi_file* full = avi_open(path.c_str(), nullptr);
    ASSERT_NE(full, nullptr);
    std::vector<uint32_t> sizes;
    std::string frames = all_frames(full, &sizes);
    // Copied out of the reader's own table before the close. The offset points at the frame's
    // data, and the chunk's size field is the four bytes before it.
    const avi_chunk third = full->frames.rows[2];
    avi_close(full);

    // Cut inside the third frame: the RIFF size now runs past the file, which
    // plays what it holds and is told of once.
    std::vector<uint8_t> cut(whole.begin(), whole.begin() + long(third.offset + third.size / 2));
    rt_files_reset();
    // Called ahead of the capture, so that anything it might write stays out of the text compared
    // in full below.
    data_dir();
    testing::internal::CaptureStderr();
    avi_file* avi = avi_open(dir.write("cut2.avi", cut).c_str(), nullptr);
    avi_close(avi_open(path.c_str(), nullptr));
    avi_close(avi_open(dir.file("cut2.avi").c_str(), nullptr));
    EXPECT_EQ(testing::internal::GetCapturedStderr(),
              "pellvane: cut2.avi cannot be read whole (it is shorter than its own header says); the game goes on "
              "without it\n");
    rt_files_reset();
    // Checked only now, so that a failure cannot leave the test with stderr still captured.
    ASSERT_NE(avi, nullptr);
    // Half of the third frame is in the file, yet only the first two come out: a frame is given
    // whole or not at all.
    EXPECT_EQ(all_frames(avi), frames.substr(0, sizes[0] + sizes[1]));
    avi_close(avi);

    // A frame claiming nearly 4 GB is not whole: no buffer is sized from it.
    std::vector<uint8_t> lying = whole;
    put32(lying, third.offset - 4, 0xFFFFFFF0);
    avi = avi_open(dir.write("lying.avi", lying).c_str(), nullptr);
    ASSERT_NE(avi, nullptr);
    // The walk ends at the frame that lies, so the intact ones behind it are not found either.
    EXPECT_EQ(avi_info(avi)->frames, 2);
    avi_close(avi);

    // A rec list or a movi list longer than the file is cut to the file.
    mkgame::avi_def def;
    def.chunks = {{"00dc", bytes("ab")}, {"00dc", bytes("cd")}};
    def.rec_every = 2;
    def.riff_size = 0x7FFFFFF0;
    std::vector<uint8_t> long_lists = mkgame::avi_bytes(def);
    // The sizes of the RIFF, the movi list and the rec list now all run past the file. Unlike a
    // frame, a list that is too long is shortened and its chunks are still read, so both frames
    // come out.
    put32(long_lists, find(long_lists, "movi") - 4, 0x7FFFFFF0);
    put32(long_lists, find(long_lists, "rec ") - 4, 0x7FFFFFF0);
    avi = avi_open(dir.write("long.avi", long_lists).c_str(), nullptr);
    ASSERT_NE(avi, nullptr);
    EXPECT_EQ(all_frames(avi), "abcd");
    avi_close(avi);
}

} // namespace
} // namespace avi_test
