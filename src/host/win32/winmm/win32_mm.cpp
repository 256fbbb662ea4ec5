/*
 * Answers the guest's WINMM calls for time, joysticks, CD volume and a small mixer. The host plugs
 * in the real devices as callbacks through the w32_mm_set_ functions; without them the calls still
 * answer, with no joystick, full volume and nothing muted. Capability, line and control replies
 * are built in a host record and then copied to the guest. The mixer has three lines with two
 * controls each. A control's id is its line's index times 2, plus 1 for mute, and the line,
 * control and details calls all rely on that numbering.
 */
#include "host/win32/winmm/win32_mm.h"
#include "host/win32/winmm/winmm_records.h"

#include "host/runtime/bind.h"
#include "host/runtime/bytes.h"
#include "host/runtime/guest_mem.h"
#include "host/runtime/settings.h"
#include "host/win32/kernel32/win32_memory.h"

#include <bit>
#include <cstdio>
#include <cstring>

namespace {

// The number of device indexes reported, whether or not anything is plugged in; a caller learns
// that for each index from JOYERR_UNPLUGGED.
constexpr int MAX_JOYS = 16;
constexpr int MM_LINES = 3; // speakers, wave, CD

// JOYINFOEX
constexpr uint32_t JI_XPOS = 8;
constexpr uint32_t JI_BUTTONS = 32;
constexpr uint32_t JI_BUTTON_NUMBER = 36;
constexpr uint32_t JI_POV = 40;

// JOYCAPSA
constexpr uint32_t JC_SIZE = 404;
constexpr uint32_t JC_PNAME = 4;
// Each axis takes a minimum word followed by a maximum word, so X is at 36 and 40, Y at 44 and 48,
// Z at 52 and 56. The R, U and V pairs follow the same pattern from JC_RMIN.
constexpr uint32_t JC_XMIN = 36;
constexpr uint32_t JC_NUM_BUTTONS = 60;
constexpr uint32_t JC_PERIOD_MIN = 64;
constexpr uint32_t JC_PERIOD_MAX = 68;
constexpr uint32_t JC_RMIN = 72;
constexpr uint32_t JC_CAPS = 96;
constexpr uint32_t JC_MAX_AXES = 100;
constexpr uint32_t JC_NUM_AXES = 104;
constexpr uint32_t JC_MAX_BUTTONS = 108;

// The capability, line and control records are built whole in host memory
// and copied out cut to the caller's size: their offsets are the views'.
template <class R>
uint32_t offset_of(guest::ref<R> f)
{
    return f.address();
}
template <class R, size_t N>
uint32_t offset_of(guest::array<R, N> f)
{
    return f.address();
}
// Views placed at address 0, so the address of a field equals its offset in the record. They serve
// only for that sum and no guest memory is read through them.
constexpr AUXCAPS AUX{0};
constexpr MIXERCAPS MXC{0};
constexpr MIXERLINE ML{0};
constexpr MIXERCONTROL MC{0};
// The size and head offsets of the aux record serve the mixer's capability record too, as
// device_caps builds both.
constexpr uint32_t CAPS_SIZE = AUXCAPS::size;
const uint32_t CAPS_VERSION = offset_of(AUX.vDriverVersion());
const uint32_t CAPS_PNAME = offset_of(AUX.szPname());
const uint32_t AUX_TECHNOLOGY = offset_of(AUX.wTechnology());
const uint32_t AUX_SUPPORT = offset_of(AUX.dwSupport());
const uint32_t MXC_SUPPORT = offset_of(MXC.fdwSupport());
const uint32_t MXC_DESTINATIONS = offset_of(MXC.cDestinations());
constexpr uint32_t ML_SIZE = MIXERLINE::size;
constexpr uint32_t MC_SIZE = MIXERCONTROL::size;

constexpr const char* MIXER_NAME = "Pellvane Mixer";

// What mx_GetLineInfoA reports for one line: fdw goes out as fdwLine, target as dwType, and
// connections as the number of sources feeding the line.
struct mline {
    uint32_t id, component, fdw, target;
    uint32_t connections;
    const char* short_name;
    const char* name;
};

// The order matters. Index 0 is the destination, and index i above 0 is source i - 1. Control ids
// come from the same index, so moving or inserting a row renumbers the controls.
const mline mlines[MM_LINES] = {
    {0xFFFF0000, 4, 1, 1, 2, "Volume", "Volume Control"},
    {0x00000000, 0x1008, 0x80000001, 1, 0, "Wave", "Wave"},
    {0x00010000, 0x1005, 0x80000001, 5, 0, "CD", "CD Audio"},
};

// The host's pointer is kept without copying the table, so the table must outlive its use here.
// Null until one is set.
const w32_mm_mixer* mixer;
uint32_t (*cd_volume)();
void (*cd_set_volume)(uint32_t volume);
int (*joy_read)(uint32_t index, w32_mm_joystick* out);

uint32_t told[4];
int ntold;

// A little-endian record built on the host and copied out cut to the
// caller's size, so a short guest record is never overrun.
struct record {
    // Sized for JOYCAPSA, the largest record built here; the others use only the front part.
    uint8_t bytes[JC_SIZE];
    void w16(uint32_t at, uint32_t v) { put_le16(bytes + at, uint16_t(v)); }
    void w32(uint32_t at, uint32_t v) { put_le32(bytes + at, v); }
    // Text too long for its field is cut to room - 1 characters and still gets a terminator.
    void str(uint32_t at, const char* s, size_t room) { snprintf(reinterpret_cast<char*>(bytes + at), room, "%s", s); }
};

// The joystick at a device index, or false when none is plugged in there.
bool joy(uint32_t index, w32_mm_joystick* j)
{
    *j = {};
    // The callback returns 0 for success. Without a callback every index counts as unplugged.
    return joy_read && joy_read(index, j) == 0;
}

// Turns the hat's direction bits into hundredths of a degree, clockwise from up: right and down
// together, 2 + 4, give 13500. A centred hat and impossible pairs such as up with down give 65535.
uint32_t pov_of(uint8_t hat)
{
    constexpr uint8_t UP = 1, RIGHT = 2, DOWN = 4, LEFT = 8;
    switch (hat) {
    case UP: return 0;
    case RIGHT | UP: return 4500;
    case RIGHT: return 9000;
    case RIGHT | DOWN: return 13500;
    case DOWN: return 18000;
    case LEFT | DOWN: return 22500;
    case LEFT: return 27000;
    case LEFT | UP: return 31500;
    default: return 65535;
    }
}

int line_by_id(uint32_t id)
{
    for (int i = 0; i < MM_LINES; i++)
        if (mlines[i].id == id)
            return i;
    return -1;
}

// Writes one control record whole, so the guest needs room for MC_SIZE bytes at the address. Even
// ids are volumes and odd ids mutes: id 4 is the CD volume and id 5 the CD mute.
void put_control(uint32_t at, int id)
{
    bool volume = id % 2 == 0;
    record r{};
    r.w32(0, MC_SIZE);
    r.w32(offset_of(MC.dwControlID()), uint32_t(id));
    r.w32(offset_of(MC.dwControlType()), volume ? MIXERCONTROL_VOLUME : MIXERCONTROL_MUTE);
    r.str(offset_of(MC.szShortName()), volume ? "Volume" : "Mute", 16);
    r.str(offset_of(MC.szName()), volume ? "Volume" : "Mute", 64);
    r.w32(offset_of(MC.dwMaximum()), volume ? 65535 : 1);
    r.w32(offset_of(MC.dwMinimum()), 0);
    r.w32(offset_of(MC.cSteps()), volume ? 65535 : 2);
    g_write(at, r.bytes, MC_SIZE);
}

void tell_missing(uint32_t type)
{
    // With the setting off nothing is remembered either, so a type asked for earlier is still
    // reported once the setting is on.
    if (!settings_bool("debug.mixer_log", 0))
        return;
    for (int i = 0; i < ntold; i++)
        if (told[i] == type)
            return;
    if (ntold < 4)
        told[ntold++] = type;
    fprintf(stderr, "kx5 mixer: no control of type %08x (bass / treble: not on this mixer; logged once)\n", type);
}

// The checks shared by the two control-details calls: 0 or the error.
uint32_t details_check(const uint32_t* w, int n)
{
    if (rt_arg(w, n, 0) != 0)
        return MMSYSERR_BADDEVICEID;
    if (rt_arg(w, n, 1) == 0)
        return MMSYSERR_INVALPARAM;
    // Only queries whose low four flag bits are 0 are served, which means plain values.
    if ((rt_arg(w, n, 2) & 0xF) != 0)
        return MMSYSERR_INVALPARAM;
    // Three lines with two controls each give the ids 0 to 5. The callers use id / 2 as a line
    // index without a further check, so this limit must follow MM_LINES.
    if (MIXERCONTROLDETAILS(rt_arg(w, n, 1)).dwControlID() > 5)
        return MIXERR_INVALCONTROL;
    return 0;
}

} // namespace

