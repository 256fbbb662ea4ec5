/*
 * Checks window classes, window creation and destruction, focus, properties, geometry and the SDL
 * window behind the main guest window. The test's window procedure logs the messages sent to it,
 * and many tests compare the order of that log. The log and the answer to WM_CREATE are globals:
 * SetUp empties the log but leaves the answer alone, so a test that changes it must set it back to
 * 0. Tests also count on the handle numbers, which start at 0x30010 and go up by 0x10, with freed
 * places used again.
 */
#include "host/win32/user32/win32_window.h"

#include "host/runtime/bind.h"
#include "host/runtime/guest_mem.h"
#include "host/runtime/loader.h"
#include "host/win32/user32/win32_message.h"
#include "kit/env.h"
#include "kit/guest.h"
#include "kit/host.h"
#include "mkgame/pe_builder.h"

#include <SDL.h>
#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace win32_window_test {
namespace {

constexpr uint32_t PROC = GUEST_FAKE_BASE + 0x100; // the test's window procedure
constexpr uint32_t USER32_SLOTS = 0xc90500;

struct sent {
    uint32_t hwnd, message, wparam, lparam;
};
// One log for all windows, so it also shows the order between a parent and its children.
std::vector<sent> log_;
// What the procedure returns for WM_CREATE: 0 accepts the window and -1 refuses it.
uint32_t create_result;
uint32_t createstruct[12];

uint64_t test_proc(const uint32_t* w, int n)
{
    sent s{rt_arg(w, n, 0), rt_arg(w, n, 1), rt_arg(w, n, 2), rt_arg(w, n, 3)};
    log_.push_back(s);
    if (s.message == WM_CREATE) {
        // lParam points at the creation record, which is good just while the message is handled,
        // so its twelve words are copied now.
        for (int i = 0; i < 12; i++)
            createstruct[i] = g_rd32(s.lparam + 4 * uint32_t(i));
        return create_result;
    }
    return 0;
}

uint64_t call(uint64_t (*fn)(const uint32_t*, int), std::vector<uint32_t> words)
{
    return fn(words.data(), int(words.size()));
}

std::vector<uint32_t> messages_to(uint32_t hwnd)
{
    std::vector<uint32_t> out;
    for (const sent& s : log_)
        if (s.hwnd == hwnd)
            out.push_back(s.message);
    return out;
}

struct Win32Window : kit::guest_process {
    kit::guest_scratch scratch{GUEST_HEAP_END - 0x100000};

    void SetUp() override
    {
        log_.clear();
        mkgame::pe_builder pe = mkgame::game_image();
        pe.imports("USER32.dll", USER32_SLOTS, {{"DefWindowProcA"}, {"SendMessageA"}});
        ASSERT_NO_FATAL_FAILURE(load(pe));
        // The image must be loaded by now, because binding fills the import slots that it
        // declares.
        bind({rt_bind_win32_window, rt_bind_win32_message});
        rt_bind(PROC, test_proc, "test_wndproc");
    }

