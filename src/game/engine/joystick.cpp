#include "game/engine/joystick.h"

#include "game/engine/calls.h"
#include "game/engine/controls.h"
#include "game/engine/input.h"
#include "game/engine/win32_records.h"
#include "host/runtime/game_functions.h"

#include <algorithm>
#include <span>

namespace {

constexpr uint32_t F_ENUM_DEVICE_CB = 0x4a8284;
constexpr uint32_t F_ENUM_OBJECT = 0x4a8330;

// Buttons are read in groups, each only when the device has more buttons
// than the groups before: 0..3, 4..9, 10..17, 18..31.
struct button_group {
    uint32_t first, end, needs_more_than;
};
constexpr button_group BUTTON_GROUPS[4] = {{0, 4, 0}, {4, 10, 4}, {10, 18, 10}, {18, 32, 18}};
// The POV values in the order of their input bytes: up, down, left, right, centred.
constexpr uint32_t POV_VALUES[5] = {0, 18000, 27000, 9000, 65535};

// The game pad's X and Y give -1..1, a joystick's every axis -127..127.
constexpr int32_t PAD_RANGE = 1, STICK_RANGE = 127;
constexpr uint32_t DEAD_ZONE = 2000;
// The object callback's frame: a DIPROPRANGE, then a DIPROPDWORD.
constexpr uint32_t FO_RANGE = 0, FO_DEAD_ZONE = 32;

void report(const rt_callbacks* cb, uint32_t r)
{
    en_call(cb, gf::dinput_report_error, r);
}

uint32_t block_of(uint32_t object, uint32_t n)
{
    return object + JOY_BLOCKS + JB_SIZE * n;
}

bool same_guid(uint32_t a, uint32_t b)
{
    std::span<const uint8_t> x = g_span(a, GUID_BYTES), y = g_span(b, GUID_BYTES);
    return !x.empty() && !y.empty() && std::equal(x.begin(), x.end(), y.begin());
}

void axis_properties(const rt_callbacks* cb, uint32_t device, uint32_t offset, int32_t range)
{
    const uint32_t range_at = cb->frame + FO_RANGE, dead_at = cb->frame + FO_DEAD_ZONE;
    g_wr32(range_at + DIP_SIZE, DIPROPRANGE_BYTES);
    g_wr32(range_at + DIP_HEADER_SIZE, DIP_HEADER_BYTES);
    g_wr32(range_at + DIP_OBJ, offset);
    g_wr32(range_at + DIP_HOW, DIPH_BYOFFSET);
    g_wr32(range_at + DIP_MIN, uint32_t(-range));
    g_wr32(range_at + DIP_MAX, uint32_t(range));
    en_method(cb, device, DID_SET_PROPERTY, {DIPROP_RANGE, range_at});
    g_wr32(dead_at + DIP_SIZE, DIPROPDWORD_BYTES);
    g_wr32(dead_at + DIP_HEADER_SIZE, DIP_HEADER_BYTES);
    g_wr32(dead_at + DIP_OBJ, offset);
    g_wr32(dead_at + DIP_HOW, DIPH_BYOFFSET);
    g_wr32(dead_at + DIP_DATA, DEAD_ZONE);
    en_method(cb, device, DID_SET_PROPERTY, {DIPROP_DEADZONE, dead_at});
}

uint32_t low(uint32_t v)
{
    return v & 0xff;
}

} // namespace

uint32_t joy_open(const rt_callbacks* cb)
{
    g_fill(EN_JOY_BINDINGS, 0, EN_ACTIONS);
    g_fill(EN_JOY_BINDINGS_EDIT, 0, EN_ACTIONS);
    const uint32_t r = en_call(cb, gf::joy_open_device, EN_JOYSTICK);
    if (r == 0)
        return 0;
    const uint32_t block = en_call(cb, gf::obj_cur_block, EN_JOYSTICK);
    g_wr32(EN_JOY_BLOCK, block);
    if (block == 0)
        return r;
    const uint32_t buttons = g_rd32(block + JB_BUTTONS);
    g_wr32(EN_JOY_OVER_2_BUTTONS, buttons > 2);
    g_wr32(EN_JOY_OVER_3_BUTTONS, buttons > 3);
    g_wr32(EN_JOY_HAS_POV, g_rd32(block + JB_POVS) != 0);
    for (uint32_t axis = 2; axis < JOY_AXIS_COUNT; axis++)
        g_wr32(EN_JOY_HAS_Z + 4 * (axis - 2), g_rd32(block + JB_HAS_AXIS + 4 * axis) != 0);
    return r;
}

