/*
 * Loads the audio record's device id and volume sets from the registry, falls back on defaults,
 * and sends a chosen set to the mixer. Initialisation opens the registry key first, because the
 * later reads and writes go through it, and then applies the saved set. A tone level takes two
 * steps over one work area in the frame: speakers_control finds the line and its control, and
 * tone_details builds the request from what was found. The record's tone flag ties these together:
 * a failed lookup clears it, and applying a set then skips bass and treble.
 */
#include "game/shell/audio_volumes.h"

#include "host/runtime/game_functions.h"
namespace {

constexpr uint32_t SLOT_LINE_CONTROLS = 0xc90624, SLOT_CONTROL_DETAILS = 0xc9061c, SLOT_LINE_INFO = 0xc90628,
                   SLOT_NUM_DEVS = 0xc9062c, SLOT_SET_DETAILS = 0xc90630;
constexpr uint32_t V_STARTUP_SET = 0x4e2cf8, V_DEVICE_READ = 0x4e2d03, V_DEVICE_WRITE = 0x4e2d0f,
                   V_SETS_READ = 0x4e2d1b, V_SETS_WRITE = 0x4e2d26;
constexpr uint32_t HKLM = 0x80000002, ARRAY_DESCRIPTOR = 0x4e56ec, METHOD_TABLE = 0x4e57f4;
constexpr uint32_t MIX_SPEAKERS = 4, MIX_CD = 0x1005, MIX_WAVE = 0x1008, MIX_BASS = 0x50030002,
                   MIX_TREBLE = 0x50030003;
// Work areas in the adapter's frame.
constexpr uint32_t READ_AREA = 384, APPLY_AREA = 764;
// Both offset lists run from high to low, so audio_cfg_destroy takes the labels, then the
// controls, from the end of the record towards its start.
constexpr uint32_t LABELS[8] = {3924, 3464, 3004, 2544, 2084, 1624, 1164, 700};
constexpr uint32_t CONTROLS[6] = {616, 532, 448, 364, 280, 156};

// An import, called through its slot as the game's compiled calls are.
uint32_t win(const ShellContext* c, uint32_t slot, std::initializer_list<uint32_t> words)
{
    return sh_call_at(c, slot, words);
}

// The speakers line and one of its controls by type, laid in the work area.
uint32_t speakers_control(const ShellContext* c, audio_record record, mixer_work_area area, uint32_t type)
{
    // Gives 0 on success, with the line and the control left in the area for tone_details; a
    // nonzero result means one of the two lookups failed.
    const uint32_t device = record.device();
    const MIXERLINE line = area.line();
    const MIXERLINECONTROLS lc = area.line_controls();
    line.cbStruct() = MIXERLINE::size;
    line.dwComponentType() = MIX_SPEAKERS;
    if (win(c, SLOT_LINE_INFO, {device, line.address(), 3}) != 0)
        return 1;
    lc.cbStruct() = MIXERLINECONTROLS::size;
    // The line id is filled in by the lookup above, which is why a failure there returns before
    // this point.
    lc.dwLineID() = line.dwLineID();
    lc.dwControl() = type;
    lc.cControls() = line.cControls();
    // The size and address describe room for a single control, which is enough because the query
    // asks for one type.
    lc.cbmxctrl() = MIXERCONTROL::size;
    lc.pamxctrl() = area.control().address();
    return win(c, SLOT_LINE_CONTROLS, {device, lc.address(), 2});
}

// Needs a successful speakers_control on the same area beforehand: the control id and the channel
// count are read from its results.
uint32_t tone_details(mixer_work_area area)
{
    const MIXERCONTROLDETAILS d = area.details();
    d.cbStruct() = MIXERCONTROLDETAILS::size;
    d.dwControlID() = area.control().dwControlID();
    d.cChannels() = area.line().cChannels();
    d.cMultipleItems() = 0;
    // The size of one channel's value, not of the whole array; the mixer reads one such word per
    // channel from values.
    d.cbDetails() = 4;
    d.paDetails() = area.values().address();
    return d.address();
}

// Sets a tone control of the speakers line; 0 (and the flag cleared) without one.
uint32_t mixer_set(const ShellContext* c, audio_record record, mixer_work_area area, uint32_t type, uint32_t value)
{
    if (speakers_control(c, record, area, type) != 0) {
        // Clearing the flag here makes apply_audio_volume skip the tone controls from now on,
        // until audio_read_settings sets it again.
        record.tone_controls() = 0;
        return 0;
    }
    const uint32_t d = tone_details(area);
    // Both words get the same value, so the two channels of a stereo line stay level.
    area.values()[0] = value;
    area.values()[1] = value;
    win(c, SLOT_SET_DETAILS, {record.device().get(), d, 0});
    return 1;
}

void copy_set(volume_set to, volume_set from)
{
    for (uint32_t i = 0; i < 5; i++)
        to.words()[i] = from.words()[i];
}

// The saved set of the current device; an id the registry gave outside the
// sets is taken as device 0.
volume_set saved_set(audio_record record)
{
    const uint32_t id = record.device();
    return record.saved_set(id < AU_SAVED_COUNT ? id : 0);
}

} // namespace

