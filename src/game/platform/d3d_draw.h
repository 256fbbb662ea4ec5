// The Direct3D road's drawing: each primitive packet becomes transformed
// vertices and one DrawPrimitive, with the render states it needs sent only
// when they differ from the cached ones. Works on a context built per call
// and reaches the device through a two-entry table of operations.
#pragma once
#include "game/engine/texture_pages.h"
#include "game/platform/d3d_device.h"

#include <cstdint>

// The cached render states (guest block, also kept by the device set-up).
constexpr uint32_t PF_D3D_STATES = PF_D3D_STATE_BLOCK;
// The page whose texture handle is set, 0x7fff for none.
constexpr uint32_t PF_D3D_TEXTURE_CACHE = 0x4e86b0, PF_D3D_NO_TEXTURE = 0x7fff;
constexpr guest::ref<uint32_t> THE_TEXTURE_CACHE{PF_D3D_TEXTURE_CACHE};
// The 512 Direct3D texture records, the texture-page table right behind them.
constexpr uint32_t PF_D3D_TEXTURES = EN_D3D_TEXTURES, PF_D3D_PAGES = EN_TEXTURE_PAGES, PF_D3D_PAGE_SIZE = 48;
// Where a page's size lies, for the tools that make pages (the drawing reads
// pages through texture_page).
constexpr uint32_t PAGE_WIDTH = 4, PAGE_HEIGHT = 8;
constexpr uint32_t PF_D3D_OT_ENTRIES = 4096;

// Render states and primitive kinds of Direct3D.
enum : uint32_t {
    D3DRS_TEXTUREHANDLE = 1, D3DRS_SHADEMODE = 9, D3DRS_TEXTUREMAG = 17, D3DRS_TEXTUREMIN = 18,
    D3DRS_SRCBLEND = 19, D3DRS_DESTBLEND = 20, D3DRS_ALPHABLENDENABLE = 27,
};
enum : uint32_t { D3DPT_LINESTRIP = 3, D3DPT_TRIANGLEFAN = 6, D3DVT_TLVERTEX = 3 };

// A transformed-and-lit vertex as DrawPrimitive takes it.
struct d3d_vertex {
    float x, y, z, rhw;
    uint32_t colour, specular;
    float u, v;
};
static_assert(sizeof(d3d_vertex) == 32);

// draw: the vertices as host copies, and their guest address when they lie
// in guest memory already (0 when they were built here).
struct d3d_be {
    uint32_t context;
    uint32_t (*srs)(uint32_t device, uint32_t state, uint32_t value);
    uint32_t (*draw)(uint32_t device, uint32_t type, uint32_t vertex_type, const d3d_vertex* v, uint32_t at,
                     uint32_t count, uint32_t flags);
};
extern const d3d_be s_d3d_be;

struct d3d_draw_context {
    uint32_t device;
    uint32_t texture_cache; // guest addresses of the caches and tables
    uint32_t states;
    uint32_t textures;
    const d3d_be* be;
};

// The context for the display object at `display`.
d3d_draw_context pf_d3d_context(uint32_t display, const d3d_be* be = &s_d3d_be);

uint32_t d3d_draw_prim(d3d_draw_context* c, uint32_t packet);
uint32_t d3d_draw_ot(d3d_draw_context* c, uint32_t table);
uint32_t d3d_set_blend(d3d_draw_context* c, uint32_t mode);
uint32_t d3d_set_filter(d3d_draw_context* c, uint32_t filter);
