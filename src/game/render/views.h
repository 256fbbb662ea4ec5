// Views and viewports, cameras, lights and fog: the game's view block in
// guest memory, worked on where it lies.
#pragma once
#include "host/runtime/game_functions.h"
#include "host/runtime/guest_record.h"
#include <cstdint>

constexpr uint32_t PV_SCREEN_W = 0x4e83ec;
constexpr uint32_t PV_SCREEN_H = 0x4e83f0;
constexpr uint32_t PV_PROJECTION = 0xa03a98;
constexpr uint32_t PV_DEFAULT_VIEWER = 0xa03ac8;
constexpr uint32_t PV_VIEW_ENTITY = 0xa03acc;
constexpr uint32_t PV_CAM_ENTITY = 0xa03ad4;
constexpr uint32_t PV_INDEX = 0xa03ae4;
constexpr uint32_t PV_RENDER_POS = 0xa03aec;
constexpr uint32_t PV_CAM_MAT = 0xa03b04;
constexpr uint32_t PV_FOG = 0xa03b64;
constexpr uint32_t PV_RECORDS = 0xa03b70;
constexpr uint32_t PV_RECORD_SIZE = 148;
constexpr uint32_t PV_RECT16 = 0xa03a90;
constexpr uint32_t PV_CURRENT = 0xa04138;
constexpr uint32_t PV_LAST = 0xa0413c;
constexpr uint32_t PV_THETA = 0xa04144, PV_PHI = 0xa04148;
constexpr uint32_t PV_TRIG = 0xa0414c;     // cos θ, sin θ, cos φ, sin φ as floats
constexpr uint32_t PV_TRIG_INT = 0xa0415c; // the same times S, truncated
constexpr uint32_t PV_VIEWPORT = 0x9f7800; // the polygon path's projection target
constexpr uint32_t PV_CONSTANTS = 0x4e2e90; // K1..K5 and S, six doubles

// The 3D viewport record.
constexpr uint32_t VP_X = 0, VP_Y = 4, VP_W = 8, VP_H = 12, VP_FX = 16, VP_FY = 20, VP_FW = 24, VP_FH = 28;

// Camera side.
constexpr uint32_t PV_RENDER_ENTITY = 0x9f7e38;
constexpr uint32_t PV_TRANSLATION = 0x9f77c4;
constexpr uint32_t PV_FLOAT_ROT = 0x9f77d0;
constexpr uint32_t PV_FLOAT_POS = 0x9f77f4;
constexpr uint32_t PV_LIGHT_ANGLES = 0xa04178;
constexpr uint32_t PV_LIGHT_VALUES = 0xa0419c;
constexpr uint32_t PV_LIGHT_ENVS = 0xa041c0;
constexpr uint32_t PV_LIGHT_ENV_SIZE = 108;
constexpr uint32_t LE_VALUES = 12, LE_DIRECTIONS = 60;

// Guest functions called.
constexpr uint32_t PV_DISPLAY = 0xc84840;

// One view: its rectangle on the screen, its projection scales and the two
// matrices of frustum planes.
struct view_record : guest::record<view_record, 148> {
    using record::record;
    // In the game's angle units.
    auto angle() const { return field<int32_t, 0>(); }
    auto vertical_angle() const { return field<int32_t, 4>(); }
    auto centre_x() const { return field<int32_t, 8>(); }
    auto centre_y() const { return field<int32_t, 12>(); }
    // The screen's size when the view was set up.
    auto screen_width() const { return field<int32_t, 16>(); }
    auto screen_height() const { return field<int32_t, 20>(); }
    auto width() const { return field<int32_t, 24>(); }
    auto height() const { return field<int32_t, 28>(); }
    auto left() const { return field<int32_t, 32>(); }
    auto top() const { return field<int32_t, 36>(); }
    // The rectangle as fractions of the screen.
    auto left_fraction() const { return field<float, 40>(); }
    auto top_fraction() const { return field<float, 44>(); }
    auto width_fraction() const { return field<float, 48>(); }
    auto height_fraction() const { return field<float, 52>(); }
    auto scale_x() const { return field<int32_t, 56>(); }
    auto depth_scale() const { return field<int32_t, 60>(); }
    auto scale_y() const { return field<int32_t, 64>(); }
    // Rows: left, right, near plane normals.
    auto planes_a() const { return fields<int32_t, 68, 9>(); }
    // Rows: top, bottom, far.
    auto planes_b() const { return fields<int32_t, 104, 9>(); }
    auto border_x() const { return field<int32_t, 140>(); }
    auto border_y() const { return field<int32_t, 144>(); }
};

