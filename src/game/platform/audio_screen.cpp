/*
 * Builds the audio settings screen object in memory the caller supplies and reads the mixer levels
 * it starts from. The constructor sets up the window, its child controls and the registry key,
 * then stores speaker, wave and CD volumes. Bass and treble come from a separate reader, which
 * asks the Windows mixer for the speaker line, then for the tone control on it, then for that
 * control's value. Failure of either of the first two steps clears the object's tone flag.
 */
#include "game/platform/audio_screen.h"

#include "game/engine/audio_record.h"
#include "game/engine/calls.h"
#include "game/engine/mixer.h"
#include "host/runtime/game_functions.h"
#include "host/win32/winmm/winmm_records.h"

namespace {

constexpr uint32_t MIXER_GETLINEINFOF_COMPONENTTYPE = 3, MIXER_GETLINECONTROLSF_ONEBYTYPE = 2;

constexpr uint32_t METHOD_TABLE = 0x4e57f4;

// Where one tone read lays its mixer records in the frame.
struct tone_frame {
    uint32_t line, line_controls, control, details, value;
};
// The two layouts interleave without overlap: the bass line record is 168 bytes at 512 and ends at
// 680, where the treble line record begins.
constexpr tone_frame BASS = {512, 1216, 996, 1144, 1240}, TREBLE = {680, 1192, 848, 1168, 1248};

uint32_t read_tone(const rt_callbacks* cb, audio_record t, uint32_t type, const tone_frame& f)
{
    const uint32_t device = t.device();
    const MIXERLINE line(cb->frame + f.line);
    const MIXERLINECONTROLS lc(cb->frame + f.line_controls);
    const MIXERCONTROL control(cb->frame + f.control);
    const MIXERCONTROLDETAILS d(cb->frame + f.details);
    const guest::ref<uint32_t> value{cb->frame + f.value};
    line.cbStruct() = MIXERLINE::size;
    line.dwComponentType() = MIX_SPEAKERS;
    if (en_win(cb, "mixerGetLineInfoA", {device, line.address(), MIXER_GETLINEINFOF_COMPONENTTYPE}) != 0) {
        t.tone_controls() = 0;
        return 0;
    }
    lc.cbStruct() = MIXERLINECONTROLS::size;
    lc.dwLineID() = line.dwLineID();
    lc.dwControl() = type;
    lc.cControls() = line.cControls();
    // A one-by-type query yields a single control, so one MIXERCONTROL is room enough.
    lc.cbmxctrl() = MIXERCONTROL::size;
    lc.pamxctrl() = control.address();
    if (en_win(cb, "mixerGetLineControlsA", {device, lc.address(), MIXER_GETLINECONTROLSF_ONEBYTYPE}) != 0) {
        t.tone_controls() = 0;
        return 0;
    }
    d.cbStruct() = MIXERCONTROLDETAILS::size;
    d.dwControlID() = control.dwControlID();
    d.cChannels() = line.cChannels();
    d.cMultipleItems() = 0;
    // This is the size of one channel's value. A two-channel line fills eight bytes from value on,
    // and the first channel's value is returned.
    d.cbDetails() = 4;
    d.paDetails() = value.address();
    en_win(cb, "mixerGetControlDetailsA", {device, d.address(), 0});
    return value;
}

} // namespace

uint32_t audio_screen_ctor(const rt_callbacks* cb, const uint32_t* w)
{
    const audio_record t{w[0]};
    en_call(cb, gf::window_obj_init, t.address(), w[1], w[2], w[3]);
    en_call(cb, gf::combo_ctor, t.list_child(), w[1], w[2], w[3]);
    for (uint32_t i = 0; i < 5; i++)
        en_call(cb, gf::control_ctor, t.control_child(i), w[1], w[2], w[3]);
    for (uint32_t i = 0; i < 8; i++)
        en_call(cb, gf::label_ctor, t.label_child(i), w[1], w[2], w[3]);
    en_call(cb, gf::reg_set_path, t.key().address(), 0);
    // Stored after the window and child constructors have run, so this is the table the object is
    // left with.
    t.method_table() = METHOD_TABLE;
    t.dialog_done() = 0;
    const volume_set start = t.startup_set();
    start.speakers() = en_call(cb, gf::mixer_get, t.address(), MIX_SPEAKERS);
    start.wave() = en_call(cb, gf::mixer_get, t.address(), MIX_WAVE);
    start.cd() = en_call(cb, gf::mixer_get, t.address(), MIX_CD);
    // The flag is looked at once: a failed bass read still leaves the treble read.
    const bool tone = t.tone_controls() != 0;
    start.bass() = tone ? read_tone(cb, t, MIX_BASS, BASS) : 0;
    start.treble() = tone ? read_tone(cb, t, MIX_TREBLE, TREBLE) : 0;
    return t.address();
}
