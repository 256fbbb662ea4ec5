// The DirectDraw and DirectSound records the game fills and the emulation reads or fills back,
// under their published names, as typed views of guest memory.
#pragma once
#include "host/runtime/guest_record.h"

#include <cstdint>

// The wave format DirectSound buffers are made with (mmsystem's).
struct WAVEFORMATEX : guest::record<WAVEFORMATEX, 18> {
    using record::record;
    auto wFormatTag() const { return field<uint16_t, 0>(); }
    auto nChannels() const { return field<uint16_t, 2>(); }
    auto nSamplesPerSec() const { return field<uint32_t, 4>(); }
    auto nAvgBytesPerSec() const { return field<uint32_t, 8>(); }
    auto nBlockAlign() const { return field<uint16_t, 12>(); }
    auto wBitsPerSample() const { return field<uint16_t, 14>(); }
    // These two bytes end the record at 18. A host struct with the same members would usually be
    // padded to 20, which is why the offsets and size are spelled out.
    auto cbSize() const { return field<uint16_t, 16>(); }
};

// A DirectSound buffer's description, DirectX 5 layout.
struct DSBUFFERDESC : guest::record<DSBUFFERDESC, 20> {
    using record::record;
    auto dwSize() const { return field<uint32_t, 0>(); }
    auto dwFlags() const { return field<uint32_t, 4>(); }
    auto dwBufferBytes() const { return field<uint32_t, 8>(); }
    auto dwReserved() const { return field<uint32_t, 12>(); }
    // A guest address kept as a 32-bit number, not a host pointer; it has to be resolved through
    // guest memory before the format can be read.
    auto lpwfxFormat() const { return field<uint32_t, 16>(); }
};

// Eight consecutive 32-bit fields fill the 32 bytes. The size matters beyond this record, because
// DDSURFACEDESC embeds one by value.
struct DDPIXELFORMAT : guest::record<DDPIXELFORMAT, 32> {
    using record::record;
    auto dwSize() const { return field<uint32_t, 0>(); }
    auto dwFlags() const { return field<uint32_t, 4>(); }
    auto dwFourCC() const { return field<uint32_t, 8>(); }
    auto dwRGBBitCount() const { return field<uint32_t, 12>(); }
    auto dwRBitMask() const { return field<uint32_t, 16>(); }
    auto dwGBitMask() const { return field<uint32_t, 20>(); }
    auto dwBBitMask() const { return field<uint32_t, 24>(); }
    auto dwRGBAlphaBitMask() const { return field<uint32_t, 28>(); }
    // The four masks in that order: red, green, blue, alpha.
    auto masks() const { return fields<uint32_t, 16, 4>(); }
};

// Only some members have accessors; the offsets jump from 24 to 36 and from 36 to 72 over the
// others. A new accessor needs its own published offset, not the next one in this list.
struct DDSURFACEDESC : guest::record<DDSURFACEDESC, 108> {
    using record::record;
    auto dwSize() const { return field<uint32_t, 0>(); }
    auto dwFlags() const { return field<uint32_t, 4>(); }
    auto dwHeight() const { return field<uint32_t, 8>(); }
    auto dwWidth() const { return field<uint32_t, 12>(); }
    // Read as unsigned although the published member is signed, so a negative pitch would show up
    // as a very large value.
    auto lPitch() const { return field<uint32_t, 16>(); }
    auto dwBackBufferCount() const { return field<uint32_t, 20>(); }
    auto dwRefreshRate() const { return field<uint32_t, 24>(); }
    auto lpSurface() const { return field<uint32_t, 36>(); }
    // A view of the nested record in place, not an address to follow. It covers bytes 72 to 103,
    // so ddsCaps starts at 104 and ends the record at 108.
    auto ddpfPixelFormat() const { return block<DDPIXELFORMAT, 72>(); }
    auto ddsCaps() const { return field<uint32_t, 104>(); }
};

// The record spans 100 bytes although just its size and fill colour, at 80, are named here.
struct DDBLTFX : guest::record<DDBLTFX, 100> {
    using record::record;
    auto dwSize() const { return field<uint32_t, 0>(); }
    auto dwFillColor() const { return field<uint32_t, 80>(); }
};

// Accessors cover the first 12 bytes only, while the record's extent is the full 364.
struct DDCAPS : guest::record<DDCAPS, 364> {
    using record::record;
    auto dwSize() const { return field<uint32_t, 0>(); }
    auto dwCaps() const { return field<uint32_t, 4>(); }
    auto dwCaps2() const { return field<uint32_t, 8>(); }
};