// A light environment: column l of the values matrix holds light l's colour
// (times 16), row l of the directions matrix its direction.
struct light_env : guest::record<light_env, 108> {
    using record::record;
    auto ambient() const { return fields<int32_t, 0, 3>(); }
    auto values() const { return fields<int32_t, 12, 9>(); }
    auto directions() const { return fields<int32_t, 60, 9>(); }
};

// The 3D viewport the polygon path projects to.
struct viewport_record : guest::record<viewport_record, 32> {
    using record::record;
    auto x() const { return field<int32_t, 0>(); }
    auto y() const { return field<int32_t, 4>(); }
    auto width() const { return field<int32_t, 8>(); }
    auto height() const { return field<int32_t, 12>(); }
    auto fx() const { return field<float, 16>(); }
    auto fy() const { return field<float, 20>(); }
    auto fwidth() const { return field<float, 24>(); }
    auto fheight() const { return field<float, 28>(); }
};

constexpr guest::ref<int32_t> screen_width{PV_SCREEN_W};
constexpr guest::ref<int32_t> screen_height{PV_SCREEN_H};
constexpr guest::ref<uint32_t> default_viewer{PV_DEFAULT_VIEWER};
constexpr guest::array<uint32_t, 2> view_entities{PV_VIEW_ENTITY};
constexpr guest::array<uint32_t, 2> camera_entities{PV_CAM_ENTITY};
// Entry i: the record index of view i.
constexpr guest::array<uint32_t, 2> view_index{PV_INDEX};
constexpr guest::array<uint32_t, 3> fog_colour_words{PV_FOG};
constexpr guest::ref<uint32_t> current_view{PV_CURRENT};
constexpr guest::ref<uint32_t> last_view{PV_LAST};
constexpr guest::ref<float> view_theta{PV_THETA};
constexpr guest::ref<float> view_phi{PV_PHI};
constexpr guest::array<float, 4> view_trig{PV_TRIG};
constexpr guest::array<int32_t, 4> view_trig_int{PV_TRIG_INT};
constexpr guest::array<int32_t, 9> projection_matrix{PV_PROJECTION};
constexpr guest::ref<uint32_t> render_entity{PV_RENDER_ENTITY};
// The float transform: the rotation / 4096, then the position.
constexpr guest::array<float, 9> float_rotation{PV_FLOAT_ROT};
constexpr guest::array<float, 3> float_position{PV_FLOAT_POS};
// Per light: {second angle, 0, first angle}.
constexpr guest::array<int32_t, 9> light_angle_words{PV_LIGHT_ANGLES};
constexpr guest::array<int32_t, 9> light_value_words{PV_LIGHT_VALUES};
constexpr viewport_record viewport{PV_VIEWPORT};

inline view_record view_at(uint32_t index)
{
    return guest::element<view_record>(PV_RECORDS, int32_t(index));
}
inline light_env light_env_at(uint32_t e)
{
    return guest::element<light_env>(PV_LIGHT_ENVS, int32_t(e));
}

uint32_t pv_record_at(uint32_t index); // the record of an index
// The fog's colour words; with the Direct3D road also the display's background.
void pv_fog_set(uint32_t red, uint32_t green, uint32_t blue);
// The fog's colour as 0xRRGGBB.
uint32_t pv_fog_colour();
uint32_t pv_record(uint32_t view); // the record named by the view index table
void setup_level_viewport(uint32_t v, uint32_t x, uint32_t y, uint32_t w, uint32_t h, uint32_t angle);
void view_create(uint32_t v, uint32_t x, uint32_t y, uint32_t w, uint32_t h, uint32_t angle, uint32_t extra);
void view_set_border(uint32_t v, int32_t border);
void en_view_resize_all(int32_t width, int32_t height);
void en_viewport_set_origin(int32_t x, int32_t y);
void en_viewport_set_width(int32_t w);
void en_view_set_size(int32_t w, int32_t h);
void en_view_proc(uint32_t v);
uint32_t en_view_fixed_camera(uint32_t v, int32_t scale, uint32_t flag);
void en_light_set_dir(uint32_t e, uint32_t l, int32_t alpha, int32_t beta);
void en_light_set(uint32_t e, uint32_t l, int32_t alpha, int32_t beta, int32_t p, int32_t q, int32_t r);
void en_light_set_pos(uint32_t e, uint32_t l, int32_t p, int32_t q, int32_t r);
