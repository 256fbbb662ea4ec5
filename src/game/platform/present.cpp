/*
 * Puts the draw surface on the primary surface, and clears the draw surface to the fog colour by a
 * DirectDraw fill or by Direct3D fans. Each function reads the guest's display object and builds
 * the rectangles, descriptions or vertices it passes on in guest memory at cb->frame, because the
 * called routines take guest addresses. The result of the last drawing call is handed back.
 */
#include "game/platform/present.h"

#include "game/engine/calls.h"
#include "game/engine/win32_records.h"
#include "game/platform/d3d_draw.h"
#include "game/platform/display.h"
#include "host/runtime/game_functions.h"

#include <cstring>

namespace {

constexpr uint32_t LOCK_WAIT = 1;
// The present's frame: its rectangle, then the description of the lock.
constexpr uint32_t S_RECT = 0, S_DESC = 16;

constexpr uint32_t SHADE_FLAT = 1, BLEND_MODE = 3;
constexpr uint32_t FAN_VERTICES = 4, SMALL_FANS = 10;
constexpr float FAR_Z = 10000.0f, SMALL_SIDE = 2.0f;

bool is_whole_screen(win32::rect r, uint32_t width, uint32_t height)
{
    // Right and bottom are exclusive, so a 640 by 480 screen matches {0, 0, 640, 480}.
    return r.left() == 0 && r.top() == 0 && uint32_t(r.right().get()) == width && uint32_t(r.bottom().get()) == height;
}

} // namespace

uint32_t ddraw_present_rect(const rt_callbacks* cb, uint32_t d, uint32_t rect)
{
    const uint32_t width = display_object(d).width(), height = display_object(d).height();
    const uint32_t area = cb->frame + S_RECT, desc = cb->frame + S_DESC;
    // The whole screen given as a rectangle is presented as no rectangle.
    const bool partial = rect && !is_whole_screen(win32::rect{rect}, width, height);
    // The area is filled in either way, since the blit used when no flip is possible needs a
    // rectangle even for the whole screen. It takes the 16 bytes before the lock description.
    if (partial)
        g_move(area, rect, 16);
    else
        en_win(cb, "SetRect", {area, 0, 0, width, height});
    const uint32_t primary = display_object(d).primary();
    // Without a primary surface there is nothing to present, and that counts as success.
    if (!primary)
        return 0;
    if (en_call(cb, gf::IDirectDrawSurface__IsLost, primary) == DDERR_SURFACELOST)
        en_call(cb, gf::display_restore, d);
    g_fill(desc, 0, DDSURFACEDESC::size);
    DDSURFACEDESC(desc).dwSize() = DDSURFACEDESC::size;
    // This result survives only when the present mode matches none of the branches below. A failed
    // lock is not unlocked.
    uint32_t r = en_call(cb, gf::IDirectDrawSurface__Lock, primary, 0, desc, LOCK_WAIT, 0);
    if (r == 0)
        r = en_call(cb, gf::IDirectDrawSurface__Unlock, primary, 0);
    const uint32_t draw = display_object(d).draw();
    auto blit = [&](uint32_t dest, uint32_t dest_rect, uint32_t source_rect) {
        return en_call(cb, gf::IDirectDrawSurface__Blt, dest, dest_rect, draw, source_rect, DDBLT_WAIT, 0);
    };
    const uint8_t mode = display_object(d).present_mode();
    if (mode == PRESENT_WINDOW) {
        // In a window the whole draw surface goes into the client rectangle; the caller's
        // rectangle plays no part.
        r = blit(primary, display_object(d).client().address(), 0);
    } else if (mode == PRESENT_BLIT) {
        r = blit(primary, 0, 0);
    } else if (mode == PRESENT_BLIT_FLIP || mode == PRESENT_FLIP) {
        // A flip exchanges whole surfaces, so a partial rectangle has to be blitted, from and to
        // the same place. Only PRESENT_BLIT_FLIP copies the draw surface to the back buffer before
        // flipping.
        if (display_object(d).flip_enable() && !partial) {
            if (mode == PRESENT_BLIT_FLIP)
                blit(display_object(d).back(), 0, 0);
            r = en_call(cb, gf::IDirectDrawSurface__Flip, primary, 0, DDFLIP_WAIT);
        } else {
            r = blit(primary, area, area);
        }
    }
    // The surfaces are restored for later calls, but this picture is not presented again and the
    // caller still gets DDERR_SURFACELOST.
    if (r == DDERR_SURFACELOST)
        en_call(cb, gf::display_restore, d);
    return r;
}

