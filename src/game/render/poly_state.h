// The polygon path's state block and the settings it reads, one typed word
// each: the renderer, the packet writers and the quads keep their state here
// between calls, and guest code called in the middle of a polygon sees it.
#pragma once
#include "game/render/clip.h"
#include "game/render/primitives.h"
#include "host/runtime/guest_record.h"

#include <cstdint>

namespace poly_state {
constexpr guest::ref<uint32_t> shift{0x9f7cc0};
constexpr guest::ref<uint32_t> vertices{0x9f7cc4};
constexpr guest::ref<uint32_t> packet_end{0x9f7cc8};
constexpr guest::ref<uint32_t> light{0x9f7ccc};
constexpr guest::ref<float> scale_x{0x9f7ce0};
constexpr guest::ref<float> scale_y{0x9f7ce8};
constexpr guest::ref<float> inv_sy{0x9f7cec};
constexpr guest::ref<uint32_t> record{0x9f7cf4};
constexpr guest::ref<float> inv_sx{0x9f7cf8};
constexpr guest::ref<uint32_t> far_clip{0x9f7cfc};
// The size of a billboard or line quad.
constexpr guest::ref<float> quad_w{0x9f7d00};
constexpr guest::ref<float> quad_h{0x9f7d30};
constexpr guest::ref<uint32_t> phase1{0x9f7d04};
constexpr guest::ref<uint32_t> phase2{0x9f7d08};
constexpr guest::ref<uint32_t> fog_copy{0x9f7d10};
constexpr guest::ref<float> shift_scale{0x9f7d14};
constexpr guest::ref<uint32_t> object_id{0x9f7d18};
constexpr guest::ref<float> zmax{0x9f7d1c};
constexpr guest::ref<float> fog_dist{0x9f7d20};
constexpr guest::ref<uint32_t> fog_on{0x9f7d28};
constexpr guest::ref<float> zmin{0x9f7d2c};
constexpr guest::ref<uint32_t> shading{0x9f7d34};
constexpr guest::ref<uint32_t> semi{0x9f7d38};
constexpr guest::ref<uint32_t> second{0x9f7d3c};
constexpr guest::ref<uint32_t> mask{PC_MASK};
constexpr guest::ref<uint32_t> fixed{0x9f7d48};
constexpr guest::ref<uint32_t> instance{0x9f7d4c};
constexpr guest::ref<int32_t> bias{0x9f7d50};
constexpr guest::ref<uint32_t> flat{0x9f7d54};
constexpr guest::ref<int32_t> depth{0x9f7d58};
constexpr guest::ref<uint32_t> colour_table{0x9f7d64};
// The light terms: fog, then the two light terms, at these three places.
constexpr guest::ref<float> terms[3] = {guest::ref<float>{0x9f7d6c}, guest::ref<float>{0x9f7d74},
                                        guest::ref<float>{0x9f7d68}};
constexpr guest::ref<uint32_t> flag_bits{0x9f7d70};
constexpr guest::ref<uint32_t> packet{0x9f7d78};
constexpr guest::ref<uint32_t> blend{0x9f7d7c};
constexpr guest::ref<uint32_t> new_vertex{PC_NEW_VERTEX};
// The texture word: the fog colour in its low half, the page in its high half.
constexpr guest::ref<uint32_t> tex{0x9f7e30};
constexpr guest::ref<uint16_t> page{0x9f7e32};
// The packet flags; the packet writers keep only the low half, the quads the
// low byte, and each writes back no more than it keeps.
constexpr guest::ref<uint32_t> flags{0xc846d8};
constexpr guest::ref<uint16_t> flags_low16{0xc846d8};
constexpr guest::ref<uint8_t> flags_low8{0xc846d8};
// The list the polygon is in: one of the two lists below.
constexpr guest::ref<uint32_t> current_list{PC_CURRENT_LIST};
constexpr guest::ref<uint32_t> next_free{PC_NEXT_FREE};
// The end of the Direct3D packets, and the last packet written of each kind.
constexpr guest::ref<uint32_t> d3d_packet_end{0x9f7cd4};
constexpr guest::ref<uint32_t> last_a0{0x9f7ce4};
constexpr guest::ref<uint32_t> last_40{0x9f7cd0};
constexpr guest::ref<uint32_t> last_90{0x9f7d0c};
constexpr guest::ref<uint32_t> last_b0{0x9f7d24};
constexpr guest::ref<uint32_t> last_50{0x9f7cf0};
constexpr guest::ref<uint32_t> last_80{0x9f7cd8};
// The two vertex lists: a count and sixteen vertex addresses.
constexpr guest::array<uint32_t, 1 + PL_LIST_MAX> list_a{PC_LIST_A};
constexpr guest::array<uint32_t, 1 + PL_LIST_MAX> list_b{PC_LIST_B};

// Settings.
constexpr guest::ref<double> proj_factor{0x4e2d6c};
constexpr guest::ref<double> fog_factor{0x4e2d74};
constexpr guest::ref<double> line_zmax_scale{0x4e2de8};
constexpr guest::ref<double> line_zmin_scale{0x4e2df0};
constexpr guest::ref<uint32_t> draw_viewer = RENDER_CONFIG.draw_viewer();
constexpr guest::ref<float> far_depth = RENDER_CONFIG.far_depth();
constexpr guest::ref<uint32_t> tex_limit_on = RENDER_CONFIG.tex_limit_on();
constexpr guest::ref<float> tex_limit = RENDER_CONFIG.tex_limit();
constexpr guest::ref<uint32_t> draw_700 = RENDER_CONFIG.draw_700();
constexpr guest::ref<uint32_t> fog_all{0x4e85f8};
constexpr guest::ref<float> fog_unit{0x4e85fc};
constexpr guest::ref<uint32_t> depth_cue{0x4e8608};
constexpr guest::ref<uint32_t> light_terms{0x4e8e10};
// 0 RGB555, 1 RGB565.
constexpr guest::ref<uint8_t> pixel_format{0xa2dba5};
} // namespace poly_state
