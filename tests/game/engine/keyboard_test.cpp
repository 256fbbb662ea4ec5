#include "game/engine/input.h"
#include "game/engine/key_sequences.h"
#include "host/runtime/bind.h"
#include "host/runtime/guest_mem.h"
#include "host/win32/user32/win32_keys.h"
#include "host/win32/user32/win32_window.h"
#include "kit/input.h"

#include <gtest/gtest.h>

#include <cstring>
#include <deque>
#include <string>
#include <vector>

namespace keyboard_test {
namespace {

using en_test::input_process;

constexpr uint32_t SETUP = 0x493444, POLL = 0x493748, CHECK = 0x4936ac, INPUT_MODE_SET = 0x49e0c0,
                   SNAPSHOT = 0x49e9d8, KEYBOARD_READ = 0x49e638, READ_STATE = 0x49e4ac, QUEUE_PUSH = 0x49ed48,
                   KEY_TAKE = 0x49eb5c, KEY_EVENT = 0x4ac900, KEY_RELEASE = 0x4ac8a8, F10_KEY = 0x4ac950,
                   SEQUENCES_BUILD = 0x49de80, KBDEV_UPDATE = 0x4a3964;

uint8_t snapshot(uint32_t key)
{
    return g_rd8(EN_KEY_SNAPSHOT + key);
}

// A keyboard device of the test's own, in place of DirectInput's: its events
// wait until a read takes them, a read can report an overflow or lost input
// once, and its state is what the test holds.
struct fake_keyboard {
    std::deque<std::pair<uint8_t, bool>> events;
    uint32_t data_result = 0; // the next read's result, then 0
    uint32_t state_result = 0;
    uint32_t acquire_result = 0;
    int acquires = 0, reads = 0;
    uint8_t state[256] = {};
} fake;

uint64_t fake_zero(const uint32_t*, int)
{
    return 0;
}
uint64_t fake_acquire(const uint32_t*, int)
{
    fake.acquires++;
    return fake.acquire_result;
}
uint64_t fake_state(const uint32_t* w, int n)
{
    if (fake.state_result == 0)
        g_write(rt_arg(w, n, 2), fake.state, rt_arg(w, n, 1) < 256 ? rt_arg(w, n, 1) : 256);
    return fake.state_result;
}
uint64_t fake_data(const uint32_t* w, int n)
{
    fake.reads++;
    const uint32_t data = rt_arg(w, n, 2), count = rt_arg(w, n, 3);
    const uint32_t r = fake.data_result;
    fake.data_result = 0;
    if (r > 1)
        return r;
    uint32_t taken = 0;
    while (taken < g_rd32(count) && !fake.events.empty()) {
        g_wr32(data + 16 * taken, fake.events.front().first);
        g_wr32(data + 16 * taken + 4, fake.events.front().second ? 0x80 : 0);
        fake.events.pop_front();
        taken++;
    }
    g_wr32(count, taken);
    return r;
}

std::vector<uint32_t> fired;
uint64_t sequence_handler(const uint32_t* w, int n)
{
    fired.push_back(rt_arg(w, n, 0));
    return 0;
}
constexpr uint32_t HANDLER = 0x41e000;

struct Keyboard : input_process {
    void SetUp() override
    {
        fake = fake_keyboard{};
        fired.clear();
        ASSERT_NO_FATAL_FAILURE(start());
        rt_bind(HANDLER, sequence_handler, "test sequence handler");
    }

    // After the set-up, an input-device object on the fake keyboard in
    // buffered mode, ten events a read.
    uint32_t buffered_device_object()
    {
        call(SETUP);
        use_fake_keyboard();
        const uint32_t o = scratch.alloc(1720);
        g_wr32(o + 4, g_rd32(EN_KEYBOARD));
        g_wr32(o + 664, 1);
        g_wr32(o + 672, 10);
        return o;
    }

