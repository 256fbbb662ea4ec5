/*
 * Finds joysticks through DirectInput, describes each in a block of its own, and turns the first
 * one's state into a row of input bytes. Opening starts an enumeration whose device callback adds
 * a device, and adding it starts a second enumeration that notes its axes, buttons and POVs. The
 * device's count is the shared state that ties these together: it names the slot being filled
 * until that device is complete. Afterwards the snapshot polls the device, and the small en_wg
 * functions read the polled state or the current block.
 */
#include "game/engine/joystick.h"

#include "game/engine/calls.h"
#include "game/engine/controls.h"
#include "game/engine/input.h"
#include "game/engine/win32_records.h"
#include "host/runtime/game_functions.h"

#include <algorithm>
#include <span>

namespace {

// Passed to EnumDevices and EnumObjects as callbacks, with the joystick object as their context
// argument.
constexpr uint32_t F_ENUM_DEVICE_CB = 0x4a8284;
constexpr uint32_t F_ENUM_OBJECT = 0x4a8330;

// Buttons are read in groups, each only when the device has more buttons
// than the groups before: 0..3, 4..9, 10..17, 18..31.
struct button_group {
    // The end is exclusive, and a needs_more_than of 0 marks a group that is read whatever the
    // count.
    uint32_t first, end, needs_more_than;
};
// Must stay in rising order, because the snapshot stops at the first group whose need is not met.
constexpr button_group BUTTON_GROUPS[4] = {{0, 4, 0}, {4, 10, 4}, {10, 18, 10}, {18, 32, 18}};
// The POV values in the order of their input bytes: up, down, left, right, centred.
constexpr uint32_t POV_VALUES[5] = {0, 18000, 27000, 9000, 65535};

// The game pad's X and Y give -1..1, a joystick's every axis -127..127.
constexpr int32_t PAD_RANGE = 1, STICK_RANGE = 127;
// DirectInput counts a dead zone in ten-thousandths of the axis range, so 2000 is 20 percent.
constexpr uint32_t DEAD_ZONE = 2000;
// The object callback's frame: a DIPROPRANGE, then a DIPROPDWORD.
constexpr uint32_t FO_RANGE = 0, FO_DEAD_ZONE = 32;

void report(const rt_callbacks* cb, uint32_t r)
{
    en_call(cb, gf::dinput_report_error, r);
}

// An address that gives no span counts as no match, which also keeps std::equal from reading past
// an empty second span.
bool same_guid(uint32_t a, uint32_t b)
{
    std::span<const uint8_t> x = g_span(a, GUID_BYTES), y = g_span(b, GUID_BYTES);
    return !x.empty() && !y.empty() && std::equal(x.begin(), x.end(), y.begin());
}

// Sets an axis's range and dead zone. With DIPH_BYOFFSET the obj field is the axis's place in the
// data format, so the format must already be set on the device. A range of 127 asks for values
// from -127 to 127.
void axis_properties(const rt_callbacks* cb, uint32_t device, uint32_t offset, int32_t range)
{
    const win32::diproprange range_prop{cb->frame + FO_RANGE};
    const win32::dipropdword dead_prop{cb->frame + FO_DEAD_ZONE};
    range_prop.header().struct_size() = win32::diproprange::size;
    range_prop.header().header_size() = win32::diprop_header::size;
    range_prop.header().obj() = offset;
    range_prop.header().how() = DIPH_BYOFFSET;
    range_prop.min() = -range;
    range_prop.max() = range;
    en_method(cb, device, DID_SET_PROPERTY, {DIPROP_RANGE, range_prop.address()});
    dead_prop.header().struct_size() = win32::dipropdword::size;
    dead_prop.header().header_size() = win32::diprop_header::size;
    dead_prop.header().obj() = offset;
    dead_prop.header().how() = DIPH_BYOFFSET;
    dead_prop.data() = DEAD_ZONE;
    en_method(cb, device, DID_SET_PROPERTY, {DIPROP_DEADZONE, dead_prop.address()});
}

uint32_t low(uint32_t v)
{
    return v & 0xff;
}

} // namespace

