/*
 * Brings up Direct3D on a display object and brackets its frames. The order is d3d_init, which
 * fetches the interface and resets the render-state block, then d3d_device_create, which makes the
 * device, reads its capabilities, sets the viewport and then applies the states and creates the
 * materials. After that each frame runs between d3d_begin_scene and d3d_end_scene. Interfaces and
 * handles are kept in the display object, capabilities in globals, and descriptions passed to
 * Direct3D are built in the scratch memory at cb->frame, which the next description overwrites.
 */
#include "game/platform/d3d_device.h"

#include "game/engine/calls.h"
#include "game/engine/texture_pages.h"
#include "game/platform/d3d_texture_pages.h"
#include "game/platform/display.h"
#include "host/runtime/game_functions.h"

namespace {

constexpr uint32_t IID_D3D2 = 0x4e5564;
// The game's constants of the viewport's clip space and the background's colour scale.
constexpr guest::ref<double> K1_CLIP_HEIGHT{0x4e36a5}, K3_COLOUR{0x4e36b1};
constexpr guest::ref<float> K2_CLIP_Y{0x4e36ad};
constexpr uint32_t LIGHTSTATE_MATERIAL = 1;
constexpr uint32_t E_FAIL = 0x80004005;

// These are Direct3D's own render-state numbers and go to the device unchanged, so they cannot be
// renumbered.
enum : uint32_t {
    RS_ANTIALIAS = 2, RS_PERSPECTIVE = 4, RS_Z = 7, RS_FILL = 8, RS_SHADE = 9, RS_Z_WRITE = 14, RS_MAG = 17,
    RS_MIN = 18, RS_TEXTURE_BLEND = 21, RS_CULL = 22, RS_Z_FUNC = 23, RS_DITHER = 26, RS_ALPHA_BLEND = 27,
    RS_SPECULAR = 29, RS_COLOUR_KEY = 41,
};

} // namespace

uint32_t d3d_init(const rt_callbacks* cb, uint32_t d)
{
    const render_state_block b = THE_RENDER_STATES;
    // Fields without a default below, such as z_enable, z_write and blend_on, start at 0 because
    // of this fill, so it has to come first.
    g_fill(b.address(), 0, render_state_block::size);
    // In Direct3D's numbering these ask for flat shading, solid fill, a less-or-equal depth test,
    // modulate-alpha texture blending and linear filtering.
    const struct {
        guest::ref<uint32_t> at;
        uint32_t value;
    } defaults[] = {{b.shade(), 1},  {b.fill(), 3},          {b.dither(), 1}, {b.perspective(), 1},
                    {b.z_func(), 4}, {b.texture_blend(), 4}, {b.filter(), 2}, {b.filter_cache(), 1}};
    for (const auto& k : defaults)
        k.at = k.value;
    const display_object display(d);
    // A zero viewport later means not yet created: apply_render_states and
    // d3d_set_background_color both test for it.
    for (const guest::ref<uint32_t>& f : {display.d3d(), display.device(), display.viewport(), display.extra()})
        f = 0;
    // On success the query writes the new interface into the display's d3d field; the caller gets
    // the result code.
    return en_call(cb, gf::IDirectDraw__QueryInterface, display_object(d).ddraw2(), IID_D3D2, display_object(d).d3d().address());
}

