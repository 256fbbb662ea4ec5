#include "game/platform/d3d_device.h"

#include "game/engine/calls.h"
#include "game/engine/texture_pages.h"
#include "game/platform/d3d_texture_pages.h"
#include "game/platform/display.h"
#include "host/runtime/game_functions.h"

#include <cstring>

namespace {

constexpr uint32_t IID_D3D2 = 0x4e5564;
// The game's constants of the viewport's clip space and the background's colour scale.
constexpr uint32_t K1_CLIP_HEIGHT = 0x4e36a5, K2_CLIP_Y = 0x4e36ad, K3_COLOUR = 0x4e36b1;
constexpr uint32_t TEXTURE0_ALPHA_BITS = EN_D3D_TEXTURES + 4;

// D3DDEVICEDESC and its triangle capabilities.
constexpr uint32_t DD_COLOUR_MODEL = 8, DD_DEV_CAPS = 12, DD_TRI_CAPS = 100, PC_RASTER = 8, PC_SHADE = 28,
                   PC_TEXTURE = 32, DD_MIN_TEX_W = 172, DD_MIN_TEX_H = 176, DD_MAX_TEX_W = 180, DD_MAX_TEX_H = 184;
// D3DVIEWPORT2 and D3DMATERIAL.
constexpr uint32_t VP_SIZE = 44, MAT_SIZE = 80, MAT_DIFFUSE = 4, MAT_AMBIENT = 20, MAT_RAMP = 76;
constexpr uint32_t LIGHTSTATE_MATERIAL = 1;
constexpr uint32_t E_FAIL = 0x80004005;

enum : uint32_t {
    RS_ANTIALIAS = 2, RS_PERSPECTIVE = 4, RS_Z = 7, RS_FILL = 8, RS_SHADE = 9, RS_Z_WRITE = 14, RS_MAG = 17,
    RS_MIN = 18, RS_TEXTURE_BLEND = 21, RS_CULL = 22, RS_Z_FUNC = 23, RS_DITHER = 26, RS_ALPHA_BLEND = 27,
    RS_SPECULAR = 29, RS_COLOUR_KEY = 41,
};

void put_float(uint32_t a, float f)
{
    uint32_t w;
    memcpy(&w, &f, 4);
    g_wr32(a, w);
}

template <class T>
T game_constant(uint32_t a)
{
    T v{};
    g_get(a, v);
    return v;
}

} // namespace

uint32_t d3d_init(const rt_callbacks* cb, uint32_t d)
{
    const uint32_t b = PF_D3D_STATE_BLOCK;
    g_fill(b, 0, PF_D3D_STATE_BYTES);
    const struct {
        uint32_t at, value;
    } defaults[] = {{RSB_SHADE, 1},           {RSB_FILL, 3},          {RSB_DITHER, 1}, {RSB_PERSPECTIVE, 1},
                    {RSB_Z_FUNC, 4},          {RSB_TEXTURE_BLEND, 4}, {RSB_FILTER, 2}, {RSB_FILTER_CACHE, 1}};
    for (const auto& k : defaults)
        g_wr32(b + k.at, k.value);
    const display_object display(d);
    for (const guest::ref<uint32_t>& f : {display.d3d(), display.device(), display.viewport(), display.extra()})
        f = 0;
    return en_call(cb, gf::IDirectDraw__QueryInterface, display_object(d).ddraw2(), IID_D3D2, display_object(d).d3d().address());
}