uint32_t ddraw_fill_rect_fog(const rt_callbacks* cb, uint32_t d, uint32_t rect)
{
    const uint32_t draw = display_object(d).draw();
    if (!draw)
        return PF_E_FAIL;
    // A colour fill writes the raw pixel value, so the 24-bit fog colour is first turned into a
    // 16-bit one.
    const uint32_t colour = en_call(cb, gf::gpu_rgb24_to_16, en_call(cb, gf::fog_get_color));
    const uint32_t fx = cb->frame;
    g_fill(fx, 0, DDBLTFX::size);
    DDBLTFX(fx).dwSize() = DDBLTFX::size;
    DDBLTFX(fx).dwFillColor() = colour;
    return en_call(cb, gf::IDirectDrawSurface__Blt, draw, rect, 0, 0, DDBLT_COLOURFILL_WAIT, fx);
}

uint32_t d3d_clear_fog(const rt_callbacks* cb, uint32_t d)
{
    const double margin = clear_margin;
    const float w = float(margin + double(display_object(d).width())), h = float(margin + double(display_object(d).height()));
    // The top byte is alpha, forced to opaque: 0x00123456 becomes 0xff123456.
    const uint32_t colour = en_call(cb, gf::fog_get_color) | 0xff000000u;
    const uint32_t v = cb->frame, device = display_object(d).device();
    // The corners run round the screen from the top left, so the fan's triangles 0-1-2 and 0-2-3
    // cover it without a gap.
    const float corners[FAN_VERTICES][2] = {{0, 0}, {w, 0}, {w, h}, {0, h}};
    d3d_vertex fan[FAN_VERTICES] = {};
    for (uint32_t i = 0; i < FAN_VERTICES; i++)
        fan[i] = {corners[i][0], corners[i][1], FAR_Z, 0.0f, colour, 0, 0.0f, 0.0f};
    g_write(v, fan, sizeof fan);
    // The cached texture and shade mode must change together with the device's, or a later
    // comparison with them would be wrong.
    THE_TEXTURE_CACHE = PF_D3D_NO_TEXTURE;
    en_call(cb, gf::dev_set_render_state, device, D3DRS_TEXTUREHANDLE, 0);
    if (THE_RENDER_STATES.shade() != SHADE_FLAT) {
        THE_RENDER_STATES.shade() = SHADE_FLAT;
        en_call(cb, gf::dev_set_render_state, device, D3DRS_SHADEMODE, SHADE_FLAT);
    }
    en_call(cb, gf::d3d_set_blend, d, BLEND_MODE);
    uint32_t r = en_call(cb, gf::device_draw_primitive, device, D3DPT_TRIANGLEFAN, D3DVT_TLVERTEX, v, FAN_VERTICES, 0);
    // Then ten small fans in the corner, as the game draws them.
    fan[1].x = fan[2].x = fan[2].y = fan[3].y = SMALL_SIDE;
    // The draw call reads the vertices from guest memory, so the changed corners, now (0,0),
    // (2,0), (2,2) and (0,2), must be written there again.
    g_write(v, fan, sizeof fan);
    for (uint32_t i = 0; i < SMALL_FANS; i++)
        r = en_call(cb, gf::device_draw_primitive, device, D3DPT_TRIANGLEFAN, D3DVT_TLVERTEX, v, FAN_VERTICES, 0);
    return r;
}