uint32_t d3d_get_device_caps(const rt_callbacks* cb, uint32_t d, uint32_t base)
{
    // The memory at base must hold two records of 204 bytes: hardware at base, software at base +
    // 204.
    const D3DDEVICEDESC hw(base), sw = hw.next();
    for (const D3DDEVICEDESC& desc : {hw, sw}) {
        g_fill(desc.address(), 0, D3DDEVICEDESC::size);
        // GetCaps needs the size filled in, and the fill above has just cleared it.
        desc.dwSize() = D3DDEVICEDESC::size;
    }
    const uint32_t r = en_call(cb, gf::dev_get_caps, display_object(d).device(), hw.address(), sw.address());
    // On failure the capability globals keep their former values.
    if (r != 0)
        return r;
    // A colour model of 0 in the hardware record means no hardware device, so the limits and bits
    // below come from the software record.
    const bool hardware = hw.dcmColorModel() != 0;
    const D3DDEVICEDESC c = hardware ? hw : sw;
    const D3DPRIMCAPS tri = c.dpcTriCaps();
    d3d_hardware = hardware ? 1 : 0;
    // The masked words keep the bit itself, here 0x20 or 0, not 1 or 0, so test them for nonzero.
    tex_square_only = tri.dwTextureCaps() & 0x20;
    tex_max_width = c.dwMaxTextureWidth();
    tex_max_height = c.dwMaxTextureHeight();
    tex_min_width = c.dwMinTextureWidth();
    tex_min_height = c.dwMinTextureHeight();
    d3d_nonlocal_textures = c.dwDevCaps() & 0x1000;
    d3d_stipple_alpha = tri.dwShadeCaps() & 0x2000;
    d3d_flat_alpha = tri.dwShadeCaps() & 0x1000;
    d3d_gouraud_alpha = tri.dwShadeCaps() & 0x4000;
    d3d_no_z_hsr = tri.dwRasterCaps() & 0x8000;
    return 0;
}

uint32_t d3d_device_create(const rt_callbacks* cb, uint32_t d)
{
    // The device comes first because the capability query and the viewport attachment below both
    // use it.
    en_call(cb, gf::d3d_create_device, display_object(d).d3d(), display_object(d).device_id().address(), display_object(d).draw(), display_object(d).device().address());
    d3d_get_device_caps(cb, d, PF_D3D_CAPS);
    en_call(cb, gf::d3d_create_viewport, display_object(d).d3d(), display_object(d).viewport().address(), 0);
    en_call(cb, gf::dev_add_viewport, display_object(d).device(), display_object(d).viewport());
    const D3DVIEWPORT2 vp(cb->frame);
    const int32_t width = int32_t(display_object(d).width()), height = int32_t(display_object(d).height());
    // K1 is a double, so nothing is cut off by integer division: 640 by 480 gives 0.75 times K1.
    const double clip_height = K1_CLIP_HEIGHT.get() * height / width;
    g_fill(vp.address(), 0, D3DVIEWPORT2::size);
    vp.dwSize() = D3DVIEWPORT2::size;
    vp.dwWidth() = uint32_t(width);
    vp.dwHeight() = uint32_t(height);
    // Horizontally the clip space runs from -1 to 1 at any size; the vertical extent follows the
    // height-to-width ratio.
    vp.dvClipX() = -1.0f;
    vp.dvClipY() = float(double(K2_CLIP_Y.get()) * float(clip_height));
    vp.dvClipWidth() = 2.0f;
    vp.dvClipHeight() = float(clip_height);
    vp.dvMinZ() = 0.0f;
    vp.dvMaxZ() = 1.0f;
    // The viewport has to be attached to the device before this call and described before it is
    // made current. A failure in either step ends the set-up ahead of states and materials.
    uint32_t r = en_call(cb, gf::vp_set_viewport2, display_object(d).viewport(), vp.address());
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
    // The scene is lit with the white material, whose handle create_materials stores, so that must
    // have run before.
    en_call(cb, gf::dev_set_light_state, display_object(d).device(), LIGHTSTATE_MATERIAL, display_object(d).white_handle());
    return en_call(cb, gf::dev_begin_scene, display_object(d).device());
}

uint32_t d3d_end_scene(const rt_callbacks* cb, uint32_t d)
{
    return en_call(cb, gf::dev_end_scene, display_object(d).device());
}