    // Puts the fake device where the set-up leaves the keyboard.
    void use_fake_keyboard()
    {
        const uint32_t base = 0x41e100;
        rt_bind(base + 8, fake_zero, "fake Release");
        rt_bind(base + 28, fake_acquire, "fake Acquire");
        rt_bind(base + 32, fake_zero, "fake Unacquire");
        rt_bind(base + 36, fake_state, "fake GetDeviceState");
        rt_bind(base + 40, fake_data, "fake GetDeviceData");
        const uint32_t table = scratch.alloc(64);
        for (uint32_t slot = 0; slot < 64; slot += 4)
            g_wr32(table + slot, base + slot);
        g_wr32(EN_KEYBOARD, scratch.word(table));
        g_wr32(EN_KEYBOARD_EVENTS, 10);
        g_wr32(EN_KEYBOARD_ACQUIRED, 1);
    }
    // A tree of key sequences: {codes..., 0, number} each.
    void sequences(const std::vector<uint8_t>& list)
    {
        call(SEQUENCES_BUILD, {scratch.bytes(list.data(), list.size()), uint32_t(list.size()), HANDLER});
    }
    std::vector<uint8_t> queue()
    {
        std::vector<uint8_t> q;
        for (uint32_t i = g_rd32(EN_KEY_QUEUE_READ); i != g_rd32(EN_KEY_QUEUE_WRITE); i = (i + 1) & 0xff)
            q.push_back(g_rd8(EN_KEY_QUEUE + i));
        return q;
    }
};

// The road of a key: the key script holds a key, DirectInput reads it, the
// poll takes the snapshot and the default bindings turn it into an action.
// Numeric-pad arrows read as the arrows; in menus a held key counts once.
TEST_F(Keyboard, ScriptedKeysReachTheSnapshotAndTheBoundActions)
{
    env.set("KX5_KEYS", "2:UP:3,10:Keypad 8:3,20:Keypad 4:2,30:W:2");
    ASSERT_EQ(call(SETUP), uint32_t(INPUT_KEYBOARD)); // no mouse, no joystick here
    const struct {
        const char* name;
        uint32_t input_mode, keyboard_mode;
        std::vector<int> forward, left;
    } cases[] = {
        {"play", 1, 3, {2, 3, 4, 10, 11, 12, 30, 31}, {20, 21}},
        {"menus", 0, 1, {2, 10, 30}, {20}},
    };
    for (const auto& c : cases) {
        restart_key_script();
        call(INPUT_MODE_SET, {c.input_mode});
        g_wr32(EN_KEYBOARD_MODE, c.keyboard_mode);
        std::vector<int> forward, left;
        for (int f = 1; f <= 34; f++) {
            win32_keys_frame(f);
            call(POLL);
            if (call(CHECK, {0, 0}) != 0)
                forward.push_back(f);
            if (call(CHECK, {2, 0}) != 0)
                left.push_back(f);
            EXPECT_EQ(snapshot(0x48), 0) << c.name << " frame " << f; // folded to 0xc8
            EXPECT_EQ(snapshot(0x4b), 0) << c.name << " frame " << f;
            EXPECT_EQ(g_rd8(EN_ACTION_STATES + 8 * 0), call(CHECK, {0, 0})) << "the combined state is kept";
        }
        EXPECT_EQ(forward, c.forward) << c.name;
        EXPECT_EQ(left, c.left) << c.name;
    }
}

TEST_F(Keyboard, TheGraveKeyTogglesEveryPlayFrameAndOncePerPressInMenus)
{
    env.set("KX5_KEYS", "2:`:3");
    call(SETUP);
    const struct {
        uint32_t input_mode, keyboard_mode, toggles;
    } cases[] = {{1, 3, 3}, {0, 1, 1}};
    for (const auto& c : cases) {
        restart_key_script();
        call(INPUT_MODE_SET, {c.input_mode});
        g_wr32(EN_KEYBOARD_MODE, c.keyboard_mode);
        uint32_t toggles = 0, last = g_rd32(EN_GRAVE_TOGGLE);
        for (int f = 1; f <= 8; f++) {
            win32_keys_frame(f);
            call(POLL);
            toggles += g_rd32(EN_GRAVE_TOGGLE) != last;
            last = g_rd32(EN_GRAVE_TOGGLE);
            EXPECT_LE(last, 1u);
        }
        EXPECT_EQ(toggles, c.toggles) << c.input_mode;
    }
}

// Eleven keys between two frames with room for ten events a read: the read
// goes on until no event is left, and an overflow stays flagged until the
// next read. Typed keys are fed to the key sequences.
TEST_F(Keyboard, BufferedReadsTakeEveryEventAndFeedTheSequences)
{
    call(SETUP);
    use_fake_keyboard();
    sequences({0x10, 0x11, 0, 42});
    for (uint8_t k = 0x10; k < 0x10 + 11; k++)
        fake.events.push_back({k, true});
    fake.data_result = 1; // DI_BUFFEROVERFLOW
    call(KEYBOARD_READ);
    EXPECT_EQ(fake.reads, 3); // ten, one, none
    for (uint32_t k = 0x10; k < 0x10 + 11; k++)
        EXPECT_EQ(g_rd8(EN_KEYS_BUFFERED + k), 0x80) << k;
    EXPECT_EQ(queue(), std::vector<uint8_t>({0x10, 0x11, 0x12, 0x13, 0x14, 0x15, 0x16, 0x17, 0x18, 0x19, 0x1a}));
    EXPECT_EQ(fired, std::vector<uint32_t>({42}));
    EXPECT_EQ(g_rd32(EN_KEYS_OVERFLOW), 1u);
    call(KEYBOARD_READ);
    EXPECT_EQ(g_rd32(EN_KEYS_OVERFLOW), 0u);

    // A press and release in one read leave 1; releasing a Shift key queues
    // its code, releasing another key queues nothing.
    call(0x4a2058); // the keys and the queue cleared
    fake.events = {{0x1e, true}, {0x1e, false}, {0x2a, true}, {0x2a, false}, {0x36, false}};
    call(KEYBOARD_READ);
    EXPECT_EQ(g_rd8(EN_KEYS_BUFFERED + 0x1e), 1);
    EXPECT_EQ(g_rd8(EN_KEYS_BUFFERED + 0x2a), 1);
    EXPECT_EQ(g_rd8(EN_KEYS_BUFFERED + 0x36), 0);
    EXPECT_EQ(queue(), std::vector<uint8_t>({0x1e, 0x2a, 0x2a, 0x36}));
}

TEST_F(Keyboard, LostInputIsAcquiredAgain)
{
    call(SETUP);
    use_fake_keyboard();
    const struct {
        uint32_t read;            // KEYBOARD_READ or READ_STATE
        uint32_t acquire_result;
        uint32_t acquired_after;  // the immediate read leaves the flag clear even on success
    } cases[] = {
        {KEYBOARD_READ, 0, 1},
        {KEYBOARD_READ, 0x80004005, 0},
        {READ_STATE, 0, 0},
        {READ_STATE, 0x80004005, 0},
    };
    for (const auto& c : cases) {
        g_wr32(EN_KEYBOARD_ACQUIRED, 1);
        fake.acquires = 0;
        fake.acquire_result = c.acquire_result;
        fake.data_result = fake.state_result = 0x8007001e;
        fake.state[0x1e] = 0x80;
        g_fill(EN_KEYS_IMMEDIATE, 0, 256);
        call(c.read);
        fake.state_result = 0;
        EXPECT_EQ(fake.acquires, 1);
        EXPECT_EQ(g_rd32(EN_KEYBOARD_ACQUIRED), c.acquired_after) << std::hex << c.read << " " << c.acquire_result;
        EXPECT_EQ(g_rd8(EN_KEYS_IMMEDIATE + 0x1e), 0) << "a failed read keeps the table";
    }
}

TEST_F(Keyboard, CapsLockTogglesOncePerPressAndModifiersFollowEitherKey)
{
    call(SETUP);
    use_fake_keyboard();
    g_wr32(EN_KEYBOARD_MODE, 0);
    const struct {
        std::vector<uint8_t> held;
        uint32_t toggle, shift, alt, ctrl;
    } frames[] = {
        {{0x3a}, 0xffffffff, 0, 0, 0},  {{0x3a, 0x36}, 0xffffffff, 1, 0, 0}, {{0x3a, 0xb8}, 0xffffffff, 0, 1, 0},
        {{0x9d}, 0xffffffff, 0, 0, 1},  {{0x3a, 0x2a, 0x1d}, 0, 1, 0, 1},    {{0x3a, 0x38}, 0, 0, 1, 0},
    };
    for (const auto& f : frames) {
        memset(fake.state, 0, sizeof fake.state);
        for (uint8_t k : f.held)
            fake.state[k] = 0x80;
        call(SNAPSHOT);
        EXPECT_EQ(g_rd32(EN_CAPS_TOGGLE), f.toggle);
        EXPECT_EQ(g_rd32(EN_SHIFT), f.shift);
        EXPECT_EQ(g_rd32(EN_ALT), f.alt);
        EXPECT_EQ(g_rd32(EN_CTRL), f.ctrl);
        for (uint8_t k : f.held)
            EXPECT_EQ(snapshot(k), 1) << int(k); // immediate reads give 1
    }
}

TEST_F(Keyboard, TheQueueDropsItsOldestCodeWhenFull)
{
    call(SETUP);
    for (uint32_t i = 0; i < 255; i++)
        call(QUEUE_PUSH, {0x100 + i}); // the low byte is the code
    EXPECT_EQ(g_rd32(EN_KEY_QUEUE_READ), 0u);
    EXPECT_EQ(g_rd32(EN_KEY_QUEUE_WRITE), 255u);
    call(QUEUE_PUSH, {0xff});
    EXPECT_EQ(g_rd32(EN_KEY_QUEUE_READ), 1u);
    EXPECT_EQ(g_rd32(EN_KEY_QUEUE_WRITE), 0u);
    EXPECT_EQ(g_rd32(EN_KEY_QUEUE_PUTS), 256u);
    EXPECT_EQ(queue().front(), 1);
    EXPECT_EQ(queue().size(), 255u);
    // A write index the game left out of range still lands inside the queue.
    g_wr32(EN_KEY_QUEUE_WRITE, 0x12345);
    call(QUEUE_PUSH, {0x33});
    EXPECT_EQ(g_rd8(EN_KEY_QUEUE + 0x45), 0x33);
    EXPECT_EQ(g_rd32(EN_KEY_QUEUE_WRITE), 0x46u);
}

TEST_F(Keyboard, KeyTakeNeedsAltAndTakesOnce)
{
    call(SETUP);
    g_wr8(EN_KEY_SNAPSHOT + 0x1e, 0x80);
    EXPECT_EQ(call(KEY_TAKE, {0x1e}), 0u);
    EXPECT_EQ(snapshot(0x1e), 0x80);
    g_wr32(EN_ALT, 1);
    EXPECT_EQ(call(KEY_TAKE, {0x1e}), 1u);
    EXPECT_EQ(call(KEY_TAKE, {0x1e}), 0u);
    EXPECT_EQ(snapshot(0x1e), 0);
}

// A key set reads back from the snapshot; a clear empties the immediate
// table in modes 0 and 3 and the buffered one in modes 1, 2 and 3.
TEST_F(Keyboard, KeysSetReadBackAndClearInTheirModes)
{
    call(SETUP);
    EXPECT_EQ(call(0x49eb3c, {0x141}), 0u);
    EXPECT_EQ(snapshot(0x41), 1);
    EXPECT_EQ(snapshot(0), 0);
    EXPECT_EQ(call(0x49eb30, {0x41}), 1u);
    const struct {
        uint32_t mode;
        uint8_t immediate, buffered;
    } rows[] = {{0, 0, 1}, {1, 1, 0}, {2, 1, 0}, {3, 0, 0}};
    for (const auto& r : rows) {
        g_wr32(EN_KEYBOARD_MODE, r.mode);
        g_wr8(EN_KEYS_IMMEDIATE + 0x1e, 1);
        g_wr8(EN_KEYS_BUFFERED + 0x1e, 1);
        EXPECT_EQ(call(0x49eb88, {0x11e}), 0x1eu);
        EXPECT_EQ(g_rd8(EN_KEYS_IMMEDIATE + 0x1e), r.immediate) << r.mode;
        EXPECT_EQ(g_rd8(EN_KEYS_BUFFERED + 0x1e), r.buffered) << r.mode;
    }
}

// The window's key handlers, called with the window object and the
// message's words, act only in the window-message keyboard mode.
TEST_F(Keyboard, WindowMessageKeysInTheirMode)
{
    call(SETUP);
    const uint32_t object = 0xbdfcd0;
    g_wr32(EN_KEYBOARD_MODE, 1);
    EXPECT_EQ(call(KEY_EVENT, {object, 'A'}), 1u);
    EXPECT_EQ(g_rd8(EN_KEYS_BUFFERED + 0x1e), 0);
    g_wr32(EN_KEYBOARD_MODE, 2);
    call(INPUT_MODE_SET, {1});
    EXPECT_EQ(call(KEY_EVENT, {object, 'A'}), 1u);
    EXPECT_EQ(call(KEY_EVENT, {object, 16}), 1u);
    EXPECT_EQ(g_rd8(EN_KEYS_BUFFERED + 0x1e), 1);
    EXPECT_EQ(g_rd32(EN_MSG_SHIFT_DOWN), 1u);
    EXPECT_EQ(call(KEY_RELEASE, {object, 'A'}), 1u);
    EXPECT_EQ(call(KEY_RELEASE, {object, 16}), 1u);
    EXPECT_EQ(g_rd8(EN_KEYS_BUFFERED + 0x1e), 0);
    EXPECT_EQ(g_rd32(EN_MSG_SHIFT_DOWN), 0u);
    EXPECT_EQ(queue(), std::vector<uint8_t>({0x1e, 0x2a, 0x2a}));
    // One word only: the virtual key reads as 0.
    EXPECT_EQ(call(KEY_EVENT, {object}), 1u);
    EXPECT_EQ(g_rd8(EN_KEYS_BUFFERED), 1);
    // F10 not down: left Alt is marked pressed; the message goes on.
    ASSERT_EQ(w32_video_start(), 1);
    EXPECT_EQ(call(F10_KEY, {object, 0, 1}), 2u);
    EXPECT_EQ(g_rd8(EN_KEYS_BUFFERED + 0x38), 1);
    EXPECT_EQ(g_rd8(EN_KEYS_BUFFERED + 0x44), 0);
}

// The input-device object's own reader: in buffered mode every held or
// tapped key goes into its queue on every update; in state mode the state
// is its table. Its modifier flags and table copy follow either way.
TEST_F(Keyboard, TheDeviceObjectQueuesHeldKeysEveryUpdate)
{
    const uint32_t o = buffered_device_object();
    sequences({0x1e, 0x2a, 0x30, 0, 5});
    fake.events = {{0x1e, true}, {0x2a, true}, {0x30, true}, {0x30, false}};
    for (int i = 0; i < 3; i++)
        call(KBDEV_UPDATE, {o});
    std::vector<uint8_t> q;
    for (uint32_t i = 0; i < g_rd32(o + 1712); i++)
        q.push_back(g_rd8(o + 1444 + i));
    EXPECT_EQ(q, std::vector<uint8_t>({0x1e, 0x2a, 0x30, 0x1e, 0x2a, 0x30, 0x1e, 0x2a, 0x30}));
    EXPECT_EQ(g_rd32(o + 1700), 9u);
    EXPECT_EQ(fired, std::vector<uint32_t>({5, 5, 5})); // every update feeds the sequences
    EXPECT_EQ(g_rd8(o + 1188 + 0x1e), 0x80);
    EXPECT_EQ(g_rd8(o + 1188 + 0x30), 1);
    EXPECT_EQ(g_rd32(o + 644), 1u);

    g_wr32(o + 664, 0);
    memset(fake.state, 0, sizeof fake.state);
    fake.state[0x38] = 0x80;
    call(KBDEV_UPDATE, {o});
    EXPECT_EQ(g_rd8(o + 1188 + 0x38), 0x80);
    EXPECT_EQ(g_rd8(o + 1188 + 0x1e), 0);
    EXPECT_EQ(g_rd32(o + 648), 1u);
    EXPECT_EQ(g_rd32(o + 644), 0u);
}

// The object's own queue, full, drops its oldest code as the global one does.
TEST_F(Keyboard, TheDeviceObjectsFullQueueDropsItsOldestCode)
{
    const uint32_t o = buffered_device_object();
    g_wr32(o + 1712, 255);
    g_wr32(o + 1704, 0);
    fake.events = {{0x1e, true}};
    call(KBDEV_UPDATE, {o});
    EXPECT_EQ(g_rd8(o + 1444 + 255), 0x1e);
    EXPECT_EQ(g_rd32(o + 1712), 0u);
    EXPECT_EQ(g_rd32(o + 1704), 1u);
}

TEST_F(Keyboard, InputModeSetsTheDisplayAndTheCursor)
{
    const uint32_t display = 0xc84840, flip = display + 108, cursor = display + 144;
    const struct {
        uint32_t mode, result, flip, cursor, input_mode;
    } cases[] = {
        // The result is ShowCursor's display count, 0 as the program starts.
        {2, 1, 1, 1, 2},       // play with the cursor
        {1, 0, 1, 0, 1},       // play: the cursor hidden
        {0, 1, 0, 1, 0},       // menus: shown again
        {0, display, 0, 1, 0}, // already shown
        {7, 7, 0, 1, 0},       // not a mode
    };
    for (const auto& c : cases) {
        EXPECT_EQ(call(INPUT_MODE_SET, {c.mode}), c.result) << c.mode;
        EXPECT_EQ(g_rd32(flip), c.flip);
        EXPECT_EQ(g_rd32(cursor), c.cursor);
        EXPECT_EQ(g_rd32(EN_INPUT_MODE), c.input_mode);
    }
}

} // namespace
} // namespace keyboard_test
