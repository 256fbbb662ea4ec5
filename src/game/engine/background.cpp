#include "game/engine/calls.h"
#include "game/engine/display.h"
#include "game/engine/pcx.h"
#include "game/engine/picture.h"
#include "host/runtime/game_files.h"
#include "host/runtime/game_functions.h"

#include <algorithm>
#include <vector>

namespace {

constexpr uint32_t DISPLAY_PRIMARY = 0xc8484c, DISPLAY_DRAW = 0xc84854;
constexpr uint32_t EN_SCREEN_PITCH = 0xa04670;
constexpr uint32_t DDSCAPS_SYSTEMMEMORY = 0x800, DDLOCK_WAIT = 1, DDBLT_WAIT = 0x1000000, DDBLT_KEYSRC = 0x8000,
                   DDERR_SURFACELOST = 0x887601c2;
constexpr uint32_t M_BLT = 20, M_LOCK = 100, M_RESTORE = 108, M_UNLOCK = 128;
constexpr uint32_t DESC_SIZE = 108, DESC_PITCH = 16, DESC_SURFACE = 36;
constexpr uint32_t INVALID_HANDLE = 0xffffffff;

// Bytes of the last file read into the shared buffer: the decoder stops there.
uint64_t buffer_size = 0;

struct surface_rows {
    uint32_t pixels, pitch;
};

void or_row(void* user, uint32_t row, const uint16_t* pixels, uint32_t width)
{
    const surface_rows* s = static_cast<const surface_rows*>(user);
    const uint32_t at = s->pixels + row * s->pitch;
    std::vector<uint16_t> line(width);
    g_read(at, line.data(), width * 2);
    for (uint32_t k = 0; k < width; k++)
        line[k] |= pixels[k];
    g_write(at, line.data(), width * 2);
}

void put_rect(uint32_t at, int32_t l, int32_t t, int32_t r, int32_t b)
{
    g_wr32(at, uint32_t(l));
    g_wr32(at + 4, uint32_t(t));
    g_wr32(at + 8, uint32_t(r));
    g_wr32(at + 12, uint32_t(b));
}

} // namespace

uint32_t picture_destroy(const rt_callbacks* cb, uint32_t picture)
{
    g_wr32(picture + PIC_CLASS, PIC_CLASS_TABLE);
    en_call_at(cb, g_rd32(PIC_CLASS_TABLE + PIC_SLOT_PREPARE), {picture});
    return picture;
}

uint32_t render_set_background(const rt_callbacks* cb, uint32_t picture, uint32_t name, uint32_t in_memory)
{
    const uint32_t table = g_rd32(picture + PIC_CLASS);
    en_call_at(cb, g_rd32(table + PIC_SLOT_PREPARE), {picture, table, name, in_memory});
    g_wr32(picture + PIC_WINDOW, en_call(cb, gf::main_window_get));
    g_wr32(EN_PCX_SHIFTS, en_call(cb, gf::display_pixel_mode) & 0xff ? EN_PCX_SHIFTS_565 : EN_PCX_SHIFTS_555);
    if (in_memory & 0xff) {
        g_wr32(picture + PIC_IMAGE, name ? name : EN_PCX_BUFFER);
    } else {
        const uint32_t size_at = cb->frame;
        const uint32_t h = en_call(cb, gf::file_open, name, size_at);
        if (h == INVALID_HANDLE)
            return 1;
        const uint32_t size = g_rd32(size_at);
        const uint32_t got = en_call(cb, gf::file_read, h, EN_PCX_BUFFER, size);
        en_call(cb, gf::close_handle, h);
        buffer_size = got;
        if (got < size)
            return 1;
        g_wr32(picture + PIC_IMAGE, EN_PCX_BUFFER);
    }
    en_call_at(cb, g_rd32(table + PIC_SLOT_SETUP), {picture, table});
    g_wr32(picture + PIC_COLOUR_KEY, 0);
    const uint32_t r = en_call(cb, gf::ddraw_create_surface, EN_DISPLAY, picture + PIC_SURFACE,
                               g_rd32(picture + PIC_WIDTH), g_rd32(picture + PIC_HEIGHT), DDSCAPS_SYSTEMMEMORY, 0);
    if (r)
        return r;
    en_call_at(cb, g_rd32(table + PIC_SLOT_DECODE), {picture, table});
    return 0;
}

uint32_t en_wg_image_setup(const rt_callbacks*, uint32_t picture)
{
    g_move(picture + PIC_HEADER, g_rd32(picture + PIC_IMAGE), PCX_HEADER);
    uint8_t header[PCX_HEADER];
    g_read(picture + PIC_HEADER, header, PCX_HEADER);
    pcx_info info;
    pcx_read_header(header, PCX_HEADER, &info);
    g_wr32(picture + PIC_WIDTH, uint32_t(info.width));
    g_wr32(picture + PIC_HEIGHT, uint32_t(info.height));
    g_wr32(picture + PIC_AREA, uint32_t(info.width * info.height));
    g_wr32(picture + PIC_BYTES, uint32_t(info.width * info.height * 2));
    return picture;
}

