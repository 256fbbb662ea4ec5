// The start-up movie check: the game's command text through its MCI string
// import, and the availability word it leaves.
#include "game/platform/movies.h"
#include "host/media/mci_movie.h"
#include "host/runtime/bind.h"
#include "host/runtime/guest_mem.h"
#include "host/runtime/loader.h"
#include "kit/host.h"
#include "mkgame/pe_builder.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

void rt_bind_gen_t();
void rt_bind_host_snd_mci();

namespace movies_test {
namespace {

std::string sent;
uint32_t sent_words[4];
uint32_t answer;

// Stands in for mciSendStringA. It copies the command text out of guest memory into a 64-byte
// buffer and keeps the four argument words as they came, so a test can check both the text and the
// address it was passed from.
uint64_t send_string(const uint32_t* w, int n)
{
    char buf[64];
    g_strget(rt_arg(w, n, 0), buf, sizeof buf);
    sent = buf;
    for (int i = 0; i < 4; i++)
        sent_words[i] = rt_arg(w, n, i);
    return answer;
}

// The movie block, the game's MCI command texts, the play flags and the
// import the movies send through, pinned whole.
TEST(MovieLayout, TheBlockTextsAndFlagsWhole)
{
    const std::pair<uint32_t, uint32_t> words[] = {
        {MOVIE_LENGTH.address(), 0xc8510c}, {MOVIE_PLAYING.address(), 0xc85110}, {MOVIE_OPEN.address(), 0xc85114},
        {MOVIE_DOUBLE.address(), 0xc85118}, {MOVIE_AVAILABLE.address(), 0xc8511c}, {PF_MOVIE_CHECK_TEXT, 0x4e3770},
        {gf::mci_send_string_a, 0xc90618}, {PF_MOVIE_CLOSE_TEXT, 0x4e377e}, {PF_MOVIE_SOURCE_QUERY, 0x4e3797},
        {PF_MOVIE_PUT_TEMPLATE, 0x4e37a8}, {PF_MOVIE_OPEN_TEMPLATE, 0x4e37cd}, {PF_MOVIE_AFTER_PUT, 0x4e37f5},
        {PF_MOVIE_LENGTH_QUERY, 0x4e380b}, {PF_MOVIE_VOLUME_TEMPLATE, 0x4e3824}, {PF_MOVIE_PLAY_TEXT, 0x4e383e},
        {PF_MOVIE_AFTER_END, 0x4e3890}, {MOVIE_VOLUME.address(), 0x4e86cc}, {PF_MOVIE_REPLY, 256},
        {MOVIE_FLIP_TO_GDI, 1}, {MOVIE_PLAY, 2}, {MOVIE_UNINTERRUPTIBLE, 0x10},
    };
    for (size_t i = 0; i < std::size(words); i++)
        EXPECT_EQ(words[i].first, words[i].second) << i;
}

struct MovieInit : kit::guest_process {
    void SetUp() override
    {
        mkgame::pe_builder pe = mkgame::game_image();
        pe.imports("WINMM.dll", gf::mci_send_string_a, {{"mciSendStringA"}});
        const std::string check = "open avivideo";
        pe.poke(PF_MOVIE_CHECK_TEXT, std::vector<uint8_t>(check.begin(), check.end() + 1));
        // The availability word starts at 7, which is neither result, so a 0 or a 1 found later
        // must have been written by the check.
        pe.poke32(0xc8511c, 7);
        ASSERT_NO_FATAL_FAILURE(load(pe));
        bind({rt_bind_gen_t});
    }
};

TEST_F(MovieInit, ASucceedingCheckMakesMoviesAvailable)
{
    rt_bind(gf::mci_send_string_a, send_string, "mciSendStringA");
    answer = 0;
    EXPECT_STREQ(rt_name(0x4b9bf0), "pf2_movie_init");
    EXPECT_EQ(uint32_t(rt_call(0x4b9bf0, nullptr, 0)), 0u);
    EXPECT_EQ(sent, "open avivideo");
    EXPECT_EQ(sent_words[0], PF_MOVIE_CHECK_TEXT);
    // One zero from the three words joined by OR means that all are zero: no reply buffer, no
    // length and no window to notify.
    EXPECT_EQ(sent_words[1] | sent_words[2] | sent_words[3], 0u);
    EXPECT_EQ(g_rd32(0xc8511c), 1u);

    // The second call runs in the same process, where the word is 1 from the first. The error code
    // must come back unchanged and the word must drop to 0, so an earlier success does not outlast
    // a failure.
    answer = 263;
    EXPECT_EQ(uint32_t(rt_call(0x4b9bf0, nullptr, 0)), 263u);
    EXPECT_EQ(g_rd32(0xc8511c), 0u);
}

TEST_F(MovieInit, WithoutAMovieDeviceMoviesAreUnavailable)
{
    env.set("KX5_SKIP_MOVIES", "1"); // the movie device then answers as if it were not there
    rt_bind_host_snd_mci();
    // Standard error is captured and dropped to keep the device's messages out of the test output;
    // the result and the word are what count.
    testing::internal::CaptureStderr();
    EXPECT_EQ(uint32_t(rt_call(0x4b9bf0, nullptr, 0)), 263u);
    testing::internal::GetCapturedStderr();
    EXPECT_EQ(g_rd32(0xc8511c), 0u);
}

TEST_F(MovieInit, TheMovieDeviceMakesMoviesAvailable)
{
    rt_bind_host_snd_mci();
    EXPECT_EQ(uint32_t(rt_call(0x4b9bf0, nullptr, 0)), 0u);
    EXPECT_EQ(g_rd32(0xc8511c), 1u);
    mci_avi_reset();
}

} // namespace
} // namespace movies_test