uint32_t joy_open(const rt_callbacks* cb)
{
    // Both tables are emptied before the open, so they are clear even when there is no joystick.
    g_fill(EN_JOY_BINDINGS, 0, EN_ACTIONS);
    g_fill(EN_JOY_BINDINGS_EDIT, 0, EN_ACTIONS);
    const uint32_t r = en_call(cb, gf::joy_open_device, EN_JOYSTICK);
    if (r == 0)
        return 0;
    const joystick_block block{en_call(cb, gf::obj_cur_block, EN_JOYSTICK)};
    input::joy_block = block.address();
    if (!block)
        return r;
    const uint32_t buttons = block.buttons();
    // With three buttons the first flag is 1 and the second 0.
    input::joy_over_2_buttons = buttons > 2;
    input::joy_over_3_buttons = buttons > 3;
    input::joy_has_pov = block.povs() != 0;
    // X and Y are taken as present and have no flag, so the array starts at Z: axis 2 is stored at
    // index 0 and axis 5 at index 3.
    for (uint32_t axis = 2; axis < JOY_AXIS_COUNT; axis++)
        input::joy_has_axis[axis - 2] = block.has_axis()[axis] != 0;
    return r;
}

// Only the first device found becomes the current one.
uint32_t open_joystick_device(const rt_callbacks* cb, uint32_t object)
{
    const joystick_device o{object};
    const uint32_t instance = en_call(cb, gf::app_instance);
    // Lets go of an earlier device and interface first, since DirectInputCreateA writes its new
    // pointer over the old one.
    en_call(cb, gf::dinput_device_release, object);
    uint32_t r = en_win(cb, "DirectInputCreateA", {instance, DI_VERSION, o.dinput().address(), 0});
    if (r != 0) {
        report(cb, r);
        return 0;
    }
    const uint32_t di = o.dinput();
    // EnumDevices calls back before it returns, so the count and the device slots are already
    // filled when they are looked at below.
    r = en_method(cb, di, DI_ENUM_DEVICES, {DIDEVTYPE_JOYSTICK, F_ENUM_DEVICE_CB, object, DIEDFL_ATTACHEDONLY});
    if (r != 0) {
        report(cb, r);
        en_method(cb, di, DI_RELEASE);
        o.dinput() = 0;
        return 0;
    }
    if (int32_t(o.count()) < 1)
        return 0;
    o.current() = 0;
    const uint32_t dev = o.devices()[0];
    // The pointer is copied without adding a reference, so device() and slot 0 share one, and
    // release_input_device gives it up through device().
    o.device() = dev;
    if (dev == 0)
        return 0;
    r = en_method(cb, dev, DID_ACQUIRE);
    if (r != 0) {
        report(cb, r);
        return 0;
    }
    // Set only after the device is acquired; until then poll_input_device leaves the object alone.
    o.opened() = 1;
    o.acquired() = 1;
    return 1;
}

// Returning 1 tells DirectInput to go on to the next device and 0 to stop. A device that cannot be
// created or given the data format is skipped, while a refused cooperative level ends the search.
uint32_t joy_enum_device_cb(const rt_callbacks* cb, uint32_t instance, uint32_t object)
{
    const joystick_device o{object};
    const guest::ref<uint32_t> out{cb->frame};
    uint32_t r = en_method(cb, o.dinput(), DI_CREATE_DEVICE,
                           {win32::dideviceinstance{instance}.guid_instance().address(), out.address(), 0});
    if (r != 0) {
        report(cb, r);
        return 1;
    }
    const uint32_t dev = out;
    // The format fixes where each input lies in the state. It has to be set before the device is
    // acquired and before the object callback sets properties by offset.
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
    en_call(cb, gf::joy_device_add, object, dev, instance);
    // Adding the device takes a reference of its own through QueryInterface, so the one from
    // CreateDevice is dropped whether or not the add succeeded.
    en_method(cb, dev, DI_RELEASE);
    return 1;
}