uint64_t t_timeGetTime(const uint32_t*, int)
{
    return w32_ms();
}

uint64_t t_timePeriod(const uint32_t*, int)
{
    // Bound to both timeBeginPeriod and timeEndPeriod: any period is accepted and has no effect on
    // the clock.
    return 0;
}

uint64_t t_timeGetDevCaps(const uint32_t* w, int n)
{
    uint32_t caps = rt_arg(w, n, 0), size = rt_arg(w, n, 1);
    if (caps == 0)
        return MMSYSERR_INVALPARAM;
    record r{};
    // The shortest and the longest timer period, in milliseconds.
    r.w32(0, 1);
    r.w32(4, 1000000);
    g_write(caps, r.bytes, size < 8 ? size : 8);
    return 0;
}

uint64_t j_joyGetNumDevs(const uint32_t*, int)
{
    return MAX_JOYS;
}

uint64_t j_joyGetDevCapsA(const uint32_t* w, int n)
{
    w32_mm_joystick j;
    if (!joy(rt_arg(w, n, 0), &j))
        return JOYERR_UNPLUGGED;
    uint32_t caps = rt_arg(w, n, 1), size = rt_arg(w, n, 2);
    int axes = j.axes, buttons = j.buttons, hats = j.hats;
    record r{};
    r.w16(0, 1118);
    r.w16(2, 1);
    r.str(JC_PNAME, j.name ? j.name : "Joystick", 32);
    for (uint32_t i = 0; i < 3; i++) {
        // The minima stay 0 from the cleared record. For i = 1 this writes offset 48, the Y
        // maximum, and the next line writes 84, the U maximum.
        r.w32(JC_XMIN + 8 * i + 4, 65535); // X, Y, Z maxima
        r.w32(JC_RMIN + 8 * i + 4, 65535); // R, U, V maxima
    }
    r.w32(JC_NUM_BUTTONS, uint32_t(buttons < 0 ? 0 : buttons > 32 ? 32 : buttons));
    r.w32(JC_PERIOD_MIN, 10);
    r.w32(JC_PERIOD_MAX, 1000);
    // X and Y are taken for granted; each axis from the third on adds a bit. Four axes give 1 + 2
    // = 3, and a hat makes that 0x53.
    uint32_t flags = (axes >= 3 ? 1u : 0) | (axes >= 4 ? 2u : 0) | (axes >= 5 ? 4u : 0) | (axes >= 6 ? 8u : 0);
    if (hats > 0)
        flags |= 0x50;
    r.w32(JC_CAPS, flags);
    r.w32(JC_MAX_AXES, 6);
    r.w32(JC_NUM_AXES, uint32_t(axes < 0 ? 0 : axes > 6 ? 6 : axes));
    r.w32(JC_MAX_BUTTONS, 32);
    // A null pointer still succeeds, so the call can be used just to test whether a joystick is
    // there.
    if (caps)
        g_write(caps, r.bytes, size < JC_SIZE ? size : JC_SIZE);
    return 0;
}

