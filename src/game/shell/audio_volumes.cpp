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
constexpr uint32_t AT_LINE = 0, AT_CONTROL = 168, AT_LINE_CONTROLS = 316, AT_DETAILS = 340, AT_VALUES = 364;
constexpr uint32_t LABELS[8] = {3924, 3464, 3004, 2544, 2084, 1624, 1164, 700};
constexpr uint32_t CONTROLS[6] = {616, 532, 448, 364, 280, 156};

// An import, called through its slot as the game's compiled calls are.
uint32_t win(const ShellContext* c, uint32_t slot, std::initializer_list<uint32_t> words)
{
    return sh_call_at(c, slot, words);
}

// The speakers line and one of its controls by type, laid in the work area.
uint32_t speakers_control(const ShellContext* c, uint32_t record, uint32_t area, uint32_t type)
{
    const uint32_t device = sh_rd32(c, record + AU_DEVICE), line = area + AT_LINE, lc = area + AT_LINE_CONTROLS;
    sh_wr32(c, line, 168);
    sh_wr32(c, line + 24, MIX_SPEAKERS);
    if (win(c, SLOT_LINE_INFO, {device, line, 3}) != 0)
        return 1;
    sh_wr32(c, lc, 24);
    sh_wr32(c, lc + 4, sh_rd32(c, line + 12));
    sh_wr32(c, lc + 8, type);
    sh_wr32(c, lc + 12, sh_rd32(c, line + 36));
    sh_wr32(c, lc + 16, 148);
    sh_wr32(c, lc + 20, area + AT_CONTROL);
    return win(c, SLOT_LINE_CONTROLS, {device, lc, 2});
}

uint32_t tone_details(const ShellContext* c, uint32_t area)
{
    const uint32_t d = area + AT_DETAILS;
    sh_wr32(c, d, 24);
    sh_wr32(c, d + 4, sh_rd32(c, area + AT_CONTROL + 4));
    sh_wr32(c, d + 8, sh_rd32(c, area + AT_LINE + 28));
    sh_wr32(c, d + 12, 0);
    sh_wr32(c, d + 16, 4);
    sh_wr32(c, d + 20, area + AT_VALUES);
    return d;
}

// Sets a tone control of the speakers line; 0 (and the flag cleared) without one.
uint32_t mixer_set(const ShellContext* c, uint32_t record, uint32_t area, uint32_t type, uint32_t value)
{
    if (speakers_control(c, record, area, type) != 0) {
        sh_wr32(c, record + AU_TONE_FLAG, 0);
        return 0;
    }
    const uint32_t d = tone_details(c, area);
    sh_wr32(c, area + AT_VALUES, value);
    sh_wr32(c, area + AT_VALUES + 4, value);
    win(c, SLOT_SET_DETAILS, {sh_rd32(c, record + AU_DEVICE), d, 0});
    return 1;
}

void copy20(const ShellContext* c, uint32_t to, uint32_t from)
{
    for (uint32_t i = 0; i < AU_SET_SIZE; i += 4)
        sh_wr32(c, to + i, sh_rd32(c, from + i));
}

// The saved set of the current device; an id the registry gave outside the
// sets is taken as device 0.
uint32_t saved_set(const ShellContext* c, uint32_t record)
{
    const uint32_t id = sh_rd32(c, record + AU_DEVICE);
    return record + AU_SAVED_SETS + AU_SET_SIZE * (id < AU_SAVED_COUNT ? id : 0);
}

} // namespace

void sh_audio_init_user_volume(const ShellContext* c, uint32_t record)
{
    sh_wr32(c, record + AU_PARENT, sh_call(c, gf::main_window_get));
    sh_call(c, gf::reg_open, record + AU_KEY, HKLM, 0);
    sh_call(c, gf::audio_read_registry, record);
    sh_call(c, gf::reg_write_data, record + AU_KEY, V_STARTUP_SET, record + AU_STARTUP_SET, AU_SET_SIZE);
    sh_call(c, gf::audio_apply_volume, record, AU_APPLY_SAVED);
}

