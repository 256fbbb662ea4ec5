// The engine's window dispatch, activation, message loop and close sequence,
// with every call they make recorded and answered by the test.
#include "game/engine/windows.h"
#include "host/runtime/guest_mem.h"
#include "kit/calls.h"
#include "kit/engine.h"
#include "kit/host.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <deque>
#include <string>
#include <vector>

namespace windows_test {
namespace {

constexpr uint32_t OBJ = 0x2000000, CONTROL = 0x2001000, CLASS = 0x2010000; // guest heap
constexpr uint32_t HWND = 0x30010, CONTROL_HWND = 0x30020, PREV = 0x4a0000, PREV_RESULT = 0x77;
constexpr uint32_t MESSAGE = 0xc123; // the object's registered message
constexpr uint32_t FRAME = 0x3800000;
constexpr uint32_t SLOTS = 0x41f000; // slot n of the class table is the game function SLOTS + n
const std::string SLOT_CALL = "41f0"; // how a slot's call starts in the log

// The window object, the class table's slots by the message they serve, the
// application object's fields and the engine's window words, pinned whole.
TEST(WindowLayout, TheObjectClassSlotsAndWordsWhole)
{
    const window_object O{0};
    const application_object A{0};
    const window_class C{0};
    const std::pair<uint32_t, uint32_t> words[] = {
        {O.hwnd().address(), 0}, {O.prev_proc().address(), 4}, {O.proc().address(), 8}, {O.accel().address(), 12},
        {O.menu().address(), 16}, {O.message().address(), 20}, {O.class_table().address(), 52},
        {C.on_close().address(), 16}, {C.on_init_menu().address(), 20}, {C.on_timer().address(), 24},
        {C.on_size().address(), 28}, {C.on_move().address(), 32}, {C.on_char().address(), 36},
        {C.on_key_up().address(), 40}, {C.on_key_down().address(), 44}, {C.on_lbutton_down().address(), 48},
        {C.on_lbutton_up().address(), 52}, {C.on_lbutton_dblclk().address(), 56}, {C.on_rbutton_down().address(), 60},
        {C.on_rbutton_up().address(), 64}, {C.on_rbutton_dblclk().address(), 68}, {C.on_mouse_move().address(), 72},
        {C.on_mouse_activate().address(), 76}, {C.on_paint().address(), 80}, {C.on_erase_bkgnd().address(), 84},
        {C.on_set_focus().address(), 88}, {C.on_kill_focus().address(), 92}, {C.on_command().address(), 96},
        {C.on_enter_menu_loop().address(), 100}, {C.on_exit_menu_loop().address(), 104},
        {C.on_enter_idle().address(), 108}, {C.on_activate_app().address(), 112},
        {C.on_get_min_max_info().address(), 116}, {C.on_sys_key_up().address(), 120},
        {C.on_sys_key_down().address(), 124}, {C.on_power_broadcast().address(), 128},
        {C.on_sys_command().address(), 132}, {C.on_palette_changed().address(), 136},
        {C.on_palette_is_changing().address(), 140}, {C.on_query_new_palette().address(), 144},
        {C.on_notify().address(), 148}, {C.on_mci_notify().address(), 152}, {C.on_control_command().address(), 156},
        {C.on_draw_item().address(), 160}, {C.on_ctl_color().address(), 168}, {A.active().address(), 56},
        {A.input_mode().address(), 60}, {A.menu_in_use().address(), 64}, {A.hook_data().address(), 76},
        {A.hooks().address(), 96}, {C.message_procedure().address(), 8}, {C.disabled_draw().address(), 172},
        {C.set_face().address(), 184}, {C.setup().address(), 192}, {C.create().address(), 196},
        {C.draw_state().address(), 204}, {C.on_init_dialog().address(), 204}, {C.enter().address(), 212},
        {C.picture().address(), 228}, {C.default_picture().address(), 232}, {C.caption().address(), 236},
        {EN_APP, 0xbdfcd0}, {EN_QUIT_POINT, 0xbdfaf0},
        {EN_BASE_CLASS, 0x4e602c}, {EN_SUBCLASS_PROC, 0x4a6a60}, {EN_WINDOW_INSTANCE, 0xbdfae8},
        {EN_WIDGET_LOCK, 0xbdfaec}, {EN_CD_WAS_PLAYING, 0xbdfcc8}, {EN_SAVED_SYSMENU, 0x4e8538},
    };
    for (size_t i = 0; i < std::size(words); i++)
        EXPECT_EQ(words[i].first, words[i].second) << i;
}

std::string hex(uint32_t v)
{
    char s[16];
    snprintf(s, sizeof s, "%x", v);
    return s;
}

// "name(a,b,...)" as the call log writes it.
std::string line(const std::string& name, std::vector<uint32_t> words)
{
    std::string s = name + "(";
    for (size_t i = 0; i < words.size(); i++)
        s += (i ? "," : "") + hex(words[i]);
    return s + ")";
}

std::string slot_line(uint32_t n, std::vector<uint32_t> words)
{
    return line(hex(SLOTS + n), words);
}

std::string pass_line(uint32_t msg, uint32_t wp, uint32_t lp)
{
    return line("CallWindowProcA", {PREV, HWND, msg, wp, lp});
}

struct EngineWindow : kit::guest_process {
    kit::call_log log;
    rt_callbacks cb{};
    uint32_t slot_result = 0;

