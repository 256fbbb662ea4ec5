// The polygon renderer: every polygon record of every mesh instance of the
// draw list is transformed, clipped, projected, lit, fogged and submitted as
// a packet on the ordering table.
#pragma once
#include "game/render/clip.h"
#include "game/render/lighting.h"
#include "host/runtime/guest_record.h"

#include <cstdint>

// A mesh instance of the draw list, 32 bytes.
constexpr uint32_t PI_MESH = 0x00, PI_POS = 0x04, PI_SHIFT = 0x10, PI_OWNER = 0x14, PI_ROTATION = 0x18,
                   PI_SIZE = 0x20;
constexpr uint32_t PL_ID_ON_REQUEST = 700;

// An entry of the draw list the model walk fills.
struct draw_item : guest::record<draw_item, 32> {
    using record::record;
    auto mesh() const { return field<uint32_t, 0>(); }
    auto translation() const { return fields<int32_t, 4, 3>(); }
    auto shift() const { return field<uint32_t, 16>(); }
    // The scene object it belongs to.
    auto owner() const { return field<uint32_t, 20>(); }
    auto slot() const { return field<uint32_t, 24>(); }
    auto group() const { return field<uint32_t, 28>(); }
};

// A slot of a matrix bank: a matrix (4096 = 1.0) and a vector.
struct matrix_slot : guest::record<matrix_slot, 48> {
    using record::record;
    auto matrix() const { return fields<int32_t, 0, 9>(); }
    auto vector() const { return fields<int32_t, 36, 3>(); }
};

struct poly_ctx {
    // Inputs, read at every call.
    int32_t view_sx, view_sy;
    uint32_t clock;
    uint32_t fog_colour;
    uint32_t viewer;
    uint32_t d3d;
    uint8_t pixel_format;
    double proj_factor, fog_factor;
    uint32_t draw_viewer;
    float far_depth;
    uint32_t tex_limit_on;
    float tex_limit;
    uint32_t draw_on_request;
    uint32_t fog_all;
    float fog_unit;
    uint32_t depth_cue_colour;
    uint32_t light_terms_on;
    uint8_t lights[PL_LIGHT_COUNT * PL_LIGHT_SIZE];
    proj_params proj;
    poly_xform xform;
    // The read-write block.
    uint32_t shift, vertices, light;
    float scale_x, scale_y, inv_scale_y, inv_scale_x;
    uint32_t record, far_clip;
    float quad_w, quad_h;
    uint32_t phase1, phase2, fog_copy;
    float shift_scale;
    uint32_t object_id;
    float z_max;
    float fog_distance;
    uint32_t fog_on, shading, semi, second, mask, fixed_depth, instance;
    int32_t bias;
    uint32_t flat_colour;
    int32_t depth;
    uint32_t colour_table;
    float term[3];
    uint32_t flag_bits;
    uint32_t blend, new_vertex;
    float z_min;
    uint32_t tex_word, flags;
    poly_vertex pool[PC_POOL_SIZE];
    poly_list a, b;
    uint32_t in_a; // 1: the polygon is in list A
    uint32_t entries, packet, packet_limit, last_packet, last_end;
    void (*ot_insert)(poly_ctx* c, uint32_t entry, uint32_t packet);
    // The Direct3D road links at the head of a chain instead.
    void (*ot_link)(poly_ctx* c, uint32_t slot, uint32_t packet);
    void* user;
};

// Model data is read in place from guest memory; packets go to c->packet on.
void en_poly_render(poly_ctx* c, uint32_t instances, int32_t count, uint32_t matrices);

// One finished polygon to packet submission, by the context's road.
void poly_submit(poly_ctx* c, poly_list* l);

// The state block in and out of guest memory, for ordering-table record R.
void poly_in(poly_ctx* c, uint32_t R);
void poly_out(const poly_ctx* c, uint32_t R);