// Writes straight into the guest's record instead of building a host copy, so fields not set here,
// such as its size, keep what the guest put there.
uint64_t j_joyGetPosEx(const uint32_t* w, int n)
{
    w32_mm_joystick j;
    if (!joy(rt_arg(w, n, 0), &j))
        return JOYERR_UNPLUGGED;
    uint32_t info = rt_arg(w, n, 1);
    if (info == 0)
        return MMSYSERR_INVALPARAM;
    // Moves signed readings to the unsigned range given in the capabilities: -32768 becomes 0 and
    // 32767 becomes 65535. An axis the device lacks reports the centre, 32768.
    for (int i = 0; i < 6; i++)
        g_wr32(info + JI_XPOS + 4 * uint32_t(i), i < j.axes ? uint32_t(j.axis[i] + 32768) : 32768);
    g_wr32(info + JI_BUTTONS, j.pressed);
    // This is how many buttons are down, not the number of one of them: pressed bits 0 and 3 give
    // 2.
    g_wr32(info + JI_BUTTON_NUMBER, uint32_t(std::popcount(j.pressed)));
    g_wr32(info + JI_POV, j.hats > 0 ? pov_of(j.hat) : 65535);
    return 0;
}

uint64_t x_auxGetNumDevs(const uint32_t*, int)
{
    return 1;
}