    void SetUp() override
    {
        mkgame::pe_builder pe = en_test::engine_image();
        pe.imports("USER32.dll", 0xc91100,
                   {{"GetMessagePos"}, {"ScreenToClient"}, {"GetMenuItemInfoA"}, {"LoadMenuA"}, {"DrawMenuBar"}});
        ASSERT_NO_FATAL_FAILURE(start_program(pe));
        cb = log.callbacks(FRAME);
        for (uint32_t n = 0; n < 256; n += 4)
            g_wr32(CLASS + n, SLOTS + n);
        for (auto [o, h] : {std::pair{OBJ, HWND}, std::pair{CONTROL, CONTROL_HWND}}) {
            g_wr32(o, h);
            g_wr32(o + 52, CLASS);
        }
        g_wr32(OBJ + 4, PREV);
        g_wr32(OBJ + 20, MESSAGE);
        log.answer = [this](const std::string& name, const std::vector<uint32_t>&) -> uint32_t {
            if (name == "CallWindowProcA")
                return PREV_RESULT;
            if (name.rfind(SLOT_CALL, 0) == 0)
                return slot_result;
            return 0;
        };
    }
    uint32_t dispatch(uint32_t msg, uint32_t wp, uint32_t lp)
    {
        log.lines.clear();
        return wndproc(&cb, OBJ, HWND, msg, wp, lp);
    }
};

TEST_F(EngineWindow, EachMessageCallsItsSlotAndATwoPassesItOn)
{
    const uint32_t wp = 0x12345, lp = 0xffff8000, x = 0x8000, y = 0xffff; // no sign extension
    struct Case {
        uint32_t msg, wp, slot;
        std::vector<uint32_t> words; // after the object
    } cases[] = {
        {0x0003, wp, 32, {x, y}},           {0x0005, wp, 28, {x, y}},
        {0x0007, wp, 88, {wp}},        {0x0008, wp, 92, {wp}},
        {0x000f, wp, 80, {wp}},            {0x0011, wp, 16, {}},
        {0x0014, wp, 84, {wp}},      {0x001c, wp, 112, {wp}},
        {0x0021, wp, 76, {wp, x}}, {0x0024, wp, 116, {lp}},
        {0x0100, wp, 44, {wp, lp}},     {0x0101, wp, 40, {wp, lp}},
        {0x0102, wp, 36, {wp, lp}},         {0x0112, wp, 132, {wp}},
        {0x0113, wp, 24, {wp}},            {0x0116, wp, 20, {wp}},
        {0x0121, 2, 108, {}},          {0x0200, wp, 72, {x, y}},
        {0x0201, wp, 48, {x, y}},   {0x0202, wp, 52, {x, y}},
        {0x0203, wp, 56, {x, y}}, {0x0204, wp, 60, {x, y}},
        {0x0205, wp, 64, {x, y}},     {0x0206, wp, 68, {x, y}},
        {0x0211, wp, 100, {wp}},  {0x0212, wp, 104, {wp}},
        {0x0218, wp, 128, {wp}},  {0x030f, wp, 144, {}},
        {0x0310, wp, 140, {wp}}, {0x0311, wp, 136, {wp}},
        {0x03b9, wp, 152, {wp, lp}},
    };
    for (const Case& c : cases)
        for (uint32_t r : {0u, 1u, 2u}) {
            slot_result = r;
            std::vector<uint32_t> words = {OBJ};
            words.insert(words.end(), c.words.begin(), c.words.end());
            std::vector<std::string> want = {slot_line(c.slot, words)};
            if (r == 2)
                want.push_back(pass_line(c.msg, c.wp, lp));
            EXPECT_EQ(dispatch(c.msg, c.wp, lp), r == 2 ? PREV_RESULT : r) << hex(c.msg) << " result " << r;
            EXPECT_EQ(log.lines, want) << hex(c.msg) << " result " << r;
        }
}

TEST_F(EngineWindow, SystemKeysStopOnlyAtOneAndOtherMessagesFollowTheirOwnRules)
{
    for (auto [msg, slot] : {std::pair{0x0104u, 124u}, std::pair{0x0105u, 120u}})
        for (uint32_t r : {0u, 1u, 2u, 3u}) {
            slot_result = r;
            const bool stops = r == 1;
            EXPECT_EQ(dispatch(msg, 18, 0x20380001), stops ? 1u : PREV_RESULT) << hex(msg) << " " << r;
            std::vector<std::string> want = {slot_line(slot, {OBJ, 18})};
            if (!stops)
                want.push_back(pass_line(msg, 18, 0x20380001));
            EXPECT_EQ(log.lines, want);
        }
    EXPECT_EQ(dispatch(0x0002, 1, 2), 0u); // WM_DESTROY
    EXPECT_TRUE(log.lines.empty());
    EXPECT_EQ(dispatch(MESSAGE, 1, 2), 1u);
    EXPECT_TRUE(log.lines.empty());
    EXPECT_EQ(dispatch(0x0400, 1, 2), PREV_RESULT);
    EXPECT_EQ(log.lines, (std::vector<std::string>{pass_line(0x0400, 1, 2)}));
    EXPECT_EQ(dispatch(0x0121, 5, 0), 0u); // WM_ENTERIDLE from neither a menu nor a dialog
    EXPECT_TRUE(log.lines.empty());

    // Without a previous procedure nothing is passed on and the result is 0.
    g_wr32(OBJ + 4, 0);
    slot_result = 2;
    EXPECT_EQ(dispatch(0x0100, 65, 0), 0u);
    EXPECT_EQ(log.lines, (std::vector<std::string>{slot_line(44, {OBJ, 65, 0})}));
    EXPECT_EQ(dispatch(0x0400, 1, 2), 0u);
    EXPECT_TRUE(log.lines.empty());
}

TEST_F(EngineWindow, ControlMessagesGoToTheControlFoundByItsProperty)
{
    const uint32_t nmhdr = 0x2020000;
    g_wr32(nmhdr, CONTROL_HWND);
    auto answer = log.answer;
    log.answer = [&](const std::string& name, const std::vector<uint32_t>& w) -> uint32_t {
        if (name == "GetPropA")
            return w[0] == CONTROL_HWND ? CONTROL : 0;
        if (name == "GetMessagePos")
            return 0x00210011;
        if (name == "ScreenToClient") {
            g_wr32(w[1], g_rd32(w[1]) - 4);
            g_wr32(w[1] + 4, g_rd32(w[1] + 4) - 8);
        }
        return answer(name, w);
    };
    for (uint32_t r : {0u, 1u, 2u}) {
        slot_result = r;
        const uint32_t pass = r == 2 ? PREV_RESULT : r;
        // WM_NOTIFY: the control's notify slot with the message's point in its
        // client area; its 2 goes on to the previous procedure, as every slot's does.
        EXPECT_EQ(dispatch(0x004e, 7, nmhdr), pass) << r;
        std::vector<std::string> want = {line("GetPropA", {CONTROL_HWND, 0x4e3194}), line("GetMessagePos", {}),
                                         line("ScreenToClient", {CONTROL_HWND, FRAME + 72}),
                                         slot_line(148, {CONTROL, 0xd, 0x19, nmhdr}),
                                         line("GetPropA", {nmhdr, 0x4e3194})};
        if (r == 2)
            want.push_back(pass_line(0x004e, 7, nmhdr));
        EXPECT_EQ(log.lines, want) << r;

        // WM_COMMAND from a control: its command slot with the notification code.
        EXPECT_EQ(dispatch(0x0111, 0x00050009, CONTROL_HWND), pass) << r;
        want = {line("GetPropA", {CONTROL_HWND, 0x4e3194}), slot_line(156, {CONTROL, 5, 0})};
        if (r == 2)
            want.push_back(pass_line(0x0111, 0x00050009, CONTROL_HWND));
        EXPECT_EQ(log.lines, want) << r;

        // WM_DRAWITEM: the control named in the DRAWITEMSTRUCT.
        const uint32_t dis = 0x2030000;
        g_wr32(dis + 20, CONTROL_HWND);
        EXPECT_EQ(dispatch(0x002b, 0, dis), pass) << r;
        EXPECT_EQ(log.starting(SLOT_CALL), (std::vector<std::string>{slot_line(160, {CONTROL, dis})}));
    }
    // No control: WM_NOTIFY and WM_COMMAND give 0, WM_CTLCOLOR goes on.
    g_wr32(nmhdr, 0x30990);
    EXPECT_EQ(dispatch(0x004e, 7, nmhdr), 0u);
    EXPECT_TRUE(log.starting(SLOT_CALL).empty());
    EXPECT_TRUE(log.starting("CallWindowProcA").empty());
    EXPECT_EQ(dispatch(0x0111, 1, 0x30990), 0u);
    EXPECT_TRUE(log.starting("CallWindowProcA").empty());
    EXPECT_EQ(dispatch(0x0133, 1, 0x30990), PREV_RESULT);
    // WM_CTLCOLOR with a control: its colour slot's result as it is, 2 included.
    slot_result = 2;
    EXPECT_EQ(dispatch(0x0133, 1, CONTROL_HWND), 2u);
    EXPECT_TRUE(log.starting("CallWindowProcA").empty());
}

// WM_ENTERIDLE from a dialog: the dialog's idle slot runs until a message
// waits, polled into the MSG at +44 of the frame without taking it.
TEST_F(EngineWindow, ADialogsIdleSlotRunsUntilAMessageWaits)
{
    int polls = 0;
    auto answer = log.answer;
    log.answer = [&](const std::string& name, const std::vector<uint32_t>& w) -> uint32_t {
        if (name == "GetPropA")
            return w[0] == CONTROL_HWND ? CONTROL : 0;
        if (name == "PeekMessageA")
            return ++polls == 3 ? 1 : 0;
        return answer(name, w);
    };
    const std::string peek = line("PeekMessageA", {FRAME + 44, 0, 0, 0, 0});
    const std::string idle = slot_line(108, {CONTROL});
    for (uint32_t r : {0u, 1u, 2u}) {
        polls = 0;
        slot_result = r;
        EXPECT_EQ(dispatch(0x0121, 0, CONTROL_HWND), r == 2 ? PREV_RESULT : r) << r;
        std::vector<std::string> want = {line("GetPropA", {CONTROL_HWND, 0x4e3194}), peek, idle, peek, idle, peek};
        if (r == 2)
            want.push_back(pass_line(0x0121, 0, CONTROL_HWND));
        EXPECT_EQ(log.lines, want) << r;
    }
    // A handle without a dialog: nothing runs.
    EXPECT_EQ(dispatch(0x0121, 0, HWND), 0u);
    EXPECT_EQ(log.lines, (std::vector<std::string>{line("GetPropA", {HWND, 0x4e3194})}));
}

// The tracking sizes are the widths and heights of the two client areas
// once the window's frame is added on each side.
TEST_F(EngineWindow, FrameSizesAreTheAdjustedAreasWidthAndHeight)
{
    log.answer = [&](const std::string& name, const std::vector<uint32_t>& w) -> uint32_t {
        if (name == "GetMenu")
            return 0x5e0;
        if (name == "AdjustWindowRect") {
            g_wr32(w[0], g_rd32(w[0]) - 4);
            g_wr32(w[0] + 4, g_rd32(w[0] + 4) - 30);
            g_wr32(w[0] + 8, g_rd32(w[0] + 8) + 5);
            g_wr32(w[0] + 12, g_rd32(w[0] + 12) + 6);
        }
        return 0;
    };
    constexpr uint32_t INFO = 0x2030000;
    for (uint32_t k = 0; k < 11; k++)
        g_wr32(INFO + 4 * k, 0xdead0000 + k);
    EXPECT_EQ(window_frame_sizes(&cb, OBJ, INFO), 0u);
    const uint32_t want[11] = {0xdead0000, 0xdead0001, 0xdead0002, 0xdead0003, 0xdead0004, 0xdead0005,
                               109,        136,        649,        516,        0xdead000a};
    for (uint32_t k = 0; k < 11; k++)
        EXPECT_EQ(g_rd32(INFO + 4 * k), want[k]) << k;
}

TEST_F(EngineWindow, AMenuCommandCallsItsItemsFunctionOrTheMenuSlot)
{
    uint32_t item_fn = 0;
    auto answer = log.answer;
    log.answer = [&](const std::string& name, const std::vector<uint32_t>& w) -> uint32_t {
        if (name == "GetMenuItemInfoA")
            g_wr32(w[3] + 32, item_fn);
        if (name == "41e000")
            return 2;
        return answer(name, w);
    };
    slot_result = 1;
    EXPECT_EQ(dispatch(0x0111, 0x00010022, 0), 1u);
    EXPECT_EQ(log.starting(SLOT_CALL), (std::vector<std::string>{slot_line(96, {OBJ, 0x22, 1, 0})}));
    item_fn = 0x41e000;
    EXPECT_EQ(dispatch(0x0111, 0x00010022, 0), PREV_RESULT);
    EXPECT_TRUE(log.starting(SLOT_CALL).empty());
    EXPECT_EQ(log.starting("41e000"), (std::vector<std::string>{line("41e000", {1, 0x22})}));
    EXPECT_EQ(log.lines.back(), pass_line(0x0111, 0x00010022, 0));
}

// The base class's size and command handlers hand the message on to the
// previous procedure with the two 16-bit fields packed; without one they give 0.
TEST_F(EngineWindow, SizeAndCommandGoToThePreviousProcedureWithTheirFieldsPacked)
{
    log.lines.clear();
    EXPECT_EQ(wndproc_command(&cb, OBJ, 0x12345, 0x7, CONTROL_HWND), PREV_RESULT);
    EXPECT_EQ(wndproc_size(&cb, OBJ, 0x10281, 0x1e1, 2), PREV_RESULT);
    EXPECT_EQ(log.lines, (std::vector<std::string>{pass_line(0x0111, 0x72345, CONTROL_HWND),
                                                   pass_line(0x0005, 2, 0x1e10281)}));
    g_wr32(OBJ + 4, 0);
    log.lines.clear();
    EXPECT_EQ(wndproc_command(&cb, OBJ, 1, 0, 0), 0u);
    EXPECT_EQ(wndproc_size(&cb, OBJ, 1, 1, 0), 0u);
    EXPECT_TRUE(log.lines.empty());
}

// The main window: a menu resource by its 16-bit id goes to the window, which
// is then subclassed and given its property and registered message.
TEST_F(EngineWindow, TheMainWindowLoadsItsMenuByItsSixteenBitId)
{
    log.answer = [](const std::string& name, const std::vector<uint32_t>&) -> uint32_t {
        return name == "LoadMenuA" ? 0x5e0 : name == "CreateWindowExA" ? 0x30040 : name == "GetWindowLongA" ? PREV : 0;
    };
    const uint32_t o = 0x2005000;
    g_wr32(o + 8, 0x4a6a60);
    EXPECT_EQ(create_main_window(&cb, o, 0x40000, 0x4e3265, 0x4e3255, 0x02ca0000, 1, 2, 3, 4, 0, 0x3fff1, 0x400000),
              1u);
    EXPECT_EQ(log.lines.at(0), line("LoadMenuA", {0x400000, 0xfff1}));
    EXPECT_EQ(log.lines.at(1),
              line("CreateWindowExA", {0x40000, 0x4e3265, 0x4e3255, 0x02ca0000, 1, 2, 3, 4, 0, 0x5e0, 0x400000, 0}));
    EXPECT_EQ(g_rd32(o + 16), 0x5e0u);
    EXPECT_EQ(g_rd32(o), 0x30040u);
    EXPECT_EQ(g_rd32(o + 4), PREV);
}

// The application's menu hooks: the resume keeps the input mode and sets the
// menu flag, the end puts both back; the hooks at +108 and +112 run only when
// set, each with its own data word, and every one gives 0.
TEST_F(EngineWindow, TheMenuHooksSetAndClearTheMenuFlagAroundTheInputMode)
{
    log.answer = [](const std::string& name, const std::vector<uint32_t>&) -> uint32_t {
        return name == "49e108" ? 6 : 0x99;
    };
    g_wr32(OBJ + 60, 3);
    for (uint32_t n = 0; n < 4; n++) {
        g_wr32(OBJ + 100 + 4 * n, 0);
        g_wr32(OBJ + 80 + 4 * n, 0xd0 + n);
    }
    // Without their hooks the last two do nothing.
    log.lines.clear();
    EXPECT_EQ(ui_resume_6c(&cb, OBJ, 5), 0u);
    EXPECT_EQ(timer_cb_70(&cb, OBJ, 5), 0u);
    EXPECT_TRUE(log.lines.empty());

    for (uint32_t n = 0; n < 4; n++)
        g_wr32(OBJ + 100 + 4 * n, 0x41e100 + 4 * n);
    const struct {
        const char* what;
        uint32_t (*run)(const rt_callbacks*, uint32_t, uint32_t);
        uint32_t flag;
        std::vector<std::string> calls;
    } cases[] = {
        {"resume", ui_resume_64, 1,
         {line("49e108", {}), line("49e0c0", {0}), line("DrawMenuBar", {HWND}), line("41e100", {OBJ, 5, 0xd0})}},
        {"end", timer_cb_68, 0, {line("49e0c0", {6}), line("41e104", {OBJ, 5, 0xd1})}},
        {"resume by the third hook", ui_resume_6c, 1,
         {line("49e108", {}), line("49e0c0", {0}), line("DrawMenuBar", {HWND}), line("41e108", {OBJ, 5, 0xd2})}},
        {"end by the fourth hook", timer_cb_70, 0, {line("49e0c0", {6}), line("41e10c", {OBJ, 5, 0xd3})}},
    };
    for (const auto& c : cases) {
        log.lines.clear();
        g_wr32(OBJ + 64, 7);
        EXPECT_EQ(c.run(&cb, OBJ, 5), 0u) << c.what;
        EXPECT_EQ(g_rd32(OBJ + 64), c.flag) << c.what;
        EXPECT_EQ(g_rd32(OBJ + 60), 6u) << c.what;
        EXPECT_EQ(log.lines, c.calls) << c.what;
    }
}

TEST_F(EngineWindow, CloseRunsTheCloseSequenceOnlyWhenTheSlotAgrees)
{
    log.answer = [this](const std::string& name, const std::vector<uint32_t>&) -> uint32_t {
        if (name == "RemovePropA")
            return 1;
        return name.rfind(SLOT_CALL, 0) == 0 ? slot_result : 0;
    };
    slot_result = 0;
    EXPECT_EQ(dispatch(0x0010, 0, 0), 0u);
    EXPECT_EQ(log.lines, (std::vector<std::string>{slot_line(16, {OBJ})}));
    EXPECT_EQ(g_rd32(OBJ), HWND);
    slot_result = 2; // not "not handled" here: any non-zero result closes
    EXPECT_EQ(dispatch(0x0010, 0, 0), 0u);
    const std::vector<std::string> want = {
        slot_line(16, {OBJ}),
        line("ShowWindow", {HWND, 0}),
        line("RemovePropA", {HWND, 0x4e31d0}),
        line("SetWindowLongA", {HWND, 0xfffffffc, PREV}),
        line("GetParent", {HWND}),
        line("PostQuitMessage", {0}),
        line("DestroyWindow", {HWND}),
    };
    EXPECT_EQ(log.lines, want);
    EXPECT_EQ(g_rd32(OBJ), 0u);
    // A window already gone is not closed twice.
    EXPECT_EQ(dispatch(0x0010, 0, 0), 0u);
    EXPECT_EQ(log.lines, (std::vector<std::string>{slot_line(16, {OBJ})}));
}

// Disabling sets WS_DISABLED in the window's style and enabling clears it,
// leaving the other bits as they were.
TEST_F(EngineWindow, EnableClearsAndDisableSetsTheDisabledBitOnly)
{
    uint32_t style = 0x14c20000; // visible, with a neighbour bit on each side of WS_DISABLED
    log.answer = [&](const std::string& name, const std::vector<uint32_t>& w) -> uint32_t {
        if (name == "GetWindowLongA")
            return style;
        if (name == "SetWindowLongA")
            style = w[2];
        return 0;
    };
    window_enable(&cb, OBJ, 0);
    EXPECT_EQ(style, 0x1cc20000u);
    window_enable(&cb, OBJ, 1);
    EXPECT_EQ(style, 0x14c20000u);
    EXPECT_EQ(log.starting("SetWindowLongA"),
              (std::vector<std::string>{line("SetWindowLongA", {HWND, 0xfffffff0, 0x1cc20000}),
                                        line("SetWindowLongA", {HWND, 0xfffffff0, 0x14c20000})}));
}

TEST_F(EngineWindow, ActivationWithTheSameFlagTwiceDoesNothingTheSecondTime)
{
    constexpr uint32_t CD = 0xc850bc, DISPLAY = 0xc84840, MCI_MODE_PLAY = 526;
    uint32_t style = 0x02c20000; // without WS_SYSMENU
    log.answer = [&](const std::string& name, const std::vector<uint32_t>& w) -> uint32_t {
        if (name == "GetWindowLongA")
            return style;
        if (name == "SetWindowLongA")
            style = w[2];
        if (name == "4b8ad4")
            g_wr32(w[1], MCI_MODE_PLAY);
        return 0;
    };
    g_wr32(OBJ + 56, 1);
    g_wr32(EN_SAVED_SYSMENU, 0);
    auto activate = [&](uint32_t flag) {
        log.lines.clear();
        return window_activate(&cb, OBJ, flag);
    };
    EXPECT_EQ(activate(1), 2u);
    EXPECT_TRUE(log.lines.empty());

    EXPECT_EQ(activate(0), 2u);
    EXPECT_EQ(g_rd32(OBJ + 56), 0u);
    EXPECT_EQ(log.starting("SetWindowLongA"),
              (std::vector<std::string>{line("SetWindowLongA", {HWND, 0xfffffff0, 0x02ca0000})}));
    EXPECT_EQ(log.starting("4b8b40"), (std::vector<std::string>{line("4b8b40", {CD, 3})})); // the CD pauses
    EXPECT_EQ(log.lines.back(), line("4b42b8", {DISPLAY}));
    EXPECT_EQ(g_rd32(EN_CD_WAS_PLAYING), 1u);
    EXPECT_EQ(activate(0), 2u);
    EXPECT_TRUE(log.lines.empty());
    EXPECT_EQ(g_rd32(EN_CD_WAS_PLAYING), 1u);

    EXPECT_EQ(activate(1), 2u);
    EXPECT_EQ(g_rd32(OBJ + 56), 1u);
    const std::vector<std::string> want = {
        line("GetWindowLongA", {HWND, 0xfffffff0}),
        line("SetWindowLongA", {HWND, 0xfffffff0, 0x02c20000}), // the system menu goes again
        line("49eab8", {}),
        line("4b42c8", {DISPLAY}),
        line("4b8b40", {CD, 2}), // the CD resumes
        line("4931fc", {}),
    };
    EXPECT_EQ(log.lines, want);
    EXPECT_EQ(activate(1), 2u);
    EXPECT_TRUE(log.lines.empty());
}

TEST_F(EngineWindow, AnInactiveLoopDispatchesNothingUntilActivated)
{
    struct msg {
        uint32_t hwnd, message, wparam;
    };
    // What each PeekMessageA finds; an empty entry finds nothing.
    std::deque<std::vector<msg>> peeks = {{{HWND, 0x1c, 0}}, {}, {}, {}, {{HWND, 0x1c, 1}}, {}};
    int ticks = 0;
    log.answer = [&](const std::string& name, const std::vector<uint32_t>& w) -> uint32_t {
        if (name == "PeekMessageA") {
            if (peeks.empty()) {
                ADD_FAILURE() << "the loop polled on after the game was active again";
                g_wr32(EN_APP + 56, 1);
                return 0;
            }
            std::vector<msg> m = peeks.front();
            peeks.pop_front();
            if (m.empty())
                return 0;
            g_wr32(w[0], m[0].hwnd);
            g_wr32(w[0] + 4, m[0].message);
            g_wr32(w[0] + 8, m[0].wparam);
            return 1;
        }
        if (name == "4a6dcc") // the main window's handle
            return HWND;
        if (name == "4ac714") {
            ticks++;
            return g_rd32(EN_APP + 56);
        }
        if (name == "DispatchMessageA" && g_rd32(w[0] + 4) == 0x1c) // as the application's handler does
            g_wr32(EN_APP + 56, g_rd32(w[0] + 8));
        return 0;
    };
    g_wr32(EN_APP + 56, 1);
    EXPECT_EQ(game_loop_run(&cb), 1u); // the wParam of the last message read
    EXPECT_TRUE(peeks.empty());
    EXPECT_EQ(ticks, 4); // three polls while inactive, then one that returns
    EXPECT_EQ(log.starting("DispatchMessageA").size(), 2u);
    EXPECT_EQ(log.starting("TranslateMessage").size(), 2u);
    // Each poll takes any message of the thread into the frame and removes it.
    EXPECT_EQ(log.starting("PeekMessageA"), std::vector<std::string>(6, line("PeekMessageA", {FRAME, 0, 0, 0, 1})));
    // Losing the activation frees the cursor before the message is dispatched.
    EXPECT_EQ(log.starting("4b42b8"), (std::vector<std::string>{line("4b42b8", {0xc84840})}));
}

} // namespace
} // namespace windows_test
