// The pause menu open over a round, between two blinks of its banner: the
// menu's own steps under scripted keys, its text drawn through the platform's
// text object onto a GDI canvas that stands in for the display surface's
// context. The picture was reviewed once and is pinned by its hash.
#include "game/match/pause_menu.h"
#include "host/win32/gdi32/win32_gdi.h"
#include "kit/calls.h"
#include "mkgame/font.h"
#include "kit/picture.h"
#include "kit/platform.h"
#include "kit/sound.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <set>
#include <string>
#include <vector>

namespace pause_golden_test {
namespace {

using namespace mtp;

constexpr int W = 320, H = 200;
constexpr uint32_t MENU_INIT = 0x46b354, MENU = 0x46b604, MENU_DRAW = 0x46bbec, KEYS_FN = 0x46be34, BANNER = 0x46cc68;
constexpr uint32_t OPEN_KEY = 20, DOWN = 1;

struct PauseGolden : pf_test::Platform {
    std::vector<uint32_t> pixels = std::vector<uint32_t>(W * H, 0);
    gdi_canvas canvas{pixels.data(), W, H};
    uint32_t dc = 0;
    kit::call_log log;
    std::set<uint32_t> held;

    void SetUp() override
    {
        ASSERT_TRUE(mkgame::write_vga_font(data.file("VGA8X8.FNT")));
        ASSERT_NO_FATAL_FAILURE(start(snd_test::sound_image()));
        dc = gdi_dc_for(&canvas, 0, 0);
        const struct {
            uint32_t address;
            const char* name;
        } callees[] = {
            {gf::is_singleplayer, "is_singleplayer"}, {gf::screen_get_width, "screen_width"},
            {gf::screen_get_height, "screen_height"},     {gf::display_mode_count, "mode_count"},
            {gf::input_check, "input_check"},         {gf::key_take, "key_take"},
            {gf::input_reset_all, "input_reset_all"},     {gf::net_is_multiplayer, "net_is_multiplayer"},
            {gf::font_print_centered_xy, "print_centered"},   {0x4b50a4, "get_dc"},
            {0x4b50b8, "release_dc"},              {gf::USER32_dll_wsprintfA, "wsprintf"},
        };
        for (const auto& c : callees)
            kit::stand_in_anyway(log, c.address, c.name);
        log.answer = [this](const std::string& name, const std::vector<uint32_t>& w) -> uint32_t {
            if (name == "get_dc")
                g_wr32(w[1], dc);
            if (name == "screen_width")
                return W;
            if (name == "screen_height")
                return H;
            if (name == "mode_count")
                return 3;
            if (name == "input_check")
                return held.count(w[0]) && w[1] == 0;
            if (name == "wsprintf") // the image's other slot of the same import
                return kit::call_log::pass_on("wsprintfA", w);
            return 0;
        };
        // The text object as the platform's start-up leaves it: no font of its own.
        const uint32_t style_words[] = {0xff, 0xff, 0, 0, 0, 0, 0, 0, 0xff, 1};
        for (uint32_t i = 0; i < 10; i++)
            g_wr32(TEXT + 4 * i, style_words[i]);
        g_strput(MODE_FORMAT, "%d x %d", 8);
        for (uint32_t i = 0; i < 3; i++) {
            g_wr32(MODE_TABLE + 16 * i, 320 + 160 * i);
            g_wr32(MODE_TABLE + 16 * i + 4, 200 + 120 * i);
        }
        g_strput(TITLES[0], "PAUSED", 7);
        const char* items[4][2] = {{"Resume", nullptr}, {"Detail", "High"}, {"Screen", "640 x 480"}, {"Quit", nullptr}};
        for (uint32_t i = 0; i < 4; i++) {
            g_wr32(ITEMS[0] + 8 * i, str(items[i][0]));
            g_wr32(ITEMS[0] + 8 * i + 4, items[i][1] ? str(items[i][1]) : 0);
        }
        g_strput(BANNER_PAUSED, "PAUSED", 7);
    }

    // A frame of a round under the menu: sky above a ground of stripes.
    void round_picture()
    {
        for (int y = 0; y < H; y++)
            for (int x = 0; x < W; x++)
                pixels[size_t(y * W + x)] =
                    y < 80 ? 0x203060 + uint32_t(y) : ((x / 16 + y / 8) % 2 ? 0x306020 : 0x408030);
    }

    void frame(std::set<uint32_t> actions)
    {
        held = std::move(actions);
        pf_test::call(KEYS_FN);
        pf_test::call(MENU);
        pf_test::call(BANNER);
        pf_test::call(MENU_DRAW);
    }
};

uint64_t fnv(const std::vector<uint32_t>& p)
{
    uint64_t h = 0xcbf29ce484222325ull;
    for (uint32_t v : p)
        for (int i = 0; i < 4; i++)
            h = (h ^ ((v >> (8 * i)) & 0xff)) * 0x100000001b3ull;
    return h;
}

TEST_F(PauseGolden, TheOpenMenuOverARoundDrawsItsPinnedPicture)
{
    pf_test::call(MENU_INIT);
    g_wr16(BANNER_VISIBLE, 0); // between blinks: the banner is not drawn
    g_wr16(BANNER_COUNT, 0);
    frame({});
    frame({OPEN_KEY});
    frame({});
    frame({DOWN});
    ASSERT_EQ(g_rd32(OPEN), 1u);
    ASSERT_EQ(g_rd32(LINE), 1u);
    round_picture();
    frame({});
    EXPECT_TRUE(log.starting("print_centered").empty());

    const uint64_t got = fnv(pixels);
    constexpr uint64_t reviewed = 0xa0da319ef0567817ull;
    std::string where;
    if (got != reviewed) {
        std::vector<uint16_t> rgb565(pixels.size());
        for (size_t i = 0; i < pixels.size(); i++) {
            const uint32_t p = pixels[i];
            rgb565[i] = uint16_t(((p >> 19) & 0x1f) << 11 | ((p >> 10) & 0x3f) << 5 | ((p >> 3) & 0x1f));
        }
        char name[80];
        snprintf(name, sizeof name, "pause_golden-got-%016llx", (unsigned long long)got);
        where = "; the picture drawn is " + kit::write_rgb565_bmp(name, rgb565.data(), W, H, 2 * W);
    }
    EXPECT_EQ(got, reviewed) << std::hex << "0x" << got << where;
}

} // namespace
} // namespace pause_golden_test
