// The engine's picture object: a PCX picture decoded into an off-screen
// surface of the display, shown behind screens and dialogs.
#pragma once
#include <cstdint>

// Fields of a picture object. Its class table sits at +48, not at +52 as in
// window objects.
constexpr uint32_t PIC_IMAGE = 20;   // guest address of the PCX file image
constexpr uint32_t PIC_PIXELS = 24;  // surface pixel address of the last lock
constexpr uint32_t PIC_BLIT_X = 28, PIC_BLIT_Y = 32;
constexpr uint32_t PIC_SURFACE = 36; // the off-screen surface
constexpr uint32_t PIC_CLASS = 48;

// Class-table slots the file loader calls: the picture has arrived, and
// prepare for one.
constexpr uint32_t PIC_SLOT_LOADED = 0, PIC_SLOT_PREPARE = 12;