    // A class named name with the given procedure; its atom.
    uint32_t register_class(const std::string& name, uint32_t proc = PROC)
    {
        // The 40 bytes are a WNDCLASSA: the procedure is at offset 4 and the class name pointer at
        // 36.
        uint32_t wc = scratch.alloc(40);
        g_wr32(wc + 4, proc);
        g_wr32(wc + 36, scratch.str(name));
        return uint32_t(call(w32_register_class, {wc}));
    }
    // For a child window the menu argument is its id. The last two words passed are the instance
    // 0x400000 and the creation parameter 0x1234, which come back in the creation record.
    uint32_t create(uint32_t cls, uint32_t style, uint32_t parent = 0, uint32_t menu = 0, int32_t x = 10,
                    int32_t y = 20, int32_t w = 640, int32_t h = 480)
    {
        uint32_t title = scratch.str("Vorrhal 2");
        return uint32_t(call(w32_create_window_ex, {0, cls, title, style, uint32_t(x), uint32_t(y), uint32_t(w),
                                                    uint32_t(h), parent, menu, 0x400000, 0x1234}));
    }
};

TEST_F(Win32Window, FirstTopLevelWindowIs30010AndOwnsTheSdlWindow)
{
    uint32_t cls = register_class("KX5");
    EXPECT_EQ(cls, 0xC000u);
    // CW_USEDEFAULT is too large for a signed 32-bit number, so it is held unsigned and cast for
    // each argument. It turns into position 0, 0 and size 640 by 480.
    uint32_t cw = CW_USEDEFAULT;
    uint32_t main = create(cls, 0, 0, 0, int32_t(cw), int32_t(cw), int32_t(cw), int32_t(cw));
    ASSERT_EQ(main, 0x30010u);
    EXPECT_EQ(win32_main_hwnd(), main);
    SDL_Window* sdl = win32_sdl_window();
    ASSERT_NE(sdl, nullptr);
    // Creation alone does not show the window; that waits for ShowWindow.
    EXPECT_TRUE(SDL_GetWindowFlags(sdl) & SDL_WINDOW_HIDDEN);
    int w = 0, h = 0;
    SDL_GetWindowSize(sdl, &w, &h);
    EXPECT_EQ(w, 640);
    EXPECT_EQ(h, 480);
    EXPECT_EQ(messages_to(main), (std::vector<uint32_t>{WM_NCCREATE, WM_CREATE}));
    // CREATESTRUCTA: parameter, instance, menu, parent, cy, cx, y, x (defaults applied), style.
    EXPECT_EQ(createstruct[0], 0x1234u);
    EXPECT_EQ(createstruct[1], 0x400000u);
    EXPECT_EQ(createstruct[4], 480u);
    EXPECT_EQ(createstruct[5], 640u);
    EXPECT_EQ(createstruct[6], 0u);
    EXPECT_EQ(createstruct[7], 0u);

    uint32_t child = create(cls, WS_CHILD, main, 7);
    EXPECT_EQ(child, 0x30020u);
    EXPECT_EQ(w32_window_get(child)->sdl, nullptr);
    EXPECT_EQ(call(w32_get_dlg_item, {main, 7}), child);
    EXPECT_EQ(win32_main_hwnd(), main);

    EXPECT_EQ(call(w32_destroy_window, {main}), 1u);
    EXPECT_EQ(win32_main_hwnd(), 0u);
    EXPECT_EQ(win32_sdl_window(), nullptr);
    // Destroying the parent took the child with it. The next window gets 0x30010 again and becomes
    // the main window.
    EXPECT_EQ(w32_window_get(child), nullptr);
    EXPECT_EQ(create(cls, 0), 0x30010u);
    EXPECT_EQ(win32_main_hwnd(), 0x30010u);
}

TEST_F(Win32Window, ShowWindowActivatesOnceInOrder)
{
    uint32_t main = create(register_class("KX5"), 0);
    log_.clear();
    // The result tells whether the window was visible before: 0 on this first call, 1 on the next
    // two.
    EXPECT_EQ(call(w32_show_window, {main, 5}), 0u);
    std::vector<uint32_t> want = {WM_SHOWWINDOW, WM_ACTIVATEAPP, WM_NCACTIVATE, WM_ACTIVATE,
                                  WM_SETFOCUS,   WM_SIZE,        WM_MOVE};
    EXPECT_EQ(messages_to(main), want);
    // Entry 5 is WM_SIZE with the width in the low word, 0x01E00280. Entry 6 is WM_MOVE with the
    // position packed in the same way.
    EXPECT_EQ(log_[5].lparam, 640u | 480u << 16);
    EXPECT_EQ(log_[6].lparam, 10u | 20u << 16);
    EXPECT_EQ(call(w32_get_focus, {}), main);
    EXPECT_EQ(call(w32_get_active_window, {}), main);
    EXPECT_FALSE(SDL_GetWindowFlags(win32_sdl_window()) & SDL_WINDOW_HIDDEN);
    // Index -16 is the window style, whose WS_VISIBLE bit has to follow the window's real state.
    EXPECT_EQ(call(w32_get_window_long, {main, uint32_t(-16)}) & WS_VISIBLE, WS_VISIBLE);

    log_.clear();
    EXPECT_EQ(call(w32_show_window, {main, 1}), 1u);
    // The window is already active, so showing it again does not repeat the activation messages.
    EXPECT_EQ(messages_to(main), std::vector<uint32_t>{WM_SHOWWINDOW});
    EXPECT_EQ(call(w32_show_window, {main, 0}), 1u);
    EXPECT_TRUE(SDL_GetWindowFlags(win32_sdl_window()) & SDL_WINDOW_HIDDEN);
    EXPECT_EQ(call(w32_get_window_long, {main, uint32_t(-16)}) & WS_VISIBLE, 0u);
}

TEST_F(Win32Window, RefusedCreationFreesTheSlotWithoutDestroyMessages)
{
    uint32_t cls = register_class("KX5");
    create_result = 0xFFFFFFFF;
    EXPECT_EQ(create(cls, 0), 0u);
    EXPECT_EQ(win32_main_hwnd(), 0u);
    for (const sent& s : log_)
        EXPECT_NE(s.message, WM_DESTROY);
    // The value is global and would make later creations fail too. The handle 0x30010 below shows
    // that the refused window gave its place back.
    create_result = 0;
    EXPECT_EQ(create(cls, 0), 0x30010u);
}

TEST_F(Win32Window, DestroyGoesToGrandchildrenAndChildrenFirst)
{
    uint32_t cls = register_class("KX5");
    uint32_t main = create(cls, 0);
    uint32_t child = create(cls, WS_CHILD, main, 1);
    uint32_t grandchild = create(cls, WS_CHILD, child, 2);
    uint32_t other = create(cls, WS_CHILD, main, 3);
    call(w32_set_focus, {grandchild});
    log_.clear();
    EXPECT_EQ(call(w32_destroy_window, {main}), 1u);
    std::vector<uint32_t> order;
    for (const sent& s : log_)
        if (s.message == WM_DESTROY)
            order.push_back(s.hwnd);
    // A window hears WM_DESTROY after everything below it, and siblings go in the order they were
    // created.
    EXPECT_EQ(order, (std::vector<uint32_t>{grandchild, child, other, main}));
    // The focused grandchild is gone, so no window has the focus. Destroying the same handle a
    // second time fails.
    EXPECT_EQ(call(w32_get_focus, {}), 0u);
    EXPECT_EQ(call(w32_destroy_window, {main}), 0u);
}

TEST_F(Win32Window, ClassWithoutProcedureAndUnknownClassReachDefWindowProc)
{
    uint32_t slot = rt_import_slot("DefWindowProcA");
    ASSERT_NE(slot, 0u);
    uint32_t plain = register_class("Plain", 0);
    uint32_t a = create(plain, 0);
    // Index -4 is the window procedure. It holds the import slot of DefWindowProcA, a guest
    // address that can be called like any other procedure.
    EXPECT_EQ(call(w32_get_window_long, {a, uint32_t(-4)}), slot);
    // An unknown class name does not make creation fail; the window gets the default procedure.
    uint32_t b = create(scratch.str("NoSuchClass"), WS_CHILD, a);
    EXPECT_EQ(call(w32_get_window_long, {b, uint32_t(-4)}), slot);
    // WM_CLOSE sent through the game's import reaches DefWindowProcA, which
    // destroys the window.
    const uint32_t words[4] = {a, WM_CLOSE, 0, 0};
    EXPECT_EQ(rt_call(rt_import_slot("SendMessageA"), words, 4), 0u);
    EXPECT_EQ(w32_window_get(a), nullptr);
    EXPECT_EQ(w32_window_get(b), nullptr);
}

TEST_F(Win32Window, PropertiesMatchNamesIgnoringCaseAndAtomsApart)
{
    uint32_t hwnd = create(register_class("KX5"), 0);
    EXPECT_EQ(call(w32_set_prop, {hwnd, scratch.str("Owner"), 77}), 1u);
    EXPECT_EQ(call(w32_get_prop, {hwnd, scratch.str("OWNER")}), 77u);
    // A property set by name is not found by atom, even when the atom is a valid one.
    EXPECT_EQ(call(w32_get_prop, {hwnd, 0xC000}), 0u);
    EXPECT_EQ(call(w32_set_prop, {hwnd, 0xC000, 5}), 1u);
    EXPECT_EQ(call(w32_get_prop, {hwnd, 0xC000}), 5u);
    // Two properties exist already, so these fourteen fill the table of sixteen. A new name then
    // fails, while an existing one can still be replaced.
    for (uint32_t i = 2; i < 16; i++)
        EXPECT_EQ(call(w32_set_prop, {hwnd, scratch.str("p" + std::to_string(i)), i}), 1u);
    EXPECT_EQ(call(w32_set_prop, {hwnd, scratch.str("one too many"), 1}), 0u);
    EXPECT_EQ(call(w32_set_prop, {hwnd, scratch.str("owner"), 78}), 1u); // replacing still works
    // Removing gives back the stored value, here the 78 that replaced 77.
    EXPECT_EQ(call(w32_remove_prop, {hwnd, scratch.str("owner")}), 78u);
    EXPECT_EQ(call(w32_get_prop, {hwnd, scratch.str("p15")}), 15u); // moved into the freed place
    EXPECT_EQ(call(w32_remove_prop, {hwnd, scratch.str("owner")}), 0u);
}

TEST_F(Win32Window, ClassesAndWindowMessagesRunOut)
{
    // There is room for 32 classes, with atoms 0xC000 to 0xC01F. The next registration answers 0.
    for (uint32_t i = 0; i < 32; i++)
        EXPECT_EQ(register_class("C" + std::to_string(i)), 0xC000 + i);
    EXPECT_EQ(register_class("C32"), 0u);
    EXPECT_EQ(call(w32_register_window_message, {scratch.str("MSWHEEL_ROLLMSG")}), 0xC100u);
    // Names match regardless of case, so this gives the same number and uses no new place. That is
    // why the 31 names below are enough to fill the table.
    EXPECT_EQ(call(w32_register_window_message, {scratch.str("mswheel_rollmsg")}), 0xC100u);
    for (uint32_t i = 1; i < 32; i++)
        EXPECT_EQ(call(w32_register_window_message, {scratch.str("m" + std::to_string(i))}), 0xC100 + i);
    EXPECT_EQ(call(w32_register_window_message, {scratch.str("m32")}), 0u);
}

TEST_F(Win32Window, FocusMovesWithKillAndSetFocus)
{
    uint32_t cls = register_class("KX5");
    uint32_t main = create(cls, 0);
    uint32_t a = create(cls, WS_CHILD, main, 1), b = create(cls, WS_CHILD, main, 2);
    EXPECT_EQ(call(w32_set_focus, {a}), 0u);
    log_.clear();
    EXPECT_EQ(call(w32_set_focus, {b}), a);
    ASSERT_EQ(log_.size(), 2u);
    EXPECT_EQ(log_[0].hwnd, a);
    EXPECT_EQ(log_[0].message, WM_KILLFOCUS);
    // Each message names the other window: the one gaining the focus here, the one losing it in
    // WM_SETFOCUS.
    EXPECT_EQ(log_[0].wparam, b);
    EXPECT_EQ(log_[1].hwnd, b);
    EXPECT_EQ(log_[1].message, WM_SETFOCUS);
    EXPECT_EQ(log_[1].wparam, a);
    // An unknown handle answers 0 and leaves the focus where it was.
    EXPECT_EQ(call(w32_set_focus, {0x30800}), 0u);
    EXPECT_EQ(call(w32_get_focus, {}), b);
}

TEST_F(Win32Window, GeometryFollowsParentsAndLongValues)
{
    uint32_t cls = register_class("KX5");
    uint32_t main = create(cls, 0, 0, 0, 100, 50, 640, 480);
    uint32_t child = create(cls, WS_CHILD, main, 9, 10, 5, 200, 100);
    uint32_t pt = scratch.alloc(8);
    g_wr32(pt, 115);
    g_wr32(pt + 4, 60);
    // The child's origin on the screen is 100 + 10 = 110 and 50 + 5 = 55, so the point 115, 60
    // becomes 5, 5.
    call(w32_screen_to_client, {child, pt});
    EXPECT_EQ(g_rd32(pt), 5u);
    EXPECT_EQ(g_rd32(pt + 4), 5u);
    call(w32_client_to_screen, {child, pt});
    EXPECT_EQ(g_rd32(pt), 115u);
    uint32_t r = scratch.alloc(16);
    call(w32_get_window_rect, {child, r});
    EXPECT_EQ(g_rd32(r + 8), 210u);
    EXPECT_EQ(g_rd32(r + 12), 105u);

    // Setting a value returns the old one, which is 0 for a word not written before.
    EXPECT_EQ(call(w32_set_window_long, {child, 4, 0xabc}), 0u);
    EXPECT_EQ(call(w32_get_window_long, {child, 4}), 0xabcu);
    EXPECT_EQ(call(w32_get_window_long, {child, uint32_t(-12)}), 9u);
    // Writing the style also updates the window's visible flag. An index that is not known reads
    // as 0.
    EXPECT_EQ(call(w32_set_window_long, {child, uint32_t(-16), WS_CHILD | WS_VISIBLE}), WS_CHILD);
    EXPECT_EQ(w32_window_get(child)->visible, 1);
    EXPECT_EQ(call(w32_get_window_long, {child, uint32_t(-99)}), 0u);
    // The result tells whether the window was disabled before the call: 0 at first, then 1.
    EXPECT_EQ(call(w32_enable_window, {child, 0}), 0u);
    EXPECT_EQ(call(w32_enable_window, {child, 1}), 1u);

    uint32_t a = scratch.alloc(16), b = scratch.alloc(16), out = scratch.alloc(16);
    call(w32_set_rect, {a, 0, 0, 10, 10});
    // The two rectangles share the edge x = 10, and as the right edge is not part of a rectangle,
    // they do not intersect.
    call(w32_set_rect, {b, 10, 0, 20, 10});
    EXPECT_EQ(call(w32_intersect_rect, {out, a, b}), 0u);
    // Now b spans 5 to 15 across and 2 to 12 down, so the overlap with a is 5, 2, 10, 10.
    call(w32_offset_rect, {b, uint32_t(-5), 2});
    EXPECT_EQ(call(w32_intersect_rect, {out, a, b}), 1u);
    EXPECT_EQ(g_rd32(out), 5u);
    EXPECT_EQ(g_rd32(out + 4), 2u);
    EXPECT_EQ(g_rd32(out + 8), 10u);
    EXPECT_EQ(g_rd32(out + 12), 10u);
}

TEST_F(Win32Window, MetricsAndColours)
{
    struct {
        uint32_t index, metric;
    } metrics[] = {{2, 16}, {21, 16}, {11, 32}, {19, 1}, {43, 3}, {80, 0}, {99, 0}};
    for (auto m : metrics)
        EXPECT_EQ(call(w32_get_system_metrics, {m.index}), m.metric) << m.index;
    // Colours are stored with blue in the high byte and red in the low one, so 0x808000 is blue
    // 0x80, green 0x80 and no red.
    struct {
        uint32_t index, colour;
    } colours[] = {{0, 0xC0C0C0}, {1, 0x808000}, {5, 0xFFFFFF}, {22, 0xDFDFDF}, {24, 0xE1FFFF}, {25, 0xC0C0C0}};
    for (auto c : colours)
        EXPECT_EQ(call(w32_get_sys_color, {c.index}), c.colour) << c.index;
    // A missing index reads as 0 and gives the first colour.
    EXPECT_EQ(call(w32_get_sys_color, {}), 0xC0C0C0u);
}

TEST_F(Win32Window, WithoutVideoWindowsHaveNoSdlWindowAndTheScreenIs640)
{
    // SDL picks its driver when video starts, so this must be set before the first call that needs
    // video.
    env.set("SDL_VIDEODRIVER", "no-such-driver");
    EXPECT_EQ(call(w32_get_system_metrics, {0}), 640u);
    EXPECT_EQ(call(w32_get_system_metrics, {1}), 480u);
    EXPECT_EQ(w32_video_state(), 0);
    uint32_t hwnd = create(register_class("KX5"), 0);
    EXPECT_EQ(hwnd, 0x30010u);
    // The guest still gets a working handle, but a window without an SDL window does not count as
    // the main one.
    EXPECT_EQ(win32_main_hwnd(), 0u);
    EXPECT_EQ(w32_window_get(hwnd)->sdl, nullptr);
}

} // namespace
} // namespace win32_window_test
