// Widgets over the emulated controls, as a screen of the game builds them:
// a panel window of the engine holding text buttons, a list and pictures,
// keys sent to the focused control, owner drawing composed into the dialog
// overlay, bitmap resources made by ImageMagick, and the engine's dialogs over
// templates of the image.
#include "game/engine/bitmaps.h"
#include "game/engine/dialogs.h"
#include "game/engine/widget_drawing.h"
#include "game/engine/widget_kinds.h"
#include "game/engine/widgets.h"
#include "game/engine/windows.h"
#include "host/runtime/bind.h"
#include "host/runtime/guest_mem.h"
#include "host/runtime/loader.h"
#include "host/win32/user32/dlg_overlay.h"
#include "host/win32/user32/win32_dialog.h"
#include "kit/calls.h"
#include "kit/dialogs.h"
#include "kit/engine.h"
#include "mkgame/font.h"
#include "kit/guest.h"
#include "kit/host.h"
#include "kit/picture.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

namespace widget_screen_test {
namespace {

constexpr uint32_t SCREEN = 0x2000000, LIST = 0x2004000, DIALOG = 0x2005000; // guest heap
constexpr uint32_t SCREEN_CLASS = 0x2010000, CONTROL_CLASS = 0x2010400;
constexpr uint32_t BUTTONS[3] = {0x2001000, 0x2002000, 0x2003000};
constexpr uint32_t PASS_FN = 0x41f000, RECORD_FN = 0x41f010, END_FN = 0x41f020, GAME_PROC = 0x401010;
constexpr uint32_t WS_CHILD = 0x40000000, WS_VISIBLE = 0x10000000;
constexpr uint32_t WM_KEYDOWN = 0x100, WM_COMMAND = 0x111, WM_CLOSE = 0x10, BM_CLICK = 0xf5;
constexpr uint32_t VK_TAB = 9, VK_LEFT = 0x25, VK_UP = 0x26, VK_RIGHT = 0x27, VK_DOWN = 0x28;
constexpr uint32_t RSRC = 0x4f0000;
constexpr uint32_t DIALOG_TEMPLATE = 101, DIALOG_BUTTON = 1001;
constexpr uint32_t NAV_LINKS = 0x4a70ac, TEXT_BUTTON = 0x4a490c, PANEL = 0x4a5290, CONTROL_CREATE = 0x4a4068,
                   WINDOW_OBJ_INIT = 0x4a6ac8, WINDOW_DISPATCH = 0x4a7154, KEY_ACTIVATE = 0x4a6020,
                   TEXT_DRAW_ITEM = 0x4a45f4, DRAW_ITEM = 0x4a4e00, DRAW_BITMAP = 0x4a4eb4,
                   BUTTON_STATE = 0x4a4a80, BRUSH_SET = 0x4a4180, STYLE_FINALIZE = 0x4a4a24,
                   CREATE_LISTBOX = 0x4a5344, DIALOG_CREATE = 0x4a9dd0, DIALOG_SHOW = 0x4a9de0,
                   DIALOG_PROC = 0x4a9e88, DIALOG_END = 0x4a9e4c, SET_NAV_KEYS = 0x4a4b50, SET_KEYS = 0x4a4c00,
                   BITMAP_LOAD = 0x4aa098, CREATE_BUTTON = 0x4a4354;

uint32_t call(uint32_t address, std::vector<uint32_t> words)
{
    return uint32_t(rt_call(address, words.data(), int(words.size())));
}

uint32_t user(const char* name, std::vector<uint32_t> words)
{
    return call(rt_import_slot(name), std::move(words));
}

// What the class slots bound to RECORD_FN were called with.
std::vector<std::vector<uint32_t>> recorded;
uint64_t record(const uint32_t* w, int n)
{
    recorded.emplace_back(w, w + n);
    return 0;
}
uint64_t pass(const uint32_t*, int) { return 2; }
uint64_t quiet(const uint32_t*, int) { return 0; }
// A dialog's initialisation that adopts its button into a widget, notes
// whether the widget counts it as the dialog's, and ends the dialog with 42.
uint32_t adopted_as_item = 0xffffffff;
uint64_t end_at_once(const uint32_t* w, int n)
{
    const uint32_t d = rt_arg(w, n, 0), k = BUTTONS[2];
    call(0x4a3fa0, {k, 0});
    call(CREATE_BUTTON, {k, g_rd32(d), DIALOG_BUTTON, 0, 0, 0, 0, 0, 0});
    adopted_as_item = g_rd32(widget(k).dialog_item().address());
    return call(DIALOG_END, {d, 42, 0, 0});
}

struct WidgetScreen : kit::guest_process {
    kit::guest_scratch scratch{0x2800000};
    kit::pe_resources resources;
    uint32_t screen = 0;

