#include "game/engine/mixer.h"

#include "game/engine/calls.h"
#include "game/engine/win32_records.h"
#include "game/engine/audio_record.h"
#include "host/runtime/game_functions.h"
#include "host/win32/winmm/winmm_records.h"

namespace {

constexpr uint32_t CD_READ_TEXT = 0x4e2d4e, CD_SET_TEXT = 0x4e2d51;
constexpr uint32_t BY_COMPONENT = 3, ONE_BY_TYPE = 2, OBJECT_AUX = 0x50000000;
// The mixer calls' work area in the frame: the line, its control, the
// details, the line-controls request and the two channels' values (the
// audio settings' tone probe lays the request and the details the other way).
struct mixer_call_area : guest::record<mixer_call_area, 372> {
    using record::record;
    auto line() const { return block<MIXERLINE, 0>(); }
    auto control() const { return block<MIXERCONTROL, 168>(); }
    auto details() const { return block<MIXERCONTROLDETAILS, 316>(); }
    auto line_controls() const { return block<MIXERLINECONTROLS, 340>(); }
    auto values() const { return fields<uint32_t, 364, 2>(); }
};
mixer_call_area area(const rt_callbacks* cb) { return mixer_call_area{cb->frame}; }
// The audio record's tone flag (cleared when the speakers line has no such
// control); the record is the audio settings screen's.

MIXERLINE line_at(const rt_callbacks* cb) { return area(cb).line(); }
guest::array<uint32_t, 2> values_at(const rt_callbacks* cb) { return area(cb).values(); }

uint32_t line_info(const rt_callbacks* cb, uint32_t device, uint32_t component, uint32_t flags)
{
    const MIXERLINE line = line_at(cb);
    line.cbStruct() = MIXERLINE::size;
    line.dwComponentType() = component;
    return en_win(cb, "mixerGetLineInfoA", {device, line.address(), flags});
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
        if (en_call(cb, gf::strstr, line_at(cb).szName().address(), text) != 0)
            return;
    }
}

// The line's control of that type, into the work area's control record.
uint32_t line_control(const rt_callbacks* cb, uint32_t device, uint32_t type)
{
    const MIXERLINE line = line_at(cb);
    const MIXERLINECONTROLS lc = area(cb).line_controls();
    lc.cbStruct() = MIXERLINECONTROLS::size;
    lc.dwLineID() = line.dwLineID();
    lc.dwControl() = type;
    lc.cControls() = line.cControls();
    lc.cbmxctrl() = MIXERCONTROL::size;
    lc.pamxctrl() = area(cb).control().address();
    return en_win(cb, "mixerGetLineControlsA", {device, lc.address(), ONE_BY_TYPE});
}

uint32_t volume_control(const rt_callbacks* cb, uint32_t device)
{
    return line_control(cb, device, MIX_VOLUME);
}

uint32_t details(const rt_callbacks* cb)
{
    const MIXERCONTROLDETAILS d = area(cb).details();
    d.cbStruct() = MIXERCONTROLDETAILS::size;
    d.dwControlID() = area(cb).control().dwControlID();
    d.cChannels() = line_at(cb).cChannels();
    d.cMultipleItems() = 0;
    d.cbDetails() = 4;
    d.paDetails() = values_at(cb).address();
    return d.address();
}

// The speakers line's control of that type, with its details record laid out.
bool speaker_control(const rt_callbacks* cb, uint32_t device, uint32_t type)
{
    if (line_info(cb, device, MIX_SPEAKERS, BY_COMPONENT) != 0)
        return false;
    return line_control(cb, device, type) == 0;
}

} // namespace

uint32_t speaker_get(const rt_callbacks* cb, uint32_t record, uint32_t type)
{
    const uint32_t device = audio_record(record).device();
    if (!speaker_control(cb, device, type)) {
        audio_record(record).tone_controls() = 0;
        return 0;
    }
    en_win(cb, "mixerGetControlDetailsA", {device, details(cb), 0});
    return values_at(cb)[0];
}

uint32_t speaker_set(const rt_callbacks* cb, uint32_t record, uint32_t type, uint32_t value)
{
    const uint32_t device = audio_record(record).device();
    if (!speaker_control(cb, device, type))
        return 0xffffffff;
    const uint32_t d = details(cb);
    values_at(cb)[0] = value;
    values_at(cb)[1] = value;
    en_win(cb, "mixerSetControlDetails", {device, d, 0});
    return 0;
}

uint32_t mixer_get(const rt_callbacks* cb, uint32_t record, uint32_t component)
{
    const uint32_t device = audio_record(record).device();
    find_line(cb, device, component, CD_READ_TEXT);
    if (volume_control(cb, device) != 0)
        return 0;
    en_win(cb, "mixerGetControlDetailsA", {device, details(cb), 0});
    return values_at(cb)[0];
}

uint32_t mixer_set(const rt_callbacks* cb, uint32_t record, uint32_t component, uint32_t value)
{
    const uint32_t device = audio_record(record).device();
    find_line(cb, device, component, CD_SET_TEXT);
    volume_control(cb, device); // a line without one takes the set's own complaint
    const uint32_t d = details(cb);
    values_at(cb)[0] = value;
    values_at(cb)[1] = value;
    return en_win(cb, "mixerSetControlDetails", {device, d, 0});
}