// The capability record of the one aux or mixer device: the common head,
// the device's own fields, all cut to the caller's size.
uint64_t device_caps(const uint32_t* w, int n, const char* name, void (*own)(record&))
{
    if (rt_arg(w, n, 0) != 0)
        return MMSYSERR_BADDEVICEID;
    uint32_t caps = rt_arg(w, n, 1), size = rt_arg(w, n, 2);
    if (caps == 0)
        return MMSYSERR_INVALPARAM;
    record r{};
    r.w16(0, 1);
    r.w16(2, 1);
    r.w32(CAPS_VERSION, 1);
    r.str(CAPS_PNAME, name, 32);
    // Runs after the common head and before the copy, so the device's own fields are cut to the
    // caller's size as well.
    own(r);
    g_write(caps, r.bytes, size < CAPS_SIZE ? size : CAPS_SIZE);
    return 0;
}

uint64_t x_auxGetDevCapsA(const uint32_t* w, int n)
{
    return device_caps(w, n, "CD Audio", [](record& r) {
        r.w16(AUX_TECHNOLOGY, 1);
        r.w32(AUX_SUPPORT, 3);
    });
}

uint64_t x_auxGetVolume(const uint32_t* w, int n)
{
    if (rt_arg(w, n, 0) != 0)
        return MMSYSERR_BADDEVICEID;
    if (rt_arg(w, n, 1) == 0)
        return MMSYSERR_INVALPARAM;
    // Without a callback both halves of the word are 0xFFFF, full volume left and right.
    g_wr32(rt_arg(w, n, 1), cd_volume ? cd_volume() : 0xFFFFFFFF);
    return 0;
}

uint64_t x_auxSetVolume(const uint32_t* w, int n)
{
    if (rt_arg(w, n, 0) != 0)
        return MMSYSERR_BADDEVICEID;
    if (cd_set_volume)
        cd_set_volume(rt_arg(w, n, 1));
    return 0;
}

uint64_t mx_GetNumDevs(const uint32_t*, int)
{
    return 1;
}

uint64_t mx_GetDevCapsA(const uint32_t* w, int n)
{
    return device_caps(w, n, MIXER_NAME, [](record& r) {
        r.w32(MXC_SUPPORT, 0);
        r.w32(MXC_DESTINATIONS, 1);
    });
}

