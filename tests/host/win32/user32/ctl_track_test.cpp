/*
 * Tests the track bar's position arithmetic, its scroll notifications and its drawing, plus a
 * plain scroll bar. Input goes in as key and mouse messages; the result is read back with the TBM
 * messages and from the WM_HSCROLL or WM_VSCROLL messages logged for the parent. Most geometry
 * rests on a default width of 126, where one position equals one pixel and position p has its
 * thumb centre at x = 13 + p. Expected scroll lists are cumulative until a test clears the log.
 */
#include "host/win32/user32/ctl.h"

#include "host/runtime/guest_mem.h"
#include "host/win32/gdi32/win32_gdi.h"
#include "kit/dialogs.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace ctl_track_test {
namespace {

using dlgkit::sent;

constexpr uint32_t TBM_GETPOS = 0x400, TBM_GETRANGEMIN = 0x401, TBM_GETRANGEMAX = 0x402, TBM_SETPOS = 0x405,
                   TBM_SETRANGE = 0x406, TBM_SETRANGEMIN = 0x407, TBM_SETRANGEMAX = 0x408,
                   TBM_GETNUMTICS = 0x410, TBM_SETTICFREQ = 0x414, TBM_SETPAGESIZE = 0x415,
                   TBM_GETPAGESIZE = 0x416, TBM_GETLINESIZE = 0x418, TBM_GETTHUMBRECT = 0x419,
                   TBM_GETCHANNELRECT = 0x41A;
constexpr uint32_t TBS_AUTOTICKS = 1, TBS_VERT = 2, TBS_BOTH = 8;
constexpr uint32_t TB_LINEUP = 0, TB_LINEDOWN = 1, TB_PAGEUP = 2, TB_PAGEDOWN = 3, TB_THUMBPOSITION = 4,
                   TB_THUMBTRACK = 5, TB_TOP = 6, TB_BOTTOM = 7, TB_ENDTRACK = 8;

struct Tracks : dlgkit::Dialogs {
    // The default width leaves 13 pixels at each end, hence 100 pixels of travel for the initial
    // range of 0 to 100.
    uint32_t track(uint32_t style = 0, int32_t width = 126, int32_t height = 30)
    {
        uint32_t h = control("msctls_trackbar32", style, 0, 0, width, height, 5);
        log.clear();
        return h;
    }
    // The scroll notifications the parent got: code, or code | position << 16.
    std::vector<uint32_t> scrolls(uint32_t message = WM_HSCROLL)
    {
        // Takes the wParam of each matching message the parent received, in order. Drag codes
        // carry the position in the high word; the key and page codes appear alone.
        std::vector<uint32_t> out;
        for (const sent& s : got(message, parent))
            out.push_back(s.wparam);
        return out;
    }
    uint32_t pos(uint32_t h) { return send(h, TBM_GETPOS); }
    // Builds an lParam with y = 0. The mask keeps a negative x inside the low word: -40 becomes
    // 0xFFD8, where a plain conversion would also set every bit of y.
    static uint32_t at(int32_t x) { return uint32_t(x) & 0xFFFF; }
};

TEST_F(Tracks, AFreshTrackBarAndItsKeys)
{
    uint32_t h = track();
    EXPECT_EQ(std::vector<uint32_t>({send(h, TBM_GETRANGEMIN), send(h, TBM_GETRANGEMAX), pos(h),
                                     send(h, TBM_GETLINESIZE), send(h, TBM_GETPAGESIZE)}),
              std::vector<uint32_t>({0, 100, 0, 1, 20}));
    // The keys run in sequence, each from the position before it: 0, 20, 21, 20, 100 and so on. Up
    // lowers the position and Down raises it. Down at 100 and the second Home at 0 move nothing
    // but still notify.
    const struct {
        uint32_t key, position, code;
    } keys[] = {{VK_NEXT, 20, TB_PAGEDOWN}, {VK_RIGHT, 21, TB_LINEDOWN}, {VK_UP, 20, TB_LINEUP},
                {VK_END, 100, TB_BOTTOM},   {VK_DOWN, 100, TB_LINEDOWN}, {VK_PRIOR, 80, TB_PAGEUP},
                {VK_HOME, 0, TB_TOP},       {VK_HOME, 0, TB_TOP}};
    std::vector<uint32_t> want;
    for (auto& k : keys) {
        EXPECT_EQ(send(h, WM_KEYDOWN, k.key), 0u);
        EXPECT_EQ(pos(h), k.position) << k.key;
        want.push_back(k.code);
    }
    EXPECT_EQ(scrolls(), want); // sent whether the position moved or not
    send(h, WM_KEYUP, VK_HOME);
    // The end of tracking is reported when the key is released, not when it is pressed.
    EXPECT_EQ(scrolls().back(), TB_ENDTRACK);
    // With no page size, a page is a fifth of the range.
    send(h, TBM_SETRANGE, 1, 50 << 16);
    // The reply is the previous page size. With the range now 0 to 50, the next Page Down moves by
    // 50 / 5 = 10.
    EXPECT_EQ(send(h, TBM_SETPAGESIZE, 0, 0), 20u);
    send(h, WM_KEYDOWN, VK_NEXT);
    EXPECT_EQ(pos(h), 10u);
}

TEST_F(Tracks, RangesPullThePositionIn)
{
    uint32_t h = track();
    // The low word is the minimum and the high word the maximum, read as unsigned: 0xFFFF is 65535
    // and not -1.
    send(h, TBM_SETRANGE, 1, 0xFFFF0000);
    EXPECT_EQ(send(h, TBM_GETRANGEMAX), 65535u);
    send(h, TBM_SETPOS, 1, 70000);
    EXPECT_EQ(pos(h), 65535u);
    // Shrinking the range moves a position that no longer fits: 65535 drops to 40.
    send(h, TBM_SETRANGEMAX, 1, 40);
    EXPECT_EQ(pos(h), 40u);
    // The new minimum is above the maximum of 40, and the position still follows it up to 45.
    send(h, TBM_SETRANGEMIN, 1, 45);
    EXPECT_EQ(pos(h), 45u);
    send(h, TBM_SETRANGE, 1, 100 << 16);
    // The position is signed, so -5 is below the minimum and becomes 0, not a huge value cut to
    // 100.
    send(h, TBM_SETPOS, 1, uint32_t(-5));
    EXPECT_EQ(pos(h), 0u);
    // Both ends count: a range of 100 with a tick at each position gives 101, and every tenth
    // gives 11. A frequency of 0 leaves the two end ticks.
    EXPECT_EQ(send(h, TBM_GETNUMTICS), 101u);
    send(h, TBM_SETTICFREQ, 10);
    EXPECT_EQ(send(h, TBM_GETNUMTICS), 11u);
    send(h, TBM_SETTICFREQ, 0);
    EXPECT_EQ(send(h, TBM_GETNUMTICS), 2u);
}

TEST_F(Tracks, DraggingTheThumbAndPagingBesideIt)
{
    uint32_t h = track(); // 126 wide: 100 pixels for 0 to 100
    int32_t thumb = 8 + 5;  // the thumb of position 0 spans 8 to 19
    // Grabbing the thumb at its centre means no offset between pointer and thumb, so x = 63 gives
    // 63 - 13 = 50.
    send(h, WM_LBUTTONDOWN, 0, at(thumb));
    EXPECT_EQ(dlg_capture_hwnd, h);
    send(h, WM_MOUSEMOVE, 0, at(63));
    EXPECT_EQ(pos(h), 50u);
    send(h, WM_MOUSEMOVE, 0, at(-40)); // far left: the minimum
    EXPECT_EQ(pos(h), 0u);
    send(h, WM_MOUSEMOVE, 0, at(400)); // far right: the maximum
    EXPECT_EQ(pos(h), 100u);
    send(h, WM_LBUTTONUP, 0, at(400));
    EXPECT_EQ(dlg_capture_hwnd, 0u);
    // Each move reports the position in the high word. The release reports the final position once
    // more and then the end of tracking, which has none.
    EXPECT_EQ(scrolls(), (std::vector<uint32_t>{TB_THUMBTRACK | 50 << 16, TB_THUMBTRACK | 0 << 16,
                                                TB_THUMBTRACK | 100 << 16, TB_THUMBPOSITION | 100 << 16,
                                                TB_ENDTRACK}));
    // A click beside the thumb pages once towards the pointer; holding does not repeat.
    log.clear();
    // The thumb is at position 100, far to the right, so x = 20 is beside it and pages down in
    // value from 100 to 80. The two moves that follow add nothing.
    send(h, WM_LBUTTONDOWN, 0, at(20));
    send(h, WM_MOUSEMOVE, 0, at(21));
    send(h, WM_MOUSEMOVE, 0, at(22));
    send(h, WM_LBUTTONUP, 0, at(22));
    EXPECT_EQ(pos(h), 80u);
    EXPECT_EQ(scrolls(), (std::vector<uint32_t>{TB_PAGEUP, TB_ENDTRACK}));
}

TEST_F(Tracks, AVerticalTrackBarTellsWithVScroll)
{
    uint32_t h = track(TBS_VERT);
    send(h, WM_KEYDOWN, VK_DOWN);
    EXPECT_TRUE(scrolls(WM_HSCROLL).empty());
    // Just the message changes with the orientation; Down is still TB_LINEDOWN, and lParam carries
    // the handle of the bar.
    EXPECT_EQ(scrolls(WM_VSCROLL), (std::vector<uint32_t>{TB_LINEDOWN}));
    EXPECT_EQ(got(WM_VSCROLL, parent)[0].lparam, h);
}

TEST_F(Tracks, ThumbAndChannelRectangles)
{
    uint32_t h = track(0, 126, 30);
    send(h, TBM_SETPOS, 1, 50);
    uint32_t r = scratch.alloc(16);
    // Position 50 puts the centre at x = 63, and the thumb is 11 wide, so it spans 58 to 69. It is
    // 20 high around y = 11, hence 1 to 21.
    send(h, TBM_GETTHUMBRECT, 0, r);
    // Bottom ticks: the channel's centre is 4 above the middle, at 11.
    EXPECT_EQ(std::vector<int32_t>({int32_t(g_rd32(r)), int32_t(g_rd32(r + 4)), int32_t(g_rd32(r + 8)),
                                    int32_t(g_rd32(r + 12))}),
              std::vector<int32_t>({58, 1, 69, 21}));
    // The channel leaves 8 pixels free at each end of the 126 and is 4 high around the same centre
    // line.
    send(h, TBM_GETCHANNELRECT, 0, r);
    EXPECT_EQ(std::vector<int32_t>({int32_t(g_rd32(r)), int32_t(g_rd32(r + 4)), int32_t(g_rd32(r + 8)),
                                    int32_t(g_rd32(r + 12))}),
              std::vector<int32_t>({8, 9, 118, 13}));
}

TEST_F(Tracks, TicksStandOutFromTheBackground)
{
    uint32_t h = track(TBS_AUTOTICKS | TBS_BOTH, 126, 40);
    send(h, TBM_SETTICFREQ, 25);
    repaint();
    const gdi_canvas& c = dlg_find(h)->picture;
    // Reads through the reference on each call, so the checks after the second repaint see the new
    // picture.
    auto px = [&](int32_t x, int32_t y) { return c.pixels[size_t(y * c.width + x)]; };
    // With ticks on both sides the channel sits in the middle of the 40 pixels, without the shift
    // of 4 used for ticks on one side.
    int32_t centre = 20;
    // Ticks at 0, 25, 50, 75, 100: x = 13, 38, 63, 88, 113, under and over the channel.
    for (int32_t x : {13, 38, 88, 113}) {
        EXPECT_EQ(px(x, centre + 12), 0xFF000000u) << x;
        EXPECT_EQ(px(x, centre - 12), 0xFF000000u) << x;
    }
    EXPECT_EQ(px(13, centre + 15), 0xFF000000u); // the ends are a pixel longer
    EXPECT_EQ(px(38, centre + 15), 0xFFC0C0C0u);
    // x = 20 lies between the ticks at 13 and 38, so it shows the background.
    EXPECT_EQ(px(20, centre + 12), 0xFFC0C0C0u);
    // On a black background the ticks are light.
    uint32_t black = uint32_t(gdi_get_stock_object(std::vector<uint32_t>{4}.data(), 1));
    parent_answer = [&](const sent& s) -> uint32_t { return s.message == WM_CTLCOLORSTATIC ? black : 0; };
    send(h, TBM_SETTICFREQ, 25); // marks it for a repaint
    repaint();
    EXPECT_EQ(px(38, centre + 12), 0xFFC0C0C0u);
    EXPECT_EQ(px(20, centre + 12), 0xFF000000u);
}

TEST_F(Tracks, AHugeRangeOfTicksIsDrawnColumnByColumn)
{
    uint32_t h = track(TBS_AUTOTICKS, 126, 30);
    // The range runs from -2147483647 to 2147483647. Its span of 4294967294 does not fit a signed
    // 32-bit number, so the drawing has to compute it in a wider or unsigned type.
    send(h, TBM_SETRANGEMIN, 1, 0x80000001);
    send(h, TBM_SETRANGEMAX, 1, 0x7FFFFFFF);
    repaint(); // two billion ticks would never end
    const gdi_canvas& c = dlg_find(h)->picture;
    // With far more ticks than pixels, each column from the first tick to the last must be black.
    // The line read is y = 23, which is 12 below the channel's centre at 11.
    for (int32_t x = 13; x <= 113; x++)
        EXPECT_EQ(c.pixels[size_t((15 - 4 + 12) * c.width + x)], 0xFF000000u) << x;
}

TEST_F(Tracks, AScrollBarIsAPlainArea)
{
    uint32_t h = control("ScrollBar", 0, 0, 0, 16, 50, 6);
    repaint();
    const gdi_canvas& c = dlg_find(h)->picture;
    EXPECT_EQ(c.pixels[0], 0xFFE0E0E0u);
    // First and last pixel of the 16 by 50 picture, so the fill has to reach both corners.
    EXPECT_EQ(c.pixels[size_t(16 * 50 - 1)], 0xFFE0E0E0u);
    EXPECT_EQ(send(h, WM_KEYDOWN, VK_DOWN), 0u);
}

} // namespace
} // namespace ctl_track_test