// Returns 0 on success, or else the error code. The count is raised only at the very end, because
// joy_enum_object uses it as the index of the device under construction.
uint32_t add_joystick_device(const rt_callbacks* cb, uint32_t object, uint32_t device, uint32_t instance)
{
    const joystick_device o{object};
    const win32::dideviceinstance found{instance};
    const uint32_t n = o.count();
    if (n >= joystick_device::max_devices)
        return DI_E_OUTOFMEMORY;
    const guest::ref<uint32_t> slot = o.devices()[n];
    uint32_t r = en_method(cb, device, DI_QUERY_INTERFACE, {EN_IID_DEVICE2, slot.address()});
    if (r != 0)
        return r;
    const joystick_block block = o.device_block(n);
    // The object callback appends to this block and only ever sets flags, so the object count and
    // the flags have to start at zero.
    g_fill(block.address(), 0, joystick_block::size);
    en_win(cb, "lstrcpyA", {block.instance_name().address(), found.instance_name().address()});
    en_win(cb, "lstrcpyA", {block.product_name().address(), found.product_name().address()});
    const win32::didevcaps caps{cb->frame};
    g_fill(caps.address(), 0, win32::didevcaps::size);
    // DirectInput checks this size to know which structure it was given, so it must be filled in
    // before GetCapabilities.
    caps.struct_size() = win32::didevcaps::size;
    const uint32_t dev2 = slot;
    r = en_method(cb, dev2, DID_GET_CAPS, {caps.address()});
    if (r == 0) {
        // dwFlags, dwDevType, dwAxes, dwButtons and dwPOVs, as they lie.
        g_move(block.caps().address(), caps.flags().address(), 4 * block.caps().size());
        block.attached() = (caps.flags() & DIDC_ATTACHED) != 0;
        // The second byte of dwDevType is the subtype: 0x0204 gives 2. This must be known before
        // the objects are enumerated, since the callback chooses the X and Y range by it.
        block.gamepad() = ((caps.dev_type() >> 8) & 0xff) == DEVTYPE_GAMEPAD;
        r = en_method(cb, dev2, DID_ENUM_OBJECTS, {F_ENUM_OBJECT, object, DIDFT_ALL});
        if (r == 0) {
            // The slot now counts as used, and the next device goes into n + 1.
            o.count() = n + 1;
            return 0;
        }
    }
    report(cb, r);
    return r;
}

// The block has room for 50 object records, 32 button flags and 4 POV
// flags; whatever a device reports beyond them is not recorded.
uint32_t joy_enum_object(const rt_callbacks* cb, uint32_t instance, uint32_t object)
{
    const joystick_device o{object};
    const win32::dideviceobjectinstance found{instance};
    // The count has not been raised yet, so it is the index of the device whose objects are being
    // listed.
    const uint32_t n = o.count();
    if (n >= joystick_device::max_devices)
        return 1;
    const joystick_block block = o.device_block(n);
    const uint32_t m = block.object_count();
    // A full record list does not end the work: the axis, button and POV handling below still runs
    // for further objects.
    if (m < joystick_block::max_objects) {
        const uint32_t record = block.objects().address() + joystick_block::object_bytes * m;
        g_fill(record, 0, joystick_block::object_bytes);
        g_move(record, instance, win32::dideviceobjectinstance::size);
        block.object_count() = m + 1;
    }
    // Applies to X and Y alone; the other axes get the wide range even on a game pad.
    const int32_t xy = block.gamepad() == 1 ? PAD_RANGE : STICK_RANGE;
    const uint32_t dev2 = o.devices()[n];
    const uint32_t type = found.guid_type().address();
    // The axis GUIDs lie one after another in the order of the axis numbers, and each axis takes
    // four bytes of the state. Z is axis 2, so its offset is 8.
    for (uint32_t axis = 0; axis < JOY_AXIS_COUNT; axis++) {
        if (!same_guid(type, EN_GUID_AXES + GUID_BYTES * axis))
            continue;
        // Rz counts only where the format put it, after the other five axes.
        if (axis != 5 || found.ofs() == 4 * axis)
            block.has_axis()[axis] = 1;
        axis_properties(cb, dev2, 4 * axis, axis < 2 ? xy : STICK_RANGE);
        return 1;
    }
    // A slider keeps its object record but sets no flag and gets no range.
    if (same_guid(type, EN_GUID_SLIDER))
        return 1;
    // DirectInput keeps the instance number in bits 8 to 23 of the type: 0x304 is instance 3.
    const uint32_t i = (found.type() >> 8) & 0xffff;
    if (same_guid(type, EN_GUID_BUTTON)) {
        if (i < block.has_button().size())
            block.has_button()[i] = 1;
    } else if (!same_guid(type, EN_GUID_KEY) && same_guid(type, EN_GUID_POV)) {
        if (i < block.has_pov().size())
            block.has_pov()[i] = 1;
    }
    return 1;
}