uint64_t mx_GetLineInfoA(const uint32_t* w, int n)
{
    if (rt_arg(w, n, 0) != 0)
        return MMSYSERR_BADDEVICEID;
    uint32_t ml = rt_arg(w, n, 1), flags = rt_arg(w, n, 2);
    // The record's first word is the size the guest filled in. It is checked before the other
    // fields are read, since the whole of ML_SIZE is read and written back below.
    if (ml == 0 || g_rd32(ml) < ML_SIZE)
        return MMSYSERR_INVALPARAM;
    uint32_t dest = MIXERLINE(ml).dwDestination(), source = MIXERLINE(ml).dwSource();
    int line = -1;
    // The low four flag bits say how the guest names the line: by destination, by source, by line
    // id or by component type. Other values leave line at -1 and end in MIXERR_INVALLINE.
    switch (flags & 0xF) {
    case 0: line = dest == 0 ? 0 : -1; break;
    // Source numbers start after the destination's row: source 0 is row 1, Wave, and source 1 is
    // row 2, CD.
    case 1: line = dest == 0 && source <= 1 ? int(source) + 1 : -1; break;
    case 2: line = line_by_id(MIXERLINE(ml).dwLineID()); break;
    case 3:
        for (int i = 0; i < MM_LINES; i++)
            if (mlines[i].component == MIXERLINE(ml).dwComponentType())
                line = i;
        break;
    }
    if (line < 0)
        return MIXERR_INVALLINE;
    const mline& l = mlines[line];
    record r{};
    // Starts from the guest's own bytes, so that fields not set below, such as the size, go back
    // unchanged.
    g_read(ml, r.bytes, ML_SIZE);
    r.w32(offset_of(ML.dwDestination()), 0);
    r.w32(offset_of(ML.dwSource()), line == 0 ? 0 : uint32_t(line - 1));
    r.w32(offset_of(ML.dwLineID()), l.id);
    r.w32(offset_of(ML.fdwLine()), l.fdw);
    r.w32(offset_of(ML.dwUser()), 0);
    r.w32(offset_of(ML.dwComponentType()), l.component);
    r.w32(offset_of(ML.cChannels()), 2);
    r.w32(offset_of(ML.cConnections()), l.connections);
    r.w32(offset_of(ML.cControls()), 2);
    // The record holds guest bytes here and str writes no further than the terminator, so old text
    // would remain behind a shorter name. One call clears both names, 16 and 64 bytes, as they lie
    // side by side.
    memset(r.bytes + offset_of(ML.szShortName()), 0, 16 + 64);
    r.str(offset_of(ML.szShortName()), l.short_name, 16);
    r.str(offset_of(ML.szName()), l.name, 64);
    r.w32(offset_of(ML.dwType()), l.target);
    r.w32(offset_of(ML.dwDeviceID()), 0);
    r.w16(offset_of(ML.wMid()), 1);
    r.w16(offset_of(ML.wPid()), 1);
    r.w32(offset_of(ML.vDriverVersion()), 0x100);
    memset(r.bytes + offset_of(ML.szPname()), 0, 32);
    r.str(offset_of(ML.szPname()), MIXER_NAME, 32);
    g_write(ml, r.bytes, ML_SIZE);
    return 0;
}

uint64_t mx_GetLineControlsA(const uint32_t* w, int n)
{
    if (rt_arg(w, n, 0) != 0)
        return MMSYSERR_BADDEVICEID;
    uint32_t mlc = rt_arg(w, n, 1), flags = rt_arg(w, n, 2);
    if (mlc == 0)
        return MMSYSERR_INVALPARAM;
    uint32_t array = MIXERLINECONTROLS(mlc).pamxctrl();
    if (array == 0)
        return MMSYSERR_INVALPARAM;
    uint32_t query = flags & 0xF;
    // A control id alone is enough for this query. The line is worked out from it and written
    // back: id 3 is the mute of row 1, so dwLineID becomes the Wave line's 0.
    if (query == 1) {
        uint32_t id = MIXERLINECONTROLS(mlc).dwControl();
        if (id > 5)
            return MIXERR_INVALCONTROL;
        put_control(array, int(id));
        MIXERLINECONTROLS(mlc).dwLineID() = mlines[id / 2].id;
        return 0;
    }
    int line = line_by_id(MIXERLINECONTROLS(mlc).dwLineID());
    if (line < 0)
        return MIXERR_INVALLINE;
    if (query == 0) {
        // Both controls of the line are always written, so the guest must have said it has room
        // for two.
        if (MIXERLINECONTROLS(mlc).cControls() < 2)
            return MMSYSERR_INVALPARAM;
        put_control(array, line * 2);
        // The second record is placed by the guest's own record size, not by MC_SIZE.
        put_control(array + MIXERLINECONTROLS(mlc).cbmxctrl(), line * 2 + 1);
        return 0;
    }
    if (query == 2) {
        uint32_t type = MIXERLINECONTROLS(mlc).dwControl();
        if (type == MIXERCONTROL_VOLUME || type == MIXERCONTROL_MUTE) {
            // The comparison adds 1 for mute: on the Wave line, row 1, volume is control 2 and
            // mute is control 3.
            put_control(array, line * 2 + (type == MIXERCONTROL_MUTE));
            return 0;
        }
        tell_missing(type);
        return MIXERR_INVALCONTROL;
    }
    return MMSYSERR_INVALPARAM;
}

