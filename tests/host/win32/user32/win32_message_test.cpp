/*
 * Feeds the guest message queue with SDL events and posted messages, then checks what PeekMessage,
 * TranslateMessage, DispatchMessage and their neighbours make of them. The fixture opens one game
 * window and empties SDL's event queue, so a test starts with its own input. A peek writes the
 * guest record at MSG, and the fixture copies that record into a host struct that can be compared
 * whole. Translate and dispatch read the same record, so a test must peek first or fill in the
 * fields by hand before calling them. Keys held through win32_keys_virtual outlast a loop pass and
 * are released at its end.
 */
#include "host/win32/user32/win32_message.h"

#include "host/runtime/bind.h"
#include "host/runtime/guest_mem.h"
#include "host/win32/user32/win32_keys.h"
#include "host/win32/user32/win32_window.h"
#include "kit/env.h"
#include "kit/guest.h"
#include "kit/host.h"
#include "kit/mouse.h"

#include <SDL.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

namespace win32_message_test {
namespace {

// The guest address registered for test_proc. Calling this number through w32_call_window_proc
// ends up in test_proc, as the 0x55 it returns shows.
constexpr uint32_t PROC = GUEST_FAKE_BASE + 0x200;

// The queue's size, the messages the queue names and the guest MSG record,
// pinned whole.
TEST(MessageNumbers, QueueMessagesAndRecordWhole)
{
    // The right-hand column holds plain literals, so a constant changed in the header fails here.
    // The record's fields are four bytes apart: the last starts at 24, which gives the size of 28.
    const std::pair<uint32_t, uint32_t> words[] = {
        {W32_QUEUE, 1024}, {WM_KEYDOWN, 0x100}, {WM_KEYUP, 0x101}, {WM_CHAR, 0x102}, {WM_SYSKEYDOWN, 0x104},
        {WM_SYSKEYUP, 0x105}, {WM_SYSCHAR, 0x106}, {WM_MOUSEMOVE, 0x200}, {WM_LBUTTONDOWN, 0x201},
        {WM_LBUTTONUP, 0x202}, {WM_LBUTTONDBLCLK, 0x203}, {WM_RBUTTONDOWN, 0x204}, {WM_RBUTTONUP, 0x205},
        {WM_MBUTTONDOWN, 0x207}, {WM_MBUTTONUP, 0x208}, {PM_REMOVE, 1}, {MSG_HWND, 0}, {MSG_MESSAGE, 4},
        {MSG_WPARAM, 8}, {MSG_LPARAM, 12}, {MSG_TIME, 16}, {MSG_PT_X, 20}, {MSG_PT_Y, 24}, {MSG_SIZE, 28},
    };
    for (size_t i = 0; i < std::size(words); i++)
        EXPECT_EQ(words[i].first, words[i].second) << i;
}
// Shared by each peek, translate and dispatch. A successful peek overwrites what the previous one
// left.
constexpr uint32_t MSG = GUEST_HEAP_END - 0x1000; // a guest MSG

// SetUp does not empty this, and creating the window may already have called the procedure, so a
// test clears it right before the step it checks.
std::vector<uint32_t> delivered; // hwnd, message, wParam, lParam of each call

uint64_t test_proc(const uint32_t* w, int n)
{
    for (int i = 0; i < 4; i++)
        delivered.push_back(rt_arg(w, n, i));
    // A value other than 0 or 1, so a test can tell that a result really came from this procedure.
    return 0x55;
}

// Hands over the words together with their count, so a test can leave out trailing arguments
// simply by passing a shorter list.
uint64_t call(uint64_t (*fn)(const uint32_t*, int), std::vector<uint32_t> words)
{
    return fn(words.data(), int(words.size()));
}

// The defaulted comparison covers all four fields, so one EXPECT_EQ checks the window, message and
// both parameters together.
struct peeked {
    uint32_t hwnd, message, wparam, lparam;
    bool operator==(const peeked&) const = default;
};

struct Win32Message : kit::guest_process {
    uint32_t main = 0;

    void SetUp() override
    {
        // A fatal assertion inside a helper returns from that helper alone. This wrapper makes
        // SetUp stop as well, so no test runs without its window.
        ASSERT_NO_FATAL_FAILURE(kit::open_game_window(PROC, test_proc));
        main = kit::GAME_HWND;
        // The pump has to come first: flushing discards what is already in SDL's queue, and events
        // still waiting in the window system would otherwise turn up later, in the middle of a
        // test.
        SDL_PumpEvents();
        SDL_FlushEvents(SDL_FIRSTEVENT, SDL_LASTEVENT); // window creation's own events
    }

