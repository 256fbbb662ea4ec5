// Widget drawing and the engine's dialogs, with every call they make recorded
// and answered by the test: the choice of picture by state and flags, the
// rows of a picture, palettes, captions, frames and brushes, and the dialog
// class's messages.
#include "game/engine/dialogs.h"
#include "game/engine/widget_drawing.h"
#include "game/engine/widget_kinds.h"
#include "game/engine/widgets.h"
#include "game/engine/windows.h"
#include "host/runtime/guest_mem.h"
#include "host/runtime/loader.h"
#include "kit/calls.h"
#include "kit/engine.h"
#include "kit/host.h"
#include "kit/process.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

namespace widget_drawing_test {
namespace {

// Guest addresses chosen by the test: the widget W and the dialog D, the class table both point
// to, a bitmap header and the scratch memory handed to the functions under test. They lie far
// enough apart that one cannot run into the next.
constexpr uint32_t W = 0x2000000, D = 0x2001000, CLASS = 0x2010000, INFO = 0x2100000, FRAME = 0x3800000;
constexpr uint32_t SLOTS = 0x41f000; // slot n of the class table is the game function SLOTS + n
// DC is just a handle value to find again in the recorded calls; RECT is the address of the
// rectangle in guest memory.
constexpr uint32_t DC = 0x1100, RECT = 0x2200000;

// Writes lower-case hex without a prefix, the form in which the call log writes addresses and
// words, so the two can be compared as text.
std::string hex(uint32_t v)
{
    char s[16];
    snprintf(s, sizeof s, "%x", v);
    return s;
}

// Starts a guest process with a widget image loaded and replaces outside calls by a log. A test
// sets log.answer to choose what the calls return, runs one function and compares the recorded
// lines.
struct Drawing : kit::guest_process {
    kit::call_log log;
    rt_callbacks cb{};
    void SetUp() override
    {
        ASSERT_NO_FATAL_FAILURE(start_program(en_test::widget_image()));
        // The callbacks get FRAME as the place for local data, which is why a caption buffer later
        // shows up at that address.
        cb = log.callbacks(FRAME);
        // The 64 slots get addresses that carry their own offset, so a call of slot 232 is
        // recorded as 41f0e8 and can be told from the others.
        for (uint32_t n = 0; n < 256; n += 4)
            g_wr32(CLASS + n, SLOTS + n);
        // Word 52 of both objects points to the class table, through which the functions find
        // their overridable calls.
        for (uint32_t o : {W, D})
            g_wr32(o + 52, CLASS);
        g_wr32(W, 0x30020);
        // Left, top, right and bottom of an 80 by 30 rectangle. Some functions move it, so later
        // numbers within a test may start from a changed one.
        const uint32_t rect[4] = {0, 0, 80, 30};
        for (uint32_t i = 0; i < 4; i++)
            g_wr32(RECT + 4 * i, rect[i]);
    }
    // Slot k of the twelve holds a picture whose pixel bits are at 0xb000 + k.
    void pictures(std::vector<uint32_t> loaded)
    {
        // The flag bits of the slots as the game lays them out.
        const uint16_t flag[12] = {0x001, 0x002, 0x004, 0x008, 0x010, 0x020, 0x080, 0x040, 0x100, 0x400, 0x200, 0x800};
        // The bits do not follow the slot numbers: slots 6 and 7 are swapped, and so are 9 and 10.
        // Loading slots 0 and 7 gives 0x001 + 0x040 = 0x041.
        uint16_t flags = 0;
        // All twelve slots are filled, loaded or not, so the choice of picture must come from the
        // flags and not from an empty slot.
        for (uint32_t k = 0; k < 12; k++) {
            const uint32_t slot = button_widget(W).text_picture(k).address();
            g_wr32(picture_slot(slot).info().address(), INFO);
            g_wr32(picture_slot(slot).bits().address(), 0xb000 + k);
        }
        for (uint32_t k : loaded)
            flags = uint16_t(flags | flag[k]);
        g_wr16(button_widget(W).picture_flags().address(), flags);
    }
    // The pictures drawn, "k<slot>", and the default drawing, "default".
    std::vector<std::string> drawn() const
    {
        std::vector<std::string> out;
        // Keeps the order of the calls, since the default drawing has to come after the picture.
        for (const std::string& l : log.lines) {
            // Each picture through the game's drawing of a slot, onto the
            // rectangle from itself.
            if (l.rfind("4aa2d8(", 0) == 0) {
                const std::vector<uint32_t> w = kit::call_words(l);
                // Turns the slot's address back into its number. The comparison that follows then
                // rebuilds the address, so one that points between two slots fails.
                const uint32_t k = (w.at(0) - button_widget(W).text_picture(0).address()) / picture_slot::size;
                EXPECT_EQ(w, (std::vector<uint32_t>{button_widget(W).text_picture(k).address(), DC, RECT, RECT}));
                out.push_back("k" + std::to_string(k));
            } else if (l.rfind(hex(SLOTS + 232), 0) == 0) {
                out.push_back("default");
            }
        }
        return out;
    }
};

TEST_F(Drawing, ThePictureFollowsTheStateAndFlags)
{
    using v = std::vector<std::string>;
    // For states 0 to 2 the special pictures lie in threes: disabled at 3 + state, first flag at 6
    // + state, second flag at 9 + state. State 2 with the first flag thus asks for slot 8. When
    // the wanted slot is not loaded, the base picture is drawn instead.
    const struct {
        uint32_t state, disabled, first, second;
        std::vector<uint32_t> loaded;
        v want;
    } cases[] = {
        {1, 1, 0, 0, {0}, {"k0"}},             // only the base: alone when disabled
        {1, 0, 0, 0, {0}, {"k0"}},             // or with neither flag
        {1, 0, 1, 0, {0}, {"k0", "default"}},  // followed by the default with either flag
        {1, 0, 0, 1, {0}, {"k0", "default"}},
        {3, 0, 1, 0, {0}, {"k0"}},             // a state of its own has no default
        {3, 0, 0, 1, {0}, {"k0", "default"}},
        {1, 0, 0, 0, {0, 1}, {"k1"}},          // the state's own base
        {2, 0, 0, 0, {0, 1}, {"k0"}},
        {2, 1, 0, 0, {0, 2, 5}, {"k5"}},       // the disabled picture of state 2
        {0, 1, 1, 1, {0, 3}, {"k3"}},          // disabled wins over the flags
        {0, 0, 1, 0, {0, 6}, {"k6"}},          // first-flag pictures, their bits crosswise
        {1, 0, 1, 0, {0, 7}, {"k7"}},
        {2, 0, 1, 0, {0, 8}, {"k8"}},
        {1, 0, 1, 0, {0, 10}, {"k0"}},         // a second-flag picture stands in for the default
        {0, 0, 0, 1, {0, 9}, {"k9"}},
        {2, 0, 0, 1, {0, 11}, {"k11"}},
        {0, 0, 0, 0, {1, 2}, {}},              // no base loaded: nothing
    };
    for (const auto& k : cases) {
        log.lines.clear();
        // Writes the flags anew, so no picture stays loaded from the case before.
        pictures(k.loaded);
        EXPECT_EQ(widget_draw_bitmap(&cb, W, DC, RECT, k.state, k.disabled, k.first, k.second), 0u);
        EXPECT_EQ(drawn(), k.want) << "state " << k.state << " disabled " << k.disabled << " first " << k.first
                                   << " second " << k.second;
    }
    log.lines.clear();
    pictures({0});
    // The second flag is 7 here and not 1, to show that the default drawing receives the word as
    // it was given.
    widget_draw_bitmap(&cb, W, DC, RECT, 0, 0, 0, 7);
    EXPECT_EQ(log.starting(hex(SLOTS + 232)),
              std::vector<std::string>{hex(SLOTS + 232) + "(2000000,1100,2200000,7)"});
}

TEST_F(Drawing, ASlotIsDrawnWithItsRowsTurnedBottomUpAndItsPalette)
{
    // The source rectangle lies directly behind the 16 bytes of the target rectangle.
    const uint32_t slot = button_widget(W).text_picture(0).address(), src = RECT + 16;
    g_wr32(INFO + 8, 30); // biHeight
    // The source is 10 by 10 and the target 20 by 20, so swapped sizes would show in the recorded
    // call.
    const uint32_t s[4] = {2, 3, 12, 13}, d[4] = {5, 6, 25, 26};
    for (uint32_t i = 0; i < 4; i++) {
        g_wr32(src + 4 * i, s[i]);
        g_wr32(RECT + 4 * i, d[i]);
    }
    EXPECT_EQ(dib_stretch(&cb, slot, DC, RECT, src), 0u) << "an empty slot draws nothing";
    EXPECT_TRUE(log.lines.empty());
    g_wr32(picture_slot(slot).info().address(), INFO);
    g_wr32(picture_slot(slot).bits().address(), INFO + 40);
    g_wr32(picture_slot(slot).palette().address(), 0x1234);
    // StretchDIBits answers 10, which has to come back as the result of dib_stretch.
    log.answer = [](const std::string& n, const std::vector<uint32_t>&) { return n == "StretchDIBits" ? 10u : 0u; };
    EXPECT_EQ(dib_stretch(&cb, slot, DC, RECT, src), 10u);
    // Rows are counted from the bottom, so the source row is the height less the rectangle's
    // bottom: 30 - 13 = 17, written 11 in hex. The palette is selected and realized before the
    // pixels are stretched.
    EXPECT_EQ(log.lines, (std::vector<std::string>{"SelectPalette(1100,1234,0)", "RealizePalette(1100)",
                                                   "StretchDIBits(1100,5,6,14,14,2,11,a,a,2100028,2100000,0,cc0020)"}));

    log.lines.clear();
    g_wr32(picture_slot(slot).resource().address(), 0x4f0040);
    // Freeing deletes the palette, clears its word and then frees the resource. The slot's address
    // is the result.
    EXPECT_EQ(gdi_free(&cb, slot), slot);
    EXPECT_EQ(g_rd32(picture_slot(slot).palette().address()), 0u);
    EXPECT_EQ(log.lines, (std::vector<std::string>{"DeleteObject(1234)", "FreeResource(4f0040)"}));
}

// A bitmap resource that is missing, cannot be loaded or locked, or whose
// header claims more than the resource holds: the load answers 1, and a slot
// that got as far as the lock is left with neither header nor bits, its
// neighbours untouched.
TEST_F(Drawing, APictureThatCannotBeTakenLeavesItsSlotWithoutHeaderOrBits)
{
    // A slot is five words, 20 bytes. The second one is used so that there is a slot on either
    // side to watch.
    const uint32_t first = button_widget(W).text_picture(0).address(), slot = first + 20, res = 0x2300000;
    g_wr32(res + 4, 8); // the resource's size: less than a header
    g_wr32(INFO, 40);
    // The last three columns are the words expected in the slot afterwards. The loaded resource is
    // stored before it is checked, so a failed load leaves 0 there, while header and bits are
    // cleared once the lock has been tried.
    const struct {
        const char* what;
        uint32_t found, loaded, locked, resource, info, bits;
    } cases[] = {
        {"missing", 0, res, INFO, 0xeeeeeeee, 0xeeeeeeee, 0xeeeeeeee},
        {"not loaded", 0x77, 0, INFO, 0, 0xeeeeeeee, 0xeeeeeeee},
        {"not locked", 0x77, res, 0, res, 0, 0},
        {"too short", 0x77, res, INFO, res, 0, 0},
    };
    for (const auto& c : cases) {
        // Fills three slots with a pattern, so 0xeeeeeeee in a word means that nothing wrote to
        // it.
        g_fill(first, 0xee, 60);
        log.answer = [&](const std::string& n, const std::vector<uint32_t>&) -> uint32_t {
            return n == "FindResourceA" ? c.found : n == "LoadResource" ? c.loaded : n == "LockResource" ? c.locked : 0;
        };
        EXPECT_EQ(bitmap_load(&cb, slot, 0x400000, 0x2305000), 1u) << c.what;
        // The first two words of the slot must keep the pattern in all four cases.
        const uint32_t want[5] = {0xeeeeeeee, 0xeeeeeeee, c.info, c.bits, c.resource};
        for (uint32_t i = 0; i < 5; i++)
            EXPECT_EQ(g_rd32(slot + 4 * i), want[i]) << c.what << " word " << i;
        for (uint32_t at = first; at < slot; at += 4)
            EXPECT_EQ(g_rd32(at), 0xeeeeeeeeu) << c.what << " the slot before";
        EXPECT_EQ(g_rd32(slot + 20), 0xeeeeeeeeu) << c.what << " the slot after";
    }
}

TEST_F(Drawing, APaletteTakesTheColourTableAtFortyWhateverTheHeaderSays)
{
    const uint32_t slot = button_widget(W).text_picture(0).address(), memory = 0x2300000;
    g_wr32(INFO, 52); // a longer header: the table is still read at 40
    g_wr32(INFO + 40, 0x00112233);
    g_wr32(INFO + 44, 0x00445566);
    g_wr32(picture_slot(slot).info().address(), INFO);
    g_wr32(picture_slot(slot).colours().address(), 2);
    // Copied while CreatePalette is being called, as the memory behind the pointer may be used
    // again afterwards.
    std::vector<uint32_t> logpalette;
    log.answer = [&](const std::string& n, const std::vector<uint32_t>& w) -> uint32_t {
        if (n == "GlobalAlloc" || n == "GlobalLock")
            return memory;
        // The top byte of an entry is masked off, so the test compares the three colour parts and
        // leaves the flag byte open.
        if (n == "CreatePalette")
            logpalette = {g_rd32(w[0]), g_rd32(w[0] + 4) & 0xffffff, g_rd32(w[0] + 8) & 0xffffff};
        return n == "CreatePalette" ? 0x1300u : 0u;
    };
    EXPECT_EQ(palette_create(&cb, slot), 0u);
    // The size is 4 bytes of head and 4 for each colour, with room for one more: 8 + 2 * 4 = 16,
    // written 10 in hex.
    EXPECT_EQ(log.lines.front(), "GlobalAlloc(2,10)");
    // The first word holds the version 0x300 in its low half and the 2 entries in its high half.
    // The bitmap stores blue first and the palette red first, so 0x112233 turns into 0x332211.
    EXPECT_EQ(logpalette, (std::vector<uint32_t>{0x00020300, 0x332211, 0x665544}));
    EXPECT_EQ(g_rd32(picture_slot(slot).palette().address()), 0x1300u);
    // The allocated memory is also remembered in a global of the game.
    EXPECT_EQ(g_rd32(EN_PALETTE_MEMORY), memory);
    // A 24-bit picture has no table: a palette of no entries.
    log.lines.clear();
    g_wr32(picture_slot(slot).colours().address(), 0);
    EXPECT_EQ(palette_create(&cb, slot), 0u);
    EXPECT_EQ(log.lines.front(), "GlobalAlloc(2,8)");
    EXPECT_EQ(logpalette[0], 0x00000300u);

    // A count no LOGPALETTE can hold is refused before anything is allocated;
    // a failed allocation leaves the slot without a palette.
    log.lines.clear();
    g_wr32(picture_slot(slot).palette().address(), 0);
    // Times four this count wraps to 0 in 32 bits, so a size worked out without a check would look
    // small.
    g_wr32(picture_slot(slot).colours().address(), 0x40000000);
    EXPECT_EQ(palette_create(&cb, slot), 1u);
    EXPECT_TRUE(log.lines.empty());
    // With no answer set the allocation gives 0, which has to end the function with 1.
    log.answer = nullptr;
    g_wr32(picture_slot(slot).colours().address(), 2);
    EXPECT_EQ(palette_create(&cb, slot), 1u);
    EXPECT_EQ(g_rd32(picture_slot(slot).palette().address()), 0u);
}

TEST_F(Drawing, CaptionsAndFocusFramesDrawTheirRectangles)
{
    const uint32_t text = 0x2300000;
    // Shadow and main colours all differ, so the recorded calls show which one was used first.
    g_wr32(button_widget(W).caption_shadow().address(), 0xffffff);
    g_wr32(button_widget(W).caption_colour().address(), 0x7f7f7f);
    g_wr32(button_widget(W).frame_shadow().address(), 0x808000);
    g_wr32(button_widget(W).frame_colour().address(), 0xffff00);
    std::vector<std::string> rects;
    log.answer = [&](const std::string& n, const std::vector<uint32_t>& w) -> uint32_t {
        // The rectangle is the fourth word of DrawTextA and the second of FrameRect. It is read
        // during the call because the function goes on to change it.
        const uint32_t at = n == "DrawTextA" ? w[3] : n == "FrameRect" ? w[1] : 0;
        if (at)
            rects.push_back(n + " " + std::to_string(int32_t(g_rd32(at))) + "," +
                            std::to_string(int32_t(g_rd32(at + 4))) + "," + std::to_string(int32_t(g_rd32(at + 8))) +
                            "," + std::to_string(int32_t(g_rd32(at + 12))));
        // SetTextColor answers 0x10 as the colour in use before, and the brush calls give handles
        // that are not zero.
        return n == "SetTextColor" ? 0x10u : n == "CreateSolidBrush" ? 0x1500u + w[0] % 7 : 0u;
    };
    button_text_draw(&cb, W, DC, RECT, text, 1, 1);
    // Pressing moves left and top by 2 and leaves right and bottom alone: 0,0,80,30 becomes
    // 2,2,80,30. The shadow is drawn first, one further on all four sides, so the caption lies
    // over it.
    EXPECT_EQ(rects, (std::vector<std::string>{"DrawTextA 3,3,81,31", "DrawTextA 2,2,80,30"}));
    // The last call puts back the colour that the first SetTextColor answered with.
    EXPECT_EQ(log.starting("SetTextColor"),
              (std::vector<std::string>{"SetTextColor(1100,ffffff)", "SetTextColor(1100,7f7f7f)",
                                        "SetTextColor(1100,10)"}));
    EXPECT_EQ(g_rd32(RECT), 2u) << "pressed moves the caller's rectangle";

    rects.clear();
    log.lines.clear();
    button_text_draw(&cb, W, DC, RECT, text, 0, 0);
    // With both last words 0 there is one drawing, no colour is set and the rectangle is passed on
    // as it is.
    EXPECT_EQ(log.lines, (std::vector<std::string>{"DrawTextA(1100,2300000,ffffffff,2200000,125)"}));

    rects.clear();
    log.lines.clear();
    draw_focus_frame(&cb, W, DC, RECT, 0);
    EXPECT_TRUE(log.lines.empty());
    draw_focus_frame(&cb, W, DC, RECT, 1);
    // The rectangle is still 2,2,80,30 from the pressed caption. The frame is set in by 3, 2, 4
    // and 3, giving 5,4,76,27, and its shadow is drawn first, one further right and down.
    EXPECT_EQ(rects, (std::vector<std::string>{"FrameRect 6,5,77,28", "FrameRect 5,4,76,27"}));
    EXPECT_EQ(log.starting("CreateSolidBrush"),
              (std::vector<std::string>{"CreateSolidBrush(808000)", "CreateSolidBrush(ffff00)"}));
    // Both brushes made for the frame are deleted again.
    EXPECT_EQ(log.starting("DeleteObject").size(), 2u);
}

TEST_F(Drawing, ColoursBrushesAndTheButtonFace)
{
    g_wr32(widget(W).text_colour().address(), 0x11);
    g_wr32(widget(W).face_colour().address(), 0x22);
    g_wr32(widget(W).bk_mode().address(), 1);
    g_wr32(widget(W).brush().address(), 0x1600);
    log.answer = [](const std::string& n, const std::vector<uint32_t>&) -> uint32_t {
        return n == "CreateSolidBrush" ? 0x1700u : n == "SelectObject" ? 0x1800u : n == "GetSysColor" ? 0xc0c0c0u : 1u;
    };
    // Sets the text colour, the background colour and the mode on the context, and answers with
    // the widget's brush.
    EXPECT_EQ(widget_paint_colors(&cb, W, DC), 0x1600u);
    EXPECT_EQ(log.lines, (std::vector<std::string>{"SetTextColor(1100,11)", "SetBkColor(1100,22)", "SetBkMode(1100,1)"}));

    log.lines.clear();
    // The old brush 0x1600 is deleted before the new one is made, so the widget owns one brush at
    // a time. brush_free then deletes 0x1700 and calls on to 4a6c98.
    EXPECT_EQ(brush_set(&cb, W, 0x33), 1u);
    EXPECT_EQ(g_rd32(widget(W).brush().address()), 0x1700u);
    EXPECT_EQ(brush_free(&cb, W), 0u);
    EXPECT_EQ(log.lines, (std::vector<std::string>{"DeleteObject(1600)", "CreateSolidBrush(33)", "DeleteObject(1700)",
                                                   "4a6c98(2000000)"}));

    log.lines.clear();
    // Right and bottom stay 80 and 30 from the set-up, so the area is 70 by 10, recorded as 46 and
    // a in hex.
    g_wr32(RECT, 10);
    g_wr32(RECT + 4, 20);
    EXPECT_EQ(fill_rect_btnface(&cb, 0, DC, RECT), 1u);
    // The former brush, 0x1800, is selected back before the new one is deleted, because GDI does
    // not allow a brush to be deleted while it is selected into a context.
    EXPECT_EQ(log.lines, (std::vector<std::string>{"GetSysColor(f)", "CreateSolidBrush(c0c0c0)", "SelectObject(1100,1700)",
                                                   "BitBlt(1100,a,14,46,a,0,0,0,a000c9)", "SelectObject(1100,1800)",
                                                   "DeleteObject(1700)"}));
}

TEST_F(Drawing, ATextButtonDrawsItsPicturesFrameAndCaptionByState)
{
    // The draw-item structure as Windows passes it: the state at 16, the context at 24 and the
    // rectangle from 28.
    const uint32_t dis = 0x2300000;
    g_wr32(dis + 16, 0);  // itemState
    g_wr32(dis + 24, DC); // hDC
    for (uint32_t i = 0; i < 4; i++)
        g_wr32(dis + 28 + 4 * i, g_rd32(RECT + 4 * i));
    // The four plain pictures are the normal, pressed, focused and disabled ones, with flag bits
    // 1, 2, 4 and 8.
    for (uint32_t k = 0; k < 4; k++) {
        g_wr32(button_widget(W).plain_picture(k).info().address(), INFO);
        g_wr32(button_widget(W).plain_picture(k).bits().address(), 0xb000 + k);
    }
    uint32_t state = 0, caption = 'O';
    log.answer = [&](const std::string& n, const std::vector<uint32_t>& w) -> uint32_t {
        // Slot 204 answers with the button's state, from which pressed (1) and focused (8) are
        // taken. Being disabled comes from bit 4 of the item state instead.
        if (n == hex(SLOTS + 204))
            return state;
        if (n == "4a6ef4") { // the window text
            g_wr8(w[1], uint8_t(caption));
            g_wr8(w[1] + 1, 0);
            return 1;
        }
        return 0;
    };
    // A state whose picture is missing has a fallback: pressed uses the normal picture, focus
    // draws a frame and disabled calls slot 172. The word frame appears twice because a frame is
    // drawn with its shadow.
    const struct {
        uint32_t state, item_state, flags;
        char caption;
        std::vector<std::string> want;
    } cases[] = {
        {0, 0, 0x3, 'O', {"k0", "text"}},
        {1, 0, 0x3, 'O', {"k1", "text"}},                      // pressed
        {1, 0, 0x1, 'O', {"k0", "text"}},                      // pressed without its picture
        {8, 0, 0x0, 'O', {"frame", "frame", "text"}},          // focused without its picture
        {8, 0, 0x4, 'O', {"k2", "text"}},
        {0, 4, 0x0, 'O', {"disabled", "text"}},                // disabled without its picture
        {0, 4, 0x8, ' ', {"k3"}},                              // a single space: no caption
    };
    for (const auto& k : cases) {
        log.lines.clear();
        state = k.state;
        caption = uint32_t(k.caption);
        g_wr32(dis + 16, k.item_state);
        // The low byte is enough, as the four flag bits used here lie in it.
        g_wr8(button_widget(W).picture_flags().address(), uint8_t(k.flags));
        EXPECT_EQ(text_button_draw_item(&cb, W, dis), 1u);
        // The state slot is asked with the widget and its class table.
        EXPECT_EQ(log.starting(hex(SLOTS + 204)),
                  std::vector<std::string>{hex(SLOTS + 204) + "(2000000,2010000)"});
        // Shortens the recorded calls to words and leaves out the rest, such as the questions for
        // state and text.
        std::vector<std::string> got;
        const uint32_t first = button_widget(W).plain_picture(0).address();
        for (const std::string& l : log.lines) {
            if (l.rfind("4aa2d8(", 0) == 0)
                got.push_back("k" + std::to_string((kit::call_words(l).at(0) - first) / 20));
            else if (l.rfind("FrameRect", 0) == 0)
                got.push_back("frame");
            else if (l.rfind(hex(SLOTS + 172), 0) == 0)
                got.push_back("disabled");
            else if (l.rfind("DrawTextA", 0) == 0)
                got.push_back("text");
        }
        EXPECT_EQ(got, k.want) << "state " << k.state << " item state " << k.item_state << " flags " << k.flags;
    }
}

TEST_F(Drawing, TheGenericOwnerDrawingAsksTheClassForStatePictureAndCaption)
{
    const uint32_t dis = 0x2300000;
    // Both the disabled bit and bit 0 are set, and slot 204 below answers with all four low bits,
    // so the masks applied to them become visible.
    g_wr32(dis + 16, 4 | 1);
    g_wr32(dis + 24, DC);
    log.answer = [](const std::string& n, const std::vector<uint32_t>& w) -> uint32_t {
        if (n == hex(SLOTS + 204))
            return 0xf;
        if (n == "4a6ef4") {
            g_wr8(w[1], 'A');
            return 1;
        }
        return 0;
    };
    EXPECT_EQ(widget_draw_item(&cb, W, dis, 9), 1u);
    const std::string text = hex(FRAME);
    // The state is asked first, then the picture is drawn, the caption fetched and drawn. Flags
    // are handed on as masked bits, 4 and 8, and not turned into 1. The caption buffer is at FRAME
    // and has room for c8, or 200, bytes.
    EXPECT_EQ(log.lines, (std::vector<std::string>{hex(SLOTS + 204) + "(2000000,2300000,9,2010000)",
                                                   hex(SLOTS + 228) + "(2000000,1100,230001c,1,4,4,8)",
                                                   "4a6ef4(2000000," + text + ",c8)",
                                                   hex(SLOTS + 236) + "(2000000,1100,230001c," + text + ",4,4)"}));
    // Without a caption the caption slot is not called.
    log.lines.clear();
    // The text call now answers 0, which counts as no caption whatever the buffer still holds.
    log.answer = nullptr;
    widget_draw_item(&cb, W, dis, 9);
    EXPECT_EQ(log.starting(hex(SLOTS + 236)).size(), 0u);
}

TEST_F(Drawing, TheDialogClassAnswersItsMessages)
{
    constexpr uint32_t HWND = 0x30040;
    log.answer = [](const std::string& n, const std::vector<uint32_t>& w) -> uint32_t {
        // The words are the dialog, the window, the message and then wParam, so a case chooses the
        // class's answer by the wParam it sends.
        if (n == hex(SLOTS + 16))
            return w[3]; // answers with the message's wParam
        return n == "4a7154" ? 0x66u : 0u;
    };
    const struct {
        // For message 0x11 the class's answers 0 and 1 are exchanged, while another value such as
        // 5 is returned unchanged.
        uint32_t answer, result;
    } query[] = {{1, 0}, {0, 1}, {5, 5}};
    for (const auto& q : query)
        EXPECT_EQ(dialog_proc(&cb, D, HWND, 0x11, q.answer, 0), q.result) << q.answer;
    EXPECT_EQ(dialog_proc(&cb, D, HWND, 0x200, 1, 2), 0x66u);
    // A message the dialog does not handle itself is passed on with all its words, and the answer
    // of 4a7154 becomes the result.
    EXPECT_EQ(log.lines.back(), "4a7154(2001000,30040,200,1,2)");

    // A modal dialog forgets its window when destroyed; a modeless one keeps it.
    for (uint32_t modal : {1u, 0u}) {
        // Word 84 is the modal flag and word 0 the window; both are set again for each turn
        // because the destroy message may clear the window.
        g_wr32(D + 84, modal);
        g_wr32(D, HWND);
        EXPECT_EQ(dialog_proc(&cb, D, HWND, 0x2, 0, 0), 0u);
        EXPECT_EQ(g_rd32(D), modal ? 0u : HWND);
        EXPECT_EQ(dialog_message(&cb, D, 0x2400000), 0u);
    }
    EXPECT_EQ(log.lines.back(), "IsDialogMessageA(30040,2400000)");

    log.lines.clear();
    // The handler answers 2 to this call by itself. The one recorded line below belongs to the
    // second call, which is passed to 4ba39c.
    EXPECT_EQ(movie_window_handler(&cb, D, 2, 3, 4), 2u);
    EXPECT_EQ(movie_window_handler(&cb, D, 1, 3, 4), 0u);
    EXPECT_EQ(log.lines, std::vector<std::string>{"4ba39c(2001000,1,3,4)"});
}

TEST_F(Drawing, TheListOfBindingsShowsEveryDrawingAndDialogFunction)
{
    ASSERT_TRUE(mkgame::game_image().write(data.file("KX5.EXE")));
    // Runs the real program with a setting that makes it list its bindings, so this checks what is
    // bound in the program and not what the test has bound.
    const kit::run_result r =
        kit::run_program(PELLVANE_BIN, {data.file("KX5.EXE")}, {"KX5_KEYS=", "KX5_LIST_BINDS=1"});
    // A row is the address in eight hex digits, a tab and the name.
    const char* const rows[] = {
        "004a4104\ten2_brush_free",          "004a4180\ten2_brush_set",
        "004a41bc\ten2_widget_paint_colors", "004a4204\ten4_fill_rect_btnface",
        "004a45f4\ten7_text_button_draw_item", "004a4b50\ten4_widget_set_nav_keys",
        "004a4bdc\ten2_widget_4a4bdc",       "004a4c00\ten4_widget_set_keys",
        "004a4c78\ten4_widget_set_keys_alt", "004a4d68\ten4_widget_set_keys_3",
        "004a4e00\ten7_widget_draw_item",    "004a4eb4\ten7_widget_draw_bitmap",
        "004a5060\ten7_draw_focus_frame",    "004a5110\ten7_button_text_draw",
        "004a9dd0\ten2_widget_4a9dd0",       "004a9de0\tdialog_show",
        "004a9e4c\ten2_dialog_end",          "004a9e70\ten2_dialog_message",
        "004a9e88\ten7_dialog_proc",         "004aa064\ten2_gdi_free",
        "004aa098\ten7_bitmap_load",         "004aa1bc\ten4_palette_create",
        "004aa2d8\ten7_dib_stretch",         "004acb1c\ten2_4acb1c",
    };
    // The line end is part of the search, so a longer name that begins the same way does not count
    // as a match.
    for (const char* row : rows)
        EXPECT_NE(r.out.find(std::string(row) + "\n"), std::string::npos) << row;
}

// The game calls the button-face fill with the device context and the
// rectangle in its second and third words; the first is not read.
TEST_F(Drawing, TheButtonFaceFillTakesItsContextAndRectangleFromWordsTwoAndThree)
{
    // This test goes through the game's address and needs the real bindings, unlike those above
    // that call the function directly.
    bind_all();
    const uint32_t blit = rt_import_slot("BitBlt");
    ASSERT_NE(blit, 0u);
    // BitBlt is reached through the program's import slot here, so the log has to take that slot
    // over to record the call.
    log.stand_in_over(blit, "BitBlt");
    // The first word has a value of its own, so it would show in the recorded call if it were
    // taken for the context.
    const uint32_t words[3] = {0x5555, DC, RECT};
    rt_call(0x4a4204, words, 3);
    // The width and height are those of the set-up's rectangle, 80 by 30 from 0,0.
    EXPECT_EQ(log.starting("BitBlt"),
              std::vector<std::string>{kit::call_line("BitBlt", {DC, 0, 0, 80, 30, 0, 0, 0, 0xa000c9})});
}

// The dialog's end reads words 0, 1 and 3 of the four the game passes.
TEST_F(Drawing, TheDialogsEndGivesTheFourthWordBackWhenModeless)
{
    bind_all();
    // Zero marks the dialog as modeless, the case in which the fourth word is the result.
    g_wr32(D + 84, 0);
    // The words after the dialog all differ, so the answer 3 can have come from the last one
    // alone.
    const uint32_t end[4] = {D, 1, 2, 3};
    EXPECT_EQ(rt_call(0x4a9e4c, end, 4), 3u) << "a modeless dialog's end gives word 3 back";
}

} // namespace
} // namespace widget_drawing_test
