/*
 * Runs the widget functions, directly or through the guest addresses they are bound to, and checks
 * their results, the guest memory they change and the calls they make outward. The fixture starts
 * a small program image, gives four widget records a window handle and a class address, and
 * supplies callbacks whose call hook is `record`. That hook writes the call as one line of text
 * into a log, then returns whatever the test's `answer` function picks. A test therefore prepares
 * memory and answers, makes its call, and compares log lines and memory words. The log and the
 * answer last for a whole test, so steps that compare a complete log clear it first.
 */
#include "game/engine/widget_kinds.h"
#include "game/engine/widgets.h"
#include "game/engine/windows.h"
#include "host/runtime/bind.h"
#include "host/runtime/guest_mem.h"
#include "host/runtime/loader.h"
#include "kit/engine.h"
#include "kit/host.h"
#include "mkgame/pe_builder.h"

#include <cstdio>
#include <cstring>
#include <functional>
#include <gtest/gtest.h>
#include <string>
#include <vector>

namespace widgets_test {
namespace {

constexpr uint32_t A = 0x2000000, B = 0x2001000, C = 0x2002000, D = 0x2003000; // widgets in the guest heap
// Stands in for a class table: SetUp stores this address at offset 52 of the four widgets, and a
// test that expects a call through a slot writes the target there, as ButtonKeys does at CLASS +
// 212.
constexpr uint32_t CLASS = 0x2010000;
constexpr uint32_t VK_TAB = 9, VK_RETURN = 13, VK_LEFT = 0x25, VK_UP = 0x26, VK_RIGHT = 0x27, VK_DOWN = 0x28;

// Every call an engine function makes, by import name or guest address, with
// an answer chosen by the test.
struct Calls {
    std::vector<std::string> log;
    std::function<uint32_t(const std::string&, const std::vector<uint32_t>&)> answer;
};
// The hook is a plain function and has no fixture to work from, so SetUp points this at the
// running test's `Calls` before anything can be recorded.
Calls* calls;

// Import names have the form library!function and are cut after the '!', so the log says SetFocus
// without its library. An address that is no import is printed in hex without a prefix: 0x4a798c
// becomes "4a798c", which is also the string an `answer` function has to compare with.
std::string name_of(uint32_t address)
{
    if (const char* n = rt_import_name(address)) {
        const char* bang = strchr(n, '!');
        return bang ? bang + 1 : n;
    }
    char s[16];
    snprintf(s, sizeof s, "%x", address);
    return s;
}

// Logs the call before asking for the answer, so a line is present whatever the answer does. Words
// are in hex without padding, separated by commas: SetFocus with 0x30010 gives "SetFocus(30010)".
// With no `answer` set the call returns 0, which many tests rely on as "no window" or "no item
// found".
uint64_t record(void*, uint32_t address, const uint32_t* words, int count)
{
    std::vector<uint32_t> w(words, words + count);
    std::string line = name_of(address) + "(";
    for (int i = 0; i < count; i++) {
        char s[16];
        snprintf(s, sizeof s, i ? ",%x" : "%x", words[i]);
        line += s;
    }
    calls->log.push_back(line + ")");
    return calls->answer ? calls->answer(name_of(address), w) : 0;
}

// Goes through the runtime's dispatch by guest address, so it tests that the address is bound to
// the right function as well as what that function does. The vector is taken by value because the
// callee gets a pointer to its words.
uint32_t call(uint32_t address, std::vector<uint32_t> words)
{
    return uint32_t(rt_call(address, words.data(), int(words.size())));
}

struct Widgets : kit::guest_process {
    Calls c;
    // The last member is the guest frame, where functions build records they pass by address. That
    // is why 3800000 shows up as a message argument in the list view test.
    const rt_callbacks cb = {rt_mem_cb, record, nullptr, 0x3800000};
    void SetUp() override
    {
        calls = &c;
        mkgame::pe_builder pe = en_test::engine_image();
        pe.imports("USER32.dll", 0xc91000,
                   {{"GetDlgItem"}, {"SetFocus"}, {"GetFocus"}, {"GetAsyncKeyState"}, {"GetSysColor"},
                    {"InvalidateRect"}, {"SendMessageA"}});
        pe.imports("GDI32.dll", 0xc91040, {{"DeleteObject"}});
        // If the program does not start, this leaves SetUp at once, before the writes below touch
        // guest memory.
        ASSERT_NO_FATAL_FAILURE(start_program(pe));
        bind_all();
        for (uint32_t w : {A, B, C, D}) {
            // The shift binds tighter than the mask, so the handle follows from the widget
            // address: B is 0x2001000, shifted right by 8 gives 0x20010, masked gives 0x10, and
            // the handle is 0x30010. Tests use these handles as literals, so changing A to D or
            // this formula breaks the expected strings.
            g_wr32(w, 0x30000 + (w >> 8 & 0xff0)); // A 0x30000, B 0x30010, ...
            g_wr32(w + 52, CLASS);
        }
    }
    // The order is up, down, left, right, back-tab, tab. A shorter list is padded with 0, meaning
    // no link, so {B} sets an up link and nothing else.
    void links(uint32_t w, std::vector<uint32_t> l)
    {
        l.resize(6);
        const en_wg_links r = {l[0], l[1], l[2], l[3], l[4], l[5]};
        en_wg_set_nav_links(&cb, w, r);
    }
    // Windows listed here answer GetWindowLongA(GWL_STYLE) with WS_DISABLED.
    void disabled(std::vector<uint32_t> hwnds, uint32_t shift = 0)
    {
        c.answer = [hwnds, shift](const std::string& n, const std::vector<uint32_t>& w) -> uint32_t {
            if (n == "GetWindowLongA")
                for (uint32_t h : hwnds)
                    if (h == w[0])
                        return 0x08000000;
            if (n == "GetAsyncKeyState")
                return shift;
            return 0;
        };
    }
    bool focused() const
    {
        // Compares the start of the line, so any SetFocus counts whichever window it names. It
        // scans the whole log, including lines left by earlier steps of the same test.
        for (auto& l : c.log)
            if (l.rfind("SetFocus", 0) == 0)
                return true;
        return false;
    }
};

// The links are chosen so that back-tab and tab lead to different widgets: with the shift reply at
// 0x8000 the Tab key goes to D, handle 30030, and with 0 it goes to C, handle 30020.
TEST_F(Widgets, EachArrowAndTabFollowsItsLink)
{
    links(A, {B, C, D, B, D, C}); // up, down, left, right, back-tab, tab
    struct Case {
        uint32_t key, shift;
        std::string focus;
    } cases[] = {{VK_UP, 0, "SetFocus(30010)"},   {VK_DOWN, 0, "SetFocus(30020)"},
                 {VK_LEFT, 0, "SetFocus(30030)"}, {VK_RIGHT, 0, "SetFocus(30010)"},
                 {VK_TAB, 0x8000, "SetFocus(30030)"}, {VK_TAB, 0, "SetFocus(30020)"}};
    for (const Case& k : cases) {
        c.log.clear();
        disabled({}, k.shift);
        EXPECT_EQ(navigate_widgets(&cb, A, k.key), 0u);
        // SetFocus is expected next to last because one more call follows it. This check comes
        // first so that indexing two back from the end stays inside the log.
        ASSERT_GE(c.log.size(), 2u);
        EXPECT_EQ(c.log.end()[-2], k.focus) << "key " << k.key << " shift " << k.shift;
    }
}

// Tells two results apart: 0 means the key was consumed, even if the focus stayed where it was,
// and 2 means it was not handled. A link back to the starting widget gives 0 without a SetFocus; a
// missing link or a key that does not navigate gives 2.
TEST_F(Widgets, NavigationStopsWithoutAMoveWhereTheLinksSaySo)
{
    links(A, {0, 0, 0, 0, 0, A}); // tab points at itself
    EXPECT_EQ(navigate_widgets(&cb, A, VK_TAB), 0u);
    EXPECT_FALSE(focused());
    EXPECT_EQ(navigate_widgets(&cb, A, VK_UP), 2u); // no up link
    EXPECT_EQ(navigate_widgets(&cb, A, 'X'), 2u);

    // A chain of disabled widgets that leads back to the start.
    links(A, {B});
    links(B, {C});
    links(C, {A});
    // With B and C disabled the walk goes A, B, C and is back at A, so it ends without a move.
    // Leaving C enabled, as in the next step, makes it stop there and focus 30020.
    disabled({0x30010, 0x30020});
    c.log.clear();
    EXPECT_EQ(navigate_widgets(&cb, A, VK_UP), 0u);
    EXPECT_FALSE(focused());

    // A disabled widget is skipped for the next one along.
    disabled({0x30010});
    EXPECT_EQ(navigate_widgets(&cb, A, VK_UP), 0u);
    EXPECT_EQ(c.log.end()[-2], "SetFocus(30020)");
}

TEST_F(Widgets, TheLockOrNoLinksLeaveEveryKeyUnhandled)
{
    for (uint32_t key : {VK_TAB, VK_LEFT, VK_UP, VK_RIGHT, VK_DOWN})
        EXPECT_EQ(navigate_widgets(&cb, A, key), 2u); // navigation flag clear
    links(A, {B, B, B, B, B, B});
    widget_lock_set(&cb, 1);
    for (uint32_t key : {VK_TAB, VK_LEFT, VK_UP, VK_RIGHT, VK_DOWN})
        EXPECT_EQ(navigate_widgets(&cb, A, key), 2u);
    // An empty log shows that both refusals come before any outside call, even before the shift
    // key is read for Tab or a window's style is looked up.
    EXPECT_TRUE(c.log.empty());
}

// The chain runs A, B, C, B and so on without returning to A, so the check for the starting widget
// cannot end it and a limit on hops has to. The test checks that the walk ends with a SetFocus and
// the result 0; it does not count the hops.
TEST_F(Widgets, AnEndlessDisabledLoopGivesTheFocusAfterTwoHundredHops)
{
    links(A, {B});
    links(B, {C});
    links(C, {B});
    disabled({0x30010, 0x30020});
    EXPECT_EQ(navigate_widgets(&cb, A, VK_UP), 0u);
    EXPECT_TRUE(focused());
}

TEST_F(Widgets, ActivationCallsTheMemberHandlerBeforeThePlainOne)
{
    // Only BN_CLICKED activates.
    EXPECT_EQ(activate_widget(&cb, A, 1, 7), 0u);
    EXPECT_TRUE(c.log.empty());
    EXPECT_EQ(activate_widget(&cb, A, 0, 7), 0u); // no handler

    en_wg_set_plain(&cb, button_widget{A}.handler(), 0x401100);
    EXPECT_EQ(activate_widget(&cb, A, 0, 7), 1u);
    // The plain function gets the widget, the notification code, the caller's last argument and
    // the widget once more.
    EXPECT_EQ(c.log, std::vector<std::string>({"401100(2000000,0,7,2000000)"}));

    // A member handler with a target but no function is no handler: the plain one runs.
    c.log.clear();
    en_wg_set_member(&cb, button_widget{A}.handler(), {D, 0, 8, 0x77});
    // Written straight into the field because the plain setters clear the target, as
    // HandlerSettersReturnTheThirdWordAndClearTheTarget checks, and this case needs target and
    // plain function present together.
    button_widget{A}.handler().plain() = 0x401100;
    EXPECT_EQ(activate_widget(&cb, A, 0, 7), 1u);
    EXPECT_EQ(c.log, std::vector<std::string>({"401100(2000000,0,7,2000000)"}));

    c.log.clear();
    EXPECT_EQ(en_wg_set_member(&cb, button_widget{A}.handler(), {D, 0x401200, 8, 0x77}), 0x77u);
    button_widget{A}.handler().plain() = 0x401100; // both present
    c.answer = [](const std::string& n, const std::vector<uint32_t>&) { return n == "401200" ? 0x401300u : 0u; };
    EXPECT_EQ(activate_widget(&cb, A, 0, 7), 1u);
    // A member handler takes two calls. The first goes to the thunk with the adjusted object, D +
    // 8 = 2003008, and the address of the handler's words, A + 92 = 200005c. It returns the
    // function to run, here 401300, which is then called with the adjusted object and the widget.
    // The plain function 401100 is set as well but does not appear, so the member handler wins.
    EXPECT_EQ(c.log, std::vector<std::string>({"401200(2003008,200005c,2003008,2000000)",
                                               "401300(2003008,2000000,2003008,2000000)"}));
}

// The names cross over: `widget_fire_a` with code 2 runs the event2 handler and `widget_fire_b`
// with code 1 runs event1. Another code, or a widget without a handler such as B, returns 0 and
// logs nothing.
TEST_F(Widgets, ListEventsFireTheirOwnHandlers)
{
    en_wg_set_plain(&cb, list_widget{A}.event1(), 0x401100);
    en_wg_set_plain(&cb, list_widget{A}.event2(), 0x401200);
    EXPECT_EQ(widget_fire_a(&cb, A, 2, 5), 1u);
    EXPECT_EQ(widget_fire_b(&cb, A, 1, 6), 1u);
    EXPECT_EQ(widget_fire_a(&cb, A, 3, 5), 0u);
    EXPECT_EQ(widget_fire_b(&cb, B, 1, 5), 0u);
    EXPECT_EQ(c.log, std::vector<std::string>({"401200(2000000,2,5,2000000)", "401100(2000000,1,6,2000000)"}));

    c.log.clear();
    en_wg_set_member(&cb, list_widget{A}.event2(), {D, 0x401300, 4, 0});
    c.answer = [](const std::string& n, const std::vector<uint32_t>&) { return n == "401300" ? 0x401400u : 0u; };
    EXPECT_EQ(widget_fire_a(&cb, A, 2, 5), 1u);
    // The same two-step member call as for a button, but on event2's own words: D + 4 = 2003004 is
    // the object and A + 108 = 200006c the address of the thunk word.
    EXPECT_EQ(c.log, std::vector<std::string>({"401300(2003004,200006c,2003004,2000000)",
                                               "401400(2003004,2000000,2003004,2000000)"}));
}

TEST_F(Widgets, AThreeStateButtonCyclesItsStateOnEachClick)
{
    button_set_style(&cb, A, 0x4000000c, 0); // bits 2 and 3
    EXPECT_EQ(g_rd32(button_widget(A).state_count().address()), 3u);
    // The style handed on has its low four bits replaced by 0xb, the owner-draw button type, so
    // 4000000c becomes 4000000b. The original bits 2 and 3 matter to the widget itself and give it
    // three states.
    EXPECT_EQ(c.log, std::vector<std::string>({"4a4440(2000000,4000000b,0)"}));
    std::vector<uint32_t> seen;
    // Four clicks on three states are enough to see the wrap: the state goes from 0 to 1, 2, back
    // to 0 and then 1. Each click first invalidates the window and then passes the notification
    // on.
    for (int i = 0; i < 4; i++) {
        widget_cycle_input(&cb, A, 0, 9);
        seen.push_back(en_wg_get_c4(&cb, A));
    }
    EXPECT_EQ(seen, std::vector<uint32_t>({1, 2, 0, 1}));
    EXPECT_EQ(c.log.back(), "4a4484(2000000,0,9)");
    EXPECT_EQ(c.log.end()[-2], "InvalidateRect(30000,0,0)");

    // Another notification, or a button without bit 2, keeps its state.
    widget_cycle_input(&cb, A, 1, 9);
    button_set_style(&cb, B, 8, 1);
    widget_cycle_input(&cb, B, 0, 9);
    EXPECT_EQ(en_wg_get_c4(&cb, A), 1u);
    EXPECT_EQ(en_wg_get_c4(&cb, B), 0u);

    // A record whose count was never set does not divide by zero.
    g_wr8(button_widget(C).button_style().address(), 4);
    widget_cycle_input(&cb, C, 0, 9);
    EXPECT_EQ(en_wg_get_c4(&cb, C), 0u);
}

TEST_F(Widgets, StateRedrawAndButtonState)
{
    widget_highlight(&cb, A, 0);
    EXPECT_TRUE(c.log.empty());
    widget_highlight(&cb, A, 2);
    EXPECT_EQ(c.log, std::vector<std::string>({"InvalidateRect(30000,0,0)"}));
    c.answer = [](const std::string&, const std::vector<uint32_t>&) { return 0x283u; };
    // Bit 0 of the BM_GETSTATE reply is dropped and the other bits are kept: 0x283 comes back as
    // 0x282.
    EXPECT_EQ(button_state(&cb, A), 0x282u);
    EXPECT_EQ(c.log.back(), "SendMessageA(30000,f2,0,0)");
}

TEST_F(Widgets, ButtonKeys)
{
    // Fills slot 212 of the class table that SetUp gave the widgets, so a call through the
    // widget's class shows up in the log as 401500.
    g_wr32(CLASS + 212, 0x401500);
    EXPECT_EQ(button_key(&cb, A, VK_RETURN, 0), 0u);
    EXPECT_EQ(c.log, std::vector<std::string>({"401500(2000000,0,2010000,2000000)", "SendMessageA(30000,f5,0,0)"}));
    EXPECT_EQ(button_key(&cb, A, ' ', 0), 0u);
    EXPECT_EQ(button_key(&cb, A, 'A', 0), 2u);

    c.log.clear();
    EXPECT_EQ(dialog_key(&cb, A, VK_RETURN, 3, 4), 0u);
    EXPECT_EQ(dialog_key(&cb, A, ' ', 3, 4), 0u);
    dialog_key(&cb, A, VK_TAB, 3, 4);
    // Enter calls the class slot, here with 1 as its second word where `button_key` passes 0.
    // Space returns 0 and makes no call, which is why there is no line for it, and Tab goes on to
    // 4a798c with its remaining arguments unchanged.
    EXPECT_EQ(c.log, std::vector<std::string>({"401500(2000000,1)", "4a798c(2000000,9,3,4)"}));

    // Enter fires the handler; without one the key goes to navigation.
    c.log.clear();
    button_key_activate(&cb, A, VK_RETURN, 5);
    en_wg_set_plain(&cb, button_widget{A}.handler(), 0x401100);
    EXPECT_EQ(button_key_activate(&cb, A, VK_RETURN, 5), 0u);
    button_key_activate(&cb, A, VK_DOWN, 5);
    // The handler gets the key, d, where a click would pass the notification code, and 0 after it.
    // The arrow key goes to 4a798c even though a handler is set by then, so it is the key that
    // decides and not just the handler.
    EXPECT_EQ(c.log, std::vector<std::string>({"4a798c(2000000,d,5,2000000)", "401100(2000000,d,0,2000000)",
                                               "4a798c(2000000,28,5,2000000)"}));
}

TEST_F(Widgets, ACreatedControlIsSubclassedAndKeepsItsIdentifier)
{
    g_wr32(EN_WINDOW_INSTANCE, 0x400000);
    // Offset 8 holds the window procedure to install. The one it replaces, 0x3f00010 in this test,
    // is saved at offset 4.
    g_wr32(A + 8, 0x4a6a60);
    c.answer = [](const std::string& n, const std::vector<uint32_t>&) {
        return n == "CreateWindowExA" ? 0x30050u : n == "GetWindowLongA" ? 0x3f00010u : 0u;
    };
    EXPECT_EQ(control_create(&cb, A, 0x4e1000, 0x30010, 12, 0x4e1010, 0x50000000, 1, 2, 3, 4), 0u);
    EXPECT_EQ(g_rd32(widget(A).id().address()), 12u);
    EXPECT_EQ(g_rd32(A), 0x30050u);
    EXPECT_EQ(g_rd32(A + 4), 0x3f00010u);
    EXPECT_EQ(g_rd32(widget(A).dialog_item().address()), 0u);
    // GetDlgItem is asked first, and its 0 is what leads to a new window being created. Index
    // fffffffc is -4, GWL_WNDPROC: the old procedure is read before the new one is set, or it
    // would be lost. SetPropA then ties the widget address to the window, which is how GetPropA
    // can lead from a handle back to its widget.
    EXPECT_EQ(c.log, std::vector<std::string>({"GetDlgItem(30010,c)",
                                               "CreateWindowExA(0,4e1000,4e1010,50000000,1,2,3,4,30010,c,400000,0)",
                                               "GetWindowLongA(30050,fffffffc)",
                                               "SetWindowLongA(30050,fffffffc,4a6a60)",
                                               "SetPropA(30050,4e31b2,2000000)"}));
    // Without an `answer` GetDlgItem and CreateWindowExA both return 0, so creation fails: the
    // result is 1, and the handle 30050 from the first half is replaced by 0.
    c.answer = nullptr;
    EXPECT_EQ(control_create(&cb, A, 0x4e1000, 0x30010, 12, 0x4e1010, 0, 1, 2, 3, 4), 1u);
    EXPECT_EQ(g_rd32(A), 0u);
}

// GetDlgItem finds an existing window and GetPropA names D as the parent's object, whose word at
// offset 84 marks it modal. The control is adopted, so the zero class, text, style and size are
// not used, and `dialog_item` records that the dialog owns the window.
TEST_F(Widgets, AControlOfAModalDialogIsAdoptedAndLeftToTheDialog)
{
    g_wr32(D + 84, 1); // the parent's object is a modal dialog
    g_wr32(widget(A).brush().address(), 0x1100);
    c.answer = [](const std::string& n, const std::vector<uint32_t>&) {
        return n == "GetDlgItem" ? 0x30060u : n == "GetPropA" ? D : 0u;
    };
    EXPECT_EQ(control_create(&cb, A, 0, 0x30010, 12, 0, 0, 0, 0, 0, 0), 0u);
    EXPECT_EQ(g_rd32(widget(A).dialog_item().address()), 1u);
    EXPECT_EQ(g_rd32(A), 0x30060u);

    c.log.clear();
    c.answer = [](const std::string& n, const std::vector<uint32_t>& w) { return n == "4a6b10" ? w[0] : 0u; };
    EXPECT_EQ(destroy_widget_record(&cb, A, 3), A);
    EXPECT_EQ(g_rd32(A), 0u);
    EXPECT_EQ(g_rd32(A + 52), WG_BASE_CLASS);
    // No DestroyWindow is in this list: the widget forgets its handle but leaves the window to the
    // dialog. The brush does belong to the widget and is deleted.
    EXPECT_EQ(c.log, std::vector<std::string>({"DeleteObject(1100)", "4a6c98(2000000,1)", "4a6b10(2000000,1)",
                                               "4aa39c(2000000)"}));
}

TEST_F(Widgets, ArraysAreDestroyedThroughTheirBlockHeader)
{
    // Plays the array helper 4a9ff8, which returns the start of the block, four bytes below the
    // first element: 2001000 becomes 2000ffc. That address, not the element's, must go to the call
    // that follows, while the functions themselves still return B.
    c.answer = [](const std::string& n, const std::vector<uint32_t>& w) { return n == "4a9ff8" ? w[0] - 4 : 0u; };
    EXPECT_EQ(destroy_widget_record(&cb, B, 4), B);
    EXPECT_EQ(widget_delete(&cb, B, 4), B);
    EXPECT_EQ(c.log, std::vector<std::string>({"4a9ff8(2001000,4e595c)", "4aa018(2000ffc)",
                                               "4a9ff8(2001000,4e5920)", "4aa39c(2000ffc)"}));

    c.log.clear();
    EXPECT_EQ(destroy_array_block(&cb, 0, 0x4e595c), 0u);
    // The word just below the first element holds the element count, so the helper call gets B, 3
    // and the element routine, and the result is B - 4. The null pointer before it returned 0 and
    // left no line in the log.
    g_wr32(B - 4, 3);
    EXPECT_EQ(destroy_array_block(&cb, B, 0x4e595c), B - 4);
    EXPECT_EQ(c.log, std::vector<std::string>({"4c156c(2001000,3,4e595c)"}));
}

TEST_F(Widgets, TheBaseConstructorTakesTheSystemColours)
{
    // The slot is written in the base class table and not in CLASS, which SetUp stored in B. The
    // call to 401600 thus shows that the constructor works with the base class's table and not
    // with what the record held before.
    g_wr32(WG_BASE_CLASS + 184, 0x401600); // the widget class's own table
    c.answer = [](const std::string& n, const std::vector<uint32_t>& w) {
        return n == "GetSysColor" ? 0xc0c000u + w[0] : 0u;
    };
    // A stale brush value makes the reset visible. It becomes 0 and the log has no DeleteObject,
    // so the constructor treats the old word as garbage and not as a brush to release.
    g_wr32(widget(B).brush().address(), 5);
    EXPECT_EQ(widget_base_create(&cb, B, 0), B);
    EXPECT_EQ(g_rd32(widget(B).text_colour().address()), 0xc0c012u);
    EXPECT_EQ(g_rd32(widget(B).face_colour().address()), 0xc0c00fu);
    EXPECT_EQ(g_rd32(widget(B).brush().address()), 0u);
    EXPECT_EQ(g_rd32(widget(B).bk_mode().address()), 2u);
    EXPECT_EQ(c.log, std::vector<std::string>({"4a6ac8(2001000)", "GetSysColor(12)", "GetSysColor(f)",
                                               "401600(2001000,c0c00f)"}));
}

TEST_F(Widgets, FocusShowAndEnabled)
{
    c.answer = [](const std::string& n, const std::vector<uint32_t>&) {
        return n == "SetFocus" ? 0x30020u : n == "GetPropA" ? C : n == "GetFocus" ? 0x30010u : 0u;
    };
    // SetFocus returns the window that had the focus before, and its property gives the widget:
    // 30020 leads to C. The result is therefore the previous widget and not the one just focused.
    EXPECT_EQ(focus_widget(&cb, A), C);
    EXPECT_EQ(has_focus(&cb, A), 0u);
    EXPECT_EQ(has_focus(&cb, B), 1u);
    show_window(&cb, B, 5);
    EXPECT_EQ(c.log.back(), "ShowWindow(30010,5)");
    invalidate(&cb, B, 0x2100000, 1);
    EXPECT_EQ(c.log.back(), "InvalidateRect(30010,2100000,1)");
    disabled({0x30000});
    EXPECT_EQ(is_window_enabled(&cb, A), 0u);
    EXPECT_EQ(is_window_enabled(&cb, B), 1u);

    c.log.clear();
    EXPECT_EQ(widget_focus_on_activate(&cb, A), 2u);
    g_wr32(widget(A).focus_on_activate().address(), 1);
    EXPECT_EQ(widget_focus_on_activate(&cb, A), 2u);
    // One line for two calls: the first ran while the flag was 0 and called nothing. Both return
    // 2, so the result does not tell whether the focus was taken.
    EXPECT_EQ(c.log, std::vector<std::string>({"4a6f80(2000000)"}));
}

// The count at offset 330908 is 2 and the device words start at offset 732. The calls number the
// devices from 1, while the index left at offset 716 counts from 0, so it ends at 1, with the last
// device word, 0x222, at offset 0.
TEST_F(Widgets, PagesEachReleasesEveryJoystickDevice)
{
    const uint32_t o = 0x2100000;
    g_wr32(o + 330908, 2);
    g_wr32(o + 732, 0x111);
    g_wr32(o + 736, 0x222);
    EXPECT_EQ(pages_each(&cb, o), o);
    EXPECT_EQ(c.log, std::vector<std::string>({"4a7c94(2100000,1)", "4a7c94(2100000,2)"}));
    EXPECT_EQ(g_rd32(o + 716), 1u);
    EXPECT_EQ(g_rd32(o), 0x222u);
}

// The accessors, through their bindings.
TEST_F(Widgets, NavigationLinksAreSetOnlyWhenOneIsGiven)
{
    // The six words after the widget are links 0 to 5, so B is link 0 and C link 5. One non-zero
    // link is enough to set the navigation flag. Index 6 is out of range and reads as 0.
    EXPECT_EQ(call(0x4a70ac, {A, B, 0, 0, 0, 0, C}), A);
    EXPECT_EQ(g_rd32(widget(A).nav_flag().address()), 1u);
    EXPECT_EQ(call(0x4a70fc, {A, 0}), B);
    EXPECT_EQ(call(0x4a70fc, {A, 5}), C);
    EXPECT_EQ(call(0x4a70fc, {A, 6}), 0u);
    EXPECT_EQ(call(0x4a70ac, {A}), A); // missing words are 0: no link
    EXPECT_EQ(g_rd32(widget(A).nav_flag().address()), 0u);
    EXPECT_EQ(call(0x4a70fc, {A, 5}), C); // the links stay
}

// The three handlers keep their words in different orders, so each setter pair is checked against
// its own offsets. The plain setter has to clear the target because a complete member handler is
// preferred on activation; a target left behind could keep the new plain function from running.
TEST_F(Widgets, HandlerSettersReturnTheThirdWordAndClearTheTarget)
{
    // Where each handler's words lie in the widget: a plain function, or a
    // member handler {thunk, this offset, third word} with its target.
    struct handler_words {
        uint32_t plain, target, thunk, offset, third;
    };
    struct Case {
        uint32_t member, plain;
        handler_words at;
    } cases[] = {{0x4a4458, 0x4a4478, {88, 84, 92, 96, 100}},
                 {0x4a593c, 0x4a595c, {84, 100, 88, 92, 96}},
                 {0x4a5968, 0x4a5988, {104, 120, 108, 112, 116}}};
    for (const Case& k : cases) {
        EXPECT_EQ(call(k.member, {B, D, 0x401200, 8, 0x99}), 0x99u);
        EXPECT_EQ(g_rd32(B + k.at.target), D);
        EXPECT_EQ(g_rd32(B + k.at.thunk), 0x401200u);
        EXPECT_EQ(g_rd32(B + k.at.offset), 8u);
        EXPECT_EQ(g_rd32(B + k.at.third), 0x99u);
        EXPECT_EQ(call(k.plain, {B, 0x401100}), 0u);
        EXPECT_EQ(g_rd32(B + k.at.target), 0u);
        EXPECT_EQ(g_rd32(B + k.at.plain), 0x401100u);
    }
}

TEST_F(Widgets, FieldAccessors)
{
    g_wr32(A + 4, 0x2200000);
    g_wr32(0x2200000 + 16, 0x5555);
    g_wr32(A + 12, 0x7777);
    // The cases run in order on the same widget, and the setters' effects are read back after the
    // loop. Accessor 0x4a2e2c with index 2 reads byte 16 of the block that A + 4 points to. Setter
    // 0x4a4de0 stores its values in descending order, the first at offset 208 and the second at
    // 204.
    struct Case {
        uint32_t address;
        std::vector<uint32_t> words;
        uint32_t result;
    } cases[] = {{0x4a2e28, {A}, A + 4},
                 {0x4a2e2c, {A, 2}, 0x5555},
                 {0x4a2ff0, {}, 0},
                 {0x4a2ff4, {A}, 0x30000},
                 {0x4a6dcc, {A}, 0x30000},
                 {0x4a2ff8, {A}, 0x2200000},
                 {0x4a6dd4, {A}, 0x7777},
                 {0x4a4168, {A, 0x11}, 1},
                 {0x4a4174, {A, 0x22}, 1},
                 {0x4a41ac, {A, 0x33}, 1},
                 {0x4a41b8, {A, 0x44}, 0},
                 {0x4a4de0, {A, 0x55, 0x66}, 0},
                 {0x4a6b78, {0x400000}, 0},
                 {0x4a7110, {3}, 0}};
    for (const Case& k : cases)
        EXPECT_EQ(call(k.address, k.words), k.result) << std::hex << k.address;
    EXPECT_EQ(g_rd32(A + 60), 0x11u);
    EXPECT_EQ(g_rd32(A + 64), 0x22u);
    EXPECT_EQ(g_rd32(A + 68), 0x33u);
    EXPECT_EQ(g_rd32(A + 72), 0x44u);
    EXPECT_EQ(g_rd32(A + 208), 0x55u);
    EXPECT_EQ(g_rd32(A + 204), 0x66u);
    EXPECT_EQ(g_rd32(EN_WINDOW_INSTANCE), 0x400000u);
    EXPECT_EQ(g_rd32(EN_WIDGET_LOCK), 3u);
    g_wr32(0xbdfb24, 0x400000);
    EXPECT_EQ(call(0x4a8f40, {}), 0x400000u);
}

TEST_F(Widgets, GlobalsAndResets)
{
    call(0x4a2e38, {});
    EXPECT_EQ(g_rd32(0xc8b9f0), 0x4e84acu);
    g_wr32(0x4e91e8, 0x2300000);
    // Puts a node at the head of a linked list: the node's first word takes the old head
    // 0x2300000, and the global then points to the node.
    call(0x4a2e43, {0x2300100});
    EXPECT_EQ(g_rd32(0x4e91e8), 0x2300100u);
    EXPECT_EQ(g_rd32(0x2300100), 0x2300000u);

    // Filling with ff shows what a reset touches: cleared fields read 0, and words it must leave,
    // such as those at 16 and 40, still read ffffffff. Two reads joined by | give 0 just when both
    // are 0.
    g_fill(C, 0xff, 2048);
    EXPECT_EQ(call(0x4a2e60, {C}), C);
    EXPECT_EQ(g_rd32(C + 16), 0xffffffffu);
    EXPECT_EQ(g_rd32(C + 20) | g_rd32(C + 36), 0u);
    EXPECT_EQ(g_rd32(C + 40), 0xffffffffu);
    EXPECT_EQ(g_rd32(C + 48), 0x4e58fcu);
    EXPECT_EQ(call(0x4a3620, {C}), C);
    EXPECT_EQ(g_rd32(C + 1700) | g_rd32(C + 1716) | g_rd32(C + 664), 0u);
    EXPECT_EQ(g_rd32(C + 668), 6u);
    EXPECT_EQ(g_rd32(C + 672), 10u);
    EXPECT_EQ(g_rd32(C + 1720), 0xffffffffu);
}

TEST_F(Widgets, KeyStatesAndBindingTables)
{
    g_fill(D + 676, 0x80, 256);
    call(0x4a3d88, {D});
    EXPECT_EQ(g_rd8(D + 676 + 255), 0u);
    EXPECT_EQ(call(0x4a3e24, {D}), 0u); // none, the same as index 0
    // Two neighbouring keys are marked as down, and 200 as the answer shows that the search
    // returns the lowest index.
    g_wr8(D + 676 + 200, 0x80);
    g_wr8(D + 676 + 201, 0x80);
    EXPECT_EQ(call(0x4a3e24, {D}), 200u);

    // The table for kind 1 has two bytes per action, so action 3 starts at byte 6; the second byte
    // differs to show that the first is taken. The other tables have one byte per action. Kinds 3
    // and 5 give 0 for this action.
    g_wr8(0xa81e4c + 2 * 3, 0x1e);
    g_wr8(0xa81e4c + 2 * 3 + 1, 0x1f);
    g_wr8(0xa8204c + 3, 4);
    g_wr8(0xa823fc + 3, 49);
    g_wr8(0xa8247c + 3, 17);
    const std::pair<uint32_t, uint32_t> cases[] = {{1, 0x1e}, {2, 4}, {3, 0}, {4, 49}, {5, 0}};
    for (auto [kind, want] : cases)
        EXPECT_EQ(call(0x4a8fe8, {kind, 3}), want) << kind;
    // Each reader of action 3's binding takes its own table: the live mouse one,
    // the live joystick one and the joystick one being edited.
    const std::pair<uint32_t, uint32_t> readers[] = {{0x4a2214, 4}, {0x4a2758, 49}, {0x4a27c8, 17}};
    for (auto [address, want] : readers)
        EXPECT_EQ(call(address, {3}), want) << std::hex << address;
}

TEST_F(Widgets, EachMessageFunctionSendsItsOneMessage)
{
    // The expected text fixes which argument goes into wParam and which into lParam.
    // `trackbar_range` packs both limits into one word, the minimum low and the maximum high: -1
    // and 100 give ffff and 64, so 64ffff, with the redraw flag in wParam.
    const struct {
        std::function<uint32_t(const rt_callbacks*)> send;
        const char* want;
    } cases[] = {
        {[](auto cb) { return sm_f0(cb, A); }, "SendMessageA(30000,f0,0,0)"},
        {[](auto cb) { return sm_f1(cb, A, 1); }, "SendMessageA(30000,f1,1,0)"},
        {[](auto cb) { return sm_f2(cb, A); }, "SendMessageA(30000,f2,0,0)"},
        {[](auto cb) { return sm_f3(cb, A, 1); }, "SendMessageA(30000,f3,1,0)"},
        {[](auto cb) { return button_click(cb, A); }, "SendMessageA(30000,f5,0,0)"},
        {[](auto cb) { return edit_limit_text(cb, A, 0x12); }, "SendMessageA(30000,c5,0,12)"},
        {[](auto cb) { return combo_add(cb, A, 0x500); }, "SendMessageA(30000,143,0,500)"},
        {[](auto cb) { return combo_get(cb, A); }, "SendMessageA(30000,147,0,0)"},
        {[](auto cb) { return combo_set(cb, A, 2); }, "SendMessageA(30000,14e,2,0)"},
        {[](auto cb) { return list_add(cb, A, 0x500); }, "SendMessageA(30000,180,0,500)"},
        {[](auto cb) { return list_insert(cb, A, 2, 0x500); }, "SendMessageA(30000,181,2,500)"},
        {[](auto cb) { return list_delete(cb, A, 2); }, "SendMessageA(30000,182,2,0)"},
        {[](auto cb) { return list_reset(cb, A); }, "SendMessageA(30000,184,0,0)"},
        {[](auto cb) { return list_set_cursel(cb, A, 2); }, "SendMessageA(30000,186,2,0)"},
        {[](auto cb) { return list_count(cb, A); }, "SendMessageA(30000,18b,0,0)"},
        {[](auto cb) { return list_item_data(cb, A, 2); }, "SendMessageA(30000,199,2,0)"},
        {[](auto cb) { return list_find_exact(cb, A, 3, 0x500); }, "SendMessageA(30000,1a2,3,500)"},
        {[](auto cb) { return trackbar_get(cb, A); }, "SendMessageA(30000,400,0,0)"},
        {[](auto cb) { return trackbar_set(cb, A, 1, 0x40); }, "SendMessageA(30000,405,1,40)"},
        {[](auto cb) { return trackbar_range(cb, A, 0xffffffff, 100, 1); }, "SendMessageA(30000,406,1,64ffff)"},
        {[](auto cb) { return trackbar_ticks(cb, A, 10, 0); }, "SendMessageA(30000,414,a,0)"},
        {[](auto cb) { return trackbar_page(cb, A, 5); }, "SendMessageA(30000,415,0,5)"},
        {[](auto cb) { return sm_1001(cb, A, 0xff); }, "SendMessageA(30000,1001,0,ff)"},
        {[](auto cb) { return listview_item_count(cb, A); }, "SendMessageA(30000,1004,0,0)"},
        {[](auto cb) { return listview_ensure_visible(cb, A, 4, 1); }, "SendMessageA(30000,1013,4,1)"},
        {[](auto cb) { return sm_1024(cb, A, 0xff); }, "SendMessageA(30000,1024,0,ff)"},
        {[](auto cb) { return sm_1026(cb, A, 0xff); }, "SendMessageA(30000,1026,0,ff)"},
        {[](auto cb) { return window_get_text(cb, A, 0x500, 64); }, "SendMessageA(30000,d,40,500)"},
        {[](auto cb) { return widget_set_label(cb, A, 0x500); }, "SendMessageA(30000,c,0,500)"},
        {[](auto cb) { return list_get_cursel(cb, A); }, "SendMessageA(30000,188,0,0)"},
        {[](auto cb) { return list_text(cb, A, 2, 0x500); }, "SendMessageA(30000,189,2,500)"},
        {[](auto cb) { return widget_set_style_msg(cb, A, 0xb, 1); }, "SendMessageA(30000,f4,b,1)"},
    };
    // Answers with the message number plus 0x10000, so each function has its own reply to pass
    // back. The check below takes the number from the log line after the first comma: f0 gives
    // 100f0. A function that dropped the reply would fail there.
    c.answer = [](const std::string&, const std::vector<uint32_t>& w) { return w[1] + 0x10000; };
    for (const auto& k : cases) {
        c.log.clear();
        const uint32_t r = k.send(&cb);
        ASSERT_EQ(c.log.size(), 1u) << k.want;
        EXPECT_EQ(c.log[0], k.want);
        EXPECT_EQ(r, uint32_t(std::stoul(c.log[0].substr(c.log[0].find(',') + 1), nullptr, 16)) + 0x10000)
            << "the message's answer: " << k.want;
    }
    EXPECT_EQ(g_rd32(button_widget(A).window_style().address()), 0xbu) << "BM_SETSTYLE keeps the style";
}

TEST_F(Widgets, ListItemsCarryTheirDataAndRefusedStringsGetNone)
{
    // The two values are LB_ERR and LB_ERRSPACE, that is -1 and -2. Either one must stop the
    // function before it attaches data, since there is no item to attach it to.
    for (uint32_t refusal : {0xffffffffu, 0xfffffffeu}) {
        c.answer = [refusal](const std::string&, const std::vector<uint32_t>&) { return refusal; };
        c.log.clear();
        EXPECT_EQ(list_add_item(&cb, A, 0x500, 0x77), refusal);
        EXPECT_EQ(c.log, std::vector<std::string>{"SendMessageA(30000,180,0,500)"});
    }
    // LB_ADDSTRING answers with index 3, which the next message, 19a, uses as the item to give the
    // data 0x77. The function returns the answer to that second message, 1, and not the index.
    c.answer = [](const std::string&, const std::vector<uint32_t>& w) { return w[1] == 0x180 ? 3u : 1u; };
    c.log.clear();
    EXPECT_EQ(list_add_item(&cb, A, 0x500, 0x77), 1u);
    EXPECT_EQ(c.log.back(), "SendMessageA(30000,19a,3,77)");
    // Without a selection the data of item -1 is asked for, and LB_ERR answers.
    c.answer = [](const std::string&, const std::vector<uint32_t>& w) { return w[1] == 0x188 ? 0xffffffff : 0x99u; };
    c.log.clear();
    EXPECT_EQ(list_select_current(&cb, A), 0x99u);
    EXPECT_EQ(c.log, (std::vector<std::string>{"SendMessageA(30000,188,0,0)", "SendMessageA(30000,199,ffffffff,0)"}));
}

TEST_F(Widgets, EachKindCreatesItsClassWithItsStyle)
{
    // The expected style shows what each kind adds to the caller's. Most add the child bit
    // 40000000; the list box also gets a horizontal scroll bar and LBS_NOTIFY, hence 40100001, and
    // the combo box a vertical scroll bar. The list view passes the caller's 10 through unchanged.
    const struct {
        std::function<uint32_t(const rt_callbacks*)> create;
        const char* want;
    } cases[] = {
        {[](auto cb) { return create_button(cb, A, 0x30100, 7, 0x500, 0, 1, 2, 3, 4); },
         "CreateWindowExA(0,4e30f6,500,40000000,1,2,3,4,30100,7,0,0)"},
        {[](auto cb) { return create_listbox(cb, A, 0x30100, 7, 0, 1, 2, 3, 4); },
         "CreateWindowExA(0,4e30fe,4e30fd,40100001,1,2,3,4,30100,7,0,0)"},
        {[](auto cb) { return create_combobox(cb, A, 0x30100, 7, 0x10, 1, 2, 3, 4); },
         "CreateWindowExA(0,4e3107,4e3106,40200010,1,2,3,4,30100,7,0,0)"},
        {[](auto cb) { return create_edit(cb, A, 0x30100, 7, 0x500, 0, 1, 2, 3, 4); },
         "CreateWindowExA(0,4e3110,500,40000000,1,2,3,4,30100,7,0,0)"},
        {[](auto cb) { return create_static(cb, A, 0x30100, 7, 0x500, 0, 1, 2, 3, 4); },
         "CreateWindowExA(0,4e3115,500,40000000,1,2,3,4,30100,7,0,0)"},
        {[](auto cb) { return create_listview(cb, A, 0x30100, 7, 0x10, 1, 2, 3, 4); },
         "CreateWindowExA(0,4e311d,4e311c,10,1,2,3,4,30100,7,0,0)"},
        {[](auto cb) { return create_trackbar(cb, A, 0x30100, 7, 0, 1, 2, 3, 4); },
         "CreateWindowExA(0,4e312c,4e312b,40000000,1,2,3,4,30100,7,0,0)"},
    };
    for (const auto& k : cases) {
        c.log.clear();
        // With no `answer` set CreateWindowExA returns 0, so 1 is the expected failure result. The
        // request is logged all the same, and the loop looks for it anywhere in the log because
        // other calls surround it.
        EXPECT_EQ(k.create(&cb), 1u) << "no window was made: " << k.want;
        bool seen = false;
        for (const auto& l : c.log)
            seen |= l == k.want;
        EXPECT_TRUE(seen) << k.want;
    }
}

TEST_F(Widgets, ATextButtonIsAnOwnerDrawnButtonWithItsColours)
{
    constexpr uint32_t PICTURE_CREATE = 0x41f200, TEXT_SETUP = 0x41f204;
    g_wr32(WG_PICTURE_BUTTON_CLASS + 196, PICTURE_CREATE);
    g_wr32(WG_TEXT_BUTTON_CLASS + 192, TEXT_SETUP);
    // A recognisable fill separates fields the constructor sets from those it leaves: the text
    // pictures' first words must read 0 while their colour counts still read eeeeeeee.
    g_fill(B, 0xee, 0x200);
    c.log.clear();
    widget_create_text_button(&cb, B, 0x30100, 7, 0x500, 0x12340008, 1, 2, 3, 4);
    bool created = false, set_up = false;
    for (const auto& l : c.log) {
        // The caller's style 12340008 gains the child bit and has its low four bits replaced by b,
        // giving 5234000b; the widget keeps the original in `button_style`. The create call goes
        // through the picture button's table although the record ends up with the text button's
        // class.
        created |= l == "41f200(2001000,30100,7,500,5234000b,1,2,3,4)";
        set_up |= l == "41f204(2001000,1,4e5d80,500)";
    }
    EXPECT_TRUE(created) << "the picture button's create-window slot, owner-drawn";
    EXPECT_TRUE(set_up);
    EXPECT_EQ(g_rd32(B + 52), WG_TEXT_BUTTON_CLASS);
    EXPECT_EQ(g_rd32(button_widget(B).button_style().address()), 0x12340008u);
    EXPECT_EQ(g_rd32(button_widget(B).state().address()), 0u);
    EXPECT_EQ(g_rd32(button_widget(B).state_count().address()), 3u);
    EXPECT_EQ(g_rd32(button_widget(B).picture_flags().address()), 0u);
    const uint32_t colours[4] = {0x808000, 0xffff00, 0xffffff, 0x7f7f7f};
    for (uint32_t i = 0; i < 4; i++)
        EXPECT_EQ(g_rd32(button_widget(B).text_colours()[i].address()), colours[i]);
    for (uint32_t i = 0; i < 12; i++) {
        EXPECT_EQ(g_rd32(button_widget(B).text_picture(i).address()), 0u) << i;
        EXPECT_EQ(g_rd32(button_widget(B).text_picture(i).colours().address()), 0xeeeeeeeeu) << "the colour count is left";
    }
    for (uint32_t i = 0; i < 4; i++)
        EXPECT_EQ(g_rd32(button_widget(B).plain_picture(i).resource().address()), 0u) << i;
}

// The sprite and image widgets: each takes its own class, then its class's
// create slot makes the child window.
TEST_F(Widgets, SpriteAndImageWidgetsTakeTheirClassAndItsCreateSlot)
{
    g_wr32(0x4e5b00 + 196, 0x41f300); // the sprite class's create slot
    // This is slot 196 as well: the image class is at 0x4e50fc, and adding 0xc4 gives 0x4e51c0.
    // Both widgets add the child bit, turning style 10 into 40000010.
    g_wr32(0x4e51c0, 0x41f400);       // the image widget's create slot
    const struct {
        const char* what;
        uint32_t (*create)(const rt_callbacks*, uint32_t, uint32_t, uint32_t, uint32_t, uint32_t, uint32_t, uint32_t,
                           uint32_t, uint32_t);
        uint32_t cls;
        std::string want;
    } cases[] = {
        {"sprite", widget_create_sprite, 0x4e5b00, "41f300(2001000,30100,7,500,40000010,1,2,3,4)"},
        {"image", widget_image_create, 0x4e50fc, "41f400(2001000,30100,7,500,40000010,1,2,3,4)"},
    };
    for (const auto& k : cases) {
        g_fill(B, 0xee, 0x100);
        c.log.clear();
        EXPECT_EQ(k.create(&cb, B, 0x30100, 7, 0x500, 0x10, 1, 2, 3, 4), B) << k.what;
        EXPECT_EQ(g_rd32(B + 52), k.cls) << k.what;
        EXPECT_EQ(c.log.back(), k.want) << k.what;
    }
}

TEST_F(Widgets, AListViewItemIsInsertedWithItsTextLength)
{
    const uint32_t text = 0x2400000;
    g_strput(text, "hello", 16);
    c.answer = [](const std::string& n, const std::vector<uint32_t>&) { return n == "lstrlenA" ? 5u : 2u; };
    const uint32_t item = cb.frame;
    // Puts ff into the record's 36 bytes and the 16 below it, so words the function fails to set
    // show up as ffffffff, and so does any write that strays below the frame.
    g_fill(item - 16, 0xff, 16 + 36); // what an earlier call left in the frame
    EXPECT_EQ(listview_insert(&cb, A, text, 2, 0x77), 2u);
    EXPECT_EQ(c.log.back(), "SendMessageA(30000,1007,0,3800000)");
    // The record is an LVITEM. Mask 13 marks text, state and item data as valid, followed by item
    // 2, the text address, the length 5 from lstrlenA and the data 0x77. The image word is
    // compared with itself, so any value passes, because the mask does not announce it.
    const uint32_t want[9] = {13, 2, 0, 0, 0, text, 5, g_rd32(item + 28), 0x77};
    for (uint32_t i = 0; i < 9; i++)
        EXPECT_EQ(g_rd32(item + 4 * i), want[i]) << i;
    for (uint32_t at = item - 16; at < item; at += 4)
        EXPECT_EQ(g_rd32(at), 0xffffffffu) << "below the record";
    listview_get_text(&cb, A, text, 4, 1);
    // Message 102e is LVM_SETITEMTEXTA. The item number 4 travels in wParam, while the column, 1,
    // goes into the record at offset 8, in the same frame memory the insertion used.
    EXPECT_EQ(c.log.back(), "SendMessageA(30000,102e,4,3800000)");
    EXPECT_EQ(g_rd32(item + 8), 1u);
}

} // namespace
} // namespace widgets_test
