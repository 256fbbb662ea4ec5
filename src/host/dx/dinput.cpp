/*
 * Answers a 32-bit game's DirectInput calls for the keyboard and joysticks from the host's input
 * state. The import creates an IDirectInputA object, whose CreateDevice makes a di_device record
 * that the device methods find again through dev_of. A joystick has to receive a data format
 * before Acquire accepts it, and state or buffered data can be read only while acquired. Input is
 * sampled only inside Acquire, GetDeviceState and GetDeviceData: the queue is filled by comparing
 * the new sample with the last values kept in the record.
 */
#include "host/dx/dinput.h"

#include "host/runtime/bind.h"
#include "host/dx/dx_com.h"
#include "host/runtime/guest_mem.h"
#include "host/dx/input_joy.h"
#include "host/os/os.h"
#include "host/win32/user32/win32_message.h"

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>

// Each key's DirectInput code is its set-1 scan code (0x80 added for the
// extended keys); the SDL scancode is its USB HID usage.
const di_key KEYS[DI_KEYS] = {
    {41, 1},    {30, 2},    {31, 3},    {32, 4},    {33, 5},    {34, 6},    {35, 7},    {36, 8},
    {37, 9},    {38, 10},   {39, 11},   {45, 12},   {46, 13},   {42, 14},   {43, 15},   {20, 16},
    {26, 17},   {8, 18},    {21, 19},   {23, 20},   {28, 21},   {24, 22},   {12, 23},   {18, 24},
    {19, 25},   {47, 26},   {48, 27},   {40, 28},   {224, 29},  {4, 30},    {22, 31},   {7, 32},
    {9, 33},    {10, 34},   {11, 35},   {13, 36},   {14, 37},   {15, 38},   {51, 39},   {52, 40},
    {53, 41},   {225, 42},  {49, 43},   {29, 44},   {27, 45},   {6, 46},    {25, 47},   {5, 48},
    {17, 49},   {16, 50},   {54, 51},   {55, 52},   {56, 53},   {229, 54},  {85, 55},   {226, 56},
    {44, 57},   {57, 58},   {58, 59},   {59, 60},   {60, 61},   {61, 62},   {62, 63},   {63, 64},
    {64, 65},   {65, 66},   {66, 67},   {67, 68},   {83, 69},   {71, 70},   {95, 71},   {96, 72},
    {97, 73},   {86, 74},   {92, 75},   {93, 76},   {94, 77},   {87, 78},   {89, 79},   {90, 80},
    {91, 81},   {98, 82},   {99, 83},   {100, 86},  {68, 87},   {69, 88},   {88, 156},  {228, 157},
    {84, 181},  {70, 183},  {230, 184}, {72, 197},  {74, 199},  {82, 200},  {75, 201},  {80, 203},
    {79, 205},  {77, 207},  {81, 208},  {78, 209},  {73, 210},  {76, 211},  {227, 219}, {231, 220},
    {101, 221},
};

