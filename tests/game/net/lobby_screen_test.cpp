// The lobby screen's way on by the lobby's result, and the lobby lists'
// list-view class over the emulated control.
#include "game/net/lobby_screen.h"
#include "host/runtime/loader.h"
#include "kit/netui.h"

#include <gtest/gtest.h>

namespace lobby_screen_test {
namespace {

using pf_test::call;

constexpr uint32_t SCREEN = 0x47a308, LOBBY_RUN = 0x465f60;
constexpr uint32_t CTOR = 0x4a616c, ITEM_DATA = 0x4a6390, ITEM_TEXT = 0x4a641c, INSERT_COLUMN = 0x4a6480;

struct NextScreen {
    uint32_t result, next;
};
struct LobbyScreen : kit::netui_process, testing::WithParamInterface<NextScreen> {};

TEST_P(LobbyScreen, TheLobbysResultNamesTheNextScreen)
{
    // The picture's bare name goes into the image; the screen must put "data/" before it, as the
    // check at the end shows.
    g_strput(0x4e28f2, "LOBBY.PCX", 16);
    const std::pair<uint32_t, const char*> steps[] = {
        {0x4a2ea0, "background"}, {0x4a2ffc, "draw"}, {0x495b14, "present"}, {0x4a2fdc, "release"}};
    for (const auto& [a, name] : steps)
        log.stand_in_over(a, name);
    kit::stand_in_anyway(log, LOBBY_RUN, "lobby");
    std::string picture;
    // The fixture's own answer is kept so that the new one can pass on every call it doesn't name;
    // replacing it outright would leave the widget calls unanswered.
    auto widgets_answer = log.answer;
    log.answer = [&](const std::string& name, const std::vector<uint32_t>& w) -> uint32_t {
        if (name == "lobby")
            return GetParam().result;
        if (name == "background")
            picture = g_str(w.at(1), 64);
        return name == "lobby" || name == "background" || name == "draw" || name == "present" || name == "release"
                   ? 0u
                   : widgets_answer(name, w);
    };
    EXPECT_EQ(call(SCREEN), GetParam().next);
    std::vector<std::string> order;
    for (const std::string& l : log.lines)
        if (l.find('(') != std::string::npos && !isdigit(uint8_t(l[0])))
            order.push_back(l.substr(0, l.find('(')));
    // The picture is drawn and presented before the lobby runs, and released only after it
    // returns.
    EXPECT_EQ(order, (std::vector<std::string>{"background", "draw", "present", "lobby", "release"}));
    EXPECT_EQ(picture, "data/LOBBY.PCX");
}

// Results 0, 2, 3 and 5 have screens of their own. The rest, among them 0x80000000, which is
// negative as a signed number, must fall back to the title.
INSTANTIATE_TEST_SUITE_P(Cases, LobbyScreen,
                         testing::Values(NextScreen{0, LS_CONNECTION}, NextScreen{1, LS_TITLE},
                                         NextScreen{2, LS_JOIN}, NextScreen{3, LS_HOST}, NextScreen{4, LS_TITLE},
                                         NextScreen{5, LS_CAR_SELECT}, NextScreen{6, LS_TITLE},
                                         NextScreen{0x80000000, LS_TITLE}));

struct ListView : kit::dplay_process {
    kit::call_log log;
};

TEST_F(ListView, TheConstructorMakesAReportViewThroughItsClass)
{
    // The base widget's colours need class data this image has not: only its window object here.
    log.stand_in_over(0x4a3fa0, "base");
    log.answer = [](const std::string& name, const std::vector<uint32_t>& w) {
        return name == "base" ? call(0x4a6ac8, {w.at(0)}) : 0u;
    };
    log.stand_in(0x41f800, "create");
    // Entry 49 of the class table, 196 bytes in, is the one the constructor calls to create the
    // window. It has to be filled before CTOR runs.
    g_wr32(LV_CLASS + 4 * 49, 0x41f800);
    const uint32_t view = alloc(84);
    EXPECT_EQ(call(CTOR, {view, kit::GAME_HWND, 7, 0x8, 10, 20, 200, 100}), view);
    EXPECT_EQ(g_rd32(view + 52), LV_CLASS);
    // The style passed in was 0x8; the constructor adds WS_CHILD (0x40000000) and LVS_REPORT (1),
    // which gives 0x40000009.
    EXPECT_EQ(log.starting("create"), std::vector<std::string>{kit::call_line(
                                          "create", {view, kit::GAME_HWND, 7, 0x40000009, 10, 20, 200, 100})});
}

TEST_F(ListView, ItemsReadBackTheirDataAndTextsAndColumnsAreInserted)
{
    const uint32_t view = alloc(84);
    const uint32_t hwnd = win("CreateWindowExA", {0, scratch.str("SysListView32"), scratch.str(""), 0x40000001, 0, 0,
                                                  200, 100, kit::GAME_HWND, 7, 0, 0});
    ASSERT_NE(hwnd, 0u);
    // The object's first word holds its window handle. Setting it by hand ties the view to the
    // control without running the constructor.
    g_wr32(view, hwnd);
    call(INSERT_COLUMN, {view, 0, 80, scratch.str("Name"), 0});
    call(INSERT_COLUMN, {view, 0, 80, scratch.str("State"), 1});
    // Two items through the control itself: one with data, one without.
    for (uint32_t i = 0; i < 2; i++) {
        const uint32_t item = alloc(40);
        g_wr32(item, i == 0 ? 5u : 1u); // LVIF_TEXT, with LVIF_PARAM for the first
        g_wr32(item + 4, i);
        g_wr32(item + 20, scratch.str(i == 0 ? "Ada" : "Bea"));
        // Both items carry 0x1234 here, but only the first has LVIF_PARAM in its mask. The control
        // must ignore the second's value, which is why ITEM_DATA answers 0 for it below.
        g_wr32(item + 32, 0x1234);
        EXPECT_EQ(win("SendMessageA", {hwnd, 0x1007, 0, item}), i);
    }
    const uint32_t state = alloc(40);
    g_wr32(state + 8, 1);
    g_wr32(state + 20, scratch.str("ready"));
    // 0x102e is LVM_SETITEMTEXTA: the item index travels in the message, the column in the
    // structure's sub-item field at offset 8.
    win("SendMessageA", {hwnd, 0x102e, 1, state});
    EXPECT_EQ(call(ITEM_DATA, {view, 0}), 0x1234u);
    EXPECT_EQ(call(ITEM_DATA, {view, 1}), 0u) << "data never set";
    const uint32_t buffer = alloc(16);
    call(ITEM_TEXT, {view, 1, 1, buffer, 16});
    EXPECT_EQ(g_str(buffer, 16), "ready");
    // A size of 3 counts the closing zero, so "Ada" is cut to two letters.
    call(ITEM_TEXT, {view, 0, 0, buffer, 3});
    EXPECT_EQ(g_str(buffer, 16), "Ad");
}

// A column goes to the control whole: every field valid (mask 0x0f), the
// format, width, title and its own index as the sub-item.
TEST_F(ListView, AColumnGoesToTheControlWhole)
{
    kit::stand_in_anyway(log, rt_import_slot("SendMessageA"), "send");
    std::vector<uint32_t> sent; // window, message, index, then the column's mask, format, width, title, sub-item
    log.answer = [&](const std::string& name, const std::vector<uint32_t>& w) -> uint32_t {
        if (name == "send") {
            // The column structure is read while the message is being handled, since the caller
            // need not keep it afterwards. The word at offset 16, the text length, is left out of
            // the check.
            const uint32_t c = w.at(3);
            sent = {w.at(0), w.at(1), w.at(2), g_rd32(c), g_rd32(c + 4), g_rd32(c + 8), g_rd32(c + 12),
                    g_rd32(c + 20)};
        }
        return 0;
    };
    const uint32_t view = alloc(84);
    // No window exists behind this handle; it only has to turn up unchanged as the first word of
    // SendMessageA.
    g_wr32(view, 0x5150);
    const uint32_t title = scratch.str("State");
    call(INSERT_COLUMN, {view, 2, 77, title, 1});
    EXPECT_EQ(sent, (std::vector<uint32_t>{0x5150, 0x101b, 1, 0x0f, 2, 77, title, 1}));
}

} // namespace
} // namespace lobby_screen_test
