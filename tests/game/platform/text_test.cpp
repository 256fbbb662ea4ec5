// Text on the draw surface's device context: the shadow copy before the text,
// centring by the measured size, and the style's font selected only around
// the drawing. A GDI canvas stands in for the surface's context.
#include "game/platform/text.h"
#include "host/runtime/loader.h"
#include "host/win32/gdi32/win32_gdi.h"
#include "kit/calls.h"
#include "mkgame/font.h"
#include "kit/sound.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <string>
#include <vector>

namespace text_test {
namespace {

constexpr int W = 160, H = 40;
// A COLORREF has red in its low byte, so 0x00ffff is red plus green and 0xff0000 is pure blue.
constexpr uint32_t TEXT = 0x00ffff, SHADOW = 0xff0000; // COLORREFs: yellow, blue

std::string hex(uint32_t v)
{
    char s[16];
    snprintf(s, sizeof s, "%x", v);
    return s;
}

struct Text : pf_test::Platform {
    // The canvas keeps a pointer to this storage, so pixels must be declared before it and must
    // not be resized. Tests clear it in place with std::fill.
    std::vector<uint32_t> pixels = std::vector<uint32_t>(W * H, 0);
    gdi_canvas canvas{pixels.data(), W, H};
    uint32_t dc = 0, style = 0, frame = 0;
    kit::call_log log;
    rt_callbacks cb{};
    // What the measurement answers when not 0: {width, height}.
    uint32_t fake_extent[2] = {0, 0};

    void SetUp() override
    {
        ASSERT_TRUE(mkgame::write_vga_font(data.file("VGA8X8.FNT")));
        ASSERT_NO_FATAL_FAILURE(start(snd_test::sound_image()));
        dc = gdi_dc_for(&canvas, 0, 0);
        style = scratch.alloc(68);
        // Three words each for the text, back and shadow colours, red first, then the background
        // mode. They match TEXT and SHADOW above. Mode 1 is GDI's TRANSPARENT; an opaque text pass
        // would paint the back colour over the shadow.
        const uint32_t words[] = {0xff, 0xff, 0, 0, 0, 0, 0, 0, 0xff, 1};
        for (uint32_t i = 0; i < 10; i++)
            g_wr32(style + 4 * i, words[i]);
        // The pushed frame serves the callbacks, and TearDown must pop the same 2048 bytes.
        frame = rt_frame_push(2048);
        cb = log.callbacks(frame);
        log.answer = [this](const std::string& name, const std::vector<uint32_t>& w) -> uint32_t {
            // Stands in for fetching the surface's context: the canvas's handle goes to the
            // address in the second argument, and 0 is the answer. The call 4b50b8 below needs no
            // more than a 0.
            if (name == "4b50a4") {
                g_wr32(w[1], dc);
                return 0;
            }
            if (name == "4b50b8")
                return 0;
            // Writes a Win32 SIZE, width first and then height, and answers non-zero for success.
            // A fake width of 0 leaves the measuring to the real call.
            if (name == "GetTextExtentPoint32A" && fake_extent[0]) {
                g_wr32(w[3], fake_extent[0]);
                g_wr32(w[3] + 4, fake_extent[1]);
                return 1;
            }
            // Everything else goes through to the host GDI, so the pixels are really drawn while
            // the calls are logged.
            return kit::call_log::pass_on(name, w);
        };
    }
    void TearDown() override { rt_frame_pop(2048); }

