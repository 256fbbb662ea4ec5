#include "game/engine/mixer.h"

#include "game/engine/calls.h"
#include "host/runtime/game_functions.h"

namespace {

constexpr uint32_t CD_READ_TEXT = 0x4e2d4e, CD_SET_TEXT = 0x4e2d51;
constexpr uint32_t BY_COMPONENT = 3, ONE_BY_TYPE = 2, OBJECT_AUX = 0x50000000;
// Mixer record layouts and where they lie in the work area.
constexpr uint32_t ML_SIZE = 168, ML_ID = 12, ML_COMPONENT = 24, ML_CHANNELS = 28, ML_CONTROLS = 36, ML_NAME = 56;
constexpr uint32_t MC_SIZE = 148, MC_ID = 4;
constexpr uint32_t MLC_SIZE = 24, MCD_SIZE = 24;
constexpr uint32_t TONE_FLAG = 4384;
constexpr uint32_t AT_LINE = 0, AT_CONTROL = 168, AT_DETAILS = 316, AT_LINE_CONTROLS = 340, AT_VALUES = 364;

uint32_t line_info(const rt_callbacks* cb, uint32_t device, uint32_t component, uint32_t flags)
{
    const uint32_t line = cb->frame + AT_LINE;
    g_wr32(line, ML_SIZE);
    g_wr32(line + ML_COMPONENT, component);
    return en_win(cb, "mixerGetLineInfoA", {device, line, flags});
}

// The line of a component type; a CD line the mixer does not list is looked
// for by name among the auxiliary devices, and the last one looked at stays.
void find_line(const rt_callbacks* cb, uint32_t device, uint32_t component, uint32_t text)
{
    if (line_info(cb, device, component, BY_COMPONENT) == 0 || component != MIX_CD)
        return;
    const uint32_t count = en_win(cb, "auxGetNumDevs");
    for (uint32_t n = count; n-- > 0;) {
        line_info(cb, n, component, OBJECT_AUX);
        if (en_call(cb, gf::strstr, cb->frame + AT_LINE + ML_NAME, text) != 0)
            return;
    }
}

uint32_t volume_control(const rt_callbacks* cb, uint32_t device)
{
    const uint32_t line = cb->frame + AT_LINE, lc = cb->frame + AT_LINE_CONTROLS;
    g_wr32(lc, MLC_SIZE);
    g_wr32(lc + 4, g_rd32(line + ML_ID));
    g_wr32(lc + 8, MIX_VOLUME);
    g_wr32(lc + 12, g_rd32(line + ML_CONTROLS));
    g_wr32(lc + 16, MC_SIZE);
    g_wr32(lc + 20, cb->frame + AT_CONTROL);
    return en_win(cb, "mixerGetLineControlsA", {device, lc, ONE_BY_TYPE});
}

uint32_t details(const rt_callbacks* cb)
{
    const uint32_t d = cb->frame + AT_DETAILS;
    g_wr32(d, MCD_SIZE);
    g_wr32(d + 4, g_rd32(cb->frame + AT_CONTROL + MC_ID));
    g_wr32(d + 8, g_rd32(cb->frame + AT_LINE + ML_CHANNELS));
    g_wr32(d + 12, 0);
    g_wr32(d + 16, 4);
    g_wr32(d + 20, cb->frame + AT_VALUES);
    return d;
}

// The speakers line's control of that type, with its details record laid out.
bool speaker_control(const rt_callbacks* cb, uint32_t device, uint32_t type)
{
    if (line_info(cb, device, MIX_SPEAKERS, BY_COMPONENT) != 0)
        return false;
    const uint32_t line = cb->frame + AT_LINE, lc = cb->frame + AT_LINE_CONTROLS;
    g_wr32(lc, MLC_SIZE);
    g_wr32(lc + 4, g_rd32(line + ML_ID));
    g_wr32(lc + 8, type);
    g_wr32(lc + 12, g_rd32(line + ML_CONTROLS));
    g_wr32(lc + 16, MC_SIZE);
    g_wr32(lc + 20, cb->frame + AT_CONTROL);
    return en_win(cb, "mixerGetLineControlsA", {device, lc, ONE_BY_TYPE}) == 0;
}

} // namespace

uint32_t speaker_get(const rt_callbacks* cb, uint32_t record, uint32_t type)
{
    const uint32_t device = g_rd32(record + AUDIO_DEVICE_ID);
    if (!speaker_control(cb, device, type)) {
        g_wr32(record + TONE_FLAG, 0);
        return 0;
    }
    en_win(cb, "mixerGetControlDetailsA", {device, details(cb), 0});
    return g_rd32(cb->frame + AT_VALUES);
}

uint32_t speaker_set(const rt_callbacks* cb, uint32_t record, uint32_t type, uint32_t value)
{
    const uint32_t device = g_rd32(record + AUDIO_DEVICE_ID);
    if (!speaker_control(cb, device, type))
        return 0xffffffff;
    const uint32_t d = details(cb);
    g_wr32(cb->frame + AT_VALUES, value);
    g_wr32(cb->frame + AT_VALUES + 4, value);
    en_win(cb, "mixerSetControlDetails", {device, d, 0});
    return 0;
}

uint32_t mixer_get(const rt_callbacks* cb, uint32_t record, uint32_t component)
{
    const uint32_t device = g_rd32(record + AUDIO_DEVICE_ID);
    find_line(cb, device, component, CD_READ_TEXT);
    if (volume_control(cb, device) != 0)
        return 0;
    en_win(cb, "mixerGetControlDetailsA", {device, details(cb), 0});
    return g_rd32(cb->frame + AT_VALUES);
}

uint32_t mixer_set(const rt_callbacks* cb, uint32_t record, uint32_t component, uint32_t value)
{
    const uint32_t device = g_rd32(record + AUDIO_DEVICE_ID);
    find_line(cb, device, component, CD_SET_TEXT);
    volume_control(cb, device); // a line without one takes the set's own complaint
    const uint32_t d = details(cb);
    g_wr32(cb->frame + AT_VALUES, value);
    g_wr32(cb->frame + AT_VALUES + 4, value);
    return en_win(cb, "mixerSetControlDetails", {device, d, 0});
}
