// Short functions over the game's display object, the texture-record order
// and the engine's one-line variable accessors.
#pragma once
#include "host/runtime/bind.h"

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

// Display wrappers.
uint32_t en2_screen_get_width(const rt_callbacks* cb);
uint32_t en2_screen_get_height(const rt_callbacks* cb);
uint32_t en2_display_setup(const rt_callbacks* cb);
uint32_t en2_display_mode(const rt_callbacks* cb, uint32_t v);
uint32_t en2_display_495b14(const rt_callbacks* cb);
uint32_t en2_display_495b20(const rt_callbacks* cb, uint32_t rect);
uint32_t en2_display_lost_life(const rt_callbacks* cb, uint32_t colour);
uint32_t en2_display_495b60(const rt_callbacks* cb);
uint32_t en2_screen_lost_life3(const rt_callbacks* cb, uint32_t colour);
uint32_t en4_display_flip_n(const rt_callbacks* cb, uint32_t n);
uint32_t en4_display_lock_whole(const rt_callbacks* cb);
uint32_t en4_display_unlock_whole(const rt_callbacks* cb);
uint32_t en2_display_496190(const rt_callbacks* cb, uint32_t flag);
uint32_t en2_display_width(const rt_callbacks* cb, uint32_t width, uint32_t height, uint32_t bits);
uint32_t en2_display_rect_24(const rt_callbacks* cb, uint32_t object);
uint32_t en2_display_aca1c(const rt_callbacks* cb, uint32_t x, uint32_t y);
uint32_t en2_hw3d_flag(const rt_callbacks* cb);
uint32_t en2_hw3d_query_b5f94(const rt_callbacks* cb);
uint32_t en2_hw3d_query_b5fb8(const rt_callbacks* cb);
uint32_t en2_polygon_renderer_wrapper(const rt_callbacks* cb, uint32_t a, uint32_t b, uint32_t c, uint32_t d,
                                      uint32_t e);
uint32_t en2_files_close_all(const rt_callbacks* cb);

uint32_t en4_display_pixel_format(const rt_callbacks* cb);
uint32_t en5_texture_compare(const rt_callbacks* cb, uint32_t a, uint32_t b);

// Variable accessors; setters give their first argument word back (adapter).
uint32_t en2_set_4e8288(const rt_callbacks* cb, uint32_t v);
uint32_t en2_get_a03a70(const rt_callbacks* cb);
uint32_t en2_flag_a03a7c(const rt_callbacks* cb);
uint32_t en2_flag_a03a80(const rt_callbacks* cb);
uint32_t en2_flag_a03a84(const rt_callbacks* cb);
uint32_t en2_get_a03a8c_byte(const rt_callbacks* cb);
uint32_t en2_get_a2dba5_byte(const rt_callbacks* cb);
uint32_t en2_resource_mgr_init(const rt_callbacks* cb);
uint32_t en2_rect6_reset(const rt_callbacks* cb, uint32_t r);
uint32_t en2_resource_init(const rt_callbacks* cb, uint32_t v, uint32_t w);
uint32_t en2_crt_rand_state_ptr(const rt_callbacks* cb);
uint32_t en2_get_a3a5d0(const rt_callbacks* cb);
uint32_t en2_set_4e8430(const rt_callbacks* cb, uint32_t v);
uint32_t en2_get_a5d370(const rt_callbacks* cb);
uint32_t en2_set_a5da20(const rt_callbacks* cb, uint32_t v);
uint32_t en2_dpc_set_base(const rt_callbacks* cb, uint32_t v);
uint32_t en2_dpc_get_base(const rt_callbacks* cb);
uint32_t en2_pairs_reset(const rt_callbacks* cb);
uint32_t en2_tables_204c_reset(const rt_callbacks* cb);
uint32_t en4_thunk_49eab8(const rt_callbacks* cb);
uint32_t en7_strcmp(const rt_callbacks* cb, uint32_t a, uint32_t b);
uint32_t en4_set_render_flag_a(const rt_callbacks* cb, uint32_t v);
uint32_t en2_set_screen_ptr(const rt_callbacks* cb, uint32_t v);

// The engine's no-op functions: they return their first argument (en2_nop)
// or 1 (en2_ret1).
uint32_t en2_nop(const rt_callbacks* cb, uint32_t v);
uint32_t en2_ret1(const rt_callbacks* cb);
