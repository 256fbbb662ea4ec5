// The audio settings record: its volume sets and the mixer's work area,
// which the audio screens, the mixer and the sound start-up share.
#pragma once
#include "host/runtime/guest_record.h"
#include "host/win32/winmm/winmm_records.h"

#include <cstdint>

constexpr uint32_t SH_AUDIO = 0x624edc;

// Five mixer volumes, 0 .. 65535.
struct volume_set : guest::record<volume_set, 20> {
    using record::record;
    auto speakers() const { return field<uint32_t, 0>(); }
    auto wave() const { return field<uint32_t, 4>(); }
    auto cd() const { return field<uint32_t, 8>(); }
    auto bass() const { return field<uint32_t, 12>(); }
    auto treble() const { return field<uint32_t, 16>(); }
    auto words() const { return fields<uint32_t, 0, 5>(); }
};

constexpr uint32_t AU_SAVED_COUNT = 3;

// The audio record: the volume sets, the settings dialog's controls and the
// mixer device and registry key they go to.
struct audio_record : guest::record<audio_record, 4400> {
    using record::record;
    // The dialog's parent window.
    auto parent() const { return field<uint32_t, 0>(); }
    auto method_table() const { return field<uint32_t, 52>(); }
    // The mixer's volumes when the record was constructed.
    auto startup_set() const { return block<volume_set, 56>(); }
    // The audio screen's child objects: a list, five controls, eight labels.
    uint32_t list_child() const { return address() + 156; }
    uint32_t control_child(uint32_t i) const { return address() + 280 + 84 * i; }
    uint32_t label_child(uint32_t i) const
    {
        constexpr uint32_t at[8] = {700, 1164, 1624, 2084, 2544, 3004, 3464, 3924};
        return address() + at[i];
    }
    // One set per mixer device id.
    auto saved_set(uint32_t id) const { return guest::element<volume_set>(address() + 76, int32_t(id)); }
    // The set the settings dialog edits.
    auto dialog_set() const { return block<volume_set, 136>(); }
    // The control that last had the focus.
    auto focus() const { return field<uint32_t, 1160>(); }
    // 1 while the speakers line is taken to have bass and treble controls.
    auto tone_controls() const { return field<uint32_t, 4384>(); }
    auto dialog_done() const { return field<uint32_t, 4388>(); }
    auto device() const { return field<uint32_t, 4392>(); }
    // The game's open registry key.
    auto key() const { return field<uint32_t, 4396>(); }
};

// The tone probe's work area at the start of the adapter's frame.
struct mixer_work_area : guest::record<mixer_work_area, 384> {
    using record::record;
    auto line() const { return block<MIXERLINE, 0>(); }
    auto control() const { return block<MIXERCONTROL, 168>(); }
    auto line_controls() const { return block<MIXERLINECONTROLS, 316>(); }
    auto details() const { return block<MIXERCONTROLDETAILS, 340>(); }
    auto values() const { return fields<uint32_t, 364, 2>(); }
};
