#include "game/platform/audio_screen.h"

#include "game/engine/calls.h"
#include "game/engine/mixer.h"
#include "host/runtime/game_functions.h"
#include "host/win32/winmm/winmm_records.h"

namespace {

constexpr uint32_t MIXER_GETLINEINFOF_COMPONENTTYPE = 3, MIXER_GETLINECONTROLSF_ONEBYTYPE = 2;

constexpr uint32_t METHODS = 52, STARTUP_SET = 56, COMBO = 156, CONTROLS = 280, TONE_FLAG = 4384,
                   DONE = 4388, KEY = 4396;
constexpr uint32_t METHOD_TABLE = 0x4e57f4;
constexpr uint32_t LABELS[8] = {700, 1164, 1624, 2084, 2544, 3004, 3464, 3924};

// Where one tone read lays its mixer records in the frame.
struct tone_frame {
    uint32_t line, line_controls, control, details, value;
};
constexpr tone_frame BASS = {512, 1216, 996, 1144, 1240}, TREBLE = {680, 1192, 848, 1168, 1248};

uint32_t read_tone(const rt_callbacks* cb, uint32_t t, uint32_t type, const tone_frame& f)
{
    const uint32_t device = g_rd32(t + AUDIO_DEVICE_ID);
    const MIXERLINE line(cb->frame + f.line);
    const MIXERLINECONTROLS lc(cb->frame + f.line_controls);
    const MIXERCONTROL control(cb->frame + f.control);
    const MIXERCONTROLDETAILS d(cb->frame + f.details);
    const guest::ref<uint32_t> value{cb->frame + f.value};
    line.cbStruct() = MIXERLINE::size;
    line.dwComponentType() = MIX_SPEAKERS;
    if (en_win(cb, "mixerGetLineInfoA", {device, line.address(), MIXER_GETLINEINFOF_COMPONENTTYPE}) != 0) {
        g_wr32(t + TONE_FLAG, 0);
        return 0;
    }
    lc.cbStruct() = MIXERLINECONTROLS::size;
    lc.dwLineID() = line.dwLineID();
    lc.dwControl() = type;
    lc.cControls() = line.cControls();
    lc.cbmxctrl() = MIXERCONTROL::size;
    lc.pamxctrl() = control.address();
    if (en_win(cb, "mixerGetLineControlsA", {device, lc.address(), MIXER_GETLINECONTROLSF_ONEBYTYPE}) != 0) {
        g_wr32(t + TONE_FLAG, 0);
        return 0;
    }
    d.cbStruct() = MIXERCONTROLDETAILS::size;
    d.dwControlID() = control.dwControlID();
    d.cChannels() = line.cChannels();
    d.cMultipleItems() = 0;
    d.cbDetails() = 4;
    d.paDetails() = value.address();
    en_win(cb, "mixerGetControlDetailsA", {device, d.address(), 0});
    return value;
}

} // namespace

uint32_t audio_screen_ctor(const rt_callbacks* cb, const uint32_t* w)
{
    const uint32_t t = w[0];
    en_call(cb, gf::window_obj_init, t, w[1], w[2], w[3]);
    en_call(cb, gf::combo_ctor, t + COMBO, w[1], w[2], w[3]);
    for (uint32_t i = 0; i < 5; i++)
        en_call(cb, gf::control_ctor, t + CONTROLS + 84 * i, w[1], w[2], w[3]);
    for (uint32_t at : LABELS)
        en_call(cb, gf::label_ctor, t + at, w[1], w[2], w[3]);
    en_call(cb, gf::reg_set_path, t + KEY, 0);
    g_wr32(t + METHODS, METHOD_TABLE);
    g_wr32(t + DONE, 0);
    const uint32_t lines[3] = {MIX_SPEAKERS, MIX_WAVE, MIX_CD};
    for (uint32_t i = 0; i < 3; i++)
        g_wr32(t + STARTUP_SET + 4 * i, en_call(cb, gf::mixer_get, t, lines[i]));
    // The flag is looked at once: a failed bass read still leaves the treble read.
    const bool tone = g_rd32(t + TONE_FLAG) != 0;
    g_wr32(t + STARTUP_SET + 12, tone ? read_tone(cb, t, MIX_BASS, BASS) : 0);
    g_wr32(t + STARTUP_SET + 16, tone ? read_tone(cb, t, MIX_TREBLE, TREBLE) : 0);
    return t;
}
