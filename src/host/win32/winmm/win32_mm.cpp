#include "host/win32/winmm/win32_mm.h"

#include "host/runtime/bind.h"
#include "host/media/cd_audio.h"
#include "host/runtime/guest_mem.h"
#include "host/runtime/settings.h"
#include "host/media/snd_mixer.h"
#include "host/win32/kernel32/win32_memory.h"

#include <SDL.h>

#include <cstdio>
#include <cstring>

namespace {

constexpr int MAX_JOYS = 16;

// JOYINFOEX
constexpr uint32_t JI_XPOS = 8;
constexpr uint32_t JI_BUTTONS = 32;
constexpr uint32_t JI_BUTTON_NUMBER = 36;
constexpr uint32_t JI_POV = 40;

// JOYCAPSA
constexpr uint32_t JC_SIZE = 404;
constexpr uint32_t JC_PNAME = 4;
constexpr uint32_t JC_XMIN = 36;
constexpr uint32_t JC_NUM_BUTTONS = 60;
constexpr uint32_t JC_PERIOD_MIN = 64;
constexpr uint32_t JC_PERIOD_MAX = 68;
constexpr uint32_t JC_RMIN = 72;
constexpr uint32_t JC_CAPS = 96;
constexpr uint32_t JC_MAX_AXES = 100;
constexpr uint32_t JC_NUM_AXES = 104;
constexpr uint32_t JC_MAX_BUTTONS = 108;

// AUXCAPSA and MIXERCAPSA share their first 40 bytes.
constexpr uint32_t CAPS_SIZE = 48;
constexpr uint32_t CAPS_VERSION = 4;
constexpr uint32_t CAPS_PNAME = 8;
constexpr uint32_t AUX_TECHNOLOGY = 40;
constexpr uint32_t AUX_SUPPORT = 44;
constexpr uint32_t MXC_SUPPORT = 40;
constexpr uint32_t MXC_DESTINATIONS = 44;

// MIXERLINEA
constexpr uint32_t ML_SIZE = 168;
constexpr uint32_t ML_DESTINATION = 4;
constexpr uint32_t ML_SOURCE = 8;
constexpr uint32_t ML_LINE_ID = 12;
constexpr uint32_t ML_FDW_LINE = 16;
constexpr uint32_t ML_USER = 20;
constexpr uint32_t ML_COMPONENT = 24;
constexpr uint32_t ML_CHANNELS = 28;
constexpr uint32_t ML_CONNECTIONS = 32;
constexpr uint32_t ML_CONTROLS = 36;
constexpr uint32_t ML_SHORT_NAME = 40;
constexpr uint32_t ML_NAME = 56;
constexpr uint32_t ML_T_TYPE = 120;
constexpr uint32_t ML_T_DEVICE = 124;
constexpr uint32_t ML_T_MID = 128;
constexpr uint32_t ML_T_PID = 130;
constexpr uint32_t ML_T_VERSION = 132;
constexpr uint32_t ML_T_PNAME = 136;

// MIXERLINECONTROLSA
constexpr uint32_t MLC_LINE_ID = 4;
constexpr uint32_t MLC_CONTROL = 8; // dwControlID or dwControlType
constexpr uint32_t MLC_COUNT = 12;
constexpr uint32_t MLC_CB = 16;
constexpr uint32_t MLC_ARRAY = 20;

// MIXERCONTROLA
constexpr uint32_t MC_SIZE = 148;
constexpr uint32_t MC_ID = 4;
constexpr uint32_t MC_TYPE = 8;
constexpr uint32_t MC_SHORT_NAME = 20;
constexpr uint32_t MC_NAME = 36;
constexpr uint32_t MC_MIN = 100;
constexpr uint32_t MC_MAX = 104;
constexpr uint32_t MC_STEPS = 124;

// MIXERCONTROLDETAILS
constexpr uint32_t MCD_ID = 4;
constexpr uint32_t MCD_CHANNELS = 8;
constexpr uint32_t MCD_CB = 16;
constexpr uint32_t MCD_DETAILS = 20;

constexpr const char* MIXER_NAME = "Pellvane Mixer";

struct mline {
    uint32_t id, component, fdw, target;
    uint32_t connections;
    const char* short_name;
    const char* name;
};

const mline mlines[MIXER_LINES] = {
    {0xFFFF0000, 4, 1, 1, 2, "Volume", "Volume Control"},
    {0x00000000, 0x1008, 0x80000001, 1, 0, "Wave", "Wave"},
    {0x00010000, 0x1005, 0x80000001, 5, 0, "CD", "CD Audio"},
};

SDL_Joystick* joys[MAX_JOYS];
int joy_ok = -1;

uint32_t told[4];
int ntold;

// A little-endian record built on the host and copied out cut to the
// caller's size, so a short guest record is never overrun.
struct record {
    uint8_t bytes[JC_SIZE];
    void w16(uint32_t at, uint32_t v) { bytes[at] = uint8_t(v), bytes[at + 1] = uint8_t(v >> 8); }
    void w32(uint32_t at, uint32_t v) { w16(at, v & 0xFFFF), w16(at + 2, v >> 16); }
    void str(uint32_t at, const char* s, size_t room) { snprintf(reinterpret_cast<char*>(bytes + at), room, "%s", s); }
};

SDL_Joystick* joy(uint32_t index)
{
    if (joy_ok < 0) {
        joy_ok = settings_bool("input.controller", 1) &&
                 (SDL_WasInit(SDL_INIT_JOYSTICK) || SDL_InitSubSystem(SDL_INIT_JOYSTICK) == 0);
    }
    if (!joy_ok || index >= uint32_t(MAX_JOYS))
        return nullptr;
    SDL_JoystickUpdate();
    if (!joys[index] && int(index) < SDL_NumJoysticks())
        joys[index] = SDL_JoystickOpen(int(index));
    if (joys[index] && !SDL_JoystickGetAttached(joys[index])) {
        SDL_JoystickClose(joys[index]);
        joys[index] = nullptr;
    }
    return joys[index];
}

uint32_t pov_of(Uint8 hat)
{
    switch (hat) {
    case SDL_HAT_UP: return 0;
    case SDL_HAT_RIGHTUP: return 4500;
    case SDL_HAT_RIGHT: return 9000;
    case SDL_HAT_RIGHTDOWN: return 13500;
    case SDL_HAT_DOWN: return 18000;
    case SDL_HAT_LEFTDOWN: return 22500;
    case SDL_HAT_LEFT: return 27000;
    case SDL_HAT_LEFTUP: return 31500;
    default: return 65535;
    }
}

int line_by_id(uint32_t id)
{
    for (int i = 0; i < MIXER_LINES; i++)
        if (mlines[i].id == id)
            return i;
    return -1;
}

void put_control(uint32_t at, int id)
{
    bool volume = id % 2 == 0;
    record r{};
    r.w32(0, MC_SIZE);
    r.w32(MC_ID, uint32_t(id));
    r.w32(MC_TYPE, volume ? MIXERCONTROL_VOLUME : MIXERCONTROL_MUTE);
    r.str(MC_SHORT_NAME, volume ? "Volume" : "Mute", 16);
    r.str(MC_NAME, volume ? "Volume" : "Mute", 64);
    r.w32(MC_MAX, volume ? 65535 : 1);
    r.w32(MC_MIN, 0);
    r.w32(MC_STEPS, volume ? 65535 : 2);
    g_write(at, r.bytes, MC_SIZE);
}

void tell_missing(uint32_t type)
{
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
    if ((rt_arg(w, n, 2) & 0xF) != 0)
        return MMSYSERR_INVALPARAM;
    if (g_rd32(rt_arg(w, n, 1) + MCD_ID) > 5)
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
    return 0;
}

uint64_t t_timeGetDevCaps(const uint32_t* w, int n)
{
    uint32_t caps = rt_arg(w, n, 0), size = rt_arg(w, n, 1);
    if (caps == 0)
        return MMSYSERR_INVALPARAM;
    record r{};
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
    SDL_Joystick* j = joy(rt_arg(w, n, 0));
    if (!j)
        return JOYERR_UNPLUGGED;
    uint32_t caps = rt_arg(w, n, 1), size = rt_arg(w, n, 2);
    int axes = SDL_JoystickNumAxes(j), buttons = SDL_JoystickNumButtons(j), hats = SDL_JoystickNumHats(j);
    record r{};
    r.w16(0, 1118);
    r.w16(2, 1);
    const char* name = SDL_JoystickName(j);
    r.str(JC_PNAME, name ? name : "Joystick", 32);
    for (uint32_t i = 0; i < 3; i++) {
        r.w32(JC_XMIN + 8 * i + 4, 65535); // X, Y, Z maxima
        r.w32(JC_RMIN + 8 * i + 4, 65535); // R, U, V maxima
    }
    r.w32(JC_NUM_BUTTONS, uint32_t(buttons < 0 ? 0 : buttons > 32 ? 32 : buttons));
    r.w32(JC_PERIOD_MIN, 10);
    r.w32(JC_PERIOD_MAX, 1000);
    uint32_t flags = (axes >= 3 ? 1u : 0) | (axes >= 4 ? 2u : 0) | (axes >= 5 ? 4u : 0) | (axes >= 6 ? 8u : 0);
    if (hats > 0)
        flags |= 0x50;
    r.w32(JC_CAPS, flags);
    r.w32(JC_MAX_AXES, 6);
    r.w32(JC_NUM_AXES, uint32_t(axes < 0 ? 0 : axes > 6 ? 6 : axes));
    r.w32(JC_MAX_BUTTONS, 32);
    if (caps)
        g_write(caps, r.bytes, size < JC_SIZE ? size : JC_SIZE);
    return 0;
}

uint64_t j_joyGetPosEx(const uint32_t* w, int n)
{
    SDL_Joystick* j = joy(rt_arg(w, n, 0));
    if (!j)
        return JOYERR_UNPLUGGED;
    uint32_t info = rt_arg(w, n, 1);
    if (info == 0)
        return MMSYSERR_INVALPARAM;
    int axes = SDL_JoystickNumAxes(j);
    for (int i = 0; i < 6; i++)
        g_wr32(info + JI_XPOS + 4 * uint32_t(i), i < axes ? uint32_t(SDL_JoystickGetAxis(j, i) + 32768) : 32768);
    uint32_t buttons = 0, pressed = 0;
    int nb = SDL_JoystickNumButtons(j);
    for (int i = 0; i < nb && i < 32; i++)
        if (SDL_JoystickGetButton(j, i)) {
            buttons |= 1u << i;
            pressed++;
        }
    g_wr32(info + JI_BUTTONS, buttons);
    g_wr32(info + JI_BUTTON_NUMBER, pressed);
    g_wr32(info + JI_POV, SDL_JoystickNumHats(j) > 0 ? pov_of(SDL_JoystickGetHat(j, 0)) : 65535);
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
    g_wr32(rt_arg(w, n, 1), cd_audio_get_volume());
    return 0;
}

uint64_t x_auxSetVolume(const uint32_t* w, int n)
{
    if (rt_arg(w, n, 0) != 0)
        return MMSYSERR_BADDEVICEID;
    cd_audio_set_volume(rt_arg(w, n, 1));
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
    if (ml == 0 || g_rd32(ml) < ML_SIZE)
        return MMSYSERR_INVALPARAM;
    uint32_t dest = g_rd32(ml + ML_DESTINATION), source = g_rd32(ml + ML_SOURCE);
    int line = -1;
    switch (flags & 0xF) {
    case 0: line = dest == 0 ? 0 : -1; break;
    case 1: line = dest == 0 && source <= 1 ? int(source) + 1 : -1; break;
    case 2: line = line_by_id(g_rd32(ml + ML_LINE_ID)); break;
    case 3:
        for (int i = 0; i < MIXER_LINES; i++)
            if (mlines[i].component == g_rd32(ml + ML_COMPONENT))
                line = i;
        break;
    }
    if (line < 0)
        return MIXERR_INVALLINE;
    const mline& l = mlines[line];
    record r{};
    g_read(ml, r.bytes, ML_SIZE);
    r.w32(ML_DESTINATION, 0);
    r.w32(ML_SOURCE, line == 0 ? 0 : uint32_t(line - 1));
    r.w32(ML_LINE_ID, l.id);
    r.w32(ML_FDW_LINE, l.fdw);
    r.w32(ML_USER, 0);
    r.w32(ML_COMPONENT, l.component);
    r.w32(ML_CHANNELS, 2);
    r.w32(ML_CONNECTIONS, l.connections);
    r.w32(ML_CONTROLS, 2);
    memset(r.bytes + ML_SHORT_NAME, 0, 16 + 64);
    r.str(ML_SHORT_NAME, l.short_name, 16);
    r.str(ML_NAME, l.name, 64);
    r.w32(ML_T_TYPE, l.target);
    r.w32(ML_T_DEVICE, 0);
    r.w16(ML_T_MID, 1);
    r.w16(ML_T_PID, 1);
    r.w32(ML_T_VERSION, 0x100);
    memset(r.bytes + ML_T_PNAME, 0, 32);
    r.str(ML_T_PNAME, MIXER_NAME, 32);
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
    uint32_t array = g_rd32(mlc + MLC_ARRAY);
    if (array == 0)
        return MMSYSERR_INVALPARAM;
    uint32_t query = flags & 0xF;
    if (query == 1) {
        uint32_t id = g_rd32(mlc + MLC_CONTROL);
        if (id > 5)
            return MIXERR_INVALCONTROL;
        put_control(array, int(id));
        g_wr32(mlc + MLC_LINE_ID, mlines[id / 2].id);
        return 0;
    }
    int line = line_by_id(g_rd32(mlc + MLC_LINE_ID));
    if (line < 0)
        return MIXERR_INVALLINE;
    if (query == 0) {
        if (g_rd32(mlc + MLC_COUNT) < 2)
            return MMSYSERR_INVALPARAM;
        put_control(array, line * 2);
        put_control(array + g_rd32(mlc + MLC_CB), line * 2 + 1);
        return 0;
    }
    if (query == 2) {
        uint32_t type = g_rd32(mlc + MLC_CONTROL);
        if (type == MIXERCONTROL_VOLUME || type == MIXERCONTROL_MUTE) {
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
    uint32_t id = g_rd32(d + MCD_ID), channels = g_rd32(d + MCD_CHANNELS), cb = g_rd32(d + MCD_CB);
    uint32_t at = g_rd32(d + MCD_DETAILS);
    cb = cb ? cb : 4;
    int line = int(id / 2);
    for (uint32_t c = 0; c < (channels >= 2 ? 2u : 1u); c++) {
        uint32_t v = id % 2 ? uint32_t(mixer_muted(line)) : mixer_volume(line, int(c));
        g_wr32(at + c * cb, v);
    }
    return 0;
}

uint64_t mx_SetControlDetails(const uint32_t* w, int n)
{
    if (uint32_t err = details_check(w, n))
        return err;
    uint32_t d = rt_arg(w, n, 1);
    uint32_t id = g_rd32(d + MCD_ID), channels = g_rd32(d + MCD_CHANNELS), cb = g_rd32(d + MCD_CB);
    uint32_t at = g_rd32(d + MCD_DETAILS);
    cb = cb ? cb : 4;
    int line = int(id / 2);
    uint32_t first = g_rd32(at);
    if (id % 2)
        mixer_set_mute(line, first != 0);
    else
        mixer_set_volume(line, first, channels < 2 ? first : g_rd32(at + cb));
    return 0;
}

void w32_mm_reset()
{
    for (SDL_Joystick*& j : joys) {
        if (j)
            SDL_JoystickClose(j);
        j = nullptr;
    }
    joy_ok = -1;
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
