// The MCI parameter blocks, as the game fills and the emulated devices read
// them, under their published names.
#pragma once
#include "host/runtime/guest_record.h"

#include <cstdint>

// Typed views over the parameter blocks in guest memory. Each struct gives its byte size to the
// record template, and each accessor gives a field's type and byte offset, so the layout stays
// that of the 32-bit guest whatever the host's pointer size. Pointer fields are therefore guest
// addresses held as uint32_t. dwCallback lies at offset 0 in each block, which lets
// MCI_GENERIC_PARMS read it from a block of another command.
struct MCI_GENERIC_PARMS : guest::record<MCI_GENERIC_PARMS, 4> {
    using record::record;
    auto dwCallback() const { return field<uint32_t, 0>(); }
};

struct MCI_OPEN_PARMS : guest::record<MCI_OPEN_PARMS, 20> {
    using record::record;
    auto dwCallback() const { return field<uint32_t, 0>(); }
    // Four bytes wide despite its prefix, so lpstrDeviceType starts at 8.
    auto wDeviceID() const { return field<uint32_t, 4>(); }
    auto lpstrDeviceType() const { return field<uint32_t, 8>(); }
    auto lpstrElementName() const { return field<uint32_t, 12>(); }
    auto lpstrAlias() const { return field<uint32_t, 16>(); }
};

// Three 4-byte fields, the last at 8, make up the declared 12; a new field has to raise that size
// as well.
struct MCI_PLAY_PARMS : guest::record<MCI_PLAY_PARMS, 12> {
    using record::record;
    auto dwCallback() const { return field<uint32_t, 0>(); }
    auto dwFrom() const { return field<uint32_t, 4>(); }
    auto dwTo() const { return field<uint32_t, 8>(); }
};

struct MCI_SEEK_PARMS : guest::record<MCI_SEEK_PARMS, 8> {
    using record::record;
    auto dwCallback() const { return field<uint32_t, 0>(); }
    auto dwTo() const { return field<uint32_t, 4>(); }
};

struct MCI_STATUS_PARMS : guest::record<MCI_STATUS_PARMS, 16> {
    using record::record;
    auto dwCallback() const { return field<uint32_t, 0>(); }
    // The answer comes before the item that asks for it.
    auto dwReturn() const { return field<uint32_t, 4>(); }
    auto dwItem() const { return field<uint32_t, 8>(); }
    auto dwTrack() const { return field<uint32_t, 12>(); }
};

struct MCI_INFO_PARMS : guest::record<MCI_INFO_PARMS, 12> {
    using record::record;
    auto dwCallback() const { return field<uint32_t, 0>(); }
    auto lpstrReturn() const { return field<uint32_t, 4>(); }
    auto dwRetSize() const { return field<uint32_t, 8>(); }
};

struct MCI_GETDEVCAPS_PARMS : guest::record<MCI_GETDEVCAPS_PARMS, 12> {
    using record::record;
    auto dwCallback() const { return field<uint32_t, 0>(); }
    auto dwReturn() const { return field<uint32_t, 4>(); }
    auto dwItem() const { return field<uint32_t, 8>(); }
};

struct MCI_SET_PARMS : guest::record<MCI_SET_PARMS, 12> {
    using record::record;
    auto dwCallback() const { return field<uint32_t, 0>(); }
    auto dwTimeFormat() const { return field<uint32_t, 4>(); }
    auto dwAudio() const { return field<uint32_t, 8>(); }
};
