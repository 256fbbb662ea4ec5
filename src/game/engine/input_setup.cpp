#include "game/engine/input_setup.h"

#include "game/engine/calls.h"
#include "game/engine/input.h"
#include "game/engine/registry.h"
#include "game/engine/win32_records.h"
#include "host/runtime/game_functions.h"

namespace {

constexpr uint32_t FAILED = 0xffffffff;

// The frame of a load or a save: the key, a value read, a size word and
// the joystick capabilities.
constexpr uint32_t FS_KEY = 0, FS_VALUE = 4, FS_SIZE = 8, FS_CAPS = 16;

uint32_t name(uint32_t pointer)
{
    return g_rd32(pointer);
}

uint32_t kind(const rt_callbacks* cb, uint32_t k)
{
    return en_call(cb, gf::carsys_input_device_type, k) & 0xff;
}

struct reg_key {
    const rt_callbacks* cb;
    uint32_t key;

    uint32_t open() const
    {
        en_call(cb, gf::reg_set_path, key, 0);
        return en_call(cb, gf::reg_open, key, EN_HKLM, 0);
    }
    void close() const { en_call(cb, gf::reg_flush, key); }
    // A DWORD into `out`, cleared first so that a short value reads as its bytes.
    bool read_int(uint32_t name_pointer, uint32_t out) const
    {
        g_wr32(out, 0);
        return en_call(cb, gf::reg_read_int, key, name(name_pointer), out) == 0;
    }
    // Binary data of exactly `size` bytes.
    bool read_exact(uint32_t name_pointer, uint32_t buffer, uint32_t size_word) const
    {
        const uint32_t size = g_rd32(size_word);
        return en_call(cb, gf::reg_read_data, key, name(name_pointer), buffer, size_word) == 0 &&
               g_rd32(size_word) == size;
    }
    uint32_t write_int(uint32_t name_pointer, uint32_t value) const
    {
        return en_call(cb, gf::reg_write_int, key, name(name_pointer), value);
    }
    uint32_t write_data(uint32_t name_pointer, uint32_t data, uint32_t size) const
    {
        return en_call(cb, gf::reg_write_data, key, name(name_pointer), data, size);
    }
};

// A joystick other than the one the settings were saved with: maker,
// product, name, buttons, capabilities or axes differ.
bool other_joystick(const rt_callbacks* cb, uint32_t stored, uint32_t caps)
{
    return g_rd16(stored + JC_MID) != g_rd16(caps + JC_MID) || g_rd16(stored + JC_PID) != g_rd16(caps + JC_PID) ||
           en_win(cb, "lstrcmpA", {stored + JC_NAME, caps + JC_NAME}) != 0 ||
           g_rd32(stored + JC_BUTTONS) != g_rd32(caps + JC_BUTTONS) ||
           g_rd32(stored + JC_CAPS) != g_rd32(caps + JC_CAPS) || g_rd32(stored + JC_AXES) != g_rd32(caps + JC_AXES);
}

} // namespace

uint32_t input_setup(const rt_callbacks* cb)
{
    g_wr32(EN_KEYBOARD_AVAILABLE, en_call(cb, gf::keyboard_setup));
    g_wr32(EN_MOUSE_AVAILABLE, en_call(cb, gf::mouse_setup));
    g_wr32(EN_JOYSTICK_AVAILABLE, en_call(cb, gf::joy_open));
    uint32_t devices = 0, available = 0;
    if (g_rd32(EN_KEYBOARD_AVAILABLE)) {
        devices = available = INPUT_KEYBOARD;
        g_wr8(EN_KIND_KEYBOARD, 1);
    }
    const struct {
        uint32_t available_word, bit, kind_byte;
    } others[] = {{EN_MOUSE_AVAILABLE, INPUT_MOUSE, EN_KIND_MOUSE},
                  {EN_JOYSTICK_AVAILABLE, INPUT_JOYSTICK, EN_KIND_JOYSTICK}};
    for (const auto& o : others) {
        if (g_rd32(o.available_word)) {
            devices |= o.bit;
            available |= o.bit;
            g_wr8(o.kind_byte, 1);
        } else {
            g_wr8(o.kind_byte, 2);
        }
    }
    g_wr32(EN_INPUT_DEVICES, devices);
    g_wr32(EN_INPUT_AVAILABLE, available);
    for (uint32_t i = 0; i < EN_DEFAULT_COUNT; i++) {
        const uint32_t d = EN_DEFAULT_BINDINGS + DB_BYTES * i;
        const uint32_t action = g_rd8(d + DB_ACTION);
        en_call(cb, gf::pair_table_set_b, action, g_rd8(d + DB_FIRST_KEY), 0);
        en_call(cb, gf::pair_table_set_b, action, g_rd8(d + DB_SECOND_KEY), 1);
        en_call(cb, gf::mouse_edit_binding_set, action, g_rd8(d + DB_MOUSE));
        en_call(cb, gf::joy_edit_binding_set, action, g_rd8(d + DB_JOYSTICK));
    }
    // The edit copies keep the defaults after the commits.
    en_call(cb, gf::key_defaults);
    en_call(cb, gf::pair_table_clear);
    en_call(cb, gf::mouse_bindings_clear);
    en_call(cb, gf::joy_bindings_clear);
    en_call(cb, gf::pair_table_commit);
    en_call(cb, gf::mouse_bindings_commit);
    en_call(cb, gf::joy_bindings_commit);
    g_fill(EN_ACTION_STATES, 0, EN_ACTION_ENTRY * EN_ACTIONS);
    en_call(cb, gf::input_settings_load);
    return g_rd32(EN_INPUT_AVAILABLE);
}

