// The multimedia records the game fills for its WINMM imports and the
// emulation reads and fills back, under their published names (the ANSI
// forms), as typed views of guest memory.
#pragma once
#include "host/runtime/guest_record.h"

#include <cstdint>

// AUXCAPSA; MIXERCAPSA shares its first 40 bytes.
struct AUXCAPS : guest::record<AUXCAPS, 48> {
    using record::record;
    // Offsets are counted from the start of the record in guest memory, so this layout stays fixed
    // whatever padding the host compiler would choose for a struct of its own.
    auto wMid() const { return field<uint16_t, 0>(); }
    auto wPid() const { return field<uint16_t, 2>(); }
    auto vDriverVersion() const { return field<uint32_t, 4>(); }
    auto szPname() const { return fields<char, 8, 32>(); }
    auto wTechnology() const { return field<uint16_t, 40>(); }
    // wTechnology ends at 42, yet this starts at 44: the two bytes between have no accessor, and
    // closing the gap would shift the field off its place.
    auto dwSupport() const { return field<uint32_t, 44>(); }
};

// The name sits at 8 in both capability records, but from 40 on they part: here a full 32-bit word
// stands where AUXCAPS has a 16-bit one.
struct MIXERCAPS : guest::record<MIXERCAPS, 48> {
    using record::record;
    auto vDriverVersion() const { return field<uint32_t, 4>(); }
    auto szPname() const { return fields<char, 8, 32>(); }
    auto fdwSupport() const { return field<uint32_t, 40>(); }
    auto cDestinations() const { return field<uint32_t, 44>(); }
};

struct MIXERLINE : guest::record<MIXERLINE, 168> {
    using record::record;
    auto cbStruct() const { return field<uint32_t, 0>(); }
    auto dwDestination() const { return field<uint32_t, 4>(); }
    auto dwSource() const { return field<uint32_t, 8>(); }
    auto dwLineID() const { return field<uint32_t, 12>(); }
    auto fdwLine() const { return field<uint32_t, 16>(); }
    auto dwUser() const { return field<uint32_t, 20>(); }
    auto dwComponentType() const { return field<uint32_t, 24>(); }
    auto cChannels() const { return field<uint32_t, 28>(); }
    auto cConnections() const { return field<uint32_t, 32>(); }
    auto cControls() const { return field<uint32_t, 36>(); }
    // The two names are fixed arrays inside the record, not pointers: 40 + 16 = 56 starts szName,
    // and 56 + 64 = 120 starts the target part.
    auto szShortName() const { return fields<char, 40, 16>(); }
    auto szName() const { return fields<char, 56, 64>(); }
    // Target.
    auto dwType() const { return field<uint32_t, 120>(); }
    auto dwDeviceID() const { return field<uint32_t, 124>(); }
    auto wMid() const { return field<uint16_t, 128>(); }
    auto wPid() const { return field<uint16_t, 130>(); }
    auto vDriverVersion() const { return field<uint32_t, 132>(); }
    // The last field, 136 + 32 = 168, ends exactly at the record's size.
    auto szPname() const { return fields<char, 136, 32>(); }
};

struct MIXERLINECONTROLS : guest::record<MIXERLINECONTROLS, 24> {
    using record::record;
    auto cbStruct() const { return field<uint32_t, 0>(); }
    auto dwLineID() const { return field<uint32_t, 4>(); }
    // dwControlID or dwControlType, by the query.
    auto dwControl() const { return field<uint32_t, 8>(); }
    auto cControls() const { return field<uint32_t, 12>(); }
    auto cbmxctrl() const { return field<uint32_t, 16>(); }
    // A guest address, so it is 32 bits wide even on a 64-bit host and must go through guest
    // memory access before use. It leads to an array of cControls records, each cbmxctrl bytes
    // apart.
    auto pamxctrl() const { return field<uint32_t, 20>(); }
};

struct MIXERCONTROL : guest::record<MIXERCONTROL, 148> {
    using record::record;
    auto cbStruct() const { return field<uint32_t, 0>(); }
    auto dwControlID() const { return field<uint32_t, 4>(); }
    auto dwControlType() const { return field<uint32_t, 8>(); }
    // Bytes 12 to 19 have no accessor here, so code that fills the record through these views
    // leaves them as they were.
    auto szShortName() const { return fields<char, 20, 16>(); }
    auto szName() const { return fields<char, 36, 64>(); }
    auto dwMinimum() const { return field<uint32_t, 100>(); }
    auto dwMaximum() const { return field<uint32_t, 104>(); }
    // The bounds are the first two words of a 24-byte area, which is why the steps come at 100 +
    // 24 = 124 and not at 108.
    auto cSteps() const { return field<uint32_t, 124>(); }
};

struct MIXERCONTROLDETAILS : guest::record<MIXERCONTROLDETAILS, 24> {
    using record::record;
    auto cbStruct() const { return field<uint32_t, 0>(); }
    auto dwControlID() const { return field<uint32_t, 4>(); }
    auto cChannels() const { return field<uint32_t, 8>(); }
    auto cMultipleItems() const { return field<uint32_t, 12>(); }
    auto cbDetails() const { return field<uint32_t, 16>(); }
    // A guest address of the values, which lie outside this record; cbDetails is the size of one
    // of them, not of the whole array.
    auto paDetails() const { return field<uint32_t, 20>(); }
};