    // Marks the pixels that have exactly this colour, after converting the COLORREF to the
    // canvas's own pixel format.
    std::vector<bool> ink(uint32_t colorref)
    {
        std::vector<bool> out(pixels.size());
        for (size_t i = 0; i < pixels.size(); i++)
            out[i] = pixels[i] == gdi_pixel(colorref);
        return out;
    }
};

TEST_F(Text, TheShadowGoesFirstAtItsOffsetAndTheTextOverIt)
{
    const uint32_t s = str("Wx#@8");
    text_draw(&cb, style, s, 20, 10);
    // Drawn before a shadow is set, this mask gives the text's own shape, from which the second
    // drawing is predicted. The count below rules out an empty mask that would prove nothing.
    const std::vector<bool> text = ink(TEXT);
    ASSERT_GT(std::count(text.begin(), text.end(), true), 20);

    std::fill(pixels.begin(), pixels.end(), 0);
    text_set_shadow(&cb, style, 1, 2);
    log.lines.clear();
    text_draw(&cb, style, s, 20, 10);
    int overlaps = 0;
    for (int y = 0; y < H; y++)
        for (int x = 0; x < W; x++) {
            const size_t i = size_t(y * W + x);
            // The shadow is the same shape moved by 2 both right and down, so a pixel is under it
            // if the one 2 left and 2 up belongs to the text. The bounds keep the index from going
            // negative.
            const bool under = x >= 2 && y >= 2 && text[size_t((y - 2) * W + x - 2)];
            overlaps += under && text[i];
            const uint32_t want = text[i] ? gdi_pixel(TEXT) : under ? gdi_pixel(SHADOW) : 0;
            ASSERT_EQ(pixels[i], want) << x << "," << y;
        }
    EXPECT_GT(overlaps, 0); // where both fall, the text was drawn last
    // The log prints numbers in hex: the shadow goes to 0x16, 0xc, that is 22, 12, and the text to
    // 0x14, 0xa, that is 20, 10.
    EXPECT_EQ(log.starting("TextOutA"), (std::vector<std::string>{"TextOutA(" + hex(dc) + ",16,c," + hex(s) + ",5)",
                                                                    "TextOutA(" + hex(dc) + ",14,a," + hex(s) + ",5)"}));
}

TEST_F(Text, CentringStartsHalfTheMeasuredSizeBeforeTheCentre)
{
    struct row {
        uint32_t width, height;
        int32_t x, y;
    };
    // Halves are rounded down before they are subtracted: 41 by 9 gives 100 - 20 = 80 and 50 - 4 =
    // 46, the same as 40 by 8. A size of 1 by 1 does not move the text at all.
    for (const row& r : {row{41, 9, 80, 46}, row{40, 8, 80, 46}, row{1, 1, 100, 50}}) {
        fake_extent[0] = r.width;
        fake_extent[1] = r.height;
        log.lines.clear();
        const uint32_t s = str("centre");
        text_draw_centered(&cb, style, s, 100, 50);
        EXPECT_EQ(log.starting("TextOutA"), (std::vector<std::string>{"TextOutA(" + hex(dc) + "," + hex(uint32_t(r.x)) +
                                                                        "," + hex(uint32_t(r.y)) + "," + hex(s) + ",6)"}))
            << r.width;
    }
}

TEST_F(Text, TheStyleFontIsSelectedAroundTheDrawingOnlyAndNeverForMeasuring)
{
    const uint32_t face = str("Arial");
    const uint32_t font = pf_test::call(rt_import_slot("CreateFontA"), {24, 0, 0, 0, 400, 0, 0, 0, 0, 0, 0, 0, 0, face});
    ASSERT_NE(font, 0u);
    const uint32_t s = str("Tall");
    // Measured before the style has the new font, these are the sizes that must stay the same once
    // the 24-high font is set.
    const uint32_t own_height = text_height(&cb, style, s);
    const uint32_t own_width = text_width(&cb, style, s);
    for (uint32_t f : {0u, font}) {
        // Offset 60 is the style's font handle; 0 means none, and then no SelectObject may be
        // logged.
        g_wr32(style + 60, f);
        log.lines.clear();
        EXPECT_EQ(text_height(&cb, style, s), own_height);
        EXPECT_EQ(text_width(&cb, style, s), own_width);
        text_draw(&cb, style, s, 0, 0);
        text_draw_centered(&cb, style, s, 50, 20);
        const std::vector<std::string> selects = log.starting("SelectObject");
        if (f == 0) {
            EXPECT_TRUE(selects.empty());
        } else {
            const std::string on = "SelectObject(" + hex(dc) + "," + hex(font) + ")";
            const std::string back = "SelectObject(" + hex(dc) + "," + hex(gdi_default_font()) + ")";
            // Two pairs for four calls: the two drawings each select the font and put the default
            // back, while the two measurements add nothing.
            EXPECT_EQ(selects, (std::vector<std::string>{on, back, on, back}));
            EXPECT_EQ(gdi_dc_font(dc), gdi_default_font());
        }
    }
    EXPECT_GT(own_height, 0u);
}

// The shadow pass and the text pass each set the style's back colour, their
// own colour and the style's background mode before their TextOutA.
TEST_F(Text, EachPassSetsTheBackColourItsOwnColourAndTheMode)
{
    // Distinct values show which word goes where. The back colour 0x12, 0x34, 0x56 becomes
    // 0x563412, as red is the low byte, and the last word, 2, must arrive as the mode.
    const uint32_t words[] = {1, 2, 3, 0x12, 0x34, 0x56, 0x10, 0x20, 0x30, 2};
    for (uint32_t i = 0; i < 10; i++)
        g_wr32(style + 4 * i, words[i]);
    text_set_shadow(&cb, style, 1, 2);
    log.lines.clear();
    const uint32_t s = str("ab");
    text_draw(&cb, style, s, 20, 10);
    std::vector<std::string> calls;
    // Keeps the state changes and the drawing in their logged order and drops the rest, such as
    // fetching the context.
    for (const std::string& l : log.lines)
        if (l.rfind("Set", 0) == 0 || l.rfind("TextOutA", 0) == 0)
            calls.push_back(l);
    const std::string d = hex(dc);
    EXPECT_EQ(calls, (std::vector<std::string>{
                         "SetBkColor(" + d + ",563412)", "SetTextColor(" + d + ",302010)", "SetBkMode(" + d + ",2)",
                         "TextOutA(" + d + ",16,c," + hex(s) + ",2)", "SetBkColor(" + d + ",563412)",
                         "SetTextColor(" + d + ",30201)", "SetBkMode(" + d + ",2)",
                         "TextOutA(" + d + ",14,a," + hex(s) + ",2)"}));
}

TEST_F(Text, TheSettersFillTheirWordsAndAnswerTheStyle)
{
    // The filler shows which words a setter leaves alone: 12 follows the text colour, 48 precedes
    // the shadow's two words and 60 is the font.
    g_fill(style, 0x5a, 68);
    EXPECT_EQ(pf_test::call(0x4b3b84, {style, 1, 2, 3}), style);
    EXPECT_EQ(pf_test::call(0x4b3bac, {style, 1, 4}), style);
    // Pairs of byte offset and expected word. The first setter fills 0 to 8 with the colour, the
    // second 52 with the switch and 56 with the distance.
    const std::pair<uint32_t, uint32_t> words[] = {{0, 1}, {4, 2}, {8, 3}, {12, 0x5a5a5a5a}, {48, 0x5a5a5a5a},
                                                   {52, 1}, {56, 4}, {60, 0x5a5a5a5a}};
    for (const auto& [at, want] : words)
        EXPECT_EQ(g_rd32(style + at), want) << at;
}

} // namespace
} // namespace text_test