void sh_audio_init_user_volume(const ShellContext* c, uint32_t at)
{
    const audio_record record{at};
    record.parent() = sh_call(c, gf::main_window_get);
    // The key must be open before audio_read_registry and the write below, which both use it. The
    // saved set is applied last, once it has been read.
    sh_call(c, gf::reg_open, record.key().address(), HKLM, 0);
    sh_call(c, gf::audio_read_registry, at);
    sh_call(c, gf::reg_write_data, record.key().address(), V_STARTUP_SET, record.startup_set().address(),
            volume_set::size);
    sh_call(c, gf::audio_apply_volume, at, AU_APPLY_SAVED);
}

void audio_read_settings(ShellContext52* c52, uint32_t at)
{
    const ShellContext* c = &c52->base;
    const audio_record record{at};
    const mixer_work_area area{uint32_t(c->frame)};
    g_fill(area.address(), 0, READ_AREA);
    // The id comes from a file the player may edit: one naming no mixer present is taken as 0.
    const uint32_t failed = sh_call(c, gf::reg_read_int, record.key().address(), V_DEVICE_READ, record.device().address());
    const uint32_t id = record.device();
    // With two mixers, id 2 is refused. With none, even 0 fails the test and is stored again, so
    // the record still ends up with device 0.
    if (failed != 0 || id >= AU_SAVED_COUNT || id >= win(c, SLOT_NUM_DEVS, {})) {
        record.device() = 0;
        sh_call(c, gf::reg_write_int, record.key().address(), V_DEVICE_WRITE, 0);
    }
    // Set before the probe, which can only clear it. Bass alone is looked up and stands for both
    // tone controls here.
    record.tone_controls() = 1;
    if (speakers_control(c, record, area, MIX_BASS) != 0)
        record.tone_controls() = 0;
    else
        win(c, SLOT_CONTROL_DETAILS, {record.device().get(), tone_details(area), 0});
    // The size word of the registry read: the last word of the work area.
    const guest::ref<uint32_t> size{area.address() + READ_AREA - 4};
    // Passed by address, so it must hold the room available before the read is made.
    size = AU_SAVED_COUNT * volume_set::size;
    if (sh_call(c, gf::reg_read_data, record.key().address(), V_SETS_READ, record.saved_set(0).address(),
                size.address()) == 0)
        return;
    // Every set starts from the start-up volumes; the defaults then set all but the speakers.
    for (uint32_t i = 0; i < AU_SAVED_COUNT; i++)
        copy_set(record.saved_set(i), record.startup_set());
    // Has to follow the copy, which would otherwise overwrite the default wave, CD and tone
    // volumes with the start-up ones. The result is then written, so the next read finds sets in
    // the registry.
    sh_call(c, gf::audio_defaults, at);
    sh_call(c, gf::reg_write_data, record.key().address(), V_SETS_WRITE, record.saved_set(0).address(),
            AU_SAVED_COUNT * volume_set::size);
}