// Only the first device found becomes the current one.
uint32_t open_joystick_device(const rt_callbacks* cb, uint32_t o)
{
    const uint32_t instance = en_call(cb, gf::app_instance);
    en_call(cb, gf::dinput_device_release, o);
    uint32_t r = en_win(cb, "DirectInputCreateA", {instance, DI_VERSION, o + JOY_DINPUT, 0});
    if (r != 0) {
        report(cb, r);
        return 0;
    }
    const uint32_t di = g_rd32(o + JOY_DINPUT);
    r = en_method(cb, di, DI_ENUM_DEVICES, {DIDEVTYPE_JOYSTICK, F_ENUM_DEVICE_CB, o, DIEDFL_ATTACHEDONLY});
    if (r != 0) {
        report(cb, r);
        en_method(cb, di, DI_RELEASE);
        g_wr32(o + JOY_DINPUT, 0);
        return 0;
    }
    if (int32_t(g_rd32(o + JOY_COUNT)) < 1)
        return 0;
    g_wr32(o + JOY_CURRENT, 0);
    const uint32_t dev = g_rd32(o + JOY_DEVICES);
    g_wr32(o + JOY_DEVICE, dev);
    if (dev == 0)
        return 0;
    r = en_method(cb, dev, DID_ACQUIRE);
    if (r != 0) {
        report(cb, r);
        return 0;
    }
    g_wr32(o + JOY_OPENED, 1);
    g_wr32(o + JOY_ACQUIRED, 1);
    return 1;
}

uint32_t joy_enum_device_cb(const rt_callbacks* cb, uint32_t instance, uint32_t o)
{
    const uint32_t out = cb->frame;
    uint32_t r = en_method(cb, g_rd32(o + JOY_DINPUT), DI_CREATE_DEVICE, {instance + DDI_GUID_INSTANCE, out, 0});
    if (r != 0) {
        report(cb, r);
        return 1;
    }
    const uint32_t dev = g_rd32(out);
    r = en_method(cb, dev, DID_SET_FORMAT, {EN_JOYSTICK_FORMAT});
    if (r != 0) {
        report(cb, r);
        en_method(cb, dev, DI_RELEASE);
        return 1;
    }
    r = en_method(cb, dev, DID_SET_COOP, {en_call(cb, gf::main_window_get), DISCL_NONEXCLUSIVE_FOREGROUND});
    if (r != 0) {
        report(cb, r);
        en_method(cb, dev, DI_RELEASE);
        return 0;
    }
    en_call(cb, gf::joy_device_add, o, dev, instance);
    en_method(cb, dev, DI_RELEASE);
    return 1;
}

uint32_t add_joystick_device(const rt_callbacks* cb, uint32_t o, uint32_t device, uint32_t instance)
{
    const uint32_t n = g_rd32(o + JOY_COUNT);
    if (n >= JOY_MAX_DEVICES)
        return DI_E_OUTOFMEMORY;
    const uint32_t slot = o + JOY_DEVICES + 4 * n;
    uint32_t r = en_method(cb, device, DI_QUERY_INTERFACE, {EN_IID_DEVICE2, slot});
    if (r != 0)
        return r;
    const uint32_t block = block_of(o, n);
    g_fill(block, 0, JB_SIZE);
    en_win(cb, "lstrcpyA", {block + JB_INSTANCE_NAME, instance + DDI_INSTANCE_NAME});
    en_win(cb, "lstrcpyA", {block + JB_PRODUCT_NAME, instance + DDI_PRODUCT_NAME});
    const uint32_t caps = cb->frame;
    g_fill(caps, 0, DC_BYTES);
    g_wr32(caps + DC_SIZE, DC_BYTES);
    const uint32_t dev2 = g_rd32(slot);
    r = en_method(cb, dev2, DID_GET_CAPS, {caps});
    if (r == 0) {
        g_move(block + JB_FLAGS, caps + DC_FLAGS, 5 * 4);
        g_wr32(block + JB_ATTACHED, (g_rd32(caps + DC_FLAGS) & DIDC_ATTACHED) != 0);
        g_wr32(block + JB_GAMEPAD, ((g_rd32(caps + DC_DEV_TYPE) >> 8) & 0xff) == DEVTYPE_GAMEPAD);
        r = en_method(cb, dev2, DID_ENUM_OBJECTS, {F_ENUM_OBJECT, o, DIDFT_ALL});
        if (r == 0) {
            g_wr32(o + JOY_COUNT, n + 1);
            return 0;
        }
    }
    report(cb, r);
    return r;
}

