/*
 * Builds a game image whose input data the tests know in advance, and runs the engine's input code
 * on it. input_image lays imports, DirectInput data, default bindings, value names and the key
 * table over the engine image at fixed addresses. input_process::start loads that image, binds the
 * engine's tables and then the neighbours' doubles, and sets both clocks. Game code reaches the
 * doubles by guest address, and tests reach game code through call. The doubles keep no state of
 * their own: they answer from guest memory, from clock_ms or with a constant.
 */
#include "kit/input.h"

#include "host/runtime/bind.h"
#include "host/runtime/guest_mem.h"
#include "host/runtime/loader.h"
#include "host/win32/user32/win32_keys.h"

#include <vector>

namespace en_test {

namespace {

// A published DirectInput GUID {d1-d2-d3-BFC7-444553540000}.
std::vector<uint8_t> guid(uint32_t d1, uint16_t d2, uint16_t d3)
{
    // The three fields go in lowest byte first, as a GUID lies in memory: d1 0xA36D02E0 becomes E0
    // 02 6D A3.
    return {uint8_t(d1), uint8_t(d1 >> 8), uint8_t(d1 >> 16), uint8_t(d1 >> 24), uint8_t(d2), uint8_t(d2 >> 8),
            uint8_t(d3), uint8_t(d3 >> 8), 0xBF, 0xC7, 0x44, 0x45, 0x53, 0x54, 0x00, 0x00};
}

std::vector<uint8_t> object_type(uint8_t low)
{
    return guid(0xA36D0200u | low, 0xC9F3, 0x11CF);
}

// Lowest byte first: the word 256 becomes 00 01 00 00.
std::vector<uint8_t> words(std::initializer_list<uint32_t> v)
{
    std::vector<uint8_t> b;
    for (uint32_t w : v)
        for (int i = 0; i < 4; i++)
            b.push_back(uint8_t(w >> (8 * i)));
    return b;
}

// The blocks poked at these addresses must not overlap. GUIDS holds ten entries of 16 bytes and so
// ends at 0x4e53b4, just short of GUID_MOUSE at 0x4e53c4.
constexpr uint32_t GUIDS = 0x4e5314, GUID_KEYBOARD = 0x4e53d4, GUID_MOUSE = 0x4e53c4, IID_DEVICE2 = 0x4e52e4;
constexpr uint32_t KEYBOARD_FORMAT = 0x4d10a0, JOYSTICK_FORMAT = 0x4d1380, JOYSTICK_OBJECTS = 0x4e9600;
constexpr uint32_t KEY_DEFAULTS_TABLE = 0x4e7448;
constexpr uint32_t DEFAULTS_AT = 0x4e8310, NAME_WORDS = 0x4e84e0, NAME_TEXTS = 0x4e9500, VK_TABLE = 0x4e9240;
constexpr uint32_t MOUSE_INTERVAL = 0x4e8498, JOY_INTERVAL = 0x4e84a8;

// The DIJOYSTATE format: six axes, two sliders, four POVs, 32 buttons, each
// optional and of any instance.
std::vector<uint8_t> joystick_objects()
{
    constexpr uint32_t AXIS = 0x80FFFF03, POV = 0x80FFFF10, BUTTON = 0x80FFFF0C, ASPECT_POSITION = 0x100;
    std::vector<uint8_t> b;
    auto add = [&](uint32_t type_guid, uint32_t ofs, uint32_t type, uint32_t flags) {
        std::vector<uint8_t> e = words({type_guid, ofs, type, flags});
        b.insert(b.end(), e.begin(), e.end());
    };
    // Offsets run on without a gap: axes 0 to 20, sliders 24 and 28, POVs 32 to 44, buttons 48 to
    // 79. That makes the 80 bytes and the 6 + 2 + 4 + 32 = 44 objects that JOYSTICK_FORMAT states,
    // so the two must change together.
    for (uint32_t a = 0; a < 6; a++)
        add(GUIDS + 16 * a, 4 * a, AXIS, ASPECT_POSITION);
    // Both sliders name GUID entry 6 and differ only in their offset; the POVs share entry 9 in
    // the same way.
    for (uint32_t s = 0; s < 2; s++)
        add(GUIDS + 16 * 6, 24 + 4 * s, AXIS, ASPECT_POSITION);
    for (uint32_t p = 0; p < 4; p++)
        add(GUIDS + 16 * 9, 32 + 4 * p, POV, 0);
    for (uint32_t k = 0; k < 32; k++)
        add(0, 48 + k, BUTTON, 0);
    return b;
}

// One 16-bit key code for each virtual key, 0 where none is given: 'A' is index 65 and holds 0x1e.
// The result is 512 bytes.
std::vector<uint8_t> vk_table()
{
    std::vector<uint16_t> t(256, 0);
    const char* letters = "ABCDEFGHIJKLMNOPQRSTUVWXYZ";
    const uint16_t letter_keys[26] = {0x1e, 0x30, 0x2e, 0x20, 0x12, 0x21, 0x22, 0x23, 0x17, 0x24, 0x25, 0x26, 0x32,
                                      0x31, 0x18, 0x19, 0x10, 0x13, 0x1f, 0x14, 0x16, 0x2f, 0x11, 0x2d, 0x15, 0x2c};
    for (int i = 0; i < 26; i++)
        t[size_t(letters[i])] = letter_keys[i];
    const struct {
        int vk;
        uint16_t key;
    } others[] = {{13, 0x1c}, {16, 0x2a}, {17, 0x1d}, {18, 0x38}, {27, 0x01}, {32, 0x39},
                  {37, 0xcb}, {38, 0xc8}, {39, 0xcd}, {40, 0xd0}, {121, 0x44}};
    for (const auto& o : others)
        t[size_t(o.vk)] = o.key;
    std::vector<uint8_t> b;
    for (uint16_t v : t) {
        b.push_back(uint8_t(v));
        b.push_back(uint8_t(v >> 8));
    }
    return b;
}

default_binding defaults[DEFAULT_BINDINGS];

void make_defaults()
{
    const default_binding drive[5] = {
        {0, 0xc8, 5, 1, 0x11}, {1, 0xd0, 6, 2, 0x1f}, {2, 0xcb, 2, 34, 0x1e}, {3, 0xcd, 1, 33, 0x20},
        {4, 0x1d, 7, 3, 0x39},
    };
    for (int i = 0; i < DEFAULT_BINDINGS; i++) {
        if (i < 5) {
            defaults[i] = drive[i];
            continue;
        }
        // Action 7 is the any-input action: the defaults skip it.
        const uint8_t action = uint8_t(i < 7 ? i : i + 1);
        // Entry 7 becomes action 8 on key 0x09 with joystick byte 7; entry 33 becomes action 34 on
        // key 0x23 with joystick byte 0, as it is past 15.
        defaults[i] = {action, uint8_t(0x02 + i), 0, uint8_t(i < 16 ? i : 0), 0};
    }
}

uint32_t still_clock()
{
    return 1000;
}

uint64_t test_clock(const uint32_t*, int)
{
    return clock_ms;
}

// The list's words become the guest arguments in order; the upper half of the 64-bit result is
// dropped.
uint32_t call(uint32_t address, std::initializer_list<uint32_t> w)
{
    return uint32_t(rt_call(address, w.begin(), int(w.size())));
}

uint64_t device_type(const uint32_t* w, int n)
{
    switch (rt_arg(w, n, 0)) {
    case 1: return g_rd8(0xa03a78);
    case 2: return g_rd8(0xa03a79);
    case 4: return g_rd8(0xa03a7a);
    default: return 2;
    }
}

// Returns the lowest key whose byte is set. 0 means that none is, so a set byte for key 0 looks
// the same.
uint64_t first_key(const uint32_t*, int)
{
    for (uint32_t k = 0; k < 256; k++)
        if (g_rd8(0xa5d810 + k))
            return k;
    return 0;
}

uint64_t mouse_button(const uint32_t*, int)
{
    if (g_rd8(0xa03a79) != 1)
        return 0;
    // The place in this list gives the answer, not the address: 0x4c4208 is second and gives 6.
    // With several buttons down the first in the list wins.
    const uint32_t buttons[3] = {0x4c41c8, 0x4c4208, 0x4c41e8};
    for (uint32_t i = 0; i < 3; i++)
        if (call(buttons[i], {0xa82164}))
            return 5 + i;
    return 0;
}

uint64_t zero(const uint32_t*, int)
{
    return 0;
}

} // namespace

uint32_t clock_ms = 100000;

const char* const VALUE_NAMES[8] = {"Devices",      "KeyboardKind", "JoystickKind",     "MouseKind",
                                    "JoystickCaps", "KeyPairs",     "JoystickBindings", "MouseBindings"};

// Refills the shared table on each call, so it works before any image is built. The index must be
// 0 to 33; nothing checks it.
const default_binding& default_at(int i)
{
    make_defaults();
    return defaults[i];
}

void add_direct_input(mkgame::pe_builder& pe, uint32_t slot)
{
    pe.imports("DINPUT.dll", slot, {{"DirectInputCreateA"}});
    pe.poke(IID_DEVICE2, guid(0x5944E682, 0xC92E, 0x11CF));
    const uint8_t types[10] = {0xE0, 0xE1, 0xE2, 0xF4, 0xF5, 0xE3, 0xE4, 0xF0, 0, 0xF2};
    // Entry 8 differs from the others in more than its low byte, so it is written out whole and
    // its 0 in types is not used.
    for (uint32_t i = 0; i < 10; i++)
        pe.poke(GUIDS + 16 * i, i == 8 ? guid(0x55728220, 0xD33C, 0x11CF) : object_type(types[i]));
    pe.poke(GUID_MOUSE, guid(0x6F1D2B60, 0xD5A0, 0x11CF));
    pe.poke(GUID_KEYBOARD, guid(0x6F1D2B61, 0xD5A0, 0x11CF));
    pe.poke(KEYBOARD_FORMAT, words({24, 16, 2, 256, 0, 0}));
    pe.poke(JOYSTICK_FORMAT, words({24, 16, 1, 80, 44, JOYSTICK_OBJECTS}));
    pe.poke(JOYSTICK_OBJECTS, joystick_objects());
}

mkgame::pe_builder input_image()
{
    mkgame::pe_builder pe = engine_image();
    // The engine image's text at 0x4e31d0 ends on the key path's first byte:
    // the path goes in again on top, so the settings live in the game's key.
    poke_text(pe, 0x4e31dc, KEY_PATH);
    add_direct_input(pe, 0xc90810);
    pe.imports("KERNEL32.dll", 0xc90700, {{"lstrcmpA"}});
    pe.imports("USER32.dll", 0xc90710, {{"GetAsyncKeyState"}, {"ShowCursor"}});
    pe.imports("KX5TEST.dll", 0xc90640, {{"timeGetTime"}});

    make_defaults();
    // Five bytes a binding, in the order action, first key, mouse, joystick, second key: 34
    // bindings take 170 bytes.
    std::vector<uint8_t> d;
    for (const default_binding& b : defaults)
        d.insert(d.end(), {b.action, b.first_key, b.mouse, b.joystick, b.second_key});
    pe.poke(DEFAULTS_AT, d);
    // key_defaults' own table: its 51 entries all give action 100 one binding.
    std::vector<uint8_t> k;
    for (int i = 0; i < 51; i++)
        k.insert(k.end(), {uint8_t(KEY_DEFAULTS_ACTION), 0x2e, 3, 5, 0x2f});
    pe.poke(KEY_DEFAULTS_TABLE, k);
    // The texts are packed one after another, with a byte left after each for its terminator:
    // "Devices" takes 8, so the next starts at 0x4e9508. All eight take 97 bytes and must stay
    // below JOYSTICK_OBJECTS at 0x4e9600. Their pointers lie 8 bytes apart at NAME_WORDS.
    uint32_t text = NAME_TEXTS;
    for (uint32_t i = 0; i < 8; i++) {
        pe.poke32(NAME_WORDS + 8 * i, text);
        poke_text(pe, text, VALUE_NAMES[i]);
        text += uint32_t(std::string(VALUE_NAMES[i]).size()) + 1;
    }
    pe.poke(VK_TABLE, vk_table());
    pe.poke32(MOUSE_INTERVAL, READ_INTERVAL);
    pe.poke32(JOY_INTERVAL, READ_INTERVAL);
    return pe;
}

void bind_input_neighbours()
{
    rt_bind_weak(0x4932a0, device_type, "carsys_input_device_type");
    rt_bind_weak(0x49ecd0, first_key, "carsys_input_first_key");
    rt_bind_weak(0x4a2380, mouse_button, "carsys_input_mouse_button");
    rt_bind_weak(0x4a28a8, zero, "carsys_session_mode");
    rt_bind(rt_import_slot("timeGetTime"), test_clock, "test timeGetTime");
}

} // namespace en_test

namespace en_test {

void input_process::start(const mkgame::pe_builder& pe)
{
    // A fatal failure while loading returns from start here, so nothing is bound or written for a
    // program that did not load.
    ASSERT_NO_FATAL_FAILURE(start_program(pe));
    bind_all();
    // Comes after bind_all, so that the weak doubles are offered once the engine's own functions
    // are in place.
    bind_input_neighbours();
    clock_ms = 100000;
    win32_keys_clock = still_clock;
    call(0x4ac4e8, {0x4e31dc}); // the game's key, as WinMain sets it
    g_wr32(0xbdfcd0 + 56, 1);   // the application is active
}

void input_process::restart_key_script()
{
    // The still clock is set after the reset, so it holds whatever clock the reset leaves.
    win32_keys_reset();
    win32_keys_clock = still_clock;
}

uint32_t input_process::call(uint32_t address, std::initializer_list<uint32_t> words)
{
    return uint32_t(rt_call(address, words.begin(), int(words.size())));
}

} // namespace en_test
