// The engine's picture object: a PCX picture decoded into an off-screen
// surface of the display, shown behind screens and dialogs.
#pragma once
#include "host/runtime/bind.h"
#include "host/runtime/guest_record.h"

#include <cstdint>

// A picture object: its size, pitch and area, the file image, the pixels of
// the last lock, the blit position, the surface, colour key, window, class
// table (at +48, not at +52 as in window objects) and a copy of the picture's
// PCX header.
struct picture_object : guest::record<picture_object, 180> {
    using record::record;
    auto width() const { return field<uint32_t, 0>(); }
    auto height() const { return field<uint32_t, 4>(); }
    auto pitch() const { return field<uint32_t, 8>(); }
    auto area() const { return field<uint32_t, 12>(); }
    // Bytes of the 16-bit picture: width x height x 2.
    auto bytes() const { return field<uint32_t, 16>(); }
    // Guest address of the PCX file image.
    auto image() const { return field<uint32_t, 20>(); }
    // Surface pixel address of the last lock.
    auto pixels() const { return field<uint32_t, 24>(); }
    auto blit_x() const { return field<uint32_t, 28>(); }
    auto blit_y() const { return field<uint32_t, 32>(); }
    // The off-screen surface.
    auto surface() const { return field<uint32_t, 36>(); }
    auto colour_key() const { return field<uint32_t, 40>(); }
    auto window() const { return field<uint32_t, 44>(); }
    auto class_table() const { return field<uint32_t, 48>(); }
    auto header() const { return fields<uint8_t, 52, 128>(); }
};

// A picture class table's slots: the picture has arrived, prepare for one,
// decode it, and set it up from its header.
struct picture_class : guest::record<picture_class, 36> {
    using record::record;
    auto loaded() const { return field<uint32_t, 0>(); }
    auto prepare() const { return field<uint32_t, 12>(); }
    auto decode() const { return field<uint32_t, 16>(); }
    auto setup() const { return field<uint32_t, 32>(); }
};
// The class table that a destroyed picture gets.
constexpr picture_class PICTURE_CLASS{0x4e58fc};

// The buffer that picture files are read into, and the word holding the
// per-plane shift table of the current pixel format.
constexpr uint32_t EN_PCX_BUFFER = 0xad3204;
constexpr guest::ref<uint32_t> pcx_shifts{0xad3200};
constexpr uint32_t EN_PCX_SHIFTS_565 = 0x4e84c4, EN_PCX_SHIFTS_555 = 0x4e84b8;
// The screen rectangle that screen_rect_outline frames: left, right, top, bottom.
struct screen_rect : guest::record<screen_rect, 16> {
    using record::record;
    auto left() const { return field<int32_t, 0>(); }
    auto right() const { return field<int32_t, 4>(); }
    auto top() const { return field<int32_t, 8>(); }
    auto bottom() const { return field<int32_t, 12>(); }
};
constexpr screen_rect SCREEN_RECT{0xc7fa84};

uint32_t picture_destroy(const rt_callbacks* cb, uint32_t picture);
uint32_t render_set_background(const rt_callbacks* cb, uint32_t picture, uint32_t name, uint32_t in_memory);
uint32_t en_wg_image_setup(const rt_callbacks* cb, uint32_t picture);
uint32_t pcx_to_surface(const rt_callbacks* cb, uint32_t picture);
uint32_t background_blit(const rt_callbacks* cb, uint32_t picture, uint32_t x, uint32_t y, uint32_t surface);
uint32_t screen_rect_outline(const rt_callbacks* cb, uint32_t red, uint32_t green, uint32_t blue);