// The block has room for 50 object records, 32 button flags and 4 POV
// flags; whatever a device reports beyond them is not recorded.
uint32_t joy_enum_object(const rt_callbacks* cb, uint32_t instance, uint32_t o)
{
    const uint32_t n = g_rd32(o + JOY_COUNT);
    if (n >= JOY_MAX_DEVICES)
        return 1;
    const uint32_t block = block_of(o, n);
    const uint32_t m = g_rd32(block + JB_OBJECT_COUNT);
    if (m < JB_MAX_OBJECTS) {
        const uint32_t record = block + JB_OBJECTS + JB_OBJECT_SIZE * m;
        g_fill(record, 0, JB_OBJECT_SIZE);
        g_move(record, instance, DOI_BYTES);
        g_wr32(block + JB_OBJECT_COUNT, m + 1);
    }
    const int32_t xy = g_rd32(block + JB_GAMEPAD) == 1 ? PAD_RANGE : STICK_RANGE;
    const uint32_t dev2 = g_rd32(o + JOY_DEVICES + 4 * n);
    const uint32_t type = instance + DOI_GUID_TYPE;
    for (uint32_t axis = 0; axis < JOY_AXIS_COUNT; axis++) {
        if (!same_guid(type, EN_GUID_AXES + GUID_BYTES * axis))
            continue;
        // Rz counts only where the format put it, after the other five axes.
        if (axis != 5 || g_rd32(instance + DOI_OFS) == 4 * axis)
            g_wr32(block + JB_HAS_AXIS + 4 * axis, 1);
        axis_properties(cb, dev2, 4 * axis, axis < 2 ? xy : STICK_RANGE);
        return 1;
    }
    if (same_guid(type, EN_GUID_SLIDER))
        return 1;
    const uint32_t i = (g_rd32(instance + DOI_TYPE) >> 8) & 0xffff;
    if (same_guid(type, EN_GUID_BUTTON)) {
        if (i < JOY_BUTTON_COUNT)
            g_wr8(block + JB_HAS_BUTTON + i, 1);
    } else if (!same_guid(type, EN_GUID_KEY) && same_guid(type, EN_GUID_POV)) {
        if (i < JOY_POV_COUNT)
            g_wr32(block + JB_HAS_POV + 4 * i, 1);
    }
    return 1;
}

uint32_t release_input_device(const rt_callbacks* cb, uint32_t o)
{
    const uint32_t dev = g_rd32(o + JOY_DEVICE);
    if (g_rd32(o + JOY_ACQUIRED)) {
        g_wr32(o + JOY_ACQUIRED, 0);
        if (dev)
            en_method(cb, dev, DID_UNACQUIRE);
    }
    if (dev) {
        en_method(cb, dev, DI_RELEASE);
        g_wr32(o + JOY_DEVICE, 0);
    }
    if (const uint32_t di = g_rd32(o + JOY_DINPUT)) {
        en_method(cb, di, DI_RELEASE);
        g_wr32(o + JOY_DINPUT, 0);
    }
    return 0;
}

uint32_t poll_input_device(const rt_callbacks* cb, uint32_t o)
{
    if (g_rd32(o + JOY_OPENED) == 0)
        return o;
    const uint32_t dev = g_rd32(o + JOY_DEVICE);
    if (dev == 0)
        return 0;
    en_method(cb, dev, DID_POLL);
    const uint32_t r = en_method(cb, dev, DID_GET_STATE, {JOY_STATE_BYTES, o + JOY_STATE});
    if (r == 0)
        return 0;
    if (r == DIERR_INPUTLOST) {
        g_wr32(o + JOY_ACQUIRED, 0);
        const uint32_t a = en_method(cb, dev, DID_ACQUIRE);
        if (a == 0) {
            g_wr32(o + JOY_ACQUIRED, 1);
            return 0;
        }
        report(cb, a);
        return 0;
    }
    report(cb, r);
    return 0;
}