    // The class is given by atom 0xC000, the number the first registered class gets, and the id
    // travels in the menu argument, as Win32 does for child windows.
    uint32_t child(uint32_t id)
    {
        return uint32_t(call(w32_create_window_ex, {0, 0xC000, 0, WS_CHILD, 0, 0, 10, 10, main, id, 0, 0}));
    }
    // With the defaults, window 0 and range 0 to 0 filter nothing. Passing 0 for remove leaves the
    // entry queued. When nothing matches, *out keeps its old value, so callers must check the
    // result.
    bool peek(peeked* out, uint32_t hwnd = 0, uint32_t lo = 0, uint32_t hi = 0, uint32_t remove = PM_REMOVE)
    {
        if (!call(w32_peek_message, {MSG, hwnd, lo, hi, remove}))
            return false;
        *out = {g_rd32(MSG + MSG_HWND), g_rd32(MSG + MSG_MESSAGE), g_rd32(MSG + MSG_WPARAM),
                g_rd32(MSG + MSG_LPARAM)};
        return true;
    }
    // Takes entries until a peek finds none, so the queue is empty afterwards and the vector holds
    // them in delivery order.
    std::vector<peeked> drain()
    {
        std::vector<peeked> all;
        peeked m;
        while (peek(&m))
            all.push_back(m);
        return all;
    }
    // The event goes into SDL's queue, and its message shows up at a later peek. The modifier
    // state is whatever the caller passes: pushing a Shift key here does not set it for following
    // events.
    void key(SDL_Scancode sc, bool down, uint16_t mod = 0, uint8_t repeat = 0)
    {
        SDL_Event e{};
        e.type = down ? SDL_KEYDOWN : SDL_KEYUP;
        e.key.windowID = SDL_GetWindowID(win32_sdl_window());
        e.key.state = down ? SDL_PRESSED : SDL_RELEASED;
        e.key.repeat = repeat;
        e.key.keysym.scancode = sc;
        e.key.keysym.sym = SDL_GetKeyFromScancode(sc);
        e.key.keysym.mod = mod;
        // SDL_PushEvent returns 1 when the event was queued, 0 when a filter dropped it and a
        // negative number on failure.
        ASSERT_EQ(SDL_PushEvent(&e), 1);
    }
    // SDL counts clicks for real input but not for pushed events, so the caller states whether a
    // press is the first or the second of a double click.
    void button(uint8_t b, bool down, uint8_t clicks, int x, int y)
    {
        SDL_Event e{};
        e.type = down ? SDL_MOUSEBUTTONDOWN : SDL_MOUSEBUTTONUP;
        e.button.windowID = SDL_GetWindowID(win32_sdl_window());
        e.button.button = b;
        e.button.state = down ? SDL_PRESSED : SDL_RELEASED;
        e.button.clicks = clicks;
        e.button.x = x;
        e.button.y = y;
        ASSERT_EQ(SDL_PushEvent(&e), 1);
    }
    void window_event(uint8_t what)
    {
        SDL_Event e{};
        e.type = SDL_WINDOWEVENT;
        e.window.windowID = SDL_GetWindowID(win32_sdl_window());
        e.window.event = what;
        ASSERT_EQ(SDL_PushEvent(&e), 1);
    }
};

TEST_F(Win32Message, AFullQueueKeeps1024EntriesAndDropsTheOldest)
{
    // One post more than the queue holds. The entry with wParam 0 is pushed out, which leaves 1 to
    // 1024.
    for (uint32_t i = 0; i < 1025; i++)
        call(w32_post_thread_message, {1, 0x400, i, 0});
    std::vector<peeked> all = drain();
    ASSERT_EQ(all.size(), 1024u);
    EXPECT_EQ(all.front().wparam, 1u);
    EXPECT_EQ(all.back().wparam, 1024u);
}

TEST_F(Win32Message, PostQuitMessageComesBackWhateverTheWindowFilter)
{
    call(w32_post_thread_message, {7, 0x400, 1, 0}); // another thread's: never seen here
    EXPECT_EQ(call(w32_post_quit_message, {3}), 0u);
    peeked m;
    // The filter names the main window, yet the quit message comes through with window 0 and the
    // exit code 3 in wParam.
    ASSERT_TRUE(peek(&m, main));
    EXPECT_EQ(m, (peeked{0, WM_QUIT, 3, 0}));
    // Quit is reported once, and the message for thread 7 does not appear even without a filter.
    EXPECT_FALSE(peek(&m));
}

TEST_F(Win32Message, ARangeFilterLeavesOtherMessagesInOrder)
{
    w32_post(1, main, WM_PAINT, 0, 0);
    w32_post(1, main, WM_KEYDOWN, 65, 0);
    w32_post(1, main, WM_MOUSEMOVE, 0, 0);
    peeked m;
    // Passing 0 for remove must leave the key message queued, or the next peek would find nothing.
    ASSERT_TRUE(peek(&m, 0, WM_KEYDOWN, WM_KEYDOWN, 0)); // look without taking
    ASSERT_TRUE(peek(&m, 0, WM_KEYDOWN, WM_KEYDOWN));
    EXPECT_EQ(m.message, WM_KEYDOWN);
    EXPECT_FALSE(peek(&m, 0, WM_KEYDOWN, WM_KEYDOWN));
    // The two messages outside the range keep their places relative to each other, although the
    // entry between them was taken out.
    std::vector<peeked> rest = drain();
    ASSERT_EQ(rest.size(), 2u);
    EXPECT_EQ(rest[0].message, WM_PAINT);
    EXPECT_EQ(rest[1].message, WM_MOUSEMOVE);
}

TEST_F(Win32Message, SdlKeysBecomeKeyMessages)
{
    // In lParam the low word is the repeat count, bits 16 to 23 the scan code, bit 24 the extended
    // key, bit 29 Alt, bit 30 "was already down" and bit 31 "going up". So a repeated A is
    // 0x401E0001 and its release 0xC01E0001. Right Alt pressed is 0x21380001: bits 29 and 24 plus
    // scan code 0x38. F10 is a system key even without Alt, and then bit 29 stays clear.
    struct {
        SDL_Scancode sc;
        bool down;
        uint16_t mod;
        uint8_t repeat;
        uint32_t message, vk, lparam;
    } cases[] = {
        {SDL_SCANCODE_A, true, 0, 0, WM_KEYDOWN, 'A', 0x001E0001},
        {SDL_SCANCODE_A, true, 0, 1, WM_KEYDOWN, 'A', 0x401E0001},
        {SDL_SCANCODE_A, false, 0, 0, WM_KEYUP, 'A', 0xC01E0001},
        {SDL_SCANCODE_0, true, 0, 0, WM_KEYDOWN, '0', 0x000B0001},
        {SDL_SCANCODE_F11, true, 0, 0, WM_KEYDOWN, 122, 0x00570001},
        {SDL_SCANCODE_F10, true, 0, 0, WM_SYSKEYDOWN, 121, 0x00440001},
        {SDL_SCANCODE_LEFT, true, 0, 0, WM_KEYDOWN, 37, 0x014B0001},
        {SDL_SCANCODE_KP_ENTER, true, 0, 0, WM_KEYDOWN, 13, 0x011C0001},
        {SDL_SCANCODE_KP_5, true, 0, 0, WM_KEYDOWN, 101, 0x00000001},
        {SDL_SCANCODE_RSHIFT, true, KMOD_RSHIFT, 0, WM_KEYDOWN, 16, 0x00360001},
        {SDL_SCANCODE_RALT, true, KMOD_RALT, 0, WM_SYSKEYDOWN, 18, 0x21380001},
        {SDL_SCANCODE_RALT, false, 0, 0, WM_SYSKEYUP, 18, 0xC1380001},
        {SDL_SCANCODE_X, true, KMOD_LALT, 0, WM_SYSKEYDOWN, 'X', 0x202D0001},
    };
    // The whole table is pushed before anything is read, so the comparison below also checks that
    // the messages keep the order of the events.
    for (auto& c : cases)
        key(c.sc, c.down, c.mod, c.repeat);
    key(SDL_SCANCODE_APPLICATION, true); // no virtual key: no message
    std::vector<peeked> all = drain();
    ASSERT_EQ(all.size(), std::size(cases));
    for (size_t i = 0; i < all.size(); i++) {
        EXPECT_EQ(all[i], (peeked{main, cases[i].message, cases[i].vk, cases[i].lparam})) << i;
    }
}

TEST_F(Win32Message, AKeyUpFollowsItsKeyDownWhenTheFocusMoved)
{
    uint32_t a = child(1), b = child(2);
    call(w32_set_focus, {a});
    key(SDL_SCANCODE_SPACE, true);
    peeked m;
    ASSERT_TRUE(peek(&m));
    EXPECT_EQ(m.hwnd, a);
    call(w32_set_focus, {b});
    // The focus is on b by now, but the release must reach the window that saw the press.
    // Otherwise a would believe that the key is still held.
    key(SDL_SCANCODE_SPACE, false);
    ASSERT_TRUE(peek(&m));
    EXPECT_EQ(m.hwnd, a);
    EXPECT_EQ(m.message, WM_KEYUP);
}

TEST_F(Win32Message, QuitBecomesWmCloseAndFocusBecomesActivation)
{
    SDL_Event quit{};
    quit.type = SDL_QUIT;
    ASSERT_EQ(SDL_PushEvent(&quit), 1);
    window_event(SDL_WINDOWEVENT_FOCUS_GAINED);
    window_event(SDL_WINDOWEVENT_FOCUS_LOST);
    window_event(SDL_WINDOWEVENT_EXPOSED);
    // Four SDL events give six messages. Gaining focus sends WM_ACTIVATEAPP before WM_ACTIVATE,
    // and losing it sends the pair in the opposite order.
    std::vector<peeked> want = {{main, WM_CLOSE, 0, 0},     {main, WM_ACTIVATEAPP, 1, 0}, {main, WM_ACTIVATE, 1, 0},
                                {main, WM_ACTIVATE, 0, 0},  {main, WM_ACTIVATEAPP, 0, 0}, {main, WM_PAINT, 0, 0}};
    EXPECT_EQ(drain(), want);
    // The guest focus is the main window even though the last focus event was a loss.
    EXPECT_EQ(call(w32_get_focus, {}), main);
}

TEST_F(Win32Message, KeepActiveHidesFocusLoss)
{
    // With this variable set, a focus loss queues nothing, so the guest is not told that it became
    // inactive.
    env.set("KX5_KEEP_ACTIVE", "1");
    window_event(SDL_WINDOWEVENT_FOCUS_LOST);
    EXPECT_TRUE(drain().empty());
}

TEST_F(Win32Message, DoubleClickGivesTheDoubleClickMessage)
{
    button(SDL_BUTTON_LEFT, true, 1, 3, 4);
    button(SDL_BUTTON_LEFT, false, 1, 3, 4);
    // A click count of 2 is what turns this press into WM_LBUTTONDBLCLK. The release after it is
    // an ordinary one.
    button(SDL_BUTTON_LEFT, true, 2, 3, 4);
    button(SDL_BUTTON_LEFT, false, 2, 3, 4);
    button(SDL_BUTTON_X1, true, 1, 3, 4);
    std::vector<peeked> all = drain();
    // Five events give four messages, because the X1 button has none.
    ASSERT_EQ(all.size(), 4u);
    // x sits in the low word and y in the high word: 3 and 4 make 0x00040003.
    uint32_t pos = 3 | 4 << 16;
    EXPECT_EQ(all[0], (peeked{main, WM_LBUTTONDOWN, 1, pos}));
    EXPECT_EQ(all[1], (peeked{main, WM_LBUTTONUP, 0, pos}));
    EXPECT_EQ(all[2], (peeked{main, WM_LBUTTONDBLCLK, 1, pos}));
    EXPECT_EQ(all[3], (peeked{main, WM_LBUTTONUP, 0, pos}));
}

TEST_F(Win32Message, MouseMovesAreScreenPositions)
{
    // Moves the client area off the screen origin, so that client and screen positions differ. The
    // drain after it removes whatever the move itself queued.
    call(w32_move_window, {main, 100, 50, 640, 480, 1});
    drain();
    delivered.clear();
    SDL_Event e{};
    e.type = SDL_MOUSEMOTION;
    e.motion.windowID = SDL_GetWindowID(win32_sdl_window());
    e.motion.x = 7;
    e.motion.y = 9;
    ASSERT_EQ(SDL_PushEvent(&e), 1);
    peeked m;
    ASSERT_TRUE(peek(&m));
    // lParam keeps the client position 7, 9, while the record's point adds the window origin: 100
    // + 7 = 107 and 50 + 9 = 59. GetMessagePos packs that same screen point into one word.
    EXPECT_EQ(m, (peeked{main, WM_MOUSEMOVE, 0, 7 | 9 << 16}));
    EXPECT_EQ(g_rd32(MSG + MSG_PT_X), 107u);
    EXPECT_EQ(g_rd32(MSG + MSG_PT_Y), 59u);
    EXPECT_EQ(call(w32_get_message_pos, {}), 107u | 59u << 16);
}

TEST_F(Win32Message, TranslatedCharacterGoesAheadOfOlderEntries)
{
    w32_post(1, main, WM_PAINT, 0, 0);
    key(SDL_SCANCODE_Q, true);
    peeked m;
    // Takes the key from behind the older WM_PAINT and leaves its record in MSG for the translate
    // call.
    ASSERT_TRUE(peek(&m, 0, WM_KEYDOWN, WM_KEYDOWN));
    EXPECT_EQ(call(w32_translate_message, {MSG}), 1u);
    ASSERT_TRUE(peek(&m));
    // The character overtakes the waiting WM_PAINT and carries the key's own lParam: scan code
    // 0x10, count 1.
    EXPECT_EQ(m, (peeked{main, WM_CHAR, 'q', 0x00100001}));
    ASSERT_TRUE(peek(&m));
    EXPECT_EQ(m.message, WM_PAINT);

    // A produced value of 0 marks keys that give no character: the left arrow (37) and any key
    // going up. Translate must then return 0.
    struct {
        uint32_t message, vk, produced, ch;
    } cases[] = {{WM_KEYDOWN, '7', WM_CHAR, '7'},     {WM_SYSKEYDOWN, 'B', WM_SYSCHAR, 'b'},
                 {WM_KEYDOWN, 100, WM_CHAR, '4'},     {WM_KEYDOWN, 186, WM_CHAR, ';'},
                 {WM_KEYDOWN, 222, WM_CHAR, '\''},    {WM_KEYDOWN, 13, WM_CHAR, 13},
                 {WM_KEYDOWN, 37, 0, 0},              {WM_KEYUP, 'A', 0, 0}};
    for (auto& c : cases) {
        // The peek further down overwrites the record with the character message, so both fields
        // are written again for each case.
        g_wr32(MSG + MSG_MESSAGE, c.message);
        g_wr32(MSG + MSG_WPARAM, c.vk);
        EXPECT_EQ(call(w32_translate_message, {MSG}), c.produced ? 1u : 0u) << c.vk;
        if (c.produced) {
            ASSERT_TRUE(peek(&m));
            EXPECT_EQ(m.message, c.produced);
            EXPECT_EQ(m.wparam, c.ch);
        }
    }
}

TEST_F(Win32Message, DispatchCallsTheWindowProcedure)
{
    w32_post(1, main, 0x400, 11, 22);
    peeked m;
    ASSERT_TRUE(peek(&m));
    delivered.clear();
    EXPECT_EQ(call(w32_dispatch_message, {MSG}), 0x55u);
    EXPECT_EQ(delivered, (std::vector<uint32_t>{main, 0x400, 11, 22}));
    // Without a window there is no procedure to call, so dispatch answers 0.
    g_wr32(MSG + MSG_HWND, 0);
    EXPECT_EQ(call(w32_dispatch_message, {MSG}), 0u);
    // The procedure is called by address with made-up arguments; window 1 need not exist. A null
    // procedure and a send to an unknown window both answer 0.
    EXPECT_EQ(call(w32_call_window_proc, {PROC, 1, 2, 3, 4}), 0x55u);
    EXPECT_EQ(call(w32_call_window_proc, {0, 1, 2, 3, 4}), 0u);
    EXPECT_EQ(call(w32_send_message, {0x30800, 1, 2, 3}), 0u);
}

TEST_F(Win32Message, InvalidateRectQueuesOnePaint)
{
    // One call names window 0 and one the main window. Together they leave a single WM_PAINT,
    // addressed to the main window.
    call(w32_invalidate_rect, {0, 0, 1});
    call(w32_invalidate_rect, {main, 0, 1});
    std::vector<peeked> all = drain();
    EXPECT_EQ(all, (std::vector<peeked>{{main, WM_PAINT, 0, 0}}));
}

TEST_F(Win32Message, WaitMessageReturnsWhenSomethingIsQueued)
{
    key(SDL_SCANCODE_B, true);
    // The key was pushed beforehand so that the wait has something to return for. Waiting does not
    // take the message, as the peek after it still finds it.
    EXPECT_EQ(call(w32_wait_message, {}), 1u);
    peeked m;
    ASSERT_TRUE(peek(&m));
    EXPECT_EQ(m.message, WM_KEYDOWN);
}

TEST_F(Win32Message, ShiftGivesThePunctuationOfDigitsAndSymbolKeys)
{
    // Player names are typed through these characters.
    struct {
        uint32_t vk;
        char plain, shifted;
    } cases[] = {
        {'0', '0', ')'}, {'1', '1', '!'}, {'2', '2', '@'}, {'3', '3', '#'}, {'4', '4', '$'},
        {'5', '5', '%'}, {'6', '6', '^'}, {'7', '7', '&'}, {'8', '8', '*'}, {'9', '9', '('},
        {'A', 'a', 'A'}, {'Z', 'z', 'Z'}, {96, '0', '0'},   {105, '9', '9'}, {32, ' ', ' '},
        {186, ';', ':'}, {187, '=', '+'}, {188, ',', '<'},  {189, '-', '_'}, {190, '.', '>'},
        {191, '/', '?'}, {192, '`', '~'}, {219, '[', '{'},  {220, '\\', '|'}, {221, ']', '}'},
        {222, '\'', '"'},
    };
    // Three passes: no Shift, left Shift, right Shift. SDL_SCANCODE_UNKNOWN is 0, so the first
    // pass presses nothing.
    for (SDL_Scancode shift : {SDL_SCANCODE_UNKNOWN, SDL_SCANCODE_LSHIFT, SDL_SCANCODE_RSHIFT}) {
        if (shift)
            win32_keys_virtual(shift, 1);
        // Removes anything queued so far, since the peek below must find the translated character
        // first.
        drain();
        for (auto& c : cases) {
            g_wr32(MSG + MSG_HWND, main);
            g_wr32(MSG + MSG_MESSAGE, WM_KEYDOWN);
            g_wr32(MSG + MSG_WPARAM, c.vk);
            g_wr32(MSG + MSG_LPARAM, 0x00030001);
            ASSERT_EQ(call(w32_translate_message, {MSG}), 1u) << c.vk;
            peeked m;
            ASSERT_TRUE(peek(&m));
            // Going through uint8_t avoids sign extension where char is signed.
            const uint32_t ch = uint8_t(shift ? c.shifted : c.plain);
            EXPECT_EQ(m, (peeked{main, WM_CHAR, ch, 0x00030001})) << c.vk << " shift " << shift;
        }
        // Without the release, the right Shift pass would run with left Shift still down and prove
        // nothing about the right key.
        if (shift)
            win32_keys_virtual(shift, 0);
    }
}

TEST_F(Win32Message, ACharacterIntoAFullQueueDropsTheNewestEntry)
{
    // Fills all places with wParam 0 to 1023, so the wParam tells which entries survive.
    for (uint32_t i = 0; i < W32_QUEUE; i++)
        w32_post(1, main, 0x400, i, 0);
    g_wr32(MSG + MSG_HWND, main);
    g_wr32(MSG + MSG_MESSAGE, WM_KEYDOWN);
    g_wr32(MSG + MSG_WPARAM, 'K');
    EXPECT_EQ(call(w32_translate_message, {MSG}), 1u);
    std::vector<peeked> all = drain();
    ASSERT_EQ(all.size(), size_t(W32_QUEUE));
    // A post into a full queue drops the oldest entry, but a character goes in at the front and
    // the entry at the back gives way. Entry 1023 is lost and 1022 becomes the last. The lParam
    // field is not written here, so the 0 expected relies on it starting as zero.
    EXPECT_EQ(all.front(), (peeked{main, WM_CHAR, 'k', 0}));
    EXPECT_EQ(all[1].wparam, 0u); // the oldest stays
    EXPECT_EQ(all.back().wparam, uint32_t(W32_QUEUE - 2));
}

TEST_F(Win32Message, AsyncKeyStateTellsMouseButtonsAndEachSideOfTheModifiers)
{
    // A modifier reads as down under two numbers, the general one and that of its side: left Shift
    // is 16 and 160, right Shift 16 and 161. Keypad Enter shares 13 with the main Enter key.
    struct {
        uint32_t held_buttons; // SDL's mask
        SDL_Scancode held_key;
        std::vector<uint32_t> down; // every key below 256 not listed reads 0
    } cases[] = {
        {SDL_BUTTON_LMASK, SDL_SCANCODE_UNKNOWN, {1}},
        {SDL_BUTTON_RMASK, SDL_SCANCODE_UNKNOWN, {2}},
        {SDL_BUTTON_MMASK, SDL_SCANCODE_UNKNOWN, {4}},
        {SDL_BUTTON_LMASK | SDL_BUTTON_RMASK, SDL_SCANCODE_UNKNOWN, {1, 2}},
        {0, SDL_SCANCODE_LSHIFT, {16, 160}},
        {0, SDL_SCANCODE_RSHIFT, {16, 161}},
        {0, SDL_SCANCODE_LCTRL, {17, 162}},
        {0, SDL_SCANCODE_RCTRL, {17, 163}},
        {0, SDL_SCANCODE_LALT, {18, 164}},
        {0, SDL_SCANCODE_RALT, {18, 165}},
        {0, SDL_SCANCODE_KP_ENTER, {13}},
        {0, SDL_SCANCODE_2, {'2'}},
    };
    for (auto& c : cases) {
        kit::held_mouse_buttons mouse(c.held_buttons);
        if (c.held_key)
            win32_keys_virtual(c.held_key, 1);
        // Goes through all 256 keys, so a key wrongly reported as down fails as surely as one that
        // is missed.
        for (uint32_t key = 0; key < 256; key++) {
            const bool down = std::find(c.down.begin(), c.down.end(), key) != c.down.end();
            EXPECT_EQ(call(w32_get_async_key_state, {key}), down ? 0x8000u : 0u)
                << "key " << key << " buttons " << c.held_buttons << " scancode " << c.held_key;
            // A word above the virtual keys is no key, whatever its low byte.
            EXPECT_EQ(call(w32_get_async_key_state, {key + 0x100}), 0u) << "key " << key + 0x100;
        }
        if (c.held_key)
            win32_keys_virtual(c.held_key, 0);
    }
}

TEST_F(Win32Message, MouseMessagesCarryTheShiftAndControlBits)
{
    // The wParam bits are left 0x01, right 0x02, Shift 0x04, Control 0x08 and middle 0x10. Right
    // button with Shift gives 0x06, middle with Shift 0x14. Alt has no bit, so its row equals the
    // plain one.
    struct {
        SDL_Scancode key; // held while the mouse moves
        uint8_t button;   // then pressed
        uint32_t move_flags, button_flags;
    } cases[] = {
        {SDL_SCANCODE_UNKNOWN, SDL_BUTTON_LEFT, 0, 0x01},
        {SDL_SCANCODE_LSHIFT, SDL_BUTTON_RIGHT, 0x04, 0x06},
        {SDL_SCANCODE_RSHIFT, SDL_BUTTON_MIDDLE, 0x04, 0x14},
        {SDL_SCANCODE_LCTRL, SDL_BUTTON_LEFT, 0x08, 0x09},
        {SDL_SCANCODE_RCTRL, SDL_BUTTON_RIGHT, 0x08, 0x0a},
        {SDL_SCANCODE_LALT, SDL_BUTTON_LEFT, 0, 0x01},
    };
    for (auto& c : cases) {
        if (c.key)
            win32_keys_virtual(c.key, 1);
        SDL_Event e{};
        e.type = SDL_MOUSEMOTION;
        e.motion.windowID = SDL_GetWindowID(win32_sdl_window());
        e.motion.x = 5;
        e.motion.y = 6;
        ASSERT_EQ(SDL_PushEvent(&e), 1);
        button(c.button, true, 1, 5, 6);
        button(c.button, false, 1, 5, 6);
        std::vector<peeked> mouse;
        // Keeps the mouse range alone, so other queued messages cannot upset the count of three:
        // move, press, release.
        for (const peeked& m : drain())
            if (m.message >= WM_MOUSEMOVE && m.message <= WM_MBUTTONUP)
                mouse.push_back(m);
        ASSERT_EQ(mouse.size(), 3u) << c.key;
        EXPECT_EQ(mouse[0].wparam, c.move_flags) << c.key;
        EXPECT_EQ(mouse[1].wparam, c.button_flags) << c.key;
        EXPECT_EQ(mouse[2].wparam, c.move_flags) << c.key; // the button is up again
        if (c.key)
            win32_keys_virtual(c.key, 0);
    }
}

} // namespace
} // namespace win32_message_test