uint32_t apply_render_states(const rt_callbacks* cb, uint32_t d)
{
    // Without a viewport the device is left untouched and 1 is returned.
    if (!display_object(d).viewport())
        return 1;
    const uint32_t device = display_object(d).device();
    const render_state_block b = THE_RENDER_STATES;
    // Opens a scene of its own. Scenes do not nest, so do not call this between d3d_begin_scene
    // and d3d_end_scene.
    const uint32_t r = en_call(cb, gf::dev_begin_scene, device);
    if (r != 0)
        return r;
    auto set = [&](uint32_t state, uint32_t value) { en_call(cb, gf::dev_set_render_state, device, state, value); };
    const struct {
        uint32_t state;
        guest::ref<uint32_t> at;
    } from_block[] = {{RS_SHADE, b.shade()},     {RS_PERSPECTIVE, b.perspective()}, {RS_Z, b.z_enable()},
                      {RS_Z_WRITE, b.z_write()}, {RS_Z_FUNC, b.z_func()},           {RS_FILL, b.fill()},
                      {RS_DITHER, b.dither()},   {RS_SPECULAR, b.specular()},       {RS_ANTIALIAS, b.antialias()}};
    // The refs are read here, so the block's present values are sent. Of the states after the
    // loop, cull mode 1 means no culling, and one filter value serves both magnifying and
    // minifying.
    for (const auto& k : from_block)
        set(k.state, k.at);
    set(RS_CULL, 1);
    set(RS_MAG, b.filter());
    set(RS_MIN, b.filter());
    set(RS_TEXTURE_BLEND, b.texture_blend());
    set(RS_ALPHA_BLEND, b.blend_on());
    // Textures with alpha need no colour key.
    set(RS_COLOUR_KEY, d3d_texture_of(0).alpha_bits() <= 0 ? 1 : 0);
    return en_call(cb, gf::dev_end_scene, device);
}

uint32_t create_materials(const rt_callbacks* cb, uint32_t d)
{
    // Must precede the colour call below, which returns E_FAIL while there is no background
    // material.
    uint32_t r = en_call(cb, gf::d3d_create_material, display_object(d).d3d(), display_object(d).background_material().address(), 0);
    if (r != 0)
        return r;
    const uint32_t fog = en_call(cb, gf::fog_get_color);
    // The fog colour is split as 0xRRGGBB: 0x204060 gives 32, 64 and 96.
    d3d_set_background_color(cb, d, fog >> 16 & 0xff, fog >> 8 & 0xff, fog & 0xff);
    // The handle's slot lies 80 bytes into the frame, just past the space of one material record.
    // It is needed only to set the background; the white handle is kept in the display instead.
    const guest::ref<uint32_t> handle(D3DMATERIAL(cb->frame).next().address());
    handle = 0;
    en_call(cb, gf::mat_get_handle, display_object(d).background_material(), display_object(d).device(), handle.address());
    en_call(cb, gf::vp_set_background, display_object(d).viewport(), handle);
    r = en_call(cb, gf::d3d_create_material, display_object(d).d3d(), display_object(d).white_material().address(), 0);
    if (r != 0)
        return r;
    const D3DMATERIAL m(cb->frame);
    g_fill(m.address(), 0, D3DMATERIAL::size);
    m.dwSize() = D3DMATERIAL::size;
    // Three components only, so alpha stays 0 from the fill, as do specular and power.
    for (uint32_t i = 0; i < 3; i++) {
        m.diffuse()[i] = 1.0f;
        m.ambient()[i] = 1.0f;
    }
    m.dwRampSize() = 16;
    en_call(cb, gf::mat_set_material, display_object(d).white_material(), m.address());
    en_call(cb, gf::mat_get_handle, display_object(d).white_material(), display_object(d).device(), display_object(d).white_handle().address());
    return 0;
}

uint32_t d3d_set_background_color(const rt_callbacks* cb, uint32_t d, uint32_t red, uint32_t green,
                                      uint32_t blue)
{
    // A missing material is an error, but a missing viewport returns 0 with nothing changed.
    if (!display_object(d).background_material())
        return E_FAIL;
    if (!display_object(d).viewport())
        return 0;
    const double k3 = K3_COLOUR.get();
    const D3DMATERIAL m(cb->frame);
    g_fill(m.address(), 0, D3DMATERIAL::size);
    m.dwSize() = D3DMATERIAL::size;
    // Each channel is cut to its low byte before scaling, so 0x1ff counts as 255. Ambient stays 0
    // from the fill.
    m.diffuse()[0] = float(k3 * (red & 0xff));
    m.diffuse()[1] = float(k3 * (green & 0xff));
    m.diffuse()[2] = float(k3 * (blue & 0xff));
    m.dwRampSize() = 1;
    return en_call(cb, gf::mat_set_material, display_object(d).background_material(), m.address());
}
