// The engine's picture object: a PCX picture decoded into an off-screen
// surface of the display, shown behind screens and dialogs.
#pragma once
#include "host/runtime/bind.h"
#include "host/runtime/guest_record.h"

#include <cstdint>

// Fields of a picture object. Its class table sits at +48, not at +52 as in
// window objects.
constexpr uint32_t PIC_IMAGE = 20;   // guest address of the PCX file image
constexpr uint32_t PIC_PIXELS = 24;  // surface pixel address of the last lock
constexpr uint32_t PIC_BLIT_X = 28, PIC_BLIT_Y = 32;
constexpr uint32_t PIC_SURFACE = 36; // the off-screen surface
constexpr uint32_t PIC_CLASS = 48;

// A picture object: its size, pitch and area, the file image, the pixels of
// the last lock, the blit position, the surface, colour key, window, class
// table and the picture's header.
struct picture_object : guest::record<picture_object, 52> {
    using record::record;
    auto width() const { return field<uint32_t, 0>(); }
    auto height() const { return field<uint32_t, 4>(); }
    auto pitch() const { return field<uint32_t, 8>(); }
    auto area() const { return field<uint32_t, 12>(); }
    auto image() const { return field<uint32_t, 20>(); }
    auto pixels() const { return field<uint32_t, 24>(); }
    auto blit_x() const { return field<uint32_t, 28>(); }
    auto blit_y() const { return field<uint32_t, 32>(); }
    auto surface() const { return field<uint32_t, 36>(); }
    auto colour_key() const { return field<uint32_t, 40>(); }
    auto window() const { return field<uint32_t, 44>(); }
    auto class_table() const { return field<uint32_t, 48>(); }
};

// Class-table slots the file loader calls: the picture has arrived, and
// prepare for one.
constexpr uint32_t PIC_SLOT_LOADED = 0, PIC_SLOT_PREPARE = 12;

constexpr uint32_t PIC_WIDTH = 0, PIC_HEIGHT = 4, PIC_PITCH = 8, PIC_AREA = 12, PIC_BYTES = 16;
constexpr uint32_t PIC_COLOUR_KEY = 40, PIC_WINDOW = 44, PIC_HEADER = 52;
// Class-table slots that loading calls after the prepare slot.
constexpr uint32_t PIC_SLOT_SETUP = 32, PIC_SLOT_DECODE = 16;
constexpr uint32_t PIC_CLASS_TABLE = 0x4e58fc;

// The buffer that picture files are read into, and the word holding the
// per-plane shift table of the current pixel format.
constexpr uint32_t EN_PCX_BUFFER = 0xad3204, EN_PCX_SHIFTS = 0xad3200;
constexpr uint32_t EN_PCX_SHIFTS_565 = 0x4e84c4, EN_PCX_SHIFTS_555 = 0x4e84b8;
// The screen rectangle that screen_rect_outline frames: left, right, top, bottom.
constexpr uint32_t EN_SCREEN_RECT = 0xc7fa84;

uint32_t picture_destroy(const rt_callbacks* cb, uint32_t picture);
uint32_t render_set_background(const rt_callbacks* cb, uint32_t picture, uint32_t name, uint32_t in_memory);
uint32_t en_wg_image_setup(const rt_callbacks* cb, uint32_t picture);
uint32_t pcx_to_surface(const rt_callbacks* cb, uint32_t picture);
uint32_t background_blit(const rt_callbacks* cb, uint32_t picture, uint32_t x, uint32_t y, uint32_t surface);
uint32_t screen_rect_outline(const rt_callbacks* cb, uint32_t red, uint32_t green, uint32_t blue);
