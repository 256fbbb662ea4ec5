// Packet submission: one finished polygon becomes one packet in the packet
// buffer, hung on the ordering-table entry that its depth selects.
#pragma once
#include "game/render/clip.h"

#include <cstdint>

// Polygon flags read here.
constexpr uint32_t PF_TEXTURED = 0x1, PF_OVERLAY = 0x2, PF_KEYED = 0x8, PF_3D = 0x10, PF_QUAD = 0x20,
                   PF_NO_FOG = 0x40, PF_NO_BIAS = 0x2000;
constexpr int32_t PL_BUCKET_MAX = 0xffe;

// The game's two packet buffers, 400000 bytes each; the packet pointer lies in one.
constexpr uint32_t PL_PACKET_BUFFERS[2] = {0x520e9c, 0x58291c};
constexpr uint32_t PL_PACKET_BUFFER_SIZE = 400000;
// The largest packet: a 3D polygon of 16 vertices.
constexpr uint32_t PL_PACKET_MAX = 0x78 + 8 * PL_LIST_MAX;

struct submit_ctx {
    const poly_list* poly;
    poly_vertex* pool; // vertices 0..2 are the reference corners
    uint32_t flat_colour;
    int32_t depth;
    uint32_t fixed_depth;
    int32_t bias;
    uint32_t flags; // 16 bits
    uint32_t tex_word; // low half the fog pixel, high half the texture page
    uint32_t fog_on;
    float fog_distance;
    float z_min, z_max;
    float fog_term; // light term 0, darkening the fog level
    uint32_t new_vertex;
    uint8_t pixel_format;
    float term[3];
    uint32_t light;
    const uint8_t* lights; // the 16 light records
    uint32_t packet;       // guest address of the next packet, in and out
    uint32_t packet_limit; // packets end before this address
    uint32_t packet_end;   // out
    uint32_t written;      // out
    void (*ot)(void* user, int32_t bucket, uint32_t packet);
    void (*reproject)(void* user, poly_vertex* v);
    void* user;
};

// 1 when a packet was written and hung, 0 when it would pass the buffer's end.
int en_submit_prim(submit_ctx* s);
void en_submit_gradients(submit_ctx* s);
// Writes the outline at address; the address after it.
uint32_t put_xy(const submit_ctx* s, uint32_t address);
int32_t en_depth_bucket(const submit_ctx* s, int32_t depth);

// Where the buffer holding a packet pointer ends (the end of guest memory
// for a pointer in neither of the game's buffers).
uint32_t pl_packet_limit(uint32_t pointer);

// The last-packet words of the state block, by kind.
constexpr uint32_t PS_LAST_A0 = 0x9f7ce4, PS_LAST_40 = 0x9f7cd0, PS_LAST_90 = 0x9f7d0c, PS_LAST_B0 = 0x9f7d24;
