/*
 * Loads a PCX picture into a DirectDraw surface, blits it clipped to the screen, and outlines a
 * rectangle on the locked display. render_set_background keeps a fixed order: image bytes, size, a
 * surface of that size, then decoding. The picture is a guest object whose class table supplies
 * the prepare, setup and decode steps. buffer_size and pcx_shifts are shared state that the load
 * sets and pcx_to_surface reads, so a picture in the shared buffer has to be decoded before
 * another file replaces it.
 */
#include "game/engine/calls.h"
#include "game/engine/display.h"
#include "game/engine/pcx.h"
#include "game/engine/picture.h"
#include "game/engine/win32_records.h"
#include "host/dx/dx_service.h"
#include "host/runtime/game_files.h"
#include "host/runtime/game_functions.h"

#include <algorithm>
#include <vector>

namespace {

constexpr uint32_t DDSCAPS_SYSTEMMEMORY = 0x800, DDLOCK_WAIT = 1, DDBLT_KEYSRC = 0x8000;
// Byte offsets into the surface's method table, four bytes a slot: Blt is slot 5, at 20.
constexpr uint32_t M_BLT = 20, M_LOCK = 100, M_RESTORE = 108, M_UNLOCK = 128;
constexpr uint32_t INVALID_HANDLE = 0xffffffff;

// Bytes of the last file read into the shared buffer: the decoder stops there.
uint64_t buffer_size = 0;

struct surface_rows {
    uint32_t pixels, pitch;
};

// ORs the row into what the surface already holds, so the surface must be black beforehand;
// pcx_to_surface fills it for that reason. user is a surface_rows, with its pitch in bytes.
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

void put_rect(win32::rect at, int32_t l, int32_t t, int32_t r, int32_t b)
{
    at.left() = l;
    at.top() = t;
    at.right() = r;
    at.bottom() = b;
}

} // namespace

uint32_t picture_destroy(const rt_callbacks* cb, uint32_t picture)
{
    // The table is replaced before the call, so the picture carries PICTURE_CLASS while that
    // class's prepare step runs, not its former class.
    picture_object(picture).class_table() = PICTURE_CLASS.address();
    en_call_at(cb, PICTURE_CLASS.prepare(), {picture});
    return picture;
}

uint32_t render_set_background(const rt_callbacks* cb, uint32_t picture, uint32_t name, uint32_t in_memory)
{
    const picture_object p{picture};
    const uint32_t table = p.class_table();
    en_call_at(cb, picture_class(table).prepare(), {picture, table, name, in_memory});
    p.window() = en_call(cb, gf::main_window_get);
    // The shifts must match the display's 16-bit format, 565 or 555; only the low byte of the mode
    // is tested.
    pcx_shifts = en_call(cb, gf::display_pixel_mode) & 0xff ? EN_PCX_SHIFTS_565 : EN_PCX_SHIFTS_555;
    if (in_memory & 0xff) {
        // For an image in memory, name is its address, and 0 stands for the shared buffer.
        p.image() = name ? name : EN_PCX_BUFFER;
    } else {
        const guest::ref<uint32_t> size_at{cb->frame};
        const uint32_t h = en_call(cb, gf::file_open, name, size_at.address());
        if (h == INVALID_HANDLE)
            return 1;
        const uint32_t size = size_at;
        const uint32_t got = en_call(cb, gf::file_read, h, EN_PCX_BUFFER, size);
        en_call(cb, gf::close_handle, h);
        // Recorded before the length check, so the bound fits the buffer's contents even when a
        // short read ends the load.
        buffer_size = got;
        if (got < size)
            return 1;
        p.image() = EN_PCX_BUFFER;
    }
    // Setup runs after image is set and before the surface is created, since width and height must
    // hold the picture's size by then.
    en_call_at(cb, picture_class(table).setup(), {picture, table});
    p.colour_key() = 0;
    const uint32_t r = en_call(cb, gf::ddraw_create_surface, EN_DISPLAY, p.surface().address(), p.width(), p.height(),
                               DDSCAPS_SYSTEMMEMORY, 0);
    if (r)
        return r;
    en_call_at(cb, picture_class(table).decode(), {picture, table});
    return 0;
}

uint32_t en_wg_image_setup(const rt_callbacks*, uint32_t picture)
{
    const picture_object p{picture};
    const uint32_t header_at = p.header().address();
    g_move(header_at, p.image(), PCX_HEADER);
    uint8_t header[PCX_HEADER];
    g_read(header_at, header, PCX_HEADER);
    pcx_info info;
    pcx_read_header(header, PCX_HEADER, &info);
    p.width() = uint32_t(info.width);
    p.height() = uint32_t(info.height);
    p.area() = uint32_t(info.width * info.height);
    // Two bytes a pixel: 640 by 480 gives an area of 307200 and 614400 bytes.
    p.bytes() = uint32_t(info.width * info.height * 2);
    return picture;
}

