/*
 * Pins the guest layout of the input code, then checks how its device choice and binding tables
 * are saved to the registry and loaded again. The tests call guest routines by address and read
 * the results out of guest memory. Most follow one path: build a set of values, write it as the
 * registry file, run SETUP or LOAD, then compare the live tables, the kind bytes and the device
 * mask with what is expected. Guest memory and the registry outlive a single call, so a second
 * start within one test has to go through restart() first.
 */
#include "game/engine/input.h"
#include "game/engine/input_setup.h"
#include "game/engine/registry.h"
#include "host/runtime/bind.h"
#include "host/runtime/guest_mem.h"
#include "host/win32/advapi32/win32_registry.h"
#include "host/win32/winmm/win32_mm.h"
#include "kit/calls.h"
#include "kit/env.h"
#include "kit/input.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

namespace input_setup_test {
namespace {

using en_test::input_process;

constexpr uint32_t SETUP = 0x493444, LOAD = 0x4a97f4, SAVE = 0x4a9c38, SET_DEVICE = 0x4932c4, PAIR_SET = 0x4a1ff8,
                   PAIR_COMMIT = 0x4a2018, MOUSE_SET = 0x4a2278, MOUSE_COMMIT = 0x4a2290, JOY_SET = 0x4a27bc,
                   JOY_COMMIT = 0x4a27d4, CHECK = 0x4936ac, POLL = 0x493748;
constexpr uint32_t JOY_CAPS = 0xc8bba8; // the game runtime's record of the current joystick
constexpr uint32_t FAILED = 0xffffffff;

using bytes = std::vector<uint8_t>;

// The engine's input words, binding tables, key codes and both forms of the
// input-device object, pinned whole.
TEST(InputLayout, TheWordsTablesAndDeviceObjectWhole)
{
    // The addresses also show which blocks touch, which the range fills in restart() rely on. For
    // example 128 action entries of 8 bytes from 0xa03670 end at 0xa03a70, where the device word
    // begins, and the 256 bytes of live key pairs end where their edit copy starts.
    const std::pair<uint32_t, uint32_t> words[] = {
        {EN_INPUT_DEVICES, 0xa03a70}, {EN_INPUT_AVAILABLE, 0xa03a74}, {EN_KIND_KEYBOARD, 0xa03a78},
        {EN_KIND_MOUSE, 0xa03a79}, {EN_KIND_JOYSTICK, 0xa03a7a}, {EN_KEYBOARD_AVAILABLE, 0xa03a7c},
        {EN_MOUSE_AVAILABLE, 0xa03a80}, {EN_JOYSTICK_AVAILABLE, 0xa03a84}, {EN_GRAVE_TOGGLE, 0xa03a88},
        {EN_INPUT_SPARE, 0xa03a8c}, {EN_INPUT_MODE, 0xa5d370}, {EN_MSG_SHIFT_DOWN, 0xa5da20},
        {INPUT_KEYBOARD, 1}, {INPUT_MOUSE, 2}, {INPUT_JOYSTICK, 4},
        {EN_ACTION_STATES, 0xa03670}, {EN_ACTION_ENTRY, 8}, {EN_ACTION_SOURCES, 7}, {EN_ACTIONS, 128},
        {EN_KEY_PAIRS, 0xa81e4c}, {EN_KEY_PAIRS_EDIT, 0xa81f4c}, {EN_MOUSE_BINDINGS, 0xa8204c},
        {EN_MOUSE_BINDINGS_EDIT, 0xa820cc}, {EN_JOY_BINDINGS, 0xa823fc}, {EN_JOY_BINDINGS_EDIT, 0xa8247c},
        {EN_KEY_PAIR_BYTES, 256}, {EN_MOUSE_INPUTS, 0xa8214c}, {EN_MOUSE_INPUT_COUNT, 8},
        {EN_JOY_INPUTS, 0xa824fc}, {EN_JOY_INPUT_COUNT, 50}, {EN_MOUSE, 0xa82164},
        {EN_MOUSE_READ, 0xa82154}, {EN_MOUSE_INTERVAL, 0x4e8498}, {EN_JOY_READ, 0xa82550},
        {EN_JOY_INTERVAL, 0x4e84a8},
        {EN_KEYBOARD_MODE, 0x4e8434}, {EN_KEYBOARD_COOP, 0x4e8438}, {EN_KEYBOARD_EVENTS, 0x4e843c},
        {EN_DINPUT, 0xa5d374}, {EN_KEYBOARD, 0xa5d378}, {EN_KEYBOARD_CAPS, 0xa5d5c0},
        {EN_KEYBOARD_ACQUIRED, 0xa5d5f0}, {EN_KEYBOARD_READY, 0xa5d5f4}, {EN_SHIFT, 0xa5d5f8}, {EN_ALT, 0xa5d5fc},
        {EN_CTRL, 0xa5d600}, {EN_CAPS_TOGGLE, 0xa5d604}, {EN_CAPS_LATCH, 0xa5d608}, {EN_KEYS_OVERFLOW, 0xa5d60c},
        {EN_KEYS_IMMEDIATE, 0xa5d610}, {EN_KEYS_BUFFERED, 0xa5d710}, {EN_KEY_SNAPSHOT, 0xa5d810},
        {EN_KEY_CODES, 256}, {EN_KEY_QUEUE, 0xa5d910}, {EN_KEY_QUEUE_PUTS, 0xa5da10}, {EN_KEY_QUEUE_READ, 0xa5da14},
        {EN_KEY_QUEUE_WRITE, 0xa5da1c}, {EN_VK_TO_KEY, 0x4e9240}, {EN_F10_DOWN, 0xbdfccc},
        {EN_GUID_SYS_KEYBOARD, 0x4e53d4}, {EN_KEYBOARD_FORMAT, 0x4d10a0},
        {KEY_LCTRL, 0x1d}, {KEY_RCTRL, 0x9d}, {KEY_LSHIFT, 0x2a}, {KEY_RSHIFT, 0x36}, {KEY_LALT, 0x38},
        {KEY_RALT, 0xb8}, {KEY_CAPS, 0x3a}, {KEY_F10, 0x44}, {KEY_PRINT, 0x54}, {KEY_GRAVE, 0x29},
        {JOY_AXIS_COUNT, 6}, {JOY_POV_COUNT, 4}, {JOY_BUTTON_COUNT, 32},
        {EN_JOYSTICK, 0xa82560}, {EN_JOY_BLOCK, 0xa82530}, {EN_JOY_OVER_2_BUTTONS, 0xa82534},
        {EN_JOY_OVER_3_BUTTONS, 0xa82538}, {EN_JOY_HAS_POV, 0xa8253c}, {EN_JOY_HAS_Z, 0xa82540},
    };
    for (size_t i = 0; i < std::size(words); i++)
        EXPECT_EQ(words[i].first, words[i].second) << i;
    // The device objects' and the read timers' views: each field's place.
    const keyboard_device kd{0};
    // A view placed at address 0 makes each field's address equal to its offset in the object. The
    // two read timers below are placed at their real addresses instead, so their rows hold
    // absolute values.
    const joystick_device jd{0};
    const joystick_block jb{0};
    const read_timer mouse_read{0xa82154}, joy_read{0xa82550};
    // The offsets check each other: 16 device blocks of 20632 bytes after offset 796 end at
    // 330908, the device count, and 50 object records of 400 bytes after 620 end at 20620, the
    // object count.
    const std::pair<uint32_t, uint32_t> view[] = {
        {mouse_read.now().address(), 0xa82158}, {mouse_read.since().address(), 0xa8215c},
        {mouse_read.paused().address(), 0xa82160}, {joy_read.last().address(), 0xa82550},
        {joy_read.paused().address(), 0xa8255c},
        {kd.device().address(), 4}, {kd.acquired().address(), 636}, {kd.modifiers().shift().address(), 644},
        {kd.modifiers().alt().address(), 648}, {kd.modifiers().ctrl().address(), 652},
        {kd.modifiers().caps_toggle().address(), 656}, {kd.modifiers().caps_latch().address(), 660},
        {kd.buffered().address(), 664}, {kd.coop_level().address(), 668}, {kd.events().address(), 672},
        {kd.keys().address(), 676}, {kd.keys_copy().address(), 1188}, {kd.queue().address(), 1444},
        {kd.queue().puts().address(), 1700}, {kd.queue().read().address(), 1704},
        {kd.queue().write().address(), 1712},
        {jd.device().address(), 0}, {jd.state().address(), 628}, {jd.state().povs().address(), 660},
        {jd.state().buttons().address(), 676}, {dijoystate::size, 80}, {jd.acquired().address(), 708},
        {jd.opened().address(), 712}, {jd.current().address(), 716}, {jd.dinput().address(), 728},
        {jd.devices().address(), 732}, {jd.device_block(0).address(), 796}, {jd.count().address(), 330908},
        {joystick_device::max_devices, 16},
        {joystick_block::size, 20632}, {jb.instance_name().address(), 0}, {jb.product_name().address(), 260},
        {jb.caps().address(), 520}, {jb.caps()[1].address(), 524}, {jb.axes().address(), 528},
        {jb.buttons().address(), 532}, {jb.povs().address(), 536}, {jb.has_axis().address(), 540},
        {jb.has_pov().address(), 572}, {jb.has_button().address(), 588}, {jb.objects().address(), 620},
        {joystick_block::object_bytes, 400}, {joystick_block::max_objects, 50},
        {jb.object_count().address(), 20620}, {jb.attached().address(), 20624}, {jb.gamepad().address(), 20628},
    };
    for (size_t i = 0; i < std::size(view); i++)
        EXPECT_EQ(view[i].first, view[i].second) << i;
}

// Returns a host copy, so a result taken before a later guest call keeps the old bytes and can be
// compared afterwards.
bytes guest(uint32_t at, size_t n)
{
    bytes b(n);
    g_read(at, b.data(), n);
    return b;
}

// The three binding tables as raw bytes. The defaulted comparison takes in sizes as well as
// contents, so a resized table never equals a full one.
struct tables {
    bytes pairs, mouse, joystick;
    bool operator==(const tables&) const = default;
};

// The member order is pairs, mouse, joystick, which differs from the registry's order of pairs,
// joystick, mouse.
tables live()
{
    return {guest(EN_KEY_PAIRS, 256), guest(EN_MOUSE_BINDINGS, 128), guest(EN_JOY_BINDINGS, 128)};
}

tables edit()
{
    return {guest(EN_KEY_PAIRS_EDIT, 256), guest(EN_MOUSE_BINDINGS_EDIT, 128), guest(EN_JOY_BINDINGS_EDIT, 128)};
}

// The game's defaults and what key_defaults adds to them.
tables defaults()
{
    // All tables start as zeros, so an action without a default binding is expected to hold zero
    // in each of them.
    tables t{bytes(256), bytes(128), bytes(128)};
    // Key pairs are interleaved, two bytes per action, while the mouse and joystick tables have
    // one byte per action. Action 5 would have its keys at pairs[10] and pairs[11] and its other
    // bindings at index 5.
    auto put = [&](uint8_t a, uint8_t first, uint8_t second, uint8_t mouse, uint8_t joystick) {
        t.pairs[2 * a] = first;
        t.pairs[2 * a + 1] = second;
        t.mouse[a] = mouse;
        t.joystick[a] = joystick;
    };
    for (int i = 0; i < en_test::DEFAULT_BINDINGS; i++) {
        const en_test::default_binding& d = en_test::default_at(i);
        put(d.action, d.first_key, d.second_key, d.mouse, d.joystick);
    }
    // Put after the loop so that it wins if the default list also has a row for this action.
    put(en_test::KEY_DEFAULTS_ACTION, 0x2e, 0x2f, 3, 5);
    return t;
}

std::string hex(const bytes& b)
{
    std::string s;
    // Room for two hex digits and the terminating zero that snprintf writes.
    char two[3];
    for (uint8_t v : b) {
        snprintf(two, sizeof two, "%02x", v);
        s += two;
    }
    return s;
}

// Low byte first, as a registry DWORD is stored: 1 becomes 01 00 00 00, which hex() prints as
// "01000000".
bytes dword(uint32_t v)
{
    return {uint8_t(v), uint8_t(v >> 8), uint8_t(v >> 16), uint8_t(v >> 24)};
}

// A stored value by the index of its name: its type and bytes.
struct stored {
    // An index into en_test::VALUE_NAMES. The types used below are the Windows ones, 4 for a DWORD
    // and 3 for binary data.
    int name;
    uint32_t type;
    bytes data;
};

// Builds one K line for the key and one V line per value, with tabs between key, name, decimal
// type and hex data. The key line is written even for an empty list, which gives a key without
// values.
std::string registry_text(const std::vector<stored>& values)
{
    std::string s = std::string("K\t") + REG_GAME_KEY + "\n";
    for (const stored& v : values)
        s += std::string("V\t") + REG_GAME_KEY + "\t" + en_test::VALUE_NAMES[v.name] + "\t" + std::to_string(v.type) +
             "\t" + hex(v.data) + "\n";
    return s;
}

// The value of a name in the registry file's text, as hex.
std::string value_in(const std::string& text, int name)
{
    // The tabs on both sides make the whole name match, so a name that is only part of a longer
    // one is not found by mistake.
    const std::string head = std::string("\t") + en_test::VALUE_NAMES[name] + "\t";
    const size_t at = text.find(head);
    if (at == std::string::npos)
        return "";
    // The search starts at the type field, so the tab it finds is the one before the data. A value
    // with no data gives the same empty string as a missing one.
    const size_t data = text.find('\t', at + head.size()) + 1;
    return text.substr(data, text.find('\n', data) - data);
}

struct StoredInput : input_process {
    void SetUp() override { ASSERT_NO_FATAL_FAILURE(start()); }