// Gives up the device before the DirectInput interface that made it, and unacquires it before its
// release. The fields are cleared on the way, so a second call finds nothing to do.
uint32_t release_input_device(const rt_callbacks* cb, uint32_t object)
{
    const joystick_device o{object};
    const uint32_t dev = o.device();
    if (o.acquired()) {
        o.acquired() = 0;
        if (dev)
            en_method(cb, dev, DID_UNACQUIRE);
    }
    if (dev) {
        en_method(cb, dev, DI_RELEASE);
        o.device() = 0;
    }
    if (const uint32_t di = o.dinput()) {
        en_method(cb, di, DI_RELEASE);
        o.dinput() = 0;
    }
    return 0;
}

uint32_t poll_input_device(const rt_callbacks* cb, uint32_t object)
{
    const joystick_device o{object};
    // An object that was not opened gets its own address back; the other paths return 0.
    if (o.opened() == 0)
        return object;
    const uint32_t dev = o.device();
    // Needs its own test, because a release clears the device pointer but leaves opened() set.
    if (dev == 0)
        return 0;
    en_method(cb, dev, DID_POLL);
    const uint32_t r = en_method(cb, dev, DID_GET_STATE, {dijoystate::size, o.state().address()});
    if (r == 0)
        return 0;
    // Another program taking the focus can cost us the device. It is acquired again here, but the
    // state is not read a second time, so fresh values come with the next poll.
    if (r == DIERR_INPUTLOST) {
        o.acquired() = 0;
        const uint32_t a = en_method(cb, dev, DID_ACQUIRE);
        if (a == 0) {
            o.acquired() = 1;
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
    // A joystick that is not in use is not polled, and the input bytes keep what they had.
    if (low(en_call(cb, gf::carsys_input_device_type, INPUT_JOYSTICK)) != 1)
        return 0;
    const read_timer rd = input::joy_read;
    if (en_read_waits(cb, rd, input::joy_interval))
        return 0;
    const uint32_t j = EN_JOYSTICK;
    const auto in = input::joy_inputs;
    // The reads below look at the stored state, so the poll has to come first.
    en_call(cb, gf::dinput_device_poll, j);
    const uint32_t buttons = en_call(cb, gf::joy_button_count, j);
    en_call(cb, gf::joy_axis_count, j);
    // With 12 buttons the first three groups are read, which covers 0..17, and the loop stops at
    // the fourth because 12 is not above 18. Bytes 18..31 are then left as they were.
    for (const button_group& g : BUTTON_GROUPS) {
        if (g.needs_more_than != 0 && buttons <= g.needs_more_than)
            break;
        for (uint32_t b = g.first; b < g.end; b++)
            in[JI_BUTTONS + b] = uint8_t(en_call(cb, gf::joy_button_down, j, b));
    }
    // X and Y always; Z, Rx, Ry and Rz when the device has them.
    const auto axis = [&](uint32_t a, auto positive, auto negative) {
        if (a >= 2 && input::joy_has_axis[a - 2] == 0)
            return;
        // An axis has two neighbouring bytes, positive then negative: axis 3 uses JI_AXES + 6 and
        // JI_AXES + 7. At most one of them is non-zero for a value in the set range.
        in[JI_AXES + 2 * a] = uint8_t(en_call(cb, positive, j));
        in[JI_AXES + 2 * a + 1] = uint8_t(en_call(cb, negative, j));
    };
    axis(0, gf::obj_axis0_pos, gf::obj_axis0_neg);
    axis(1, gf::obj_axis1_pos, gf::obj_axis1_neg);
    axis(2, gf::obj_axis2_pos, gf::obj_axis2_neg);
    axis(3, gf::obj_axis3_pos, gf::obj_axis3_neg);
    axis(4, gf::obj_axis4_pos, gf::obj_axis4_neg);
    axis(5, gf::obj_axis5_pos, gf::obj_axis5_neg);
    if (input::joy_has_pov)
        for (uint32_t i = 0; i < 5; i++)
            in[JI_POV + i] = uint8_t(en_call(cb, gf::joy_pov_matches, j, 0, POV_VALUES[i]));
    // Reached only after a full read, so a call that had to wait does not restart the interval.
    en_read_done(cb, rd);
    return 0;
}

// The highest active input wins; the POV's centre is not looked at.
uint32_t pad_last_button(const rt_callbacks* cb)
{
    // If the interval has not passed, this leaves the bytes of the previous read, and the search
    // works on those.
    en_call(cb, gf::joy_snapshot);
    const auto in = input::joy_inputs;
    // Later hits overwrite earlier ones, so an axis beats a button and a POV direction beats both.
    // With nothing active the result stays 0.
    uint32_t r = 0;
    for (uint32_t i = JI_BUTTONS; i < JI_AXES; i++)
        if (in[i])
            r = i;
    // A pad's axes only give 0 or 1 here, so any movement counts. A stick's bytes grow with its
    // tilt and must reach the threshold, so that a slight lean is not taken for a choice.
    const bool pad = en_call(cb, gf::joy_is_gamepad, EN_JOYSTICK) != 0;
    for (uint32_t i = JI_AXES; i < JI_POV; i++)
        if (pad ? in[i] != 0 : in[i] >= JI_LEARN_THRESHOLD)
            r = i;
    for (uint32_t i = JI_POV; i < JI_POV_CENTRE; i++)
        if (in[i])
            r = i;
    return r;
}

uint32_t en_wg_joy_button_down(const rt_callbacks*, uint32_t o, uint32_t button)
{
    const auto buttons = joystick_device{o}.state().buttons();
    // A button number beyond the state reads as not pressed.
    return button < buttons.size() && buttons[button] != 0;
}

uint8_t en_wg_axis_pos(const rt_callbacks*, uint32_t o, uint32_t axis)
{
    // Gives 0 for the negative half, which en_wg_axis_neg covers. A value of 100 comes back as 100
    // here and as 0 there.
    const int32_t v = joystick_device{o}.state().axes()[axis];
    return v >= 0 ? uint8_t(v) : 0;
}

// The low byte of the result is the magnitude for -255..0.
uint16_t en_wg_axis_neg(const rt_callbacks*, uint32_t o, uint32_t axis)
{
    const int32_t v = joystick_device{o}.state().axes()[axis];
    // Multiplying by 255 negates the low byte modulo 256. For -5 the byte is 251, and 251 * 255 =
    // 64005 = 0xFA05, whose low byte is 5. The upper byte is no part of the magnitude, so callers
    // must cut it off, as the snapshot does.
    return v > 0 ? 0 : uint16_t((uint32_t(v) & 0xff) * 255);
}

uint32_t en_wg_joy_pov_matches(const rt_callbacks*, uint32_t o, const en_wg_pov& pov)
{
    const auto povs = joystick_device{o}.state().povs();
    if (pov.n >= povs.size())
        return 0;
    const uint32_t word = povs[pov.n];
    // This value is a request for the raw POV word instead of a comparison, so it cannot be used
    // to test for a POV that reads 0xffffffff.
    if (pov.value == 0xffffffff)
        return word;
    return word == pov.value;
}

uint32_t en_wg_cur_block(const rt_callbacks*, uint32_t o)
{
    const joystick_device d{o};
    // Goes by current(), the device in use, unlike the enumeration, which goes by the count.
    return d.device_block(d.current()).address();
}

uint32_t en_wg_cur_axes(const rt_callbacks* cb, uint32_t o)
{
    // Like the two functions below, this reads what was stored when the device was added and does
    // not ask the device again.
    return joystick_block{en_wg_cur_block(cb, o)}.axes();
}

uint32_t en_wg_cur_buttons(const rt_callbacks* cb, uint32_t o)
{
    return joystick_block{en_wg_cur_block(cb, o)}.buttons();
}

uint32_t en_wg_cur_gamepad(const rt_callbacks* cb, uint32_t o)
{
    return joystick_block{en_wg_cur_block(cb, o)}.gamepad();
}