uint32_t pcx_to_surface(const rt_callbacks* cb, uint32_t picture)
{
    const picture_object p{picture};
    const uint32_t surface = p.surface();
    en_call(cb, gf::display_fill, EN_DISPLAY, en_call(cb, gf::gpu_rgb_to_16, 0, 0, 0) & 0xffff, surface);
    const DDSURFACEDESC desc{cb->frame};
    // DirectDraw requires dwSize to be set before Lock, which then fills in the pixel address and
    // pitch.
    g_fill(desc.address(), 0, DDSURFACEDESC::size);
    desc.dwSize() = DDSURFACEDESC::size;
    const uint32_t r = en_method(cb, surface, M_LOCK, {0, desc.address(), DDLOCK_WAIT, 0});
    if (r)
        return r;
    surface_rows rows = {desc.lpSurface(), desc.lPitch()};
    p.pixels() = rows.pixels;
    p.pitch() = rows.pitch;

    const uint32_t image = p.image();
    // A file read into the shared buffer ends with what was read; other
    // images are bounded only by guest memory.
    const uint64_t size = image == EN_PCX_BUFFER ? buffer_size : g_room(image);
    const std::span<uint8_t> bytes = g_span(image, size);
    pcx_info info;
    bool whole = false;
    // A header that cannot be read leaves whole false, so it is reported like a short file, and
    // the surface is still unlocked below.
    if (pcx_read_header(bytes.data(), bytes.size(), &info)) {
        // The picture's own size decides the rows, as the surface was made with it.
        info.width = int32_t(p.width());
        info.height = int32_t(p.height());
        std::vector<int32_t> shifts(info.planes);
        // One signed shift per plane, plane 0 first.
        const guest::array<int32_t, 4> table{pcx_shifts};
        for (uint32_t j = 0; j < info.planes; j++)
            shifts[j] = table[j];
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
    const picture_object p{picture};
    // 0xffffffff means the position kept from an earlier call; any other value is used and kept in
    // its place.
    if (x == 0xffffffff)
        x = p.blit_x();
    else
        p.blit_x() = x;
    if (y == 0xffffffff)
        y = p.blit_y();
    else
        p.blit_y() = y;
    if (surface == 0)
        surface = THE_DISPLAY.draw();
    // Three rectangles and a point in the call's frame.
    const win32::rect screen{cb->frame}, pic = screen.next(), source = screen.next(2);
    const win32::point point{screen.next(3).address()};
    en_win(cb, "SetRect",
           {screen.address(), 0, 0, en_call(cb, gf::screen_get_width), en_call(cb, gf::screen_get_height)});
    // The primary surface takes screen coordinates, so position and clip rectangle move together
    // by the client area's origin. With that origin at 100, x = 10 becomes 110 and the clip
    // rectangle starts at 100.
    if (surface == THE_DISPLAY.primary()) {
        point.x() = int32_t(x);
        point.y() = int32_t(y);
        en_win(cb, "ClientToScreen", {p.window(), point.address()});
        const uint32_t sx = uint32_t(point.x().get()), sy = uint32_t(point.y().get());
        en_win(cb, "OffsetRect", {screen.address(), sx - x, sy - y});
        x = sx;
        y = sy;
    }
    en_win(cb, "SetRect", {pic.address(), x, y, x + p.width(), y + p.height()});
    en_win(cb, "IntersectRect", {pic.address(), pic.address(), screen.address()});
    const int32_t l = pic.left(), t = pic.top(), r = pic.right(), b = pic.bottom();
    // IntersectRect sets all four edges to 0 when the picture is wholly off the screen; 1 then
    // tells that nothing was drawn.
    if ((l | t | r | b) == 0)
        return 1;
    // The clipped rectangle measured from the picture's corner, so both have the same size and
    // nothing is stretched. A picture 640 wide at x = -20 on a screen 640 wide covers 0..620 from
    // source columns 20..640.
    put_rect(source, l - int32_t(x), t - int32_t(y), r - int32_t(x), b - int32_t(y));
    const uint32_t own = p.surface();
    const uint32_t flags = DDBLT_WAIT | (p.colour_key() ? DDBLT_KEYSRC : 0);
    if (en_method(cb, surface, M_BLT, {pic.address(), own, source.address(), flags, 0}) == DDERR_SURFACELOST)
        en_method(cb, own, M_RESTORE);
    return 0;
}

uint32_t screen_rect_outline(const rt_callbacks* cb, uint32_t red, uint32_t green, uint32_t blue)
{
    const int32_t x0 = SCREEN_RECT.left(), x1 = SCREEN_RECT.right(), y0 = SCREEN_RECT.top(),
                  y1 = SCREEN_RECT.bottom();
    // A left edge of 0 stands for no rectangle; this returns before the lock, so no unlock is
    // owed.
    if (x0 == 0)
        return 0;
    en_call(cb, gf::display_lock_whole);
    const uint16_t colour = uint16_t(en_call(cb, gf::gpu_rgb_to_16, red, green, blue));
    const uint32_t pixels = display_target;
    // The pitch is in bytes; halved, it counts 16-bit pixels, the unit of x.
    const int64_t pitch = int64_t(uint32_t(display_pitch.get()) / 2);
    const int64_t width = en_call(cb, gf::screen_get_width), height = en_call(cb, gf::screen_get_height);
    // Points off the locked display are left alone, whatever the rectangle.
    auto put = [&](int64_t x, int64_t y) {
        if (x >= 0 && y >= 0 && x < width && x < pitch && y < height)
            guest::ref<uint16_t>(pixels + uint32_t((y * pitch + x) * 2)) = colour;
    };
    // The four sides lie one pixel outside the rectangle, and each leaves its last corner to the
    // next. For edges 10 and 20 both ways, the top covers x 9..20 at y 9 and the right side starts
    // at (21, 9).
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