uint32_t pcx_to_surface(const rt_callbacks* cb, uint32_t picture)
{
    const uint32_t surface = g_rd32(picture + PIC_SURFACE);
    en_call(cb, gf::display_fill, EN_DISPLAY, en_call(cb, gf::gpu_rgb_to_16, 0, 0, 0) & 0xffff, surface);
    const uint32_t desc = cb->frame;
    g_fill(desc, 0, DESC_SIZE);
    g_wr32(desc, DESC_SIZE);
    const uint32_t r = en_method(cb, surface, M_LOCK, {0, desc, DDLOCK_WAIT, 0});
    if (r)
        return r;
    surface_rows rows = {g_rd32(desc + DESC_SURFACE), g_rd32(desc + DESC_PITCH)};
    g_wr32(picture + PIC_PIXELS, rows.pixels);
    g_wr32(picture + PIC_PITCH, rows.pitch);

    const uint32_t image = g_rd32(picture + PIC_IMAGE);
    // A file read into the shared buffer ends with what was read; other
    // images are bounded only by guest memory.
    const uint64_t size = image == EN_PCX_BUFFER ? buffer_size : g_room(image);
    const std::span<uint8_t> bytes = g_span(image, size);
    pcx_info info;
    bool whole = false;
    if (pcx_read_header(bytes.data(), bytes.size(), &info)) {
        // The picture's own size decides the rows, as the surface was made with it.
        info.width = int32_t(g_rd32(picture + PIC_WIDTH));
        info.height = int32_t(g_rd32(picture + PIC_HEIGHT));
        std::vector<int32_t> shifts(info.planes);
        const uint32_t table = g_rd32(EN_PCX_SHIFTS);
        for (uint32_t j = 0; j < info.planes; j++)
            shifts[j] = int32_t(g_rd32(table + 4 * j));
        whole = pcx_decode(bytes.data(), bytes.size(), info, shifts, or_row, &rows) >= uint32_t(std::max(info.height, 0));
    }
    // The rows the file holds are shown; a file that ends before its header's
    // last row is told of once (an empty one has been by its load).
    if (!whole && size != 0)
        rt_file_unread_at(image, RT_FILE_SHORT);
    en_method(cb, surface, M_UNLOCK, {0});
    return 0;
}

uint32_t background_blit(const rt_callbacks* cb, uint32_t picture, uint32_t x, uint32_t y, uint32_t surface)
{
    if (x == 0xffffffff)
        x = g_rd32(picture + PIC_BLIT_X);
    else
        g_wr32(picture + PIC_BLIT_X, x);
    if (y == 0xffffffff)
        y = g_rd32(picture + PIC_BLIT_Y);
    else
        g_wr32(picture + PIC_BLIT_Y, y);
    if (surface == 0)
        surface = g_rd32(DISPLAY_DRAW);
    const uint32_t screen = cb->frame, pic = screen + 16, source = screen + 32, point = screen + 48;
    en_win(cb, "SetRect", {screen, 0, 0, en_call(cb, gf::screen_get_width), en_call(cb, gf::screen_get_height)});
    if (surface == g_rd32(DISPLAY_PRIMARY)) {
        g_wr32(point, x);
        g_wr32(point + 4, y);
        en_win(cb, "ClientToScreen", {g_rd32(picture + PIC_WINDOW), point});
        const uint32_t sx = g_rd32(point), sy = g_rd32(point + 4);
        en_win(cb, "OffsetRect", {screen, sx - x, sy - y});
        x = sx;
        y = sy;
    }
    en_win(cb, "SetRect", {pic, x, y, x + g_rd32(picture + PIC_WIDTH), y + g_rd32(picture + PIC_HEIGHT)});
    en_win(cb, "IntersectRect", {pic, pic, screen});
    const int32_t l = int32_t(g_rd32(pic)), t = int32_t(g_rd32(pic + 4)), r = int32_t(g_rd32(pic + 8)),
                  b = int32_t(g_rd32(pic + 12));
    if ((l | t | r | b) == 0)
        return 1;
    put_rect(source, l - int32_t(x), t - int32_t(y), r - int32_t(x), b - int32_t(y));
    const uint32_t own = g_rd32(picture + PIC_SURFACE);
    const uint32_t flags = DDBLT_WAIT | (g_rd32(picture + PIC_COLOUR_KEY) ? DDBLT_KEYSRC : 0);
    if (en_method(cb, surface, M_BLT, {pic, own, source, flags, 0}) == DDERR_SURFACELOST)
        en_method(cb, own, M_RESTORE);
    return 0;
}

uint32_t screen_rect_outline(const rt_callbacks* cb, uint32_t red, uint32_t green, uint32_t blue)
{
    const int32_t x0 = int32_t(g_rd32(EN_SCREEN_RECT)), x1 = int32_t(g_rd32(EN_SCREEN_RECT + 4)),
                  y0 = int32_t(g_rd32(EN_SCREEN_RECT + 8)), y1 = int32_t(g_rd32(EN_SCREEN_RECT + 12));
    if (x0 == 0)
        return 0;
    en_call(cb, gf::display_lock_whole);
    const uint16_t colour = uint16_t(en_call(cb, gf::gpu_rgb_to_16, red, green, blue));
    const uint32_t pixels = g_rd32(EN_SCREEN_PTR);
    const int64_t pitch = g_rd32(EN_SCREEN_PITCH) / 2;
    const int64_t width = en_call(cb, gf::screen_get_width), height = en_call(cb, gf::screen_get_height);
    // Points off the locked display are left alone, whatever the rectangle.
    auto put = [&](int64_t x, int64_t y) {
        if (x >= 0 && y >= 0 && x < width && x < pitch && y < height)
            g_wr16(pixels + uint32_t((y * pitch + x) * 2), colour);
    };
    for (int64_t x = x0 - 1; x <= x1; x++)
        put(x, y0 - 1);
    for (int64_t y = y0 - 1; y <= y1; y++)
        put(x1 + 1, y);
    for (int64_t x = x1 + 1; x >= x0; x--)
        put(x, y1 + 1);
    for (int64_t y = y1 + 1; y >= y0; y--)
        put(x0 - 1, y);
    en_call(cb, gf::display_unlock_whole);
    return 0;
}
