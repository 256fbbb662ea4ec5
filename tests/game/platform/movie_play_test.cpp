// Movies on the emulated movie device over Indeo movies of the kit: the source
// size places and doubles the picture, a key ends a play with 1, the
// notification with 0; files that cannot be opened are refused.
#include "game/platform/movies.h"
#include "kit/avi.h"
#include "kit/calls.h"
#include "kit/sound.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace movie_play_test {
namespace {

using pf_test::call;

constexpr uint32_t SET_DOUBLE = 0x4b9c7c, NOTIFY_DONE = 0x4ba39c, MOVIE_PROC = 0x401020;
constexpr uint32_t MM_MCINOTIFY = 0x3B9;

// The engine's handler of the notification, as far as movies go.
uint64_t movie_proc(const uint32_t* w, int n)
{
    if (rt_arg(w, n, 1) == MM_MCINOTIFY && rt_arg(w, n, 2) == 1)
        call(NOTIFY_DONE, {1, rt_arg(w, n, 3), 0, 0});
    return 0;
}

struct Movie : pf_test::Platform {
    kit::call_log log;
    std::vector<std::string> sent; // the command texts the device ran, in order
    std::string err;
    int input_checks = 0, key_at = -1;

    void SetUp() override
    {
        mkgame::pe_builder pe = snd_test::sound_image();
        const std::pair<uint32_t, const char*> texts[] = {
            {PF_MOVIE_CHECK_TEXT, "open avivideo"},
            {PF_MOVIE_CLOSE_TEXT, "close m"},
            {PF_MOVIE_SOURCE_QUERY, "where m source"},
            {PF_MOVIE_PUT_TEMPLATE, "put m window at %d %d %d %d"},
            {PF_MOVIE_OPEN_TEMPLATE, "open %s type avivideo alias m parent %d"},
            {PF_MOVIE_AFTER_PUT, "window m state show"},
            {PF_MOVIE_LENGTH_QUERY, "status m length"},
            {PF_MOVIE_VOLUME_TEMPLATE, "setaudio m volume to %d"},
            {PF_MOVIE_PLAY_TEXT, "play m notify"},
            {PF_MOVIE_AFTER_END, "seek m to start"},
        };
        for (const auto& [at, text] : texts)
            en_test::poke_text(pe, at, text);
        pe.poke32(0x4e86cc, 80);
        env.set("KX5_VSYNC", "0");
        env.set("PELLVANE_MOVIE_LOG", "1"); // the device's log names every command it ran
        ASSERT_NO_FATAL_FAILURE(start_program(pe));
        testing::internal::CaptureStderr();
        bind_all();
        testing::internal::GetCapturedStderr();
        ASSERT_NO_FATAL_FAILURE(kit::open_game_window(MOVIE_PROC, movie_proc));
        g_wr32(pf_test::APPLICATION, kit::GAME_HWND);
        movie("long.avi", 64, 48, 50);
        movie("short.avi", 32, 16, 4);
        ASSERT_EQ(call(0x4b9bf0), 0u);
        log.answer = [this](const std::string& name, const std::vector<uint32_t>& w) -> uint32_t {
            if (name == "493694")
                return ++input_checks == key_at ? 1 : 0;
            if (name == "4bc660")
                return 1; // the error box: its OK
            // The game's pump runs until the game is active, and the engine's
            // input is not set up here: nothing of the movie waits on them.
            if (name == "4a8e6c" || name == "493748" || name == "49364c")
                return 0;
            return kit::call_log::pass_on(name, w);
        };
    }
    // An Indeo 3 movie at 25 frames a second under movies/ in the data folder.
    void movie(const std::string& name, int width, int height, int frames)
    {
        mkgame::avi_def def;
        def.width = width;
        def.height = height;
        for (int i = 0; i < frames; i++)
            def.chunks.push_back({"00dc", mkgame::indeo3_frame(width, height, uint32_t(i + 1))});
        data.write("movies/" + name, mkgame::avi_bytes(def));
    }
    uint32_t play(const std::string& file, int32_t x, int32_t y, int32_t w, int32_t h, uint32_t flags)
    {
        const uint32_t frame = rt_frame_push(2048);
        const rt_callbacks cb = log.callbacks(frame);
        testing::internal::CaptureStderr();
        const uint32_t r = movie_play(&cb, str(file), uint32_t(x), uint32_t(y), uint32_t(w), uint32_t(h), flags);
        err = testing::internal::GetCapturedStderr();
        rt_frame_pop(2048);
        const std::string mark = "kx5 movie: \"";
        for (size_t at = err.find(mark); at != std::string::npos; at = err.find(mark, at + 1)) {
            const size_t from = at + mark.size(), to = err.find('"', from);
            sent.push_back(err.substr(from, to - from));
        }
        return r;
    }
    bool was_sent(const std::string& text) { return std::find(sent.begin(), sent.end(), text) != sent.end(); }
};

TEST_F(Movie, TheSourceSizePlacesAndDoublesTheMovie)
{
    struct row {
        int32_t w, h;
        uint32_t twice;
        const char* put;
    };
    const row rows[] = {
        {-1, -1, 0, "put m window at 10 20 32 16"},
        {-1, -1, 1, "put m window at 10 20 64 32"},
        {200, -1, 1, "put m window at 10 20 400 32"},
        {100, 50, 0, "put m window at 10 20 100 50"},
    };
    for (const row& r : rows) {
        EXPECT_EQ(call(SET_DOUBLE, {r.twice}), r.twice);
        sent.clear();
        input_checks = 0;
        key_at = 1; // end each play at once
        EXPECT_EQ(play("movies\\short.avi", 10, 20, r.w, r.h, MOVIE_PLAY), 1u);
        EXPECT_TRUE(was_sent(r.put)) << r.put;
        EXPECT_TRUE(was_sent("setaudio m volume to 800"));
    }
    EXPECT_EQ(g_rd32(0xc8510c), 4u) << err; // the frames the length query gave
}

TEST_F(Movie, AKeyEndsThePlayWithOneAndTheNotificationWithZero)
{
    key_at = 3;
    EXPECT_EQ(play("movies\\long.avi", 0, 0, -1, -1, MOVIE_PLAY), 1u);
    EXPECT_EQ(input_checks, 3);
    EXPECT_FALSE(was_sent("seek m to start"));
    ASSERT_FALSE(sent.empty());
    EXPECT_EQ(sent.back(), "close m");
    EXPECT_EQ(g_rd32(0xc85114) | g_rd32(0xc85110), 0u);

    sent.clear();
    input_checks = 0;
    key_at = 1; // pressed at once, but the play cannot be interrupted
    EXPECT_EQ(play("movies\\short.avi", 0, 0, -1, -1, MOVIE_PLAY | MOVIE_UNINTERRUPTIBLE), 0u);
    EXPECT_EQ(input_checks, 0);
    EXPECT_EQ(sent, (std::vector<std::string>{"open movies\\short.avi type avivideo alias m parent " +
                                                  std::to_string(kit::GAME_HWND),
                                              "where m source", "put m window at 0 0 32 16", "window m state show",
                                              "status m length", "setaudio m volume to 800", "play m notify",
                                              "seek m to start", "close m"}));
}

TEST_F(Movie, PlaysThatCannotHappenReturnTheirResults)
{
    EXPECT_EQ(play("movies\\long.avi", 0, 0, -1, -1, 0), 0u); // no play bit
    EXPECT_TRUE(sent.empty());
    EXPECT_EQ(play("movies\\gone.avi", 0, 0, -1, -1, MOVIE_PLAY), 0u);
    EXPECT_NE(err.find("kx5 movie: movies\\gone.avi cannot be opened"), std::string::npos) << err;
    EXPECT_NE(err.find("MessageBox"), std::string::npos) << err; // the game's error box
    EXPECT_EQ(g_rd32(0xc85114), 0u);
    data.write("movies/junk.avi", std::string(4096, 'j'));
    EXPECT_EQ(play("movies\\junk.avi", 0, 0, -1, -1, MOVIE_PLAY), 0u);
    EXPECT_NE(err.find("kx5 movie: movies\\junk.avi cannot be opened"), std::string::npos) << err;
    EXPECT_EQ(g_rd32(0xc85114), 0u);
    g_wr32(0xc8511c, 0);
    sent.clear();
    EXPECT_EQ(play("movies\\long.avi", 0, 0, -1, -1, MOVIE_PLAY), uint32_t(-1));
    EXPECT_TRUE(sent.empty());
}

TEST_F(Movie, TheSourceSizeIsReadWithinTheReply)
{
    struct row {
        std::string reply;
        uint32_t w, h;
    };
    const row rows[] = {
        {"0 0 320 240", 320, 240}, {"  0   0  64 48 ", 64, 48}, {"0 0 320", 320, 0}, {"0 0", 0, 0},
        {"", 0, 0},                {"a b 12x 7", 12, 0},         {std::string(300, ' '), 0, 0},
        {"0 0 " + std::string(290, '9'), 0, 0}, // digits to the reply's end: the width wraps, nothing overruns
    };
    for (const row& r : rows) {
        // An exact-size reply without a terminator.
        const size_t length = std::min<size_t>(r.reply.size(), PF_MOVIE_REPLY);
        std::vector<char> reply(r.reply.begin(), r.reply.begin() + long(length));
        uint32_t w = 7, h = 7;
        pf_movie_source_size(reply.data(), reply.size(), &w, &h);
        if (r.reply.size() < 200) {
            EXPECT_EQ(w, r.w) << r.reply;
        }
        EXPECT_EQ(h, r.h) << r.reply;
    }
}

} // namespace
} // namespace movie_play_test