    void SetUp() override
    {
        ASSERT_TRUE(mkgame::write_vga_font(data.file("VGA8X8.FNT")));
        kit::dlg_template_builder t;
        t.style = 0x80C80000 | WS_VISIBLE;
        t.cx = 120;
        t.cy = 60;
        kit::dlg_item button;
        button.class_ordinal = 0x80;
        button.id = DIALOG_BUTTON;
        button.cx = 40;
        button.cy = 14;
        button.title = u"Go";
        t.items.push_back(button);
        resources.add(5, DIALOG_TEMPLATE, 1033, t.build());
    }
    // Starts the program with the resources added so far and opens the screen.
    void open()
    {
        mkgame::pe_builder pe = en_test::widget_image();
        resources.add_to(pe, RSRC);
        ASSERT_NO_FATAL_FAILURE(start_program(pe));
        testing::internal::CaptureStderr(); // the imports the image lacks are named
        bind_all();
        testing::internal::GetCapturedStderr();
        rt_bind(PASS_FN, pass, "test_pass");
        rt_bind(RECORD_FN, record, "test_record");
        rt_bind(END_FN, end_at_once, "test_end_at_once");
        recorded.clear();
        ASSERT_NO_FATAL_FAILURE(kit::open_game_window(GAME_PROC, quiet));
        g_wr32(EN_WINDOW_INSTANCE, 0x400000);
        // The classes as the game's data fills them: every slot not handled
        // passes the message on, and each window's messages go through the
        // engine's dispatch. The game's tables lie back to back.
        const std::pair<uint32_t, uint32_t> tables[] = {
            {SCREEN_CLASS, 256},          {CONTROL_CLASS, 256},           {WG_LIST_CLASS, 216},
            {WG_TEXT_BUTTON_CLASS, 240},  {WG_PICTURE_BUTTON_CLASS, 228}, {WG_BASE_CLASS, 216},
            {DLG_CLASS, 256}};
        for (auto [table, size] : tables) {
            for (uint32_t n = 0; n < size; n += 4)
                g_wr32(table + n, PASS_FN);
            g_wr32(table + 8, WINDOW_DISPATCH);
        }
        g_wr32(WG_BASE_CLASS + 184, BRUSH_SET);
        g_wr32(WG_PICTURE_BUTTON_CLASS + 196, STYLE_FINALIZE);
        g_wr32(WG_TEXT_BUTTON_CLASS + 44, KEY_ACTIVATE);
        g_wr32(WG_TEXT_BUTTON_CLASS + 160, TEXT_DRAW_ITEM);
        g_wr32(WG_TEXT_BUTTON_CLASS + 204, BUTTON_STATE);
        g_wr32(WG_LIST_CLASS + 196, CREATE_LISTBOX);
        g_wr32(CONTROL_CLASS + 160, DRAW_ITEM);
        g_wr32(CONTROL_CLASS + 204, BUTTON_STATE);
        g_wr32(CONTROL_CLASS + 228, DRAW_BITMAP);
        g_wr32(CONTROL_CLASS + 156, RECORD_FN);
        g_wr32(DLG_CLASS + 8, DIALOG_PROC);
        g_wr32(DLG_CLASS + 204, RECORD_FN);
        g_wr32(DLG_CLASS + 96, RECORD_FN);
        // The screen: a window object over a static covering the game window.
        call(WINDOW_OBJ_INIT, {SCREEN});
        g_wr32(SCREEN + 52, SCREEN_CLASS);
        ASSERT_EQ(call(CONTROL_CREATE, {SCREEN, scratch.str("Static"), kit::GAME_HWND, 1, 0,
                                        WS_CHILD | WS_VISIBLE, 0, 0, 640, 480}),
                  0u);
        screen = g_rd32(SCREEN);
    }
    uint32_t text_button(uint32_t w, uint32_t id, const std::string& text, int32_t x, int32_t y)
    {
        call(TEXT_BUTTON, {w, screen, id, scratch.str(text), WS_VISIBLE, uint32_t(x), uint32_t(y), 80, 30});
        return g_rd32(w);
    }
    uint32_t focus() { return user("GetFocus", {}); }
};

TEST_F(WidgetScreen, TabAndArrowsFollowTheLinksAndSkipDisabledWidgets)
{
    ASSERT_NO_FATAL_FAILURE(open());
    uint32_t hwnd[3];
    for (uint32_t i = 0; i < 3; i++)
        hwnd[i] = text_button(BUTTONS[i], 10 + i, "B" + std::to_string(i), 100 * int32_t(i), 0);
    const auto [a, b, c] = BUTTONS;
    // Up, down, left, right, back-tab, tab.
    call(NAV_LINKS, {a, 0, c, 0, b, 0, b});
    call(NAV_LINKS, {b, 0, 0, a, c, a, c});
    call(NAV_LINKS, {c, a, 0, b, 0, b, a});
    user("EnableWindow", {hwnd[1], 0});
    const struct {
        uint32_t from, key, to;
    } cases[] = {
        {0, VK_TAB, 2},   // past the disabled widget
        {0, VK_RIGHT, 2}, // the same along the right links
        {0, VK_DOWN, 2},  {2, VK_TAB, 0}, {2, VK_UP, 0},
        {0, VK_UP, 0},    // no link: the key is not handled and the focus stays
        {2, VK_LEFT, 0},  // the disabled widget's own left link
    };
    for (const auto& k : cases) {
        user("SetFocus", {hwnd[k.from]});
        user("SendMessageA", {hwnd[k.from], WM_KEYDOWN, k.key, 0});
        EXPECT_EQ(focus(), hwnd[k.to]) << "from " << k.from << " key " << k.key;
    }
    // Enabled again, the widget is no longer skipped.
    user("EnableWindow", {hwnd[1], 1});
    user("SetFocus", {hwnd[0]});
    user("SendMessageA", {hwnd[0], WM_KEYDOWN, VK_TAB, 0});
    EXPECT_EQ(focus(), hwnd[1]);
}

TEST_F(WidgetScreen, AListWidgetReturnsItsItemsData)
{
    ASSERT_NO_FATAL_FAILURE(open());
    call(PANEL, {LIST, screen, 7, WS_VISIBLE, 10, 200, 200, 100});
    const uint32_t box = g_rd32(LIST);
    ASSERT_NE(box, 0u);
    const struct {
        const char* text;
        uint32_t data;
    } items[] = {{"alpha", 0x1111}, {"beta", 0x2222}, {"gamma", 0x3333}};
    for (const auto& it : items)
        EXPECT_NE(call(0x4a53c4, {LIST, scratch.str(it.text), it.data}), 0xffffffffu) << it.text;
    EXPECT_EQ(call(0x4a54b4, {LIST}), 3u);
    EXPECT_EQ(call(0x4a5394, {LIST}), 0xffffffffu) << "no selection: the data of item -1 is LB_ERR";
    for (uint32_t i = 0; i < 3; i++) {
        call(0x4a56f8, {LIST, i});
        EXPECT_EQ(call(0x4a54cc, {LIST}), i);
        EXPECT_EQ(call(0x4a5394, {LIST}), items[i].data) << i;
        EXPECT_EQ(call(0x4a54fc, {LIST, i}), items[i].data) << i;
        const uint32_t buffer = scratch.alloc(64);
        call(0x4a559c, {LIST, i, buffer});
        EXPECT_EQ(g_str(buffer, 64), items[i].text);
    }
    // The same list answers SendMessageA directly.
    EXPECT_EQ(user("SendMessageA", {box, 0x199, 1, 0}), 0x2222u);

    // A destroyed widget's window is gone: its messages find nothing.
    call(0x4a3ff4, {LIST, 1});
    EXPECT_EQ(g_rd32(LIST), 0u);
    EXPECT_EQ(user("SendMessageA", {box, 0x18b, 0, 0}), 0u);
    EXPECT_EQ(call(0x4a54b4, {LIST}), 0u);
    EXPECT_EQ(call(0x4a53c4, {LIST, scratch.str("late"), 5}), 0u);
}

TEST_F(WidgetScreen, ATextButtonDrawsItsCaptionAndFocusFrame)
{
    ASSERT_NO_FATAL_FAILURE(open());
    constexpr int32_t X = 200, Y = 150;
    const struct {
        const char* caption;
        bool focused;
        bool frame, text;
    } cases[] = {{"OK", true, true, true}, {"OK", false, false, true}, {" ", true, true, false}};
    for (const auto& k : cases) {
        SCOPED_TRACE(std::string("caption \"") + k.caption + "\" focused " + std::to_string(k.focused));
        const uint32_t h = text_button(BUTTONS[0], 20, k.caption, X, Y);
        ASSERT_NE(h, 0u);
        user("SetFocus", {k.focused ? h : screen});
        dlgkit::repaint_now();
        // The frame: (left + 3, top + 4, right - 5, bottom - 5) in 0xffff00
        // over its shadow one pixel down and right in 0x808000 (COLORREFs).
        const uint32_t frame = 0xff00ffff, shadow = 0xff008080;
        const struct {
            int32_t x, y;
            uint32_t colour;
        } edges[] = {{3, 4, frame},  {74, 4, frame},   {3, 24, frame},  {40, 24, frame},
                     {74, 24, frame}, {75, 25, shadow}, {75, 5, shadow}, {4, 25, shadow}};
        for (const auto& e : edges)
            EXPECT_EQ(dlgkit::overlay_pixel(X + e.x, Y + e.y) == e.colour, k.frame)
                << std::hex << "at " << e.x << "," << e.y << ": " << dlgkit::overlay_pixel(X + e.x, Y + e.y);
        // The caption: text-coloured pixels centred in the button, inside the frame.
        int32_t ink = 0, left = 80, right = -1, top = 30, bottom = -1;
        for (int32_t y = 5; y < 24; y++)
            for (int32_t x = 4; x < 74; x++)
                if (dlgkit::overlay_pixel(X + x, Y + y) == 0xff000000) {
                    ink++;
                    left = std::min(left, x), right = std::max(right, x);
                    top = std::min(top, y), bottom = std::max(bottom, y);
                }
        EXPECT_EQ(ink > 0, k.text) << ink;
        if (ink) {
            EXPECT_NEAR(left + right, 80 - 1, 2) << left << ".." << right;
            EXPECT_NEAR(top + bottom, 30 - 1, 2) << top << ".." << bottom;
            EXPECT_LE(right - left, 16) << "two glyphs of eight pixels";
        }
        if (HasFailure())
            dlgkit::save_overlay("text_button");
        call(0x4a3ff4, {BUTTONS[0], 1});
    }
}

TEST_F(WidgetScreen, AModelessDialogRoutesItsMessagesToItsClassAndItsControlsWidgets)
{
    ASSERT_NO_FATAL_FAILURE(open());
    EXPECT_EQ(call(DIALOG_CREATE, {DIALOG, 0}), DIALOG);
    EXPECT_EQ(g_rd32(DIALOG + 52), DLG_CLASS);
    EXPECT_EQ(call(DIALOG_SHOW, {DIALOG, kit::GAME_HWND, DIALOG_TEMPLATE}), 1u);
    const uint32_t h = g_rd32(DIALOG);
    ASSERT_NE(h, 0u);
    ASSERT_EQ(recorded.size(), 1u) << "WM_INITDIALOG reaches the class's slot";
    EXPECT_EQ(recorded[0][0], DIALOG);
    EXPECT_EQ(recorded[0][2], DLG_CLASS);
    // Shown again, it keeps its one window.
    EXPECT_EQ(call(DIALOG_SHOW, {DIALOG, kit::GAME_HWND, DIALOG_TEMPLATE}), 1u);
    EXPECT_EQ(g_rd32(DIALOG), h);
    EXPECT_EQ(recorded.size(), 1u);

    // The template's button, adopted by a widget; a modeless dialog leaves it
    // to the widget.
    const uint32_t k = BUTTONS[0];
    call(0x4a3fa0, {k, 0});
    g_wr32(k + 52, CONTROL_CLASS);
    EXPECT_EQ(call(CREATE_BUTTON, {k, h, DIALOG_BUTTON, scratch.str("x"), 0, 0, 0, 0, 0}), 0u);
    const uint32_t button = g_rd32(k);
    EXPECT_EQ(button, user("GetDlgItem", {h, DIALOG_BUTTON}));
    EXPECT_EQ(g_rd32(widget(k).dialog_item().address()), 0u);
    const uint32_t stray = user("CreateWindowExA", {0, scratch.str("Button"), 0, WS_CHILD | WS_VISIBLE, 0, 20, 40,
                                                    14, h, 1002, 0x400000, 0});
    ASSERT_NE(stray, 0u);

    const struct {
        uint32_t wparam, lparam;
        std::vector<std::vector<uint32_t>> want;
    } commands[] = {
        {DIALOG_BUTTON, button, {{k, 0, 0, CONTROL_CLASS}}}, // the control's widget gets the notification
        {0x00050777, 0, {{DIALOG, 0x777, 5, 0}}},           // no such control: the dialog's command slot
        {0x1002, stray, {}},                                 // a control no widget wraps: nothing
    };
    for (const auto& c : commands) {
        recorded.clear();
        EXPECT_EQ(user("SendMessageA", {h, WM_COMMAND, c.wparam, c.lparam}), 0u);
        EXPECT_EQ(recorded, c.want) << std::hex << c.wparam;
    }
    // A click of the button arrives the same way.
    recorded.clear();
    user("SendMessageA", {button, BM_CLICK, 0, 0});
    EXPECT_EQ(recorded, (std::vector<std::vector<uint32_t>>{{k, 0, 0, CONTROL_CLASS}}));

    // Ending a modeless dialog does nothing; closing destroys its window and
    // the object keeps its window word.
    EXPECT_EQ(call(DIALOG_END, {DIALOG, 9, 0, 0x55}), 0x55u);
    EXPECT_EQ(user("GetDlgItem", {h, DIALOG_BUTTON}), button);
    user("SendMessageA", {h, WM_CLOSE, 0, 0});
    EXPECT_EQ(user("GetDlgItem", {h, DIALOG_BUTTON}), 0u);
    EXPECT_EQ(g_rd32(DIALOG), h);
}

// A show clears the dialog's result word; a modeless window that cannot be
// made is reported as 0.
TEST_F(WidgetScreen, AShowClearsTheResultAndAWindowNotMadeAnswersZero)
{
    ASSERT_NO_FATAL_FAILURE(open());
    call(DIALOG_CREATE, {DIALOG, 0});
    kit::call_log log;
    log.stand_in_over(rt_import_slot("CreateDialogParamA"), "CreateDialogParamA");
    g_wr32(DIALOG - 4, 0x99);
    g_wr32(DIALOG + 4, 7);
    EXPECT_EQ(call(DIALOG_SHOW, {DIALOG, kit::GAME_HWND, DIALOG_TEMPLATE}), 0u);
    EXPECT_EQ(g_rd32(DIALOG + 4), 0u);
    EXPECT_EQ(g_rd32(DIALOG - 4), 0x99u);
    EXPECT_EQ(g_rd32(DIALOG), 0u);
    EXPECT_EQ(log.lines.size(), 1u);
}

TEST_F(WidgetScreen, AModalDialogRunsToItsEndAndReturnsItsResult)
{
    ASSERT_NO_FATAL_FAILURE(open());
    g_wr32(DLG_CLASS + 204, END_FN);
    adopted_as_item = 0xffffffff;
    call(DIALOG_CREATE, {DIALOG, 1});
    EXPECT_EQ(call(DIALOG_SHOW, {DIALOG, kit::GAME_HWND, DIALOG_TEMPLATE}), 42u);
    EXPECT_EQ(g_rd32(DIALOG), 0u);
    EXPECT_EQ(adopted_as_item, 1u) << "a modal dialog's control is left to the dialog";
    // Its widget, destroyed after the dialog, leaves the window alone.
    call(0x4a3ff4, {BUTTONS[2], 1});
    EXPECT_EQ(g_rd32(BUTTONS[2]), 0u);
}

// Two pictures of the button's size: quarters of four colours, and stripes.
std::vector<uint32_t> quarters(int32_t w, int32_t h)
{
    std::vector<uint32_t> p;
    for (int32_t y = 0; y < h; y++)
        for (int32_t x = 0; x < w; x++)
            p.push_back(y < h / 2 ? (x < w / 2 ? 0xc02010u : 0x10c020u) : (x < w / 2 ? 0x2010c0u : 0xf0f0f0u));
    return p;
}
std::vector<uint32_t> stripes(int32_t w, int32_t h)
{
    std::vector<uint32_t> p;
    for (int32_t y = 0; y < h; y++)
        for (int32_t x = 0; x < w; x++)
            p.push_back(uint32_t(x * 3) << 16 | uint32_t(y * 8) << 8 | uint32_t(255 - x * 3));
    return p;
}

void put32(std::vector<uint8_t>& b, size_t at, uint32_t v)
{
    for (int i = 0; i < 4; i++)
        b[at + size_t(i)] = uint8_t(v >> (8 * i));
}

TEST_F(WidgetScreen, PictureButtonsDrawTheirBitmapResourcesAndRefuseBrokenOnes)
{
    constexpr int32_t W = 80, H = 30, X = 300, Y = 40;
    const std::vector<uint8_t> palette = kit::magick_dib(data.path, W, H, quarters(W, H), "-type Palette");
    const std::vector<uint8_t> truecolour = kit::magick_dib(data.path, W, H, stripes(W, H), "-type TrueColor");
    ASSERT_GT(palette.size(), 40u);
    ASSERT_GT(truecolour.size(), 40u);
    ASSERT_LE(palette[14], 8) << "a picture with a colour table";
    ASSERT_EQ(truecolour[14], 24);
    resources.add(2, 201, 1033, palette);
    resources.add(2, 202, 1033, truecolour);
    std::vector<uint8_t> cut = palette, core = palette, many = truecolour, packed = palette;
    cut.pop_back();
    put32(core, 0, 12);
    put32(many, 32, 300);
    put32(packed, 16, 1);
    resources.add(2, 203, 1033, cut);
    resources.add(2, 204, 1033, core);
    resources.add(2, 205, 1033, many);
    resources.add(2, 206, 1033, packed);
    ASSERT_NO_FATAL_FAILURE(open());

    const uint32_t slot = scratch.alloc(20);
    const struct {
        uint32_t id, result, colours;
    } loads[] = {{201, 0, (palette[32] | uint32_t(palette[33]) << 8) ? (palette[32] | uint32_t(palette[33]) << 8) : 1u << palette[14]}, {202, 0, 0}, {203, 1, 0}, {204, 1, 0},
                 {205, 1, 0}, {206, 1, 0}, {299, 1, 0}};
    for (const auto& l : loads) {
        g_fill(slot, 0, 20);
        EXPECT_EQ(call(BITMAP_LOAD, {slot, 0, l.id}), l.result) << l.id;
        const uint32_t info = g_rd32(picture_slot(slot).info().address());
        if (l.result) {
            EXPECT_EQ(info, 0u) << l.id;
            continue;
        }
        EXPECT_EQ(g_rd32(picture_slot(slot).colours().address()), l.colours) << l.id;
        EXPECT_EQ(g_rd32(picture_slot(slot).bits().address()), info + 40 + 4 * g_rd32(picture_slot(slot).colours().address())) << l.id;
        EXPECT_NE(g_rd32(picture_slot(slot).palette().address()), 0u) << l.id;
    }

    // A button of the engine's generic owner drawing, with a base picture and
    // a disabled one.
    const uint32_t p = BUTTONS[1];
    const uint32_t h = text_button(p, 30, "", X, Y);
    g_wr32(p + 52, CONTROL_CLASS);
    call(SET_NAV_KEYS, {p, 201, 0, 0, 202});
    EXPECT_EQ(g_rd16(button_widget(p).picture_flags().address()), 0x009u);
    call(SET_KEYS, {p, 0, 0x10000 + 203, 0});
    EXPECT_EQ(g_rd16(button_widget(p).picture_flags().address()), 0x009u) << "a picture that does not load sets no flag";
    user("SetFocus", {screen});
    const struct {
        bool enabled;
        std::vector<uint32_t> want;
    } shows[] = {{true, quarters(W, H)}, {false, stripes(W, H)}};
    for (const auto& s : shows) {
        user("EnableWindow", {h, s.enabled});
        dlgkit::repaint_now();
        int wrong = 0;
        for (int32_t y = 0; y < H; y++)
            for (int32_t x = 0; x < W; x++)
                wrong += dlgkit::overlay_pixel(X + x, Y + y) != (0xff000000 | s.want[size_t(y * W + x)]);
        EXPECT_EQ(wrong, 0) << "enabled " << s.enabled;
        if (wrong)
            dlgkit::save_overlay(s.enabled ? "picture_button" : "picture_button_disabled");
    }
}

// The bitmap resources' headers as the engine takes them: the colour count,
// where the rows start, and the headers it refuses.
TEST(DibHeader, TheColourTableAndRowsDecideWhatIsTaken)
{
    struct row {
        uint16_t bit_count;
        uint32_t clr_used;
        int32_t width, height;
        uint32_t rows_bytes; // the pixel rows, each a whole number of words
        bool taken;
        uint32_t colours;
    };
    const row rows[] = {
        {8, 0, 4, 2, 8, true, 256},  {8, 256, 4, 2, 8, true, 256}, {8, 257, 4, 2, 8, false, 0},
        {1, 0, 8, 1, 4, true, 2},    {2, 0, 8, 1, 4, false, 0},    {4, 0, 3, 2, 8, true, 16},
        {24, 0, 2, 2, 16, true, 0},  {16, 3, 2, -2, 8, true, 3},   {32, 0, 1, 1, 4, true, 0},
        {24, 0, 0, 2, 0, false, 0},  {24, 0, 2, 0, 0, false, 0},   {24, 0, -2, 2, 16, false, 0},
    };
    for (const row& r : rows) {
        SCOPED_TRACE(testing::Message() << r.bit_count << " bits, " << r.clr_used << " used, " << r.width << " x "
                                        << r.height);
        const uint32_t table = 4 * (r.clr_used ? r.clr_used : r.bit_count <= 8 ? 1u << r.bit_count : 0);
        std::vector<uint8_t> dib(40 + table + r.rows_bytes, 0);
        const auto put32 = [&](size_t at, uint32_t v) {
            for (size_t i = 0; i < 4; i++)
                dib[at + i] = uint8_t(v >> (8 * i));
        };
        put32(0, 40);
        put32(4, uint32_t(r.width));
        put32(8, uint32_t(r.height));
        dib[14] = uint8_t(r.bit_count);
        put32(32, r.clr_used);
        en_dib_layout out{7, 7};
        EXPECT_EQ(en_dib_check(dib.data(), dib.size(), &out), r.taken);
        if (r.taken) {
            EXPECT_EQ(out.colours, r.colours);
            EXPECT_EQ(out.bits, 40 + 4 * r.colours);
            // One byte short of its last row, the same header is refused.
            EXPECT_FALSE(en_dib_check(dib.data(), dib.size() - 1, &out));
        }
    }
}

} // namespace
} // namespace widget_screen_test
