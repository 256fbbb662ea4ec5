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

// One entry of the display object's mode table.
struct listed_mode : guest::record<listed_mode, 16> {
    using record::record;
    auto width() const { return field<uint32_t, 0>(); }
    auto height() const { return field<uint32_t, 4>(); }
    auto bits() const { return field<uint32_t, 8>(); }
    auto refresh() const { return field<uint32_t, 12>(); }
};

constexpr uint32_t DISPLAY_MODES_MAX = 30;

// The mode table: its count, then the modes in the order they were listed.
struct mode_list : guest::record<mode_list, 4 + 16 * DISPLAY_MODES_MAX> {
    using record::record;
    auto count() const { return field<uint32_t, 0>(); }
    listed_mode mode(uint32_t i) const { return guest::element<listed_mode>(address() + 4, int32_t(i)); }
    // The count, cut to the table's room.
    uint32_t listed() const { return count() < DISPLAY_MODES_MAX ? count().get() : DISPLAY_MODES_MAX; }
};

// The Direct3D device identifier the display keeps (a GUID).
constexpr uint32_t DEVICE_ID_SIZE = 16;

// The display object (EN_DISPLAY). d3d_flag chooses the road; the engine's
// DISPLAY_TARGET and DISPLAY_PITCH tell the rasterizer where to draw.
struct display_object : guest::record<display_object, 164 + 16 * DISPLAY_MODES_MAX> {
    using record::record;
    // -1 when the mode set last is not listed.
    auto mode_index() const { return field<int32_t, 0>(); }
    // IDirectDraw, released once IDirectDraw2 is had.
    auto ddraw() const { return field<uint32_t, 4>(); }
    auto ddraw2() const { return field<uint32_t, 8>(); }
    auto primary() const { return field<uint32_t, 12>(); }
    auto back() const { return field<uint32_t, 16>(); }
    // The surface the game draws into.
    auto draw() const { return field<uint32_t, 20>(); }
    // Cleared by the constructor, not used after.
    auto spare_24() const { return field<uint32_t, 24>(); }
    auto clipper() const { return field<uint32_t, 32>(); }
    auto d3d() const { return field<uint32_t, 36>(); }
    auto device() const { return field<uint32_t, 40>(); }
    auto viewport() const { return field<uint32_t, 44>(); }
    // A further Direct3D interface.
    auto extra() const { return field<uint32_t, 48>(); }
    auto device_id() const { return fields<uint8_t, 52, DEVICE_ID_SIZE>(); }
    auto background_material() const { return field<uint32_t, 68>(); }
    auto white_material() const { return field<uint32_t, 72>(); }
    auto white_handle() const { return field<uint32_t, 76>(); }
    auto d3d_request() const { return field<uint32_t, 80>(); }
    auto window() const { return field<uint32_t, 84>(); }
    auto width() const { return field<uint32_t, 88>(); }
    auto height() const { return field<uint32_t, 92>(); }
    auto pitch() const { return field<uint32_t, 96>(); }
    auto bits() const { return field<uint32_t, 100>(); }
    auto refresh() const { return field<uint32_t, 104>(); }
    auto flip_enable() const { return field<uint32_t, 108>(); }
    auto full_screen() const { return field<uint32_t, 112>(); }
    auto present_mode() const { return field<uint8_t, 116>(); }
    // {left, top, right, bottom} on the screen.
    auto client() const { return fields<int32_t, 120, 4>(); }
    auto desktop_bits() const { return field<uint32_t, 136>(); }
    // Cleared by the constructor.
    auto spare_140() const { return field<uint32_t, 140>(); }
    auto cursor_shown() const { return field<uint32_t, 144>(); }
    auto modes() const { return block<mode_list, 160>(); }
};

constexpr display_object THE_DISPLAY{EN_DISPLAY};

constexpr uint32_t DDERR_SURFACELOST = 0x887601c2;

constexpr uint32_t DDBLT_WAIT = 0x1000000;

constexpr uint32_t DISPLAY_TARGET = 0xa04674;  // guest address of the 16-bit surface drawn into
constexpr uint32_t TEXTURE_PAGE_TABLE_BYTES = 512 * 48;
constexpr uint32_t GPU_LIGHTS = 0xc85c68;      // light radius of light record 0
constexpr uint32_t GPU_LIGHTS_COUNT = 0x10000;

constexpr uint32_t DISPLAY_PITCH = 0xa04670;   // its pitch in bytes
constexpr uint32_t GPU_PIXEL_MODE = 0xa2dba5;  // 0 RGB555, 1 RGB565
constexpr uint32_t TEXTURE_PAGE_TABLE = 0xa30c48;

constexpr guest::ref<uint32_t> display_target{DISPLAY_TARGET};

constexpr guest::ref<int32_t> display_pitch{DISPLAY_PITCH};