uint32_t d3d_get_device_caps(const rt_callbacks* cb, uint32_t d, uint32_t base)
{
    const uint32_t hw = base, sw = base + PF_D3D_DESC_SIZE;
    for (uint32_t desc : {hw, sw}) {
        g_fill(desc, 0, PF_D3D_DESC_SIZE);
        g_wr32(desc, PF_D3D_DESC_SIZE);
    }
    const uint32_t r = en_call(cb, gf::dev_get_caps, display_object(d).device(), hw, sw);
    if (r != 0)
        return r;
    const bool hardware = g_rd32(hw + DD_COLOUR_MODEL) != 0;
    const uint32_t c = hardware ? hw : sw, tri = c + DD_TRI_CAPS;
    g_wr32(PF_D3D_HARDWARE, hardware ? 1 : 0);
    g_wr32(PF_TEX_SQUARE_ONLY, g_rd32(tri + PC_TEXTURE) & 0x20);
    g_wr32(PF_TEX_MAX_W, g_rd32(c + DD_MAX_TEX_W));
    g_wr32(PF_TEX_MAX_H, g_rd32(c + DD_MAX_TEX_H));
    g_wr32(PF_TEX_MIN_W, g_rd32(c + DD_MIN_TEX_W));
    g_wr32(PF_TEX_MIN_H, g_rd32(c + DD_MIN_TEX_H));
    g_wr32(PF_D3D_NONLOCAL, g_rd32(c + DD_DEV_CAPS) & 0x1000);
    g_wr32(PF_D3D_STIPPLE_ALPHA, g_rd32(tri + PC_SHADE) & 0x2000);
    g_wr32(PF_D3D_FLAT_ALPHA, g_rd32(tri + PC_SHADE) & 0x1000);
    g_wr32(PF_D3D_GOURAUD_ALPHA, g_rd32(tri + PC_SHADE) & 0x4000);
    g_wr32(PF_D3D_NO_Z_HSR, g_rd32(tri + PC_RASTER) & 0x8000);
    return 0;
}

uint32_t d3d_device_create(const rt_callbacks* cb, uint32_t d)
{
    en_call(cb, gf::d3d_create_device, display_object(d).d3d(), display_object(d).device_id().address(), display_object(d).draw(), display_object(d).device().address());
    d3d_get_device_caps(cb, d, PF_D3D_CAPS);
    en_call(cb, gf::d3d_create_viewport, display_object(d).d3d(), display_object(d).viewport().address(), 0);
    en_call(cb, gf::dev_add_viewport, display_object(d).device(), display_object(d).viewport());
    const uint32_t vp = cb->frame;
    const int32_t width = int32_t(display_object(d).width()), height = int32_t(display_object(d).height());
    const double clip_height = game_constant<double>(K1_CLIP_HEIGHT) * height / width;
    g_fill(vp, 0, VP_SIZE);
    g_wr32(vp, VP_SIZE);
    g_wr32(vp + 12, uint32_t(width));
    g_wr32(vp + 16, uint32_t(height));
    put_float(vp + 20, -1.0f);
    put_float(vp + 24, float(double(game_constant<float>(K2_CLIP_Y)) * float(clip_height)));
    put_float(vp + 28, 2.0f);
    put_float(vp + 32, float(clip_height));
    put_float(vp + 36, 0.0f);
    put_float(vp + 40, 1.0f);
    uint32_t r = en_call(cb, gf::vp_set_viewport2, display_object(d).viewport(), vp);
    if (r != 0)
        return r;
    r = en_call(cb, gf::dev_set_current_viewport, display_object(d).device(), display_object(d).viewport());
    if (r != 0)
        return r;
    en_call(cb, gf::d3d_apply_render_states, d);
    return en_call(cb, gf::d3d_create_materials, d);
}

uint32_t d3d_get_device(const rt_callbacks*, uint32_t d) { return display_object(d).device(); }

uint32_t d3d_begin_scene(const rt_callbacks* cb, uint32_t d)
{
    en_call(cb, gf::dev_set_light_state, display_object(d).device(), LIGHTSTATE_MATERIAL, display_object(d).white_handle());
    return en_call(cb, gf::dev_begin_scene, display_object(d).device());
}

uint32_t d3d_end_scene(const rt_callbacks* cb, uint32_t d)
{
    return en_call(cb, gf::dev_end_scene, display_object(d).device());
}