// Fills set 2 and copies it to sets 1 and 0. The speakers word is not touched, so it must already
// hold a usable volume.
void sh_audio_defaults(const ShellContext*, uint32_t at)
{
    const audio_record record{at};
    const volume_set last = record.saved_set(2);
    last.wave() = 58982;
    last.cd() = 39321;
    last.bass() = 0;
    last.treble() = 0;
    for (uint32_t set : {1u, 0u}) {
        const volume_set to = record.saved_set(set);
        to.wave() = last.wave();
        to.cd() = last.cd();
        to.bass() = last.bass();
        to.treble() = last.treble();
    }
}

void apply_audio_volume(ShellContext52* c52, uint32_t at, uint32_t mode)
{
    const ShellContext* c = &c52->base;
    const audio_record record{at};
    const mixer_work_area area{uint32_t(c->frame)};
    // The chosen volumes are copied to the very end of the zeroed area, and the mixer records for
    // the tone controls are laid from its start.
    const volume_set set{area.address() + APPLY_AREA - volume_set::size};
    g_fill(area.address(), 0, APPLY_AREA);
    // A mode other than start-up or saved selects the dialog set.
    const volume_set from = mode == AU_APPLY_STARTUP ? record.startup_set()
                            : mode == AU_APPLY_SAVED ? saved_set(record)
                                                     : record.dialog_set();
    copy_set(set, from);
    sh_call(c, gf::mixer_set, at, MIX_SPEAKERS, set.speakers().get());
    sh_call(c, gf::mixer_set, at, MIX_CD, set.cd().get());
    sh_call(c, gf::mixer_set, at, MIX_WAVE, set.wave().get());
    // Treble is tried only after the bass control was found, and the flag is read once more
    // because the bass call may have cleared it.
    if (record.tone_controls() != 0 && mixer_set(c, record, area, MIX_BASS, set.bass()) && record.tone_controls() != 0)
        mixer_set(c, record, area, MIX_TREBLE, set.treble());
}

// Puts the start-up volumes back on the mixer; the volume sets in the record stay as they are.
void sh_audio_commit(const ShellContext* c, uint32_t record)
{
    sh_call(c, gf::audio_apply_volume, record, AU_APPLY_STARTUP);
}

uint32_t audio_cfg_destroy(ShellContext52* c52, uint32_t record, uint8_t flags)
{
    const ShellContext* c = &c52->base;
    // As with a single label, the array case frees the block's own address and returns early,
    // leaving the record's fields alone.
    if (flags & 4) {
        sh_call(c, gf::mem_free, sh_call(c, gf::block_header, record, ARRAY_DESCRIPTOR));
        return record;
    }
    audio_record{record}.method_table() = METHOD_TABLE;
    audio_record{record}.parent() = 0;
    sh_call(c, gf::reg_flush, audio_record{record}.key().address());
    // Each label gives up its sixteen drawing objects before its widget is destroyed.
    for (uint32_t label : LABELS) {
        for (uint32_t at = 440; at >= 220; at -= 20)
            sh_call(c, gf::gdi_free, record + label + at, 0);
        for (uint32_t at : {168u, 148u, 128u, 108u})
            sh_call(c, gf::gdi_free, record + label + at, 0);
        sh_call(c, gf::widget_destroy, record + label, 0);
    }
    for (uint32_t at : CONTROLS)
        sh_call(c, gf::widget_destroy, record + at, 0);
    // The result is kept because the record may be deleted before it is returned.
    const uint32_t r = sh_call(c, gf::window_obj_destroy, record, 1);
    if (flags & 2)
        sh_call(c, gf::object_delete, record);
    return r;
}