namespace {

// Local alias, so the methods below can use the familiar name for the shared DX_E_INVALIDARG
// value.
constexpr uint32_t E_INVALIDARG = DX_E_INVALIDARG;
// These bits are used three ways: as the low byte of an object's type identifier, as the
// EnumObjects filter and as the type mask of a data format entry.
constexpr uint32_t TYPE_AXIS = 0x2, TYPE_BUTTON = 0x4, TYPE_POV = 0x10;
// Marks a data format entry that may go unmatched. Without it, an entry the device cannot satisfy
// makes SetDataFormat fail.
constexpr uint32_t TYPE_OPTIONAL = 0x80000000;
constexpr uint32_t DEV_KEYBOARD = 0x403;
constexpr uint32_t DEV_GAMEPAD = 0x10404;
constexpr uint32_t DEV_JOYSTICK = 0x10204;

// The two interface descriptors tell the object kinds apart: dx_obj_get is given the one a method
// expects, so a device address passed to an IDirectInputA method is not accepted.
dx_iface I_DI = {"IDirectInputA", 0, {0x89521360, 0x89521361}};
dx_iface I_DID = {"IDirectInputDeviceA", 0, {0x5944E680, 0x5944E681, 0x5944E682, 0x5944E683}};

// The published GUIDs' tail {...-11CF-BFC7-444553540000} after Data1 and Data2.
const uint8_t GUID_TAIL[8] = {0xBF, 0xC7, 0x44, 0x45, 0x53, 0x54, 0x00, 0x00};
const uint8_t KBD[16] = {0x61, 0x2B, 0x1D, 0x6F, 0xA0, 0xD5, 0xCF, 0x11,
                         0xBF, 0xC7, 0x44, 0x45, 0x53, 0x54, 0x00, 0x00};

// Low byte of the type GUID for each axis slot 0 to 7. Both slider slots hold 0xE4, so a GUID
// alone cannot tell slot 6 from slot 7; the instance number does.
const uint8_t AXIS_GUID[8] = {0xE0, 0xE1, 0xE2, 0xF4, 0xF5, 0xE3, 0xE4, 0xE4};
const char* const AXIS_NAME[8] = {"X Axis",     "Y Axis",     "Z Axis", "X Rotation",
                                  "Y Rotation", "Z Rotation", "Slider", "Slider 2"};
// Usage numbers by axis slot, parallel to AXIS_NAME and AXIS_GUID; the three tables must keep the
// same order. The two sliders share 0x36.
const uint16_t USAGE[8] = {0x30, 0x31, 0x32, 0x33, 0x34, 0x35, 0x36, 0x36};

uint32_t arg(const uint32_t* w, int n, int i)
{
    return rt_arg(w, n, i);
}

// Resolves the first argument word to the device record, or null if there is no word or it names
// no live device object. Each device method relies on this null for its argument check.
di_device* dev_of(const uint32_t* w, int n)
{
    dx_object* obj = n > 0 ? dx_obj_get(w[0], &I_DID) : nullptr;
    return obj ? static_cast<di_device*>(obj->priv) : nullptr;
}

// CreateDevice stores -1 for the keyboard and an index from 0 up for joysticks, so the sign is
// enough. A keyboard record has no entries in objs.
bool is_keyboard(const di_device* d)
{
    return d->joy < 0;
}

uint32_t type_bits(const di_object& o)
{
    return o.kind == 0 ? TYPE_AXIS : o.kind == 1 ? TYPE_BUTTON : TYPE_POV;
}

// Packs the type bit in the low byte and the instance above it: button 5 gives 0x4 | 5 << 8 =
// 0x504, and the axis with instance 2 gives 0x202.
uint32_t type_id(const di_object& o)
{
    return type_bits(o) | uint32_t(o.instance) << 8;
}

// Builds the 16-byte GUID in guest byte order. Only the first byte varies: by slot for an axis,
// 0xF0 for every button and 0xF2 for the hat.
void type_guid(const di_object& o, uint8_t out[16])
{
    uint8_t low = o.kind == 0 ? AXIS_GUID[o.index] : o.kind == 1 ? 0xF0 : 0xF2;
    const uint8_t head[8] = {low, 0x02, 0x6D, 0xA3, 0xF3, 0xC9, 0xCF, 0x11};
    memcpy(out, head, 8);
    memcpy(out + 8, GUID_TAIL, 8);
}

// A null description counts as a plain joystick.
uint32_t dev_type(const joy_desc* j)
{
    return j && j->controller ? DEV_GAMEPAD : DEV_JOYSTICK;
}

// Lists axes, then buttons, then at most one hat; SetDataFormat and EnumObjects walk them in this
// order. The starting offsets follow the standard DIJOYSTATE layout: axes from 0, the hat at 32,
// buttons from 48. They hold until SetDataFormat replaces them. An axis starts with range 0 to
// 65535, no dead zone and full saturation.
void list_objects(di_device* d, const joy_desc* j)
{
    // Instances number only the axes that exist, while index keeps the slot. With slots 0, 1 and 3
    // present, slot 3 becomes instance 2 but keeps offset 12.
    int inst = 0;
    for (int a = 0; a < JOY_AXES; a++)
        if (j->axes[a])
            d->objs[d->nobjs++] = di_object{0, inst++, a, 4 * a, 0, 65535, 0, 10000, 0};
    for (int b = 0; b < j->buttons && b < JOY_BUTTONS; b++)
        d->objs[d->nobjs++] = di_object{1, b, b, 48 + b, 0, 0, 0, 0, 0};
    for (int p = 0; p < j->povs && p < 1; p++)
        d->objs[d->nobjs++] = di_object{2, p, p, 32 + 4 * p, 0, 0, 0, 0, 0};
}

// The object owns the record made in CreateDevice. Pointers from dev_of or di_device_at are
// dangling once this has run.
void device_dtor(dx_object* obj)
{
    free(obj->priv);
    obj->priv = nullptr;
}

// Reads the joystick; a vanished one reads centred and is reported once.
void read_joy(const di_device* d, joy_state* s)
{
    if (joy_read(d->joy, s) != 0)
        dx_log_once("DirectInput: joystick %d unplugged: reads centred", d->joy);
}

// Maps a raw reading to the axis range. The distance from centre is scaled to 0..10000 and
// compared with dead zone and saturation, giving p from 0 (minimum) through 1 (centre) to 2
// (maximum). With range 0..65535, dead 2000 and saturation 10000, raw 16384 gives m of about 5000,
// p of about 1.375 and a result of 45056.
int32_t axis_value(const di_object& o, int32_t raw)
{
    double a = raw / 32767.0;
    double m;
    // Raw -32768 divides to slightly below -1, so it is clamped to full deflection.
    if (a > 1 || a < -1) {
        a = a > 1 ? 1 : -1;
        m = 10000;
    } else {
        m = std::fabs(a) * 10000;
    }
    double p;
    // The dead zone is tested first, so a dead zone of 10000 reads centred even at full
    // deflection. The next test sends everything to an end of the range when the dead zone is not
    // below saturation, which also keeps the last branch from dividing by zero.
    if (m <= o.dead)
        p = 1;
    else if (m >= o.sat || o.dead >= o.sat)
        p = a < 0 ? 0 : 2;
    else
        p = 1 + (a < 0 ? -1 : 1) * (m - o.dead) / (o.sat - o.dead);
    // The subtraction is done in double because a range set by the game may span more than an
    // int32_t holds. A centred axis on 0..65535 comes to 32767.5, which lround takes to 32768.
    double v = o.min + (double(o.max) - o.min) * p * 0.5;
    return int32_t(std::lround(v));
}

// Gives the value as the game sees it, used alike for state, queued events and the last values, so
// comparisons between them hold. A pressed button is 128, the high bit of its byte.
int32_t object_value(const di_object& o, const joy_state& s)
{
    if (o.kind == 0)
        return axis_value(o, s.axes[o.index]);
    if (o.kind == 1)
        return s.buttons[o.index] ? 128 : 0;
    return s.pov;
}

// The game's buffer size, capped at the fixed queue array. The unsigned cast turns a negative
// stored size into a huge one, which the cap brings down to DI_QUEUE; a size of 0 queues nothing.
uint32_t queue_limit(const di_device* d)
{
    uint32_t size = uint32_t(d->buffer_size);
    return size < DI_QUEUE ? size : DI_QUEUE;
}

// Appends one event stamped with the time of sampling, not of the physical change. When the queue
// is full the new event is dropped, the older ones stay, and overflow is left for GetDeviceData to
// report. Sequence numbers start at 1 and advance only for stored events.
void queue_event(di_device* d, uint32_t ofs, uint32_t data)
{
    if (uint32_t(d->nqueued) < queue_limit(d)) {
        d->queue[d->nqueued++] = di_event{ofs, data, uint32_t(os_clock_ms()), d->seq + 1};
        d->seq++;
    } else {
        d->overflow = 1;
    }
}

// Queues one event for each object whose value differs from the last one seen. A press and release
// that both fall between two samples leave no event.
void queue_joy_changes(di_device* d, const joy_state& s)
{
    for (int i = 0; i < d->nobjs; i++) {
        di_object& o = d->objs[i];
        // An object the data format did not claim has no place in the game's record, so it
        // produces no events.
        if (o.offset < 0)
            continue;
        int32_t v = object_value(o, s);
        if (v != o.last) {
            // The new value is remembered even if the queue turns out to be full, so a dropped
            // change is not queued again by the next sample.
            o.last = v;
            queue_event(d, uint32_t(o.offset), uint32_t(v));
        }
    }
}

// Builds the 256-byte table indexed by DirectInput code, 0x80 for a held key. Host keys that KEYS
// does not list are ignored.
void keyboard_state(uint8_t out[256])
{
    memset(out, 0, 256);
    int count = 0;
    const uint8_t* keys = host_keyboard_state(&count);
    for (const di_key& k : KEYS)
        if (k.sdl < count && keys[k.sdl])
            out[k.dik] = 0x80;
}

void put_guid(uint32_t at, const uint8_t g[16])
{
    g_write(at, g, 16);
}

// Fills an object instance record of size bytes (316 or 292).
void fill_object_instance(uint32_t at, uint32_t size, const di_object& o)
{
    // Clears the whole record, its size field included, so a caller must have read the size
    // beforehand. Strings and fields not set below read as zero.
    g_fill(at, 0, size);
    g_wr32(at + DIDOI_dwSize, size);
    uint8_t g[16];
    type_guid(o, g);
    put_guid(at + DIDOI_guidType, g);
    // The guest field has no value for an unused object, so the internal -1 is reported as 0.
    g_wr32(at + DIDOI_dwOfs, o.offset < 0 ? 0 : uint32_t(o.offset));
    g_wr32(at + DIDOI_dwType, type_id(o));
    g_wr32(at + DIDOI_dwFlags, o.kind == 0 ? 0x100 : 0);
    char name[32];
    if (o.kind == 0)
        snprintf(name, sizeof name, "%s", AXIS_NAME[o.index]);
    else if (o.kind == 1)
        snprintf(name, sizeof name, "Button %d", o.instance);
    else
        snprintf(name, sizeof name, "Hat Switch");
    g_strput(at + DIDOI_tszName, name, 260);
    // The older 292-byte record ends before the usage fields at 304 and 306; writing them would
    // overrun the game's buffer.
    if (size >= DIDOI_SIZE) {
        g_wr16(at + DIDOI_wUsagePage, o.kind == 1 ? 9 : 1);
        // Button usages count from 1, so instance 0 becomes usage 1.
        g_wr16(at + DIDOI_wUsage, o.kind == 0 ? USAGE[o.index] : o.kind == 1 ? uint16_t(o.instance + 1) : 0x39);
    }
}

// Fills the parts of a device instance record after dwSize (already cleared).
void fill_device_instance(uint32_t at, uint32_t size, const joy_desc* j)
{
    g_wr32(at + DIDI_dwSize, size);
    put_guid(at + DIDI_guidInstance, j->instance_guid);
    put_guid(at + DIDI_guidProduct, j->product_guid);
    g_wr32(at + DIDI_dwDevType, dev_type(j));
    g_strput(at + DIDI_tszInstanceName, j->instance_name, 260);
    g_strput(at + DIDI_tszProductName, j->name, 260);
    // The older 560-byte record ends right after the product name (300 + 260), so the usage fields
    // at 576 and 578 exist only in the full size.
    if (size >= DIDI_SIZE) {
        g_wr16(at + DIDI_wUsagePage, 1);
        g_wr16(at + DIDI_wUsage, j->controller ? 5 : 4);
    }
}

// The object a property header or GetObjectInfo names: how 1 by data
// offset, 2 by type identifier (low 24 bits).
di_object* find_object(di_device* d, uint32_t how, uint32_t obj)
{
    // Returns the first match, or null for no match or another value of how. The mask on the
    // identifier drops high flag bits: 0x80000504 still finds button 5. An object with offset -1
    // can be found only by its identifier.
    for (int i = 0; i < d->nobjs; i++) {
        di_object& o = d->objs[i];
        if (how == 1 && o.offset >= 0 && uint32_t(o.offset) == obj)
            return &o;
        if (how == 2 && type_id(o) == (obj & 0xFFFFFF))
            return &o;
    }
    return nullptr;
}

// IDirectInputA

uint64_t di_create_device(const uint32_t* w, int n)
{
    uint32_t guid = arg(w, n, 1), out = arg(w, n, 2);
    if (n < 3 || !dx_obj_get(w[0], &I_DI) || !guid || !out)
        return E_INVALIDARG;
    // Cleared before the identifier is looked up, so the game sees a null device if creation fails
    // from here on.
    g_wr32(out, 0);
    uint8_t want[16];
    g_read(guid, want, 16);
    // -2 means no match yet, -1 the keyboard, and 0 or more a joystick index.
    int joy = -2;
    if (memcmp(want, KBD, 16) == 0) {
        joy = -1;
    } else {
        for (int i = 0; i < joy_count(); i++)
            if (memcmp(want, joy_info(i)->instance_guid, 16) == 0)
                joy = i;
    }
    if (joy == -2) {
        dx_log_debug("DirectInput: device %08x refused (keyboard and joysticks only)", g_rd32(guid));
        return DI_E_DEVICENOTREG;
    }
    // Zeroed memory is the valid starting state: not acquired, unbuffered, empty queue and no data
    // format.
    di_device* d = static_cast<di_device*>(calloc(1, sizeof(di_device)));
    if (!d)
        return DX_E_OUTOFMEMORY;
    d->joy = joy;
    if (joy >= 0)
        list_objects(d, joy_info(joy));
    // On success the object takes ownership of d and device_dtor frees it; on failure no object
    // exists to do so, and it is freed here.
    dx_object* obj = dx_obj_new(&I_DID, d, device_dtor);
    if (!obj) {
        free(d);
        return DX_E_OUTOFMEMORY;
    }
    g_wr32(out, obj->guest);
    return DX_OK;
}

// Calls the game back once per joystick. The low byte of type may be 0 or 4; another value, such
// as 3, or flag 0x100 returns success without calling back.
uint64_t di_enum_devices(const uint32_t* w, int n)
{
    uint32_t type = arg(w, n, 1), callback = arg(w, n, 2), context = arg(w, n, 3), flags = arg(w, n, 4);
    if (n < 3 || !dx_obj_get(w[0], &I_DI) || !callback)
        return E_INVALIDARG;
    // Only joysticks are offered: the keyboard is created by its identifier.
    if ((flags & 0x100) || ((type & 0xFF) & ~0x4u))
        return DX_OK;
    int count = joy_count();
    dx_log_debug("DirectInput: EnumDevices type %u: %d joysticks", type & 0xFF, count);
    // The record has to be at a guest address for the callback to read it, so it is built in a
    // guest frame. Each exit from the loop must reach the matching pop.
    uint32_t frame = rt_frame_push(DIDI_SIZE);
    for (int i = 0; i < count; i++) {
        // Cleared for every joystick, since fill_device_instance expects a cleared record and the
        // callback may have written to the last one.
        g_fill(frame, 0, DIDI_SIZE);
        fill_device_instance(frame, DIDI_SIZE, joy_info(i));
        const uint32_t words[2] = {frame, context};
        // A zero result from the callback ends the enumeration, which still counts as success.
        if (uint32_t(dx_call_cb(callback, words, 2)) == 0)
            break;
    }
    rt_frame_pop(DIDI_SIZE);
    return DX_OK;
}

uint64_t di_zero(const uint32_t* w, int n)
{
    return n > 0 && dx_obj_get(w[0], &I_DI) ? DX_OK : E_INVALIDARG;
}

// IDirectInputDeviceA

uint64_t did_get_capabilities(const uint32_t* w, int n)
{
    di_device* d = dev_of(w, n);
    uint32_t caps = arg(w, n, 1);
    if (!d || !caps)
        return E_INVALIDARG;
    uint32_t size = g_rd32(caps + DIDC_dwSize);
    if (is_keyboard(d)) {
        // A keyboard record too short to hold the hat count (20 + 4 bytes) is left untouched and
        // still succeeds, whereas the joystick path below refuses it.
        if (size <= 23)
            return DX_OK;
        // A record is at most 44 bytes: a larger claimed size must not clear
        // the game's memory beyond it.
        g_fill(caps + 4, 0, (size < DIDC_MAX ? size : DIDC_MAX) - 4);
        g_wr32(caps + DIDC_dwFlags, 1);
        g_wr32(caps + DIDC_dwDevType, DEV_KEYBOARD);
        g_wr32(caps + DIDC_dwButtons, 128);
        return DX_OK;
    }
    if (size < 24)
        return E_INVALIDARG;
    const joy_desc* j = joy_info(d->joy);
    g_fill(caps + 4, 0, (size < DIDC_MAX ? size : DIDC_MAX) - 4);
    // Counted from the object list rather than the joystick description, so the totals agree with
    // what EnumObjects reports. The conditional picks which counter to increment.
    uint32_t axes = 0, buttons = 0, povs = 0;
    for (int i = 0; i < d->nobjs; i++)
        (d->objs[i].kind == 0 ? axes : d->objs[i].kind == 1 ? buttons : povs)++;
    g_wr32(caps + DIDC_dwFlags, 1);
    g_wr32(caps + DIDC_dwDevType, dev_type(j));
    g_wr32(caps + DIDC_dwAxes, axes);
    g_wr32(caps + DIDC_dwButtons, buttons);
    g_wr32(caps + DIDC_dwPOVs, povs);
    return DX_OK;
}

uint64_t did_enum_objects(const uint32_t* w, int n)
{
    di_device* d = dev_of(w, n);
    uint32_t callback = arg(w, n, 1), context = arg(w, n, 2), flags = arg(w, n, 3);
    if (!d)
        return E_INVALIDARG;
    // The keyboard succeeds without enumerating anything, even when no callback is given.
    if (is_keyboard(d))
        return DX_OK;
    if (!callback)
        return E_INVALIDARG;
    // Only the low type bits select objects; a filter of 0 lets all of them through.
    uint32_t filter = flags & 0x1F;
    uint32_t frame = rt_frame_push(DIDOI_SIZE);
    for (int i = 0; i < d->nobjs; i++) {
        const di_object& o = d->objs[i];
        if (filter && !(type_bits(o) & filter))
            continue;
        fill_object_instance(frame, DIDOI_SIZE, o);
        const uint32_t words[2] = {frame, context};
        if (uint32_t(dx_call_cb(callback, words, 2)) == 0)
            break;
    }
    rt_frame_pop(DIDOI_SIZE);
    return DX_OK;
}

uint64_t did_get_property(const uint32_t* w, int n)
{
    di_device* d = dev_of(w, n);
    uint32_t prop = arg(w, n, 1), head = arg(w, n, 2);
    if (!d || !head)
        return E_INVALIDARG;
    // The buffer size belongs to the device, not to an object, so it is answered before any object
    // lookup and for the keyboard too.
    if (prop == DIPROP_BUFFERSIZE) {
        g_wr32(head + DIPD_dwData, uint32_t(d->buffer_size));
        return DX_OK;
    }
    if (is_keyboard(d))
        return DX_E_NOTIMPL;
    uint32_t how = g_rd32(head + DIPH_dwHow);
    di_object* o = nullptr;
    // A device-wide query is answered from the first axis, although SetProperty can give each axis
    // its own values.
    if (how == 0) {
        for (int i = 0; i < d->nobjs && !o; i++)
            if (d->objs[i].kind == 0)
                o = &d->objs[i];
    } else {
        o = find_object(d, how, g_rd32(head + DIPH_dwObj));
    }
    if (!o) {
        // Axis mode reads 0 even when no object matches; the other properties need an object.
        if (prop != DIPROP_AXISMODE)
            return DI_E_NOTFOUND;
        g_wr32(head + DIPD_dwData, 0);
        return DX_OK;
    }
    if (prop == DIPROP_AXISMODE || prop == DIPROP_GRANULARITY) {
        g_wr32(head + DIPD_dwData, prop == DIPROP_AXISMODE ? 0 : 1);
        return DX_OK;
    }
    if (prop < DIPROP_RANGE || prop > DIPROP_SATURATION)
        return DX_E_NOTIMPL;
    if (o->kind != 0)
        return DI_E_NOTFOUND;
    if (prop == DIPROP_RANGE) {
        g_wr32(head + DIPR_lMin, uint32_t(o->min));
        g_wr32(head + DIPR_lMax, uint32_t(o->max));
    } else {
        g_wr32(head + DIPD_dwData, uint32_t(prop == DIPROP_DEADZONE ? o->dead : o->sat));
    }
    return DX_OK;
}

uint64_t did_set_property(const uint32_t* w, int n)
{
    di_device* d = dev_of(w, n);
    uint32_t prop = arg(w, n, 1), head = arg(w, n, 2);
    if (!d || !head)
        return E_INVALIDARG;
    // Takes effect at once for later events. The queue is not trimmed: a size below the number
    // already queued only stops new ones until enough are read.
    if (prop == DIPROP_BUFFERSIZE) {
        d->buffer_size = int32_t(g_rd32(head + DIPD_dwData));
        return DX_OK;
    }
    if (is_keyboard(d))
        return DX_OK;
    if (g_rd32(head + DIPH_dwHeaderSize) != 16)
        return E_INVALIDARG;
    if (prop == DIPROP_AXISMODE)
        return DX_OK;
    if (prop < DIPROP_RANGE || prop > DIPROP_SATURATION)
        return DX_E_NOTIMPL;
    uint32_t how = g_rd32(head + DIPH_dwHow);
    di_object* one = nullptr;
    // Naming an object limits the change to that one axis; buttons and hats are refused. With how
    // 0, one stays null and the loop below changes every axis.
    if (how != 0) {
        one = how == 1 || how == 2 ? find_object(d, how, g_rd32(head + DIPH_dwObj)) : nullptr;
        if (!one || one->kind != 0)
            return DI_E_NOTFOUND;
    }
    // Range and single-value properties share the word at offset 16, so lo and data are two
    // readings of it; prop decides which one is checked and stored.
    int32_t lo = int32_t(g_rd32(head + DIPR_lMin)), hi = int32_t(g_rd32(head + DIPR_lMax));
    uint32_t data = g_rd32(head + DIPD_dwData);
    // Keeps max above min for axis_value, and dead zone and saturation within 0..10000. As data is
    // unsigned, a negative value is refused as too large.
    if (prop == DIPROP_RANGE ? lo >= hi : data > 10000)
        return E_INVALIDARG;
    for (int i = 0; i < d->nobjs; i++) {
        di_object& o = d->objs[i];
        if (one ? &o != one : o.kind != 0)
            continue;
        if (prop == DIPROP_RANGE) {
            o.min = lo;
            o.max = hi;
        } else if (prop == DIPROP_DEADZONE) {
            o.dead = int32_t(data);
        } else {
            o.sat = int32_t(data);
        }
    }
    return DX_OK;
}

uint64_t did_acquire(const uint32_t* w, int n)
{
    di_device* d = dev_of(w, n);
    if (!d)
        return E_INVALIDARG;
    // data_size stays 0 until SetDataFormat accepts a format, so a joystick cannot be acquired
    // before that. The keyboard needs no format.
    if (!is_keyboard(d) && d->data_size == 0)
        return E_INVALIDARG;
    // A repeated Acquire must not reach the code below, which would discard unread events.
    if (d->acquired)
        return DX_OK;
    d->acquired = 1;
    // Takes the current input as the baseline, so only later changes become events. A key already
    // held now produces no event until it is released.
    if (is_keyboard(d)) {
        keyboard_state(d->last_keys);
    } else {
        joy_state s;
        read_joy(d, &s);
        for (int i = 0; i < d->nobjs; i++)
            d->objs[i].last = object_value(d->objs[i], s);
    }
    d->nqueued = 0;
    d->overflow = 0;
    return DX_OK;
}

// Leaves the queue as it is, but its events cannot be read any more: GetDeviceData needs the
// device acquired, and the next Acquire empties the queue.
uint64_t did_unacquire(const uint32_t* w, int n)
{
    di_device* d = dev_of(w, n);
    if (!d)
        return E_INVALIDARG;
    if (!d->acquired)
        return DI_NOEFFECT;
    d->acquired = 0;
    return DX_OK;
}

uint64_t did_get_device_state(const uint32_t* w, int n)
{
    di_device* d = dev_of(w, n);
    uint32_t size = arg(w, n, 1), data = arg(w, n, 2);
    if (!d || !data)
        return E_INVALIDARG;
    if (!d->acquired)
        return DI_E_NOTACQUIRED;
    if (is_keyboard(d)) {
        uint8_t keys[256];
        keyboard_state(keys);
        g_fill(data, 0, size);
        // The keyboard takes any size: a shorter buffer gets the first codes, and a longer one is
        // zero past 256.
        g_write(data, keys, size < 256 ? size : 256);
        return DX_OK;
    }
    // The size must equal that of the accepted data format, since the offsets written below were
    // checked against it.
    if (size != uint32_t(d->data_size))
        return E_INVALIDARG;
    joy_state s;
    read_joy(d, &s);
    // The same sample feeds the queue and the state, so a change visible in the state is also
    // offered to a later GetDeviceData.
    if (d->buffer_size != 0)
        queue_joy_changes(d, s);
    g_fill(data, 0, size);
    // Hats the format asked for but the device lacks read as centred; the cleared 0 would mean
    // pushed forward. This must come after the clearing and before the real objects are written.
    for (int i = 0; i < d->npov_extra; i++)
        if (uint32_t(d->pov_extra[i]) + 4 <= size)
            g_wr32(data + uint32_t(d->pov_extra[i]), 0xFFFFFFFF);
    for (int i = 0; i < d->nobjs; i++) {
        const di_object& o = d->objs[i];
        if (o.offset < 0)
            continue;
        uint32_t at = uint32_t(o.offset);
        int32_t v = object_value(o, s);
        // A button takes one byte and an axis or hat four, matching the sizes SetDataFormat
        // assumed in its bounds check.
        if (o.kind == 1) {
            if (at < size)
                g_wr8(data + at, uint8_t(v));
        } else if (at + 4 <= size) {
            g_wr32(data + at, uint32_t(v));
        }
    }
    return DX_OK;
}

// Samples the device, then hands out the oldest events. The word at count_at holds the number
// wanted on entry and the number returned on exit.
uint64_t did_get_device_data(const uint32_t* w, int n)
{
    di_device* d = dev_of(w, n);
    uint32_t obj_size = arg(w, n, 1), data = arg(w, n, 2), count_at = arg(w, n, 3), flags = arg(w, n, 4);
    if (n < 4 || !d || !count_at)
        return E_INVALIDARG;
    if (!d->acquired)
        return DI_E_NOTACQUIRED;
    if (d->buffer_size == 0)
        return DI_E_NOTBUFFERED;
    if (is_keyboard(d)) {
        uint8_t keys[256];
        keyboard_state(keys);
        // Changes found in one sample are queued in key code order, which need not be the order in
        // which the keys were pressed.
        for (int code = 0; code < 256; code++)
            if (keys[code] != d->last_keys[code]) {
                d->last_keys[code] = keys[code];
                queue_event(d, uint32_t(code), keys[code]);
            }
    } else {
        joy_state s;
        read_joy(d, &s);
        queue_joy_changes(d, s);
    }
    uint32_t want = g_rd32(count_at);
    uint32_t taken = 0;
    if (data) {
        // Records are spaced by the game's structure size but never closer than the 16 bytes
        // written: a size of 20 puts them at 0, 20 and 40.
        uint32_t stride = obj_size > 16 ? obj_size : 16;
        while (taken < want && taken < uint32_t(d->nqueued)) {
            const di_event& e = d->queue[taken];
            const uint32_t rec[4] = {e.ofs, e.data, e.time, e.seq};
            g_write(data + taken * stride, rec, 16);
            taken++;
        }
    } else {
        // Without a buffer nothing is copied, but the count still applies. A large count therefore
        // returns the number queued and, unless flag 1 is set, empties the queue.
        taken = want < uint32_t(d->nqueued) ? want : uint32_t(d->nqueued);
    }
    g_wr32(count_at, taken);
    // Flag 1 only peeks. Otherwise the events taken are removed and the rest move to the front:
    // taking 3 of 5 leaves 2, now at indexes 0 and 1.
    if (!(flags & 0x1) && taken > 0) {
        memmove(d->queue, d->queue + taken, sizeof(di_event) * (uint32_t(d->nqueued) - taken));
        d->nqueued -= int32_t(taken);
    }
    // The overflow is reported once, and the events and count written above are valid along with
    // it.
    if (d->overflow) {
        d->overflow = 0;
        return DI_BUFFEROVERFLOW;
    }
    return DX_OK;
}

// Assigns each entry of the game's format to the first unclaimed object that fits its type,
// instance and GUID. The results are gathered in locals and stored only after all entries pass, so
// a refused format leaves the previous one in force.
uint64_t did_set_data_format(const uint32_t* w, int n)
{
    di_device* d = dev_of(w, n);
    uint32_t fmt = arg(w, n, 1);
    if (!d || !fmt)
        return E_INVALIDARG;
    if (is_keyboard(d))
        return DX_OK;
    if (d->acquired)
        return DI_E_ACQUIRED;
    uint32_t size = g_rd32(fmt + DIDF_dwSize), obj_size = g_rd32(fmt + DIDF_dwObjSize);
    uint32_t data_size = g_rd32(fmt + DIDF_dwDataSize), count = g_rd32(fmt + DIDF_dwNumObjs);
    uint32_t entries = g_rd32(fmt + DIDF_rgodf);
    if (size != 24 || obj_size < 16 || data_size < 1 || data_size > 1024 || data_size % 4 != 0 ||
        (count > 0 && entries == 0))
        return E_INVALIDARG;
    int32_t offsets[DI_MAX_OBJECTS];
    for (int i = 0; i < d->nobjs; i++)
        offsets[i] = -1;
    int32_t povs[4];
    int npovs = 0;
    for (uint32_t k = 0; k < count; k++) {
        uint32_t at = entries + uint32_t(uint64_t(k) * obj_size);
        uint32_t pguid = g_rd32(at + DIODF_pguid), ofs = g_rd32(at + DIODF_dwOfs);
        uint32_t type = g_rd32(at + DIODF_dwType);
        // First byte past the field, in 64 bits so that a huge offset cannot wrap round. With a
        // data size of 80, a button at 79 ends at 80 and fits, while an axis at 77 ends at 81 and
        // is refused.
        uint64_t end = uint64_t(ofs) + ((type & 0xC) ? 1 : 4);
        uint32_t inst = (type >> 8) & 0xFFFF;
        uint8_t want[16];
        if (pguid)
            g_read(pguid, want, 16);
        int found = -1;
        for (int i = 0; i < d->nobjs && found < 0; i++) {
            const di_object& o = d->objs[i];
            // An object already claimed is passed over, so several identical wildcard entries
            // receive successive axes or buttons.
            if (offsets[i] >= 0 || !(type & type_bits(o)))
                continue;
            // Instance 0xFFFF accepts any object. An entry type of 0x00FFFF03 without a GUID takes
            // the first free axis.
            if (inst != 0xFFFF && uint32_t(o.instance) != inst)
                continue;
            uint8_t g[16];
            type_guid(o, g);
            if (pguid && memcmp(g, want, 16) != 0)
                continue;
            found = i;
        }
        // Checked for every entry, including optional ones that matched nothing, because an
        // unmatched hat's offset is written to later as well.
        if (end > data_size)
            return E_INVALIDARG;
        if (found >= 0) {
            offsets[found] = int32_t(ofs);
            continue;
        }
        if (!(type & TYPE_OPTIONAL))
            return E_INVALIDARG;
        // Remembers up to four hats without a device object, so GetDeviceState can report them as
        // centred.
        if ((type & TYPE_POV) && npovs < 4)
            povs[npovs++] = int32_t(ofs);
    }
    // Commits the format. Objects that no entry claimed get -1, replacing any earlier or starting
    // offset.
    for (int i = 0; i < d->nobjs; i++)
        d->objs[i].offset = offsets[i];
    d->data_size = int32_t(data_size);
    memcpy(d->pov_extra, povs, sizeof povs);
    d->npov_extra = npovs;
    return DX_OK;
}

// Accepts a call that has no effect here: a live device gets success and nothing is recorded.
uint64_t did_zero(const uint32_t* w, int n)
{
    return dev_of(w, n) ? DX_OK : E_INVALIDARG;
}

uint64_t did_notimpl(const uint32_t* w, int n)
{
    return dev_of(w, n) ? DX_E_NOTIMPL : E_INVALIDARG;
}

uint64_t did_get_object_info(const uint32_t* w, int n)
{
    di_device* d = dev_of(w, n);
    uint32_t inst = arg(w, n, 1), obj = arg(w, n, 2), how = arg(w, n, 3);
    if (!d || !inst)
        return E_INVALIDARG;
    if (is_keyboard(d))
        return DX_E_NOTIMPL;
    if (d->nobjs == 0)
        return DI_E_NOTFOUND;
    di_object* o = find_object(d, how, obj);
    if (!o)
        return DI_E_NOTFOUND;
    // Read before filling, because fill_object_instance clears the record. Only the two known
    // sizes are accepted, which bounds what is written to guest memory.
    uint32_t size = g_rd32(inst + DIDOI_dwSize);
    if (size != DIDOI_SIZE && size != DIDOI_SIZE_OLD)
        return E_INVALIDARG;
    fill_object_instance(inst, size, *o);
    return DX_OK;
}

uint64_t did_get_device_info(const uint32_t* w, int n)
{
    di_device* d = dev_of(w, n);
    uint32_t inst = arg(w, n, 1);
    if (!d || !inst)
        return E_INVALIDARG;
    if (is_keyboard(d))
        return DX_E_NOTIMPL;
    uint32_t size = g_rd32(inst + DIDI_dwSize);
    if (size != DIDI_SIZE && size != DIDI_SIZE_OLD)
        return E_INVALIDARG;
    // fill_device_instance needs a cleared record; the size word is skipped here and written back
    // there.
    g_fill(inst + 4, 0, size - 4);
    fill_device_instance(inst, size, joy_info(d->joy));
    return DX_OK;
}

// Reads nothing from the device, since GetDeviceState and GetDeviceData take their own samples; it
// only reports whether the device is acquired.
uint64_t did_poll(const uint32_t* w, int n)
{
    di_device* d = dev_of(w, n);
    if (!d)
        return E_INVALIDARG;
    if (is_keyboard(d))
        return DI_NOEFFECT;
    return d->acquired ? DX_OK : DI_E_NOTACQUIRED;
}

const dx_method M_DI[] = {
    {0x00, dx_unk_qi, "IDirectInputA::QueryInterface"},
    {0x04, dx_unk_addref, "IDirectInputA::AddRef"},
    {0x08, dx_unk_release, "IDirectInputA::Release"},
    {0x0c, di_create_device, "IDirectInputA::CreateDevice"},
    {0x10, di_enum_devices, "IDirectInputA::EnumDevices"},
    {0x14, di_zero, "IDirectInputA::GetDeviceStatus"},
    {0x18, di_zero, "IDirectInputA::RunControlPanel"},
    {0x1c, di_zero, "IDirectInputA::Initialize"},
};

// Each offset is the method's byte position in the table, four bytes per slot. The Device2 methods
// follow the base ones from 0x48 on, giving 0x68 / 4 + 1 = 27 slots.
const dx_method M_DID[] = {
    {0x00, dx_unk_qi, "IDirectInputDeviceA::QueryInterface"},
    {0x04, dx_unk_addref, "IDirectInputDeviceA::AddRef"},
    {0x08, dx_unk_release, "IDirectInputDeviceA::Release"},
    {0x0c, did_get_capabilities, "IDirectInputDeviceA::GetCapabilities"},
    {0x10, did_enum_objects, "IDirectInputDeviceA::EnumObjects"},
    {0x14, did_get_property, "IDirectInputDeviceA::GetProperty"},
    {0x18, did_set_property, "IDirectInputDeviceA::SetProperty"},
    {0x1c, did_acquire, "IDirectInputDeviceA::Acquire"},
    {0x20, did_unacquire, "IDirectInputDeviceA::Unacquire"},
    {0x24, did_get_device_state, "IDirectInputDeviceA::GetDeviceState"},
    {0x28, did_get_device_data, "IDirectInputDeviceA::GetDeviceData"},
    {0x2c, did_set_data_format, "IDirectInputDeviceA::SetDataFormat"},
    {0x30, did_zero, "IDirectInputDeviceA::SetEventNotification"},
    {0x34, did_zero, "IDirectInputDeviceA::SetCooperativeLevel"},
    {0x38, did_get_object_info, "IDirectInputDeviceA::GetObjectInfo"},
    {0x3c, did_get_device_info, "IDirectInputDeviceA::GetDeviceInfo"},
    {0x40, did_zero, "IDirectInputDeviceA::RunControlPanel"},
    {0x44, did_zero, "IDirectInputDeviceA::Initialize"},
    {0x48, did_notimpl, "IDirectInputDevice2A::CreateEffect"},
    {0x4c, did_zero, "IDirectInputDevice2A::EnumEffects"},
    {0x50, did_notimpl, "IDirectInputDevice2A::GetEffectInfo"},
    {0x54, did_notimpl, "IDirectInputDevice2A::GetForceFeedbackState"},
    {0x58, did_notimpl, "IDirectInputDevice2A::SendForceFeedbackCommand"},
    {0x5c, did_zero, "IDirectInputDevice2A::EnumCreatedEffectObjects"},
    {0x60, did_notimpl, "IDirectInputDevice2A::Escape"},
    {0x64, did_poll, "IDirectInputDevice2A::Poll"},
    {0x68, did_notimpl, "IDirectInputDevice2A::SendDeviceData"},
};

// Takes the array by reference so its length is known at compile time; a plain pointer would not
// compile.
template <size_t N>
constexpr int rows(const dx_method (&)[N])
{
    return int(N);
}

} // namespace