// In menus the joystick is read at most once per interval; in play every frame.
uint32_t snapshot_joystick(const rt_callbacks* cb)
{
    if (low(en_call(cb, gf::carsys_input_device_type, INPUT_JOYSTICK)) != 1)
        return 0;
    const uint32_t rd = EN_JOY_READ;
    if (en_read_waits(cb, rd, EN_JOY_INTERVAL))
        return 0;
    const uint32_t j = EN_JOYSTICK, in = EN_JOY_INPUTS;
    en_call(cb, gf::dinput_device_poll, j);
    const uint32_t buttons = en_call(cb, gf::joy_button_count, j);
    en_call(cb, gf::joy_axis_count, j);
    for (const button_group& g : BUTTON_GROUPS) {
        if (g.needs_more_than != 0 && buttons <= g.needs_more_than)
            break;
        for (uint32_t b = g.first; b < g.end; b++)
            g_wr8(in + JI_BUTTONS + b, uint8_t(en_call(cb, gf::joy_button_down, j, b)));
    }
    // X and Y always; Z, Rx, Ry and Rz when the device has them.
    const auto axis = [&](uint32_t a, auto positive, auto negative) {
        if (a >= 2 && g_rd32(EN_JOY_HAS_Z + 4 * (a - 2)) == 0)
            return;
        g_wr8(in + JI_AXES + 2 * a, uint8_t(en_call(cb, positive, j)));
        g_wr8(in + JI_AXES + 2 * a + 1, uint8_t(en_call(cb, negative, j)));
    };
    axis(0, gf::obj_axis0_pos, gf::obj_axis0_neg);
    axis(1, gf::obj_axis1_pos, gf::obj_axis1_neg);
    axis(2, gf::obj_axis2_pos, gf::obj_axis2_neg);
    axis(3, gf::obj_axis3_pos, gf::obj_axis3_neg);
    axis(4, gf::obj_axis4_pos, gf::obj_axis4_neg);
    axis(5, gf::obj_axis5_pos, gf::obj_axis5_neg);
    if (g_rd32(EN_JOY_HAS_POV))
        for (uint32_t i = 0; i < 5; i++)
            g_wr8(in + JI_POV + i, uint8_t(en_call(cb, gf::joy_pov_matches, j, 0, POV_VALUES[i])));
    en_read_done(cb, rd);
    return 0;
}

// The highest active input wins; the POV's centre is not looked at.
uint32_t pad_last_button(const rt_callbacks* cb)
{
    en_call(cb, gf::joy_snapshot);
    const uint32_t in = EN_JOY_INPUTS;
    uint32_t r = 0;
    for (uint32_t i = JI_BUTTONS; i < JI_AXES; i++)
        if (g_rd8(in + i))
            r = i;
    const bool pad = en_call(cb, gf::joy_is_gamepad, EN_JOYSTICK) != 0;
    for (uint32_t i = JI_AXES; i < JI_POV; i++)
        if (pad ? g_rd8(in + i) != 0 : g_rd8(in + i) >= JI_LEARN_THRESHOLD)
            r = i;
    for (uint32_t i = JI_POV; i < JI_POV_CENTRE; i++)
        if (g_rd8(in + i))
            r = i;
    return r;
}

uint32_t en_wg_joy_button_down(const rt_callbacks*, uint32_t o, uint32_t button)
{
    return button < JOY_BUTTON_COUNT && g_rd8(o + JOY_STATE_BUTTONS + button) != 0;
}

uint8_t en_wg_axis_pos(const rt_callbacks*, uint32_t o, uint32_t axis)
{
    const int32_t v = int32_t(g_rd32(o + JOY_STATE_AXES + 4 * axis));
    return v >= 0 ? uint8_t(v) : 0;
}

// The low byte of the result is the magnitude for -255..0.
uint16_t en_wg_axis_neg(const rt_callbacks*, uint32_t o, uint32_t axis)
{
    const int32_t v = int32_t(g_rd32(o + JOY_STATE_AXES + 4 * axis));
    return v > 0 ? 0 : uint16_t((uint32_t(v) & 0xff) * 255);
}

uint32_t en_wg_joy_pov_matches(const rt_callbacks*, uint32_t o, const en_wg_pov& pov)
{
    if (pov.n >= JOY_POV_COUNT)
        return 0;
    const uint32_t word = g_rd32(o + JOY_STATE_POVS + 4 * pov.n);
    if (pov.value == 0xffffffff)
        return word;
    return word == pov.value;
}

uint32_t en_wg_cur_block(const rt_callbacks*, uint32_t o)
{
    return block_of(o, g_rd32(o + JOY_CURRENT));
}

uint32_t en_wg_cur_word(const rt_callbacks*, uint32_t o, uint32_t offset)
{
    return g_rd32(o + offset + JB_SIZE * g_rd32(o + JOY_CURRENT));
}
