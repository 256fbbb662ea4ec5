#include "host/win32/user32/dlg_overlay.h"

#include "host/dx/dx_sdl.h"
#include "host/runtime/guest_mem.h"
#include "host/win32/gdi32/win32_gdi.h"
#include "host/win32/user32/win32_dialog.h"
#include "host/win32/user32/win32_message.h"
#include "kit/dialogs.h"

#include <SDL.h>
#include <gtest/gtest.h>

#include <chrono>
#include <string>
#include <thread>
#include <vector>

namespace dlg_overlay_test {
namespace {

using dlgkit::sent;
using kit::dlg_item;
using kit::dlg_template_builder;

constexpr uint32_t WS_POPUP = 0x80000000, WS_DLGFRAME = 0x400000;
constexpr uint32_t SS_NOTIFY = 0x100, BS_GROUPBOX = 7, BS_OWNERDRAW = 0xB;
constexpr uint32_t NAVY = 0xFF000080, LIGHT = 0xFFC0C0C0, WHITE = 0xFFFFFFFF, BLACK = 0xFF000000;
constexpr uint32_t SHADOW = 0xFF808080;
constexpr uint32_t SW_HIDE = 0;

dlg_item item(uint16_t cls, uint32_t style, uint32_t id, int16_t x, int16_t y, int16_t cx, int16_t cy,
              const std::string& title = "")
{
    dlg_item it;
    it.class_ordinal = cls;
    it.style = WS_CHILD | WS_VISIBLE | style;
    it.id = id;
    it.x = x, it.y = y, it.cx = cx, it.cy = cy;
    it.title = kit::u16(title);
    return it;
}

// Client area at (30, 48), 240 x 130: the picture starts at (27, 27).
dlg_template_builder panel(uint32_t frame = WS_CAPTION)
{
    dlg_template_builder t;
    t.style = WS_POPUP | frame | WS_VISIBLE;
    t.x = 20, t.y = 30, t.cx = 160, t.cy = 80;
    t.title = u"Panel";
    t.items = {item(0x80, 0, 1, 8, 8, 40, 16, "Go"),          // (42, 61) 60 x 26
               item(0x80, WS_DISABLED, 2, 60, 8, 40, 16),      // (120, 61)
               item(0x82, 0, 3, 8, 40, 40, 8, "plain"),        // (42, 113) 60 x 13
               item(0x82, SS_NOTIFY, 4, 60, 40, 40, 8, "told"), // (120, 113)
               item(0x80, BS_GROUPBOX, 5, 110, 40, 40, 30)};   // (195, 113)
    return t;
}

struct Overlay : dlgkit::Dialogs {
    uint32_t d = 0;
    void open(uint32_t frame = WS_CAPTION)
    {
        ASSERT_NO_FATAL_FAILURE(use_templates({panel(frame)}));
        d = modeless(101);
        ASSERT_NE(d, 0u);
        repaint();
        log.clear();
    }
    uint32_t item_of(uint32_t id) { return user("GetDlgItem", {d, id}); }
    // The window and point the mouse at (x, y) of the game picture reaches.
    std::vector<int32_t> route(int32_t x, int32_t y)
    {
        uint32_t h = w32dlg_mouse_target(main, &x, &y);
        return {int32_t(h), h ? x : 0, h ? y : 0};
    }
    void later_tick()
    {
        std::this_thread::sleep_for(std::chrono::milliseconds(16));
        w32dlg_tick();
    }
    void mouse(int x, int y, int button_change)
    {
        SDL_Event e{};
        e.type = button_change == 0 ? SDL_MOUSEMOTION : button_change > 0 ? SDL_MOUSEBUTTONDOWN : SDL_MOUSEBUTTONUP;
        e.button.windowID = SDL_GetWindowID(win32_sdl_window());
        if (button_change == 0) {
            e.motion.windowID = e.button.windowID;
            e.motion.x = x, e.motion.y = y;
        } else {
            e.button.button = SDL_BUTTON_LEFT;
            e.button.clicks = 1;
            e.button.x = x, e.button.y = y;
        }
        ASSERT_EQ(SDL_PushEvent(&e), 1);
    }
    // The game's loop: every message is dispatched.
    std::vector<sent> pump()
    {
        std::vector<sent> seen;
        uint32_t msg = scratch.alloc(32);
        while (user("PeekMessageA", {msg, 0, 0, 0, 1})) {
            seen.push_back({g_rd32(msg), g_rd32(msg + 4), g_rd32(msg + 8), g_rd32(msg + 12)});
            user("DispatchMessageA", {msg});
        }
        return seen;
    }
};

TEST_F(Overlay, DialogsAndControlsAreComposedAtTheirPlaces)
{
    ASSERT_NO_FATAL_FAILURE(open());
    EXPECT_EQ(overlay_at(26, 60), 0u); // left of the dialog: the game shows through
    EXPECT_EQ(overlay_at(27, 60), LIGHT);
    EXPECT_EQ(overlay_at(28, 60), WHITE);
    EXPECT_EQ(overlay_at(200, 35), NAVY);
    EXPECT_EQ(overlay_at(35, 170), LIGHT);
    EXPECT_EQ(overlay_at(272, 100), BLACK);
    EXPECT_EQ(overlay_at(273, 100), 0u);
    // The close box: light with a black cross.
    EXPECT_EQ(overlay_at(27 + 246 - 21, 32), LIGHT);
    EXPECT_EQ(overlay_at(27 + 246 - 17, 27 + 9), BLACK);
    EXPECT_EQ(overlay_at(27 + 246 - 11, 27 + 9), BLACK);
    // The push button's raised edge.
    EXPECT_EQ(overlay_at(42, 61), LIGHT);
    EXPECT_EQ(overlay_at(43, 62), WHITE);
    EXPECT_EQ(overlay_at(101, 86), BLACK);
    // Hidden, it is no longer drawn; the dialog's client area is there instead.
    user("ShowWindow", {item_of(1), SW_HIDE});
    repaint();
    EXPECT_EQ(overlay_at(43, 62), LIGHT);
    // After EndDialog a modal dialog's caption turns grey until its loop ends.
    dlg_find(d)->modal = 1;
    user("EndDialog", {d, 0});
    repaint();
    EXPECT_EQ(overlay_at(200, 35), SHADOW);
}

TEST_F(Overlay, AHalfCaptionIsAFrameAllRound)
{
    ASSERT_NO_FATAL_FAILURE(open(WS_DLGFRAME));
    EXPECT_EQ(overlay_at(100, 44), 0u);
    EXPECT_EQ(overlay_at(100, 45), LIGHT);
    EXPECT_EQ(overlay_at(100, 46), WHITE);
    EXPECT_EQ(overlay_at(100, 47), LIGHT);
    EXPECT_EQ(overlay_at(100, 180), BLACK);
    EXPECT_EQ(overlay_at(100, 181), 0u);
    const dlg_overlay_image* im = w32dlg_overlay(0);
    for (int32_t i = 0; i < im->width * im->height; i++)
        ASSERT_NE(im->pixels[i], NAVY) << i;
}

TEST_F(Overlay, MouseRoutingInAModalDialog)
{
    ASSERT_NO_FATAL_FAILURE(open());
    uint32_t beside = control("Button", 0, 300, 300, 50, 20, 9); // on the game's own window
    repaint();
    dlg_find(d)->modal = 1;
    const struct {
        int32_t x, y;
        std::vector<int32_t> want;
    } cases[] = {
        {50, 70, {int32_t(item_of(1)), 8, 9}},
        {125, 65, {0, 0, 0}},                   // a disabled button
        {50, 115, {int32_t(d), 20, 67}},        // a plain static takes no mouse
        {125, 115, {int32_t(item_of(4)), 5, 2}}, // one with SS_NOTIFY does
        {200, 120, {int32_t(d), 170, 72}},      // a group box never
        {100, 35, {int32_t(d), 70, -13}},       // the caption
        {5, 5, {0, 0, 0}},                      // outside the dialog
        {310, 305, {0, 0, 0}},                  // a control outside the dialog
    };
    for (auto& c : cases)
        EXPECT_EQ(route(c.x, c.y), c.want) << c.x << "," << c.y;
    dlg_find(d)->modal = 0;
    EXPECT_EQ(route(5, 5), (std::vector<int32_t>{int32_t(main), 5, 5}));
    EXPECT_EQ(route(310, 305), (std::vector<int32_t>{int32_t(beside), 10, 5}));
}

TEST_F(Overlay, APressedButtonTracksTheMouseWhileItHoldsTheCapture)
{
    ASSERT_NO_FATAL_FAILURE(open());
    uint32_t go = item_of(1);
    mouse(50, 70, 0);
    mouse(50, 70, 1);
    pump();
    EXPECT_EQ(dlg_capture_hwnd, go);
    EXPECT_EQ(dlg_find(go)->pressed, 1);
    mouse(400, 300, 0); // far outside: still the button's, in its own coordinates
    std::vector<sent> seen = pump();
    ASSERT_FALSE(seen.empty());
    EXPECT_EQ(seen.back(), (sent{go, WM_MOUSEMOVE, 1, uint32_t(358) | uint32_t(239) << 16}));
    EXPECT_EQ(dlg_find(go)->pressed, 0);
    mouse(400, 300, -1); // released outside: no click
    pump();
    EXPECT_EQ(dlg_capture_hwnd, 0u);
    EXPECT_TRUE(codes(go).empty());
    // Out and back in before the release: a click.
    mouse(50, 70, 1);
    mouse(5, 5, 0);
    mouse(51, 71, 0);
    mouse(51, 71, -1);
    pump();
    EXPECT_EQ(codes(go), (std::vector<uint32_t>{0}));
}

TEST_F(Overlay, NothingIsComposedOrUploadedWhileNothingChanges)
{
    env.set("KX5_SCALE", "1");
    env.set("KX5_VSYNC", "0");
    ASSERT_NO_FATAL_FAILURE(open());
    uint32_t pixels = scratch.alloc(640 * 480 * 2);
    dx_sdl_present(pixels, 640, 480, 1280);
    int uploads = dx_sdl_dialog_uploads();
    size_t paints = log.size();
    for (int i = 0; i < 4; i++) {
        later_tick();
        dx_sdl_present(pixels, 640, 480, 1280);
    }
    EXPECT_EQ(dx_sdl_dialog_uploads(), uploads);
    EXPECT_EQ(log.size(), paints); // no WM_CTLCOLOR* either: nothing was painted
    send(item_of(3), WM_SETTEXT, 0, scratch.str("changed"));
    later_tick();
    dx_sdl_present(pixels, 640, 480, 1280);
    EXPECT_EQ(dx_sdl_dialog_uploads(), uploads + 1);
    // InvalidateRect repaints a window whose look did not change.
    paints = log.size();
    user("InvalidateRect", {item_of(4), 0, 1});
    later_tick();
    EXPECT_EQ(log.back().message, WM_CTLCOLORSTATIC);
    EXPECT_EQ(log.size(), paints + 1);
    dx_sdl_present(pixels, 640, 480, 1280);
    EXPECT_EQ(dx_sdl_dialog_uploads(), uploads + 2);
    // The last window gone, nothing is drawn even though a change is pending.
    user("DestroyWindow", {d});
    EXPECT_EQ(w32dlg_overlay(1), nullptr);
}

int redraws;
void count_redraw() { redraws++; }

TEST_F(Overlay, AChangeWhileTheGameDoesNotPresentAsksForARedraw)
{
    ASSERT_NO_FATAL_FAILURE(open());
    w32dlg_set_presenter(dx_sdl_client_size, count_redraw);
    // A present just now: a change then waits for the game's next present.
    // On a loaded machine the tick may come later than the 60 ms that count
    // as "just now"; such a try shows nothing and is made again.
    bool timely = false;
    for (int attempt = 0; attempt < 20 && !timely; attempt++) {
        redraws = 0;
        const auto presented = std::chrono::steady_clock::now();
        w32dlg_overlay(1);
        send(item_of(3), WM_SETTEXT, 0, scratch.str(attempt % 2 ? "a" : "c"));
        later_tick();
        timely = std::chrono::steady_clock::now() - presented < std::chrono::milliseconds(50);
    }
    ASSERT_TRUE(timely);
    EXPECT_EQ(redraws, 0);
    std::this_thread::sleep_for(std::chrono::milliseconds(70));
    send(item_of(3), WM_SETTEXT, 0, scratch.str("b"));
    later_tick();
    EXPECT_EQ(redraws, 1);
    w32dlg_set_presenter(dx_sdl_client_size, dx_sdl_redraw);
}

TEST_F(Overlay, TheGameDrawsThroughGetDcAndBeginPaint)
{
    ASSERT_NO_FATAL_FAILURE(open());
    uint32_t label = item_of(3);
    uint32_t brush = uint32_t(gdi_create_solid_brush(std::vector<uint32_t>{0x0000FF}.data(), 1));
    uint32_t rect = scratch.words({0, 0, 4, 4});
    uint32_t dc = user("GetDC", {label});
    w32dlg_FillRect(std::vector<uint32_t>{dc, rect, brush}.data(), 3);
    EXPECT_EQ(user("ReleaseDC", {label, dc}), 1u);
    EXPECT_FALSE(gdi_is_dc(dc));
    EXPECT_EQ(overlay_at(43, 114), 0xFFFF0000u); // composed again, the static not repainted
    // A dialog's device context starts at its client area.
    dc = user("GetDC", {d});
    w32dlg_FillRect(std::vector<uint32_t>{dc, rect, brush}.data(), 3);
    user("ReleaseDC", {d, dc});
    EXPECT_EQ(overlay_at(30, 48), 0xFFFF0000u);
    EXPECT_EQ(overlay_at(29, 47), LIGHT);
    uint32_t ps = scratch.alloc(64);
    dc = user("BeginPaint", {label, ps});
    EXPECT_TRUE(gdi_is_dc(dc));
    EXPECT_EQ(g_rd32(ps), dc);
    EXPECT_EQ(g_rd32(ps + 16), 60u);
    EXPECT_EQ(g_rd32(ps + 20), 13u);
    EXPECT_EQ(user("EndPaint", {label, ps}), 1u);
    EXPECT_FALSE(gdi_is_dc(dc));
    // A device context kept past its window's end draws nothing.
    dc = user("GetDC", {label});
    user("DestroyWindow", {label});
    w32dlg_FillRect(std::vector<uint32_t>{dc, rect, brush}.data(), 3);
    user("ReleaseDC", {label, dc});
    // A window that is no emulated control gets a device context without a picture.
    dc = user("GetDC", {main});
    EXPECT_TRUE(gdi_is_dc(dc));
    w32dlg_FillRect(std::vector<uint32_t>{dc, rect, brush}.data(), 3);
    user("ReleaseDC", {main, dc});
}

TEST_F(Overlay, AnOwnerDrawnButtonIsDrawnByItsParent)
{
    ASSERT_NO_FATAL_FAILURE(open());
    uint32_t brush = uint32_t(gdi_create_solid_brush(std::vector<uint32_t>{0x00FF00}.data(), 1));
    std::vector<uint32_t> fields;
    parent_answer = [&](const sent& s) -> uint32_t {
        if (s.message != WM_DRAWITEM)
            return 0;
        for (uint32_t i = 0; i < 11; i++)
            fields.push_back(g_rd32(s.lparam + 4 * i));
        w32dlg_FillRect(std::vector<uint32_t>{fields[6], s.lparam + 28, brush}.data(), 3);
        return 1;
    };
    uint32_t h = control("Button", BS_OWNERDRAW, 300, 300, 30, 20, 77);
    user("SetFocus", {h});
    repaint();
    ASSERT_EQ(fields.size(), 11u);
    EXPECT_EQ(fields[0], 4u);    // ODT_BUTTON
    EXPECT_EQ(fields[1], 77u);   // its id
    EXPECT_EQ(fields[3], 1u);    // ODA_DRAWENTIRE
    EXPECT_EQ(fields[4], 0x10u); // ODS_FOCUS
    EXPECT_EQ(fields[5], h);
    EXPECT_EQ(std::vector<uint32_t>(fields.begin() + 7, fields.end()), (std::vector<uint32_t>{0, 0, 30, 20}));
    EXPECT_EQ(overlay_at(329, 319), 0xFF00FF00u);
}

} // namespace
} // namespace dlg_overlay_test