// The same lookup as dev_of for callers outside this file. The pointer lasts only as long as the
// device object.
di_device* di_device_at(uint32_t address)
{
    dx_object* obj = dx_obj_get(address, &I_DID);
    return obj ? static_cast<di_device*>(obj->priv) : nullptr;
}

// The object carries no private record, hence no destructor. On failure the game's pointer is set
// to null; the version and outer arguments are not examined.
uint64_t di_direct_input_create(const uint32_t* w, int n)
{
    uint32_t out = arg(w, n, 2);
    if (n < 3 || !out)
        return E_INVALIDARG;
    dx_object* obj = dx_obj_new(&I_DI, nullptr, nullptr);
    g_wr32(out, obj ? obj->guest : 0);
    return obj ? DX_OK : DX_E_OUTOFMEMORY;
}

RT_BIND_TABLE(host_input_dinput)
{
    // The method tables live in guest memory; start-up loads the image first.
    if (!rt_mem_reserved())
        return;
    // Both interfaces are built before the import is bound, so their tables exist by the time a
    // game can call DirectInputCreateA.
    dx_iface_build(&I_DI, M_DI, rows(M_DI), 8, 0);
    dx_iface_build(&I_DID, M_DID, rows(M_DID), 27, 0);
    rt_bind_import("DINPUT.dll!DirectInputCreateA", di_direct_input_create);
}