uint32_t apply_render_states(const rt_callbacks* cb, uint32_t d)
{
    if (!display_object(d).viewport())
        return 1;
    const uint32_t device = display_object(d).device(), b = PF_D3D_STATE_BLOCK;
    const uint32_t r = en_call(cb, gf::dev_begin_scene, device);
    if (r != 0)
        return r;
    auto set = [&](uint32_t state, uint32_t value) { en_call(cb, gf::dev_set_render_state, device, state, value); };
    const struct {
        uint32_t state, at;
    } from_block[] = {{RS_SHADE, RSB_SHADE},   {RS_PERSPECTIVE, RSB_PERSPECTIVE}, {RS_Z, RSB_Z},
                      {RS_Z_WRITE, RSB_Z_WRITE}, {RS_Z_FUNC, RSB_Z_FUNC},       {RS_FILL, RSB_FILL},
                      {RS_DITHER, RSB_DITHER}, {RS_SPECULAR, RSB_SPECULAR},     {RS_ANTIALIAS, RSB_ANTIALIAS}};
    for (const auto& k : from_block)
        set(k.state, g_rd32(b + k.at));
    set(RS_CULL, 1);
    set(RS_MAG, g_rd32(b + RSB_FILTER));
    set(RS_MIN, g_rd32(b + RSB_FILTER));
    set(RS_TEXTURE_BLEND, g_rd32(b + RSB_TEXTURE_BLEND));
    set(RS_ALPHA_BLEND, g_rd32(b + RSB_ALPHA_BLEND));
    // Textures with alpha need no colour key.
    set(RS_COLOUR_KEY, int32_t(g_rd32(TEXTURE0_ALPHA_BITS)) <= 0 ? 1 : 0);
    return en_call(cb, gf::dev_end_scene, device);
}

uint32_t create_materials(const rt_callbacks* cb, uint32_t d)
{
    uint32_t r = en_call(cb, gf::d3d_create_material, display_object(d).d3d(), display_object(d).background_material().address(), 0);
    if (r != 0)
        return r;
    const uint32_t fog = en_call(cb, gf::fog_get_color);
    d3d_set_background_color(cb, d, fog >> 16 & 0xff, fog >> 8 & 0xff, fog & 0xff);
    const uint32_t handle = cb->frame + MAT_SIZE;
    g_wr32(handle, 0);
    en_call(cb, gf::mat_get_handle, display_object(d).background_material(), display_object(d).device(), handle);
    en_call(cb, gf::vp_set_background, display_object(d).viewport(), g_rd32(handle));
    r = en_call(cb, gf::d3d_create_material, display_object(d).d3d(), display_object(d).white_material().address(), 0);
    if (r != 0)
        return r;
    const uint32_t m = cb->frame;
    g_fill(m, 0, MAT_SIZE);
    g_wr32(m, MAT_SIZE);
    for (uint32_t i = 0; i < 3; i++) {
        put_float(m + MAT_DIFFUSE + 4 * i, 1.0f);
        put_float(m + MAT_AMBIENT + 4 * i, 1.0f);
    }
    g_wr32(m + MAT_RAMP, 16);
    en_call(cb, gf::mat_set_material, display_object(d).white_material(), m);
    en_call(cb, gf::mat_get_handle, display_object(d).white_material(), display_object(d).device(), display_object(d).white_handle().address());
    return 0;
}

uint32_t d3d_set_background_color(const rt_callbacks* cb, uint32_t d, uint32_t red, uint32_t green,
                                      uint32_t blue)
{
    if (!display_object(d).background_material())
        return E_FAIL;
    if (!display_object(d).viewport())
        return 0;
    const double k3 = game_constant<double>(K3_COLOUR);
    const uint32_t m = cb->frame;
    g_fill(m, 0, MAT_SIZE);
    g_wr32(m, MAT_SIZE);
    put_float(m + MAT_DIFFUSE, float(k3 * (red & 0xff)));
    put_float(m + MAT_DIFFUSE + 4, float(k3 * (green & 0xff)));
    put_float(m + MAT_DIFFUSE + 8, float(k3 * (blue & 0xff)));
    g_wr32(m + MAT_RAMP, 1);
    return en_call(cb, gf::mat_set_material, display_object(d).background_material(), m);
}
