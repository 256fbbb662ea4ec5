// Short functions over the game's display object, the texture-record order
// and the engine's one-line variable accessors.
#pragma once
#include "host/runtime/bind.h"
#include "host/runtime/guest_record.h"

#include <cstdint>

constexpr uint32_t EN_DISPLAY = 0xc84840;
constexpr uint32_t EN_PIXEL_FORMAT = 0xa2dba5; // byte: 0 RGB555, 1 RGB565, 2 other
constexpr uint32_t EN_TABLE_BLOCK = 0xa05678;
constexpr uint32_t EN_SCREEN_PTR = 0xa04674;

// The four words that the display's pixel-mask call fills.
constexpr uint32_t MASK_RED = 0, MASK_GREEN = 4, MASK_BLUE = 8, MASK_FOURTH = 12;

// Engine variables that the accessors below serve.
constexpr uint32_t EN_PROBE_SHIFT = 0x4e8288;   // world coordinate shift of the point probes
constexpr uint32_t EN_COLLIDE_SHIFT = 0x4e8430; // of the collision grid and the world model
constexpr uint32_t EN_MODEL_BASE = 0xa5eb60;    // base address of the loaded world model
constexpr uint32_t EN_LOW_DETAIL = 0x4e861c;    // the rasterizer's low-detail flag

namespace display_words {
constexpr guest::ref<uint8_t> pixel_format{EN_PIXEL_FORMAT};
constexpr guest::ref<uint32_t> table_block{EN_TABLE_BLOCK}, screen_ptr{EN_SCREEN_PTR}, probe_shift{EN_PROBE_SHIFT},
    collide_shift{EN_COLLIDE_SHIFT}, model_base{EN_MODEL_BASE}, low_detail{EN_LOW_DETAIL};
} // namespace display_words

// Display wrappers.
uint32_t screen_get_width(const rt_callbacks* cb);
uint32_t screen_get_height(const rt_callbacks* cb);
uint32_t display_setup(const rt_callbacks* cb);
uint32_t display_mode(const rt_callbacks* cb, uint32_t v);
uint32_t present_frame(const rt_callbacks* cb);
uint32_t present_frame_rect(const rt_callbacks* cb, uint32_t rect);
uint32_t display_lost_life(const rt_callbacks* cb, uint32_t colour);
uint32_t display_fog_fill(const rt_callbacks* cb);
uint32_t clear_and_present(const rt_callbacks* cb, uint32_t colour);
uint32_t display_flip_n(const rt_callbacks* cb, uint32_t n);
uint32_t display_lock_whole(const rt_callbacks* cb);
uint32_t display_unlock_whole(const rt_callbacks* cb);
uint32_t display_show_cursor(const rt_callbacks* cb, uint32_t flag);
uint32_t display_set_mode(const rt_callbacks* cb, uint32_t width, uint32_t height, uint32_t bits);
uint32_t picture_release(const rt_callbacks* cb, uint32_t object);
uint32_t display_set_client_origin(const rt_callbacks* cb, uint32_t x, uint32_t y);
uint32_t hw3d_flag(const rt_callbacks* cb);
uint32_t frame_begin_3d(const rt_callbacks* cb);
uint32_t frame_end_3d(const rt_callbacks* cb);
uint32_t polygon_renderer_wrapper(const rt_callbacks* cb, uint32_t a, uint32_t b, uint32_t c, uint32_t d,
                                      uint32_t e);
uint32_t files_close_all(const rt_callbacks* cb);

uint32_t display_pixel_format(const rt_callbacks* cb);
uint32_t texture_compare(const rt_callbacks* cb, uint32_t a, uint32_t b);

// Variable accessors; setters give their first argument word back (adapter).
uint32_t probe_shift_set(const rt_callbacks* cb, uint32_t v);
uint32_t input_device_bits(const rt_callbacks* cb);
uint32_t keyboard_available(const rt_callbacks* cb);
uint32_t mouse_available(const rt_callbacks* cb);
uint32_t joystick_available(const rt_callbacks* cb);
uint32_t input_spare_byte(const rt_callbacks* cb);
uint32_t display_pixel_mode(const rt_callbacks* cb);
uint32_t resource_mgr_init(const rt_callbacks* cb);
uint32_t rect6_reset(const rt_callbacks* cb, uint32_t r);
uint32_t resource_init(const rt_callbacks* cb, uint32_t v, uint32_t w);
uint32_t crt_rand_state_ptr(const rt_callbacks* cb);
uint32_t cd_drive_letter(const rt_callbacks* cb);
uint32_t collide_shift_set(const rt_callbacks* cb, uint32_t v);
uint32_t input_mode_get(const rt_callbacks* cb);
uint32_t message_shift_down_set(const rt_callbacks* cb, uint32_t v);
uint32_t dpc_set_base(const rt_callbacks* cb, uint32_t v);
uint32_t dpc_get_base(const rt_callbacks* cb);
uint32_t pairs_reset(const rt_callbacks* cb);
uint32_t mouse_setup(const rt_callbacks* cb);
uint32_t input_mode_reset_thunk(const rt_callbacks* cb);
uint32_t game_strcmp(const rt_callbacks* cb, uint32_t a, uint32_t b);
uint32_t render_flag_a(const rt_callbacks* cb, uint32_t v);
uint32_t set_screen_ptr(const rt_callbacks* cb, uint32_t v);

// The engine's no-op functions: they return their first argument (lighting_nop)
// or 1 (ret1).
uint32_t lighting_nop(const rt_callbacks* cb, uint32_t v);
uint32_t ret1(const rt_callbacks* cb);
