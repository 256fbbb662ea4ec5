// The frame log: one line per presented frame with the picture's hash, the
// watched values and the frame's notes.
#include "host/runtime/frame_log.h"

#include "host/runtime/settings.h"
#include "kit/env.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <string>

namespace frame_log_test {
namespace {

// Two rows of five pixels, each row padded to 12 bytes.
uint8_t picture[24] = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 0xaa, 0xbb, 11, 12, 13, 14, 15, 16, 17, 18, 19, 20, 0xcc, 0xdd};

TEST(FrameLog, ThePictureHashLeavesThePaddingOutAndSeesEveryPixel)
{
    uint8_t other[24];
    memcpy(other, picture, 24);
    const uint64_t h = frame_log_hash(picture, 10, 2, 12);
    other[10] = 0x11; // padding
    other[23] = 0x22;
    EXPECT_EQ(frame_log_hash(other, 10, 2, 12), h);
    for (int at : {0, 7, 8, 9, 12, 21}) {
        memcpy(other, picture, 24);
        other[at] ^= 0x80;
        EXPECT_NE(frame_log_hash(other, 10, 2, 12), h) << at;
    }
    // FNV-1a over each row's word and its two bytes left over.
    uint64_t want = 0xcbf29ce484222325ull;
    for (uint64_t part : {0x0807060504030201ull, 9ull, 10ull, 0x1211100f0e0d0c0bull, 19ull, 20ull})
        want = (want ^ part) * 0x100000001b3ull;
    EXPECT_EQ(h, want);
}

uint32_t answer() { return 0x2a; }
uint32_t other_answer() { return 0x1234abcd; }

TEST(FrameLog, ALinePerFrameWithTheWatchedValuesAndThatFramesNotes)
{
    kit::test_env env;
    const std::string path = env.root.file("frames.txt");
    env.set("KX5_FRAME_LOG", path.c_str());
    settings_reset();
    frame_log_reset();
    frame_log_watch("rand", other_answer);
    frame_log_watch("rand", answer); // replaces
    frame_log_note(" | 1 2 3");
    frame_log_note(" | -4 5 6");
    frame_log_frame(7, picture, 10, 2, 12);
    frame_log_frame(8, nullptr, 10, 2, 12);
    frame_log_reset();
    settings_reset();
    char hash[17];
    snprintf(hash, sizeof hash, "%016llx", (unsigned long long)frame_log_hash(picture, 10, 2, 12));
    EXPECT_EQ(kit::read_file(path),
              "7 " + std::string(hash) + " rand 0000002a | 1 2 3 | -4 5 6\n8 0000000000000000 rand 0000002a\n");
}

} // namespace
} // namespace frame_log_test