// At the first missing value the load stops: what was applied stays, and
// the tables not read come back to the defaults of their edit copies.
uint32_t load_input_settings(const rt_callbacks* cb)
{
    const uint32_t f = cb->frame;
    const reg_key key = {cb, f + FS_KEY};
    const uint32_t r = key.open();
    if (r != 0) {
        key.close();
        return r;
    }
    const uint32_t v = f + FS_VALUE;
    const auto fail = [&]() {
        key.close();
        return FAILED;
    };
    if (!key.read_int(EN_NAME_DEVICES, v))
        return fail();
    en_call(cb, gf::input_flags_set, g_rd32(v));
    if (!key.read_int(EN_NAME_KEYBOARD, v))
        return fail();
    if (g_rd32(EN_KEYBOARD_AVAILABLE))
        en_call(cb, gf::input_set_device, INPUT_KEYBOARD, 1);
    const bool joystick = g_rd32(EN_JOYSTICK_AVAILABLE) != 0;
    const bool mouse = g_rd32(EN_MOUSE_AVAILABLE) != 0;
    if (!key.read_int(EN_NAME_JOYSTICK, v))
        return fail();
    if (joystick)
        en_call(cb, gf::input_set_device, INPUT_JOYSTICK, g_rd32(v) == 1);
    else
        kind(cb, INPUT_JOYSTICK);
    if (!key.read_int(EN_NAME_MOUSE, v))
        return fail();
    if (mouse)
        en_call(cb, gf::input_set_device, INPUT_MOUSE, g_rd32(v) == 1);
    else
        kind(cb, INPUT_MOUSE);
    const uint32_t stored = f + FS_CAPS, size = f + FS_SIZE;
    g_wr32(size, JC_BYTES);
    if (en_call(cb, gf::reg_read_data, key.key, name(EN_NAME_JOY_CAPS), stored, size) != 0)
        return fail();
    bool changed = false;
    if (joystick) {
        const uint32_t caps = en_call(cb, gf::lib_joy_caps);
        if (caps == 0) {
            en_call(cb, gf::input_set_device, INPUT_JOYSTICK, 0);
            changed = true;
        } else if (other_joystick(cb, stored, caps)) {
            if (kind(cb, INPUT_JOYSTICK) == 1)
                en_call(cb, gf::input_set_device, INPUT_JOYSTICK, 0);
            changed = true;
        }
    }
    const uint32_t m = kind(cb, INPUT_MOUSE) == 1, j = kind(cb, INPUT_JOYSTICK) == 1;
    en_call(cb, gf::input_flags_set, INPUT_KEYBOARD + INPUT_MOUSE * m + INPUT_JOYSTICK * j);

    // Each table is read straight into its live copy; a value of another
    // size than the table's puts the defaults back.
    if (!key.read_exact(EN_NAME_KEY_PAIRS, en_call(cb, gf::pair_table_get, size), size)) {
        en_call(cb, gf::pair_table_commit);
        en_call(cb, gf::joy_bindings_commit);
        en_call(cb, gf::mouse_bindings_commit);
        return fail();
    }
    g_wr8(EN_LOADED_KEY_PAIRS, 1);
    if (!key.read_exact(EN_NAME_JOY_BINDINGS, en_call(cb, gf::joy_bindings_table, size), size)) {
        en_call(cb, gf::joy_bindings_commit);
        en_call(cb, gf::mouse_bindings_commit);
        return fail();
    }
    g_wr8(EN_LOADED_JOYSTICK, 1);
    if (!key.read_exact(EN_NAME_MOUSE_BINDINGS, en_call(cb, gf::mouse_bindings_table, size), size)) {
        en_call(cb, gf::mouse_bindings_commit);
        return fail();
    }
    g_wr8(EN_LOADED_MOUSE, 1);
    if (changed)
        en_call(cb, gf::joy_bindings_commit); // the bindings were made with another joystick
    g_wr8(EN_LOADED_ALL, 1);
    key.close();
    return 1;
}

uint32_t input_config_save(const rt_callbacks* cb)
{
    const uint32_t f = cb->frame;
    const reg_key key = {cb, f + FS_KEY};
    uint32_t r = key.open();
    if (r != 0) {
        key.close();
        return r;
    }
    key.write_int(EN_NAME_DEVICES, en_call(cb, gf::input_device_bits));
    key.write_int(EN_NAME_KEYBOARD, kind(cb, INPUT_KEYBOARD));
    key.write_int(EN_NAME_JOYSTICK, kind(cb, INPUT_JOYSTICK));
    key.write_int(EN_NAME_MOUSE, kind(cb, INPUT_MOUSE));
    uint32_t caps = f + FS_CAPS;
    g_fill(caps, 0, JC_BYTES);
    if (en_call(cb, gf::joystick_available) != 0)
        if (const uint32_t current = en_call(cb, gf::lib_joy_caps))
            caps = current;
    key.write_data(EN_NAME_JOY_CAPS, caps, JC_BYTES);
    const uint32_t size = f + FS_SIZE;
    const auto write_table = [&](uint32_t name_pointer, uint32_t data) {
        r = key.write_data(name_pointer, data, g_rd32(size));
    };
    write_table(EN_NAME_KEY_PAIRS, en_call(cb, gf::pair_table_get, size));
    write_table(EN_NAME_JOY_BINDINGS, en_call(cb, gf::joy_bindings_table, size));
    write_table(EN_NAME_MOUSE_BINDINGS, en_call(cb, gf::mouse_bindings_table, size));
    key.close();
    return r;
}
