// The polygon renderer over meshes of any bytes: corner indices, colour-word
// and texture-pair counts, record lengths and texture words as a model file
// gives them never make it read outside guest memory or write a packet past
// its buffer, on either road, drawn whole or flying apart as debris. The
// first 16 bytes place the mesh's parts inside the input and choose the
// settings; the rest is the mesh.
#include "game/engine/texture_pages.h"
#include "game/render/debris.h"
#include "game/render/debris_draw.h"
#include "game/render/lighting.h"
#include "game/render/models.h"
#include "game/render/polygons.h"
#include "game/render/scene_objects.h"
#include "host/runtime/guest_mem.h"

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <memory>

namespace {

constexpr uint32_t DATA = 0x1200000, NODE = 0x1100000, INST = 0x1100100, MATS = 0x1100200, OWNER = 0x1100300;
constexpr uint32_t TEXELS = 0x1800000, PACKETS = 0x2000000;
// Room for every packet of the largest mesh this harness makes.
constexpr uint32_t PACKET_ROOM = 0x400000;

uint32_t inserted;

uint16_t u16(const uint8_t* p)
{
    return uint16_t(p[0] | p[1] << 8);
}

void count_insert(poly_ctx*, uint32_t, uint32_t)
{
    inserted++;
}

void count_link(poly_ctx*, uint32_t, uint32_t)
{
    inserted++;
}

// One burst carrying the mesh, its particles placed by the input.
void burst(const uint8_t* data)
{
    g_fill(DB_BURSTS, 0, DB_BURST_SIZE * DB_BURST_COUNT);
    const debris_burst b{DB_BURSTS};
    b.active() = 1;
    b.meshes() = 1 + (data[13] >> 2 & 31); // past the record's 16 at times
    for (uint32_t i = 0; i < 9; i++)
        b.matrix()[i] = i % 4 == 0 ? 4096 : 0;
    for (uint32_t j = 0; j < DBR_PARTICLES; j++)
        b.relative()[3 * j + 2] = int32_t(int8_t(data[8 + j])) * 16;
    b.captured(0).node() = NODE;
    b.captured(0).position()[2] = int32_t(int16_t(u16(data + 14)));
    b.captured(0).value() = data[13] & 3u;
}

void setup_once()
{
    static bool done;
    if (done)
        return;
    done = true;
    rt_mem_reserve();
    const int32_t identity[9] = {4096, 0, 0, 0, 4096, 0, 0, 0, 4096};
    for (uint32_t i = 0; i < 9; i++)
        g_wr32(MATS + 4 * i, uint32_t(identity[i]));
    // Pages 0 and 1 exist (1 keyed and lit); every other page names nothing.
    for (uint32_t p = 0; p < 2; p++) {
        const uint32_t e = EN_TEXTURE_PAGES + 48 * p;
        g_wr32(e, TEXELS);
        g_wr32(e + 4, 64);
        g_wr32(e + 8, 64);
        g_wr32(e + 16, p);
        g_wr32(e + 20, p);
    }
    // A point light and a shimmer light.
    const float pos[3] = {0, 0, 300}, intensity = 50;
    for (uint32_t i = 0; i < 2; i++) {
        const light_record l = guest::element<light_record>(PL_LIGHT_TABLE, int32_t(i));
        l.kind() = uint8_t(i);
        l.on_a() = 1;
        l.on_b() = 1;
        l.lights_polygons() = 1;
        l.x() = pos[0];
        l.y() = pos[1];
        l.z() = pos[2];
        l.intensity() = intensity;
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size < 16 || size > 0x10000)
        return 0;
    setup_once();
    g_fill(DATA, 0, 0x10000 + 64);
    g_write(DATA, data, size);
    const uint32_t flags = data[12];
    g_wr32(NODE + DN_ID, u16(data + 6));
    g_wr32(NODE + DM_VERTS, DATA + u16(data));
    g_wr32(NODE + DM_SECOND, DATA + u16(data));
    g_wr32(NODE + DM_POLYS, DATA + u16(data + 2));
    g_wr32(NODE + DM_POLY_COUNT, u16(data + 4) & 0x3ff);
    g_wr32(NODE + DM_WORD, uint32_t(data[8] | data[9] << 8 | data[10] << 16 | data[11] << 24));
    g_wr32(INST, NODE);
    g_wr32(INST + 12, uint32_t(int32_t(int16_t(u16(data + 14)))));
    g_wr32(INST + 16, data[13] & 3);
    g_wr32(INST + 20, flags & 8 ? 0 : OWNER);
    g_wr16(OWNER + 0x164, uint16_t(flags & 0x20 ? 3 : 0));

    auto c = std::make_unique<poly_ctx>();
    c->view_sx = c->view_sy = 320;
    c->proj_factor = c->fog_factor = 1.0;
    c->far_depth = 20000;
    c->fog_all = flags & 1;
    c->fog_unit = 100;
    c->light_terms_on = flags & 2;
    c->tex_limit_on = flags & 4;
    c->tex_limit = 500;
    c->draw_viewer = 1;
    c->viewer = 0;
    c->draw_on_request = flags & 0x10;
    c->pixel_format = 1;
    g_read(PL_LIGHT_TABLE, c->lights, sizeof c->lights);
    c->proj = {10752, 8192, 10240, 10240};
    c->packet = PACKETS;
    c->packet_limit = PACKETS + PACKET_ROOM;
    c->ot_insert = count_insert;
    c->ot_link = count_link;
    c->d3d = flags & 0x40;
    c->mask = c->d3d ? 0x39f : 7;
    inserted = 0;
    if (flags & 0x80) {
        burst(data);
        g_fill(OWNER, 0, 0x60);
        const scene_object owner{OWNER};
        owner.transform()[0] = 4096;
        owner.transform()[4] = 4096;
        owner.transform()[8] = 4096;
        en_poly_debris(c.get(), DB_BURSTS, OWNER);
    } else {
        en_poly_render(c.get(), INST, 1, MATS);
    }
    if (c->packet > c->packet_limit)
        __builtin_trap();
    return 0;
}