    // The file is written before the reset, so that the next registry access finds the new text.
    // Each call replaces the whole file, and values from an earlier store do not linger.
    void store(const std::vector<stored>& values)
    {
        env.root.write("appdata/Pellvane/registry.txt", registry_text(values));
        reg_reset();
    }
    // A complete set of values; the tables' sizes as given.
    std::vector<stored> complete(uint32_t devices, uint32_t joystick_kind, uint32_t mouse_kind, const bytes& caps,
                                 const tables& t)
    {
        // Here the joystick table is value 6 and the mouse table value 7. The list is in index
        // order, so a test can drop value n by erasing element n.
        return {{0, 4, dword(devices)},   {1, 4, dword(1)},  {2, 4, dword(joystick_kind)}, {3, 4, dword(mouse_kind)},
                {4, 3, caps},             {5, 3, t.pairs}, {6, 3, t.joystick},            {7, 3, t.mouse}};
    }
    // What a fresh start of the program would have: the input words clear
    // and the registry read again from its file.
    void restart()
    {
        reg_reset();
        // Runs from the action states through the spare word, 0x420 bytes: 1024 of action states
        // and the 32 bytes of device, kind and availability words behind them.
        g_fill(EN_ACTION_STATES, 0, EN_INPUT_SPARE + 4 - EN_ACTION_STATES);
        // One fill covers everything between the key pairs and the joystick object: live and edit
        // tables, the mouse and joystick input bytes and the read timers.
        g_fill(EN_KEY_PAIRS, 0, EN_JOYSTICK - EN_KEY_PAIRS);
        // 330908 is the offset of the device count, the last field cleared; the 4 adds the count
        // itself.
        g_fill(EN_JOYSTICK, 0, 330908 + 4);
        g_fill(EN_LOADED_ALL, 0, 4);
    }
    std::vector<uint8_t> loaded_flags() { return guest(EN_LOADED_ALL, 4); }
    // The joystick's capabilities where the game runtime keeps them.
    bytes pad_caps()
    {
        // The arguments of joyGetDevCapsA in order: joystick 0, the buffer and its size. The call
        // fills the record at JOY_CAPS as a side effect, and expects a joystick to be present,
        // since an error would be nonzero.
        const uint32_t words[3] = {0, JOY_CAPS, 404};
        EXPECT_EQ(j_joyGetDevCapsA(words, 3), 0u);
        return guest(JOY_CAPS, 404);
    }
};

TEST_F(StoredInput, AFirstStartKeepsTheDefaults)
{
    // Filled with a nonzero pattern so that the zeros expected below can only come from SETUP.
    g_fill(EN_ACTION_STATES, 0x55, 1024);
    EXPECT_EQ(call(SETUP), uint32_t(INPUT_KEYBOARD));
    EXPECT_EQ(live(), defaults());
    EXPECT_EQ(edit(), defaults());
    EXPECT_EQ(guest(EN_ACTION_STATES, 1024), bytes(1024));
    EXPECT_EQ(loaded_flags(), bytes(4));
    EXPECT_EQ(call(LOAD), FAILED); // the key is there, its values are not
    // Without the key the load gives the registry's answer and changes nothing.
    g_strput(EN_REG_PATH, "Software\\Nowhere", 64);
    // A marker no real device mask would equal, so an untouched word can be told from one that was
    // rewritten. The answer 2 is the Windows code for a file or key not found.
    g_wr32(EN_INPUT_DEVICES, 0x55);
    EXPECT_EQ(call(LOAD), 2u);
    EXPECT_EQ(g_rd32(EN_INPUT_DEVICES), 0x55u);
    EXPECT_EQ(live(), defaults());
}

// Saved to "registry.txt" and read again at the next start: the device
// choice and the three tables come back, the edit copies keep the defaults.
TEST_F(StoredInput, ASavedSetUpComesBackAtTheNextStart)
{
    // Set before SETUP runs, because that is where the devices are looked for.
    env.set("KX5_VIRTUAL_PAD", "1");
    ASSERT_EQ(call(SETUP), uint32_t(INPUT_KEYBOARD | INPUT_JOYSTICK));
    const bytes caps = pad_caps();
    call(PAIR_SET, {0, 0x10, 0});
    call(PAIR_SET, {0, 0x11, 1});
    call(MOUSE_SET, {1, 7});
    call(JOY_SET, {2, 40});
    for (uint32_t c : {PAIR_COMMIT, MOUSE_COMMIT, JOY_COMMIT})
        call(c);
    // 4 is the joystick's bit in the device mask. The save is then expected to hold mask 1 and
    // joystick kind 0, while the mouse kind is 2, the value seen when no mouse is present.
    call(SET_DEVICE, {4, 0}); // the player turns the joystick off
    const tables saved = live();
    // Without this the round trip would prove nothing: tables still at their defaults would also
    // match after a load that had failed.
    EXPECT_NE(saved, defaults());
    EXPECT_EQ(call(SAVE), 0u);

    const std::string file = kit::read_file(registry_file());
    EXPECT_EQ(value_in(file, 0), "01000000");
    EXPECT_EQ(value_in(file, 1), "01000000");
    EXPECT_EQ(value_in(file, 2), "00000000");
    EXPECT_EQ(value_in(file, 3), "02000000");
    EXPECT_EQ(value_in(file, 4), hex(caps));
    EXPECT_EQ(value_in(file, 5), hex(saved.pairs));
    EXPECT_EQ(value_in(file, 6), hex(saved.joystick));
    EXPECT_EQ(value_in(file, 7), hex(saved.mouse));

    restart();
    // The result names the devices that are present, so the joystick bit is still in it. The
    // player's choice is in EN_INPUT_DEVICES, checked below, where only the keyboard remains.
    EXPECT_EQ(call(SETUP), uint32_t(INPUT_KEYBOARD | INPUT_JOYSTICK));
    EXPECT_EQ(loaded_flags(), bytes({1, 1, 1, 1}));
    EXPECT_EQ(live(), saved);
    EXPECT_EQ(edit(), defaults());
    EXPECT_EQ(g_rd8(EN_KIND_JOYSTICK), 0);
    EXPECT_EQ(g_rd32(EN_INPUT_DEVICES), uint32_t(INPUT_KEYBOARD));
}

// A table stored at another size than its own puts it and the tables after
// it back to the defaults; bindings past the input bytes read nothing.
TEST_F(StoredInput, StoredTablesOfTheWrongSizeGiveTheDefaults)
{
    const bytes caps(404);
    // 200 and 99 lie past the 8 mouse and 50 joystick input bytes, yet they load like other
    // bindings: the load checks a table's size, not its contents.
    const tables mine{bytes(256, 0x1e), bytes(128, 200), bytes(128, 99)};
    // The flags show how far the load came: byte 1 is set once the pairs are in, byte 3 for the
    // joystick, byte 2 for the mouse and byte 0 when all are. An empty mouse table therefore
    // leaves 0, 1, 0, 1.
    const struct {
        const char* name;
        size_t pairs, joystick, mouse;
        uint32_t result;
        bytes flags;
        bool pairs_loaded, joystick_loaded, mouse_loaded;
    } cases[] = {
        {"short pairs", 200, 128, 128, FAILED, {0, 0, 0, 0}, false, false, false},
        {"long joystick", 256, 129, 128, FAILED, {0, 1, 0, 0}, true, false, false},
        {"empty mouse", 256, 128, 0, FAILED, {0, 1, 0, 1}, true, true, false},
        {"all", 256, 128, 128, 1, {1, 1, 1, 1}, true, true, true},
    };
    for (const auto& c : cases) {
        restart();
        tables t = mine;
        // Resizing cuts a table short or extends it with its own fill byte, so the size is the
        // only thing wrong with it.
        t.pairs.resize(c.pairs, 0x1e);
        t.joystick.resize(c.joystick, 99);
        t.mouse.resize(c.mouse, 200);
        // The mask and both kinds are deliberately out of range, to show that a stored choice
        // cannot switch on a device that is absent.
        store(complete(0xffffffff, 7, 7, caps, t));
        call(SETUP);
        EXPECT_EQ(loaded_flags(), c.flags) << c.name;
        const tables want = defaults();
        EXPECT_EQ(live().pairs, c.pairs_loaded ? mine.pairs : want.pairs) << c.name;
        EXPECT_EQ(live().joystick, c.joystick_loaded ? mine.joystick : want.joystick) << c.name;
        EXPECT_EQ(live().mouse, c.mouse_loaded ? mine.mouse : want.mouse) << c.name;
        EXPECT_EQ(call(LOAD), c.result) << c.name;
        // No joystick and no mouse here, whatever was stored.
        EXPECT_EQ(g_rd32(EN_INPUT_DEVICES), uint32_t(INPUT_KEYBOARD)) << c.name;
        EXPECT_EQ(g_rd8(EN_KIND_JOYSTICK), 2) << c.name;
        EXPECT_EQ(g_rd8(EN_KIND_MOUSE), 2) << c.name;
    }
    // Every action bound to mouse input 200 and joystick input 99 reads
    // nothing, though bytes lie there.
    g_wr8(EN_MOUSE_INPUTS + 200, 0x77);
    g_wr8(EN_JOY_INPUTS + 99, 0x77);
    // Relies on the tables left by the last case, "all". The snapshot byte of key 0x1e, to which
    // every action is bound, is cleared after the poll, so that a refresh by the poll cannot bring
    // it back and only the mouse and joystick bindings are tested.
    call(POLL);
    g_wr8(EN_KEY_SNAPSHOT + 0x1e, 0);
    for (uint32_t a = 0; a < 128; a++) {
        if (a != 7) {
            EXPECT_EQ(call(CHECK, {a, 0}), 0u) << a;
        }
    }
}

TEST_F(StoredInput, AMissingValueStopsTheLoadWhereItIs)
{
    const tables mine{bytes(256, 0x1e), bytes(128, 1), bytes(128, 2)};
    std::vector<stored> values = complete(1, 1, 1, bytes(404), mine);
    // Element 3 is value 3. The three tables behind it are stored complete and at the right size,
    // so the defaults expected below show that the load did not go on to them.
    values.erase(values.begin() + 3); // no mouse kind
    store(values);
    call(SETUP);
    EXPECT_EQ(call(LOAD), FAILED);
    EXPECT_EQ(live(), defaults());
    EXPECT_EQ(loaded_flags(), bytes(4));
}

// Saved with no joystick and started with one: the stored capabilities are
// 404 zero bytes, so the joystick is switched off and its bindings are the
// defaults; the key pairs and the mouse bindings still load.
TEST_F(StoredInput, AnotherJoystickIsSwitchedOff)
{
    env.set("KX5_VIRTUAL_PAD", "1");
    const tables mine{bytes(256, 0x1e), bytes(128, 1), bytes(128, 2)};
    store(complete(INPUT_KEYBOARD | INPUT_JOYSTICK, 1, 2, bytes(404), mine));
    call(SETUP);
    // Fills the runtime's joystick record before LOAD, so that the 404 stored zeros differ from
    // the capabilities of the pad.
    pad_caps();
    EXPECT_EQ(call(LOAD), 1u);
    EXPECT_EQ(g_rd8(EN_KIND_JOYSTICK), 0);
    EXPECT_EQ(g_rd32(EN_INPUT_DEVICES), uint32_t(INPUT_KEYBOARD));
    EXPECT_EQ(live().joystick, defaults().joystick);
    EXPECT_EQ(live().pairs, mine.pairs);
    EXPECT_EQ(live().mouse, mine.mouse);
    // The same joystick keeps its choice and its bindings.
    store(complete(INPUT_KEYBOARD | INPUT_JOYSTICK, 1, 2, pad_caps(), mine));
    EXPECT_EQ(call(LOAD), 1u);
    EXPECT_EQ(g_rd8(EN_KIND_JOYSTICK), 1);
    EXPECT_EQ(live(), mine);
    // Another product of the same maker is another joystick.
    bytes other = pad_caps();
    // Byte 2 is the low byte of the product id in JOYCAPS, after the two-byte maker id. One
    // changed bit is enough for the load to see a different joystick.
    other[2] ^= 1;
    store(complete(INPUT_KEYBOARD | INPUT_JOYSTICK, 1, 2, other, mine));
    EXPECT_EQ(call(LOAD), 1u);
    EXPECT_EQ(g_rd8(EN_KIND_JOYSTICK), 0);
}

// Without a keyboard the set-up finds no device at all.
TEST_F(StoredInput, WithoutAKeyboardNoDeviceIsAvailable)
{
    kit::call_log log;
    log.stand_in_over(gf::keyboard_setup, "keyboard");
    // The return value, the chosen devices and the available devices are separate results, so each
    // is checked for zero.
    EXPECT_EQ(call(SETUP), 0u);
    EXPECT_EQ(g_rd32(EN_INPUT_DEVICES), 0u);
    EXPECT_EQ(g_rd32(EN_INPUT_AVAILABLE), 0u);
}

// Only a stored 1 switches a present mouse on.
TEST_F(StoredInput, OnlyOneSwitchesTheMouseOn)
{
    call(SETUP);
    // Set by hand after SETUP, which finds no mouse here. The loop then calls LOAD alone, so that
    // this word is not worked out anew.
    g_wr32(EN_MOUSE_AVAILABLE, 1);
    // The stored mask is 7 each time, so the mask that results depends on the kind: 1 gives
    // keyboard and mouse, 3, while 2 and 0 leave the keyboard, 1. The joystick bit is dropped in
    // every case, as none is present.
    for (const auto& [value, kind] : {std::pair{1u, 1}, std::pair{2u, 0}, std::pair{0u, 0}}) {
        store(complete(7, 2, value, bytes(404), defaults()));
        EXPECT_EQ(call(LOAD), 1u) << value;
        EXPECT_EQ(g_rd8(EN_KIND_MOUSE), kind) << value;
        EXPECT_EQ(g_rd32(EN_INPUT_DEVICES), kind ? 3u : 1u) << value;
    }
}

} // namespace
} // namespace input_setup_test
