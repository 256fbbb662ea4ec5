// Sprite rectangles read from the textured quads of a sprite model, one- and
// two-digit numbers printed with them, small raw images loaded into fixed
// slots, and the outline of the current viewport.
#pragma once
#include "host/runtime/game_functions.h"
#include "host/runtime/guest_record.h"
#include <cstdint>

// A sprite rectangle: where a sprite lies on its texture page. Sprite models
// are read into arrays of them, and the effect animations are stored as them.
struct sprite_rect : guest::record<sprite_rect, 8> {
    using record::record;
    auto u() const { return field<uint8_t, 0>(); }
    auto v() const { return field<uint8_t, 1>(); }
    auto width() const { return field<uint8_t, 2>(); }
    auto height() const { return field<uint8_t, 3>(); }
    auto page() const { return field<uint16_t, 4>(); }
};

// The image slots of the 4-bit image loader and the next free slot's number.
constexpr uint32_t IMG_SLOTS = 0xa05ba4;
constexpr uint32_t IMG_SLOT_SIZE = 0x8000;
constexpr uint32_t IMG_SLOT_COUNT = 5;
constexpr uint32_t IMG_NEXT_SLOT = 0xa2dba4;
static_assert(IMG_SLOTS + IMG_SLOT_SIZE * IMG_SLOT_COUNT == IMG_NEXT_SLOT);
constexpr guest::ref<uint8_t> image_next_slot{IMG_NEXT_SLOT};

constexpr uint32_t SPR_NEXT_PAGE = 0xa36c54; // the texture-page table's next free page
constexpr guest::ref<uint32_t> sprite_next_page{SPR_NEXT_PAGE};

struct sprite_ctx {
    void (*add_prim)(void* user, uint32_t packet);
    void* user;
};

// Rectangles read from the first polygons of a mesh, at most max; 0 for a
// node that is not a mesh.
uint32_t en_sprite_parse_rects(uint32_t node, uint32_t out, uint32_t max);
// The same, each rectangle a texel wider and taller.
uint32_t en_sprite_parse_2d(uint32_t node, uint32_t out, uint32_t max);
// Numbers above 99 print their last two digits.
void en_sprite_print_number(const sprite_ctx* ctx, int32_t number, uint32_t packet, uint32_t rects);
// Fills only size and position of the packets, the second placed a pixel
// right of the first.
void en_sprite_print_number2(const sprite_ctx* ctx, int32_t number, uint32_t packet, uint32_t rects);
uint32_t en_sprite_next_page();

struct image_io {
    uint32_t (*open)(void* user, uint32_t name); // a handle, or 0xffffffff
    uint32_t (*read)(void* user, uint32_t handle, uint32_t dest, uint32_t count); // bytes read
    void (*close)(void* user, uint32_t handle);
    void* user;
};

// Loads an image of (w + 1) x (h + 1) bytes into the next free slot and gives
// the slot's address, its sizes stored at width_out and height_out; 0 and
// sizes 0 when the file is missing, too short to size, larger than a slot, or
// every slot is taken. scratch: 4 bytes of guest memory for the sizes.
uint32_t en_load_4bit_clut(const image_io* io, uint32_t name, uint32_t width_out, uint32_t height_out,
                           uint32_t scratch);

struct outline_ctx {
    int (*direct3d)(void* user);
    void (*software)(void* user, uint32_t r, uint32_t g, uint32_t b);
    void (*viewport)(void* user, int32_t* rect); // x0, y0, x1, y1 of view 0
    void (*add_prim)(void* user, const uint8_t* packet); // a 16-byte line packet
    void* user;
};

// Line packets: link, colour, command, then the two ends.
constexpr uint32_t LP_R = 4, LP_G = 5, LP_B = 6, LP_COMMAND = 7, LP_ENDS = 8, LP_SIZE = 16;
constexpr uint8_t LP_LINE = 0x40;

void en_viewport_outline(const outline_ctx* ctx, uint32_t r, uint32_t g, uint32_t b);