void audio_read_settings(ShellContext52* c52, uint32_t record)
{
    const ShellContext* c = &c52->base;
    const uint32_t area = uint32_t(c->frame);
    sh_fill(c, area, 0, READ_AREA);
    // The id comes from a file the player may edit: one naming no mixer present is taken as 0.
    const uint32_t failed = sh_call(c, gf::reg_read_int, record + AU_KEY, V_DEVICE_READ, record + AU_DEVICE);
    const uint32_t id = sh_rd32(c, record + AU_DEVICE);
    if (failed != 0 || id >= AU_SAVED_COUNT || id >= win(c, SLOT_NUM_DEVS, {})) {
        sh_wr32(c, record + AU_DEVICE, 0);
        sh_call(c, gf::reg_write_int, record + AU_KEY, V_DEVICE_WRITE, 0);
    }
    sh_wr32(c, record + AU_TONE_FLAG, 1);
    if (speakers_control(c, record, area, MIX_BASS) != 0)
        sh_wr32(c, record + AU_TONE_FLAG, 0);
    else
        win(c, SLOT_CONTROL_DETAILS, {sh_rd32(c, record + AU_DEVICE), tone_details(c, area), 0});
    const uint32_t size = area + READ_AREA - 4;
    sh_wr32(c, size, AU_SAVED_COUNT * AU_SET_SIZE);
    if (sh_call(c, gf::reg_read_data, record + AU_KEY, V_SETS_READ, record + AU_SAVED_SETS, size) == 0)
        return;
    // Every set starts from the start-up volumes; the defaults then set all but the speakers.
    for (uint32_t i = 0; i < AU_SAVED_COUNT; i++)
        copy20(c, record + AU_SAVED_SETS + AU_SET_SIZE * i, record + AU_STARTUP_SET);
    sh_call(c, gf::audio_defaults, record);
    sh_call(c, gf::reg_write_data, record + AU_KEY, V_SETS_WRITE, record + AU_SAVED_SETS, AU_SAVED_COUNT * AU_SET_SIZE);
}

void sh_audio_defaults(const ShellContext* c, uint32_t record)
{
    const uint32_t last = record + AU_SAVED_SETS + 2 * AU_SET_SIZE;
    sh_wr32(c, last + VS_WAVE, 58982);
    sh_wr32(c, last + VS_CD, 39321);
    sh_wr32(c, last + VS_BASS, 0);
    sh_wr32(c, last + VS_TREBLE, 0);
    for (uint32_t set : {1u, 0u})
        for (uint32_t at = VS_WAVE; at < AU_SET_SIZE; at += 4)
            sh_wr32(c, record + AU_SAVED_SETS + AU_SET_SIZE * set + at, sh_rd32(c, last + at));
}

void apply_audio_volume(ShellContext52* c52, uint32_t record, uint32_t mode)
{
    const ShellContext* c = &c52->base;
    const uint32_t area = uint32_t(c->frame), set = area + APPLY_AREA - AU_SET_SIZE;
    sh_fill(c, area, 0, APPLY_AREA);
    const uint32_t from = mode == AU_APPLY_STARTUP ? record + AU_STARTUP_SET
                          : mode == AU_APPLY_SAVED ? saved_set(c, record)
                                                   : record + AU_DIALOG_SET;
    copy20(c, set, from);
    sh_call(c, gf::mixer_set, record, MIX_SPEAKERS, sh_rd32(c, set + VS_SPEAKERS));
    sh_call(c, gf::mixer_set, record, MIX_CD, sh_rd32(c, set + VS_CD));
    sh_call(c, gf::mixer_set, record, MIX_WAVE, sh_rd32(c, set + VS_WAVE));
    if (sh_rd32(c, record + AU_TONE_FLAG) != 0 && mixer_set(c, record, area, MIX_BASS, sh_rd32(c, set + VS_BASS)) &&
        sh_rd32(c, record + AU_TONE_FLAG) != 0)
        mixer_set(c, record, area, MIX_TREBLE, sh_rd32(c, set + VS_TREBLE));
}

void sh_audio_commit(const ShellContext* c, uint32_t record)
{
    sh_call(c, gf::audio_apply_volume, record, AU_APPLY_STARTUP);
}

uint32_t audio_cfg_destroy(ShellContext52* c52, uint32_t record, uint8_t flags)
{
    const ShellContext* c = &c52->base;
    if (flags & 4) {
        sh_call(c, gf::mem_free, sh_call(c, gf::block_header, record, ARRAY_DESCRIPTOR));
        return record;
    }
    sh_wr32(c, record + AU_METHODS, METHOD_TABLE);
    sh_wr32(c, record + AU_PARENT, 0);
    sh_call(c, gf::reg_flush, record + AU_KEY);
    for (uint32_t label : LABELS) {
        for (uint32_t at = 440; at >= 220; at -= 20)
            sh_call(c, gf::gdi_free, record + label + at, 0);
        for (uint32_t at : {168u, 148u, 128u, 108u})
            sh_call(c, gf::gdi_free, record + label + at, 0);
        sh_call(c, gf::widget_destroy, record + label, 0);
    }
    for (uint32_t at : CONTROLS)
        sh_call(c, gf::widget_destroy, record + at, 0);
    const uint32_t r = sh_call(c, gf::window_obj_destroy, record, 1);
    if (flags & 2)
        sh_call(c, gf::object_delete, record);
    return r;
}