uint64_t mx_GetControlDetailsA(const uint32_t* w, int n)
{
    if (uint32_t err = details_check(w, n))
        return err;
    uint32_t d = rt_arg(w, n, 1);
    uint32_t id = MIXERCONTROLDETAILS(d).dwControlID(), channels = MIXERCONTROLDETAILS(d).cChannels(), cb = MIXERCONTROLDETAILS(d).cbDetails();
    uint32_t at = MIXERCONTROLDETAILS(d).paDetails();
    // A size of 0 is taken as one 32-bit value for each channel.
    cb = cb ? cb : 4;
    int line = int(id / 2);
    // At most two values are written however many channels are asked for, and one when the count
    // is 0 or 1. A mute has a single state, so with two channels it is written twice.
    for (uint32_t c = 0; c < (channels >= 2 ? 2u : 1u); c++) {
        // Without a mixer every line is at full volume and not muted.
        uint32_t v = id % 2 ? (mixer ? uint32_t(mixer->muted(line)) : 0)
                            : (mixer ? mixer->volume(line, int(c)) : 0xFFFF);
        g_wr32(at + c * cb, v);
    }
    return 0;
}

uint64_t mx_SetControlDetails(const uint32_t* w, int n)
{
    if (uint32_t err = details_check(w, n))
        return err;
    uint32_t d = rt_arg(w, n, 1);
    uint32_t id = MIXERCONTROLDETAILS(d).dwControlID(), channels = MIXERCONTROLDETAILS(d).cChannels(), cb = MIXERCONTROLDETAILS(d).cbDetails();
    uint32_t at = MIXERCONTROLDETAILS(d).paDetails();
    cb = cb ? cb : 4;
    int line = int(id / 2);
    uint32_t first = g_rd32(at);
    // Without a mixer a change is accepted and dropped, so the guest sees success.
    if (!mixer)
        return 0;
    if (id % 2)
        mixer->set_mute(line, first != 0);
    else
        mixer->set_volume(line, first, channels < 2 ? first : g_rd32(at + cb));
    return 0;
}

void w32_mm_set_mixer(const w32_mm_mixer* m)
{
    mixer = m;
}

void w32_mm_set_cd_volume(uint32_t (*get)(), void (*set)(uint32_t volume))
{
    cd_volume = get;
    cd_set_volume = set;
}

void w32_mm_set_joysticks(int (*read)(uint32_t index, w32_mm_joystick* out))
{
    joy_read = read;
}

// Forgets only which control types were logged. The mixer, CD and joystick callbacks stay as the
// host set them.
void w32_mm_reset()
{
    ntold = 0;
}

RT_BIND_TABLE(win32_mm)
{
    rt_bind_import("WINMM.dll!timeGetTime", t_timeGetTime);
    rt_bind_import("WINMM.dll!timeBeginPeriod", t_timePeriod);
    rt_bind_import("WINMM.dll!timeEndPeriod", t_timePeriod);
    rt_bind_import("WINMM.dll!timeGetDevCaps", t_timeGetDevCaps);
    rt_bind_import("WINMM.dll!joyGetNumDevs", j_joyGetNumDevs);
    rt_bind_import("WINMM.dll!joyGetDevCapsA", j_joyGetDevCapsA);
    rt_bind_import("WINMM.dll!joyGetPosEx", j_joyGetPosEx);
    rt_bind_import("WINMM.dll!auxGetNumDevs", x_auxGetNumDevs);
    rt_bind_import("WINMM.dll!auxGetDevCapsA", x_auxGetDevCapsA);
    rt_bind_import("WINMM.dll!auxGetVolume", x_auxGetVolume);
    rt_bind_import("WINMM.dll!auxSetVolume", x_auxSetVolume);
    rt_bind_import("WINMM.dll!mixerGetNumDevs", mx_GetNumDevs);
    rt_bind_import("WINMM.dll!mixerGetDevCapsA", mx_GetDevCapsA);
    rt_bind_import("WINMM.dll!mixerGetLineInfoA", mx_GetLineInfoA);
    rt_bind_import("WINMM.dll!mixerGetLineControlsA", mx_GetLineControlsA);
    rt_bind_import("WINMM.dll!mixerGetControlDetailsA", mx_GetControlDetailsA);
    rt_bind_import("WINMM.dll!mixerSetControlDetails", mx_SetControlDetails);
}
