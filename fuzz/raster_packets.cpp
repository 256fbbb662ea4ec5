// The rasterizer's packet dispatch over packets of any bytes, drawn through
// its bound entry points (or as one batch, by one to four threads) into a
// surface whose border, row padding included, is poisoned: a pixel written
// outside the surface is reported. After every
// packet each tile's coverage is whole again, and the masks, noise, viewport
// records, tile placement and the registers a packet does not own are as the
// set-up left them.
#include "game/raster/bands.h"
#include "game/raster/context.h"
#include "game/raster/packets.h"
#include "host/runtime/bind.h"
#include "host/runtime/guest_mem.h"
#include "no_settings.h"

#include <sanitizer/asan_interface.h>

#include <algorithm>
#include <climits>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <initializer_list>

void rt_bind_render();

namespace {

constexpr uint32_t CRT_RAND = 0x4899c2;

// Past every record a packet's light index can reach (65,536 of 120 bytes
// from the light table), which is read and must not look like the border.
constexpr uint32_t SURFACE = 0x1800000;
constexpr uint32_t BORDER = 0x10000;
constexpr uint32_t SURFACE_ROOM = 0x200000; // the largest surface and its border after it
constexpr uint32_t PACKETS = 0x1c00000;
static_assert(SURFACE - BORDER > GPU_LIGHTS + 120u * GPU_LIGHTS_COUNT);
constexpr uint32_t PACKET_SLOTS = 64;
constexpr uint32_t NEAR = 1u << 21;

// Surfaces the game's 640 x 480 grid serves: the game's own, one with padded
// rows, and sizes that end inside a tile. Pitches are multiples of 8 so that
// each row starts on a sanitizer granule.
struct surface_kind {
    int32_t w, h, pitch;
};
constexpr surface_kind SURFACES[] = {{640, 480, 1280}, {640, 480, 1344}, {333, 201, 672}, {17, 9, 40}};

uint64_t rand_word(const uint32_t*, int)
{
    static uint32_t state = 1;
    state = state * 1103515245u + 12345u;
    return (state >> 16) & 0x7fff;
}

uint64_t call(uint32_t address, std::initializer_list<uint32_t> words = {})
{
    return rt_call(address, words.begin(), int(words.size()));
}

// What no packet may change, as the set-up left it.
struct tables {
    uint64_t masks[GPU_MASKS];
    uint8_t noise[sizeof G.noise];
    uint32_t noise_spare[sizeof G.noise_spare / 4];
    int32_t row_base[gpu_grid_native::H];
    uint8_t vp_block[3 * gpu_grid_native::VP_SIZE];
    uint8_t vp_rows_own[3];
    uint8_t vp_guest[3 * gpu_grid_native::VP_SIZE];
    int32_t offset[gpu_grid_native::TILES];
    uint32_t placed[gpu_grid_native::TILES];
    int32_t noise_at[gpu_grid_native::TILES];
    gpu_regs regs;
};

// The checks are left out of the coverage the fuzzer steers by.
#define NO_COVERAGE __attribute__((no_sanitize("coverage")))

NO_COVERAGE void take(tables& t)
{
    memcpy(t.masks, G.masks, sizeof t.masks);
    memcpy(t.noise, G.noise, sizeof t.noise);
    memcpy(t.noise_spare, G.noise_spare, sizeof t.noise_spare);
    memcpy(t.row_base, G.row_base, sizeof t.row_base);
    memcpy(t.vp_block, G.vp_block, sizeof t.vp_block);
    memcpy(t.vp_rows_own, G.vp_rows_own, sizeof t.vp_rows_own);
    g_read(GPU_VIEWPORTS, t.vp_guest, sizeof t.vp_guest);
    for (int i = 0; i < gpu_grid_native::TILES; i++) {
        t.offset[i] = G.tiles[i].offset;
        t.placed[i] = G.tiles[i].placed;
        t.noise_at[i] = G.tiles3d[i].noise_at;
    }
    t.regs = G.regs;
}

// The registers of the surface, the viewport selection and the frame.
NO_COVERAGE bool same_setup(const gpu_regs& a, const gpu_regs& b)
{
    return a.row_pixels == b.row_pixels && a.row_bytes == b.row_bytes && a.row_bytes_m16 == b.row_bytes_m16 &&
           a.pitch_div4 == b.pitch_div4 && a.pitch_div8 == b.pitch_div8 && a.row_pixels_m8 == b.row_pixels_m8 &&
           a.row_pixels_x4 == b.row_pixels_x4 && a.row_pixels_x8 == b.row_pixels_x8 &&
           a.halve_mask == b.halve_mask && a.frame_parity == b.frame_parity && a.vp_index == b.vp_index &&
           a.vp_off == b.vp_off && a.vp_flags_off == b.vp_flags_off && a.vp_rows_off == b.vp_rows_off &&
           a.pattern_mode == b.pattern_mode && a.pattern_mode_b == b.pattern_mode_b &&
           a.pixel_mode == b.pixel_mode;
}

// After every packet: a later one would find a tile's coverage already cut.
// While workers draw a batch's tiles, the set-up walks covers of its own.
NO_COVERAGE void check_cover()
{
    for (int i = 0; i < gpu_grid_native::TILES; i++)
        if ((G.cover_plane ? G.cover_plane[i] : G.tiles[i].cover) != ~uint64_t(0))
            abort();
    if (G.marked_count != 0)
        abort();
}

NO_COVERAGE void check_tables(const tables& t)
{
    if (memcmp(t.masks, G.masks, sizeof t.masks) || memcmp(t.noise, G.noise, sizeof t.noise) ||
        memcmp(t.noise_spare, G.noise_spare, sizeof t.noise_spare) ||
        memcmp(t.row_base, G.row_base, sizeof t.row_base) || memcmp(t.vp_block, G.vp_block, sizeof t.vp_block) ||
        memcmp(t.vp_rows_own, G.vp_rows_own, sizeof t.vp_rows_own) ||
        memcmp(t.vp_guest, g_span(GPU_VIEWPORTS, sizeof t.vp_guest).data(), sizeof t.vp_guest) || !same_setup(t.regs, G.regs))
        abort();
    for (int i = 0; i < gpu_grid_native::TILES; i++)
        if (G.tiles[i].offset != t.offset[i] || G.tiles[i].placed != t.placed[i] ||
            G.tiles3d[i].noise_at != t.noise_at[i])
            abort();
}

// Only the surface's own pixels stay addressable from BORDER before it to
// the end of SURFACE_ROOM.
NO_COVERAGE void poison_around(const surface_kind& s)
{
    ASAN_POISON_MEMORY_REGION(g_span(SURFACE - BORDER, BORDER + SURFACE_ROOM).data(), BORDER + SURFACE_ROOM);
    for (int32_t y = 0; y < s.h; y++)
        ASAN_UNPOISON_MEMORY_REGION(g_span(SURFACE + uint32_t(y * s.pitch), size_t(2 * s.w)).data(), size_t(2 * s.w));
}

uint8_t next(const uint8_t*& p, const uint8_t* end)
{
    return p < end ? *p++ : 0;
}

uint16_t next16(const uint8_t*& p, const uint8_t* end)
{
    uint16_t lo = next(p, end);
    return uint16_t(lo | next(p, end) << 8);
}


} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    // The native context draws, as no settings file says otherwise.
    fuzz_without_settings();
    return 0;
}

// Input: a surface kind, a flag byte (pixel mode, selected viewport, batched
// dispatch, the batch's threads), viewport 0's rectangle, then packets, each a length byte, a
// placement byte and that many bytes; the rest of a packet's 256-byte view is
// zero.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static bool ready = [] {
        if (rt_mem_reserve() != 0)
            abort();
        rt_bind_render();
        rt_bind(CRT_RAND, rand_word, "crt_rand");
        call(GPU_INIT_AT);
        return true;
    }();
    (void)ready;
    const uint8_t* p = data;
    const uint8_t* end = data + size;
    const surface_kind& s = SURFACES[next(p, end) % (sizeof SURFACES / sizeof SURFACES[0])];
    const uint8_t flags = next(p, end);
    uint32_t rect[4];
    for (int i = 0; i < 4; i++)
        rect[i] = next16(p, end) % uint32_t((i < 2 ? s.w : s.h) + 1);
    if (rect[0] > rect[1])
        std::swap(rect[0], rect[1]);
    if (rect[2] > rect[3])
        std::swap(rect[2], rect[3]);

    // Each input draws the first frame on a surface of its own size: tiles
    // left open by another input's larger surface are closed, and so the
    // record of the opened pixels starts afresh.
    for (gpu_tile& t : G.tiles)
        t.open = 0;
    G.open_w = G.open_h = G.open_unplaced = 0;
    g_wr8(GPU_PIXEL_MODE, flags & 1);
    g_wr32(DISPLAY_TARGET, SURFACE);
    g_wr32(DISPLAY_PITCH, uint32_t(s.pitch));
    call(GPU_SET_PITCH_AT, {uint32_t(s.pitch)});
    call(GPU_VP_SETUP_AT, {0, uint32_t(s.w), uint32_t(s.h), rect[0], rect[1], rect[2], rect[3]});
    call(GPU_VP_SETUP_AT, {1, uint32_t(s.w), uint32_t(s.h), 0, uint32_t(s.w - 1), 0, uint32_t(s.h - 1)});
    call(GPU_VP_SELECT_AT, {uint32_t(flags >> 1 & 3) % 3});
    call(GPU_FRAME_BEGIN_AT);
    poison_around(s);
    static tables before;
    take(before);

    const bool batched = flags & 8;
    gpu_set_threads(1 + (flags >> 4 & 3));
    gpu_batch batch{};
    for (uint32_t slot = 0; p < end; slot = (slot + 1) % PACKET_SLOTS) {
        const uint8_t wanted = next(p, end), place = next(p, end);
        const size_t len = std::min<size_t>(wanted, size_t(end - p));
        uint8_t packet[GPU_PACKET_BYTES] = {};
        memcpy(packet, p, len);
        p += len;
        // A raw line is drawn unclipped by design: its ends are brought into
        // the surface, so that the line must stay there.
        const uint8_t kind = prim_packet::kind(packet);
        if (kind == PK_LINE_RAW) {
            for (int end = 0; end < 2; end++) {
                uint8_t* q = flat_packet::corner(packet, end);
                packet_point::x_field.put(q, int16_t(uint16_t(packet_point::x_field(q)) % s.w));
                packet_point::y_field.put(q, int16_t(uint16_t(packet_point::y_field(q)) % s.h));
            }
        }
        // Points of the 32-bit kind lie within 2^21 sub-pixel units of the
        // first, which may be anywhere: the arithmetic meets both ends of the
        // range, while a walk of every tile of an edge stays quick. At the end
        // of guest memory the count keeps to the points in view.
        if (kind == PK_FLAT_POLY) {
            const uint8_t* first = flat_poly_packet::vertex(packet, 0);
            for (int k = 1; k < PK_POLY_MAX; k++) {
                uint8_t* q = flat_poly_packet::vertex(packet, k);
                auto near = [&](auto axis) {
                    const int64_t from = axis(first);
                    const uint32_t apart = uint32_t(axis(q)) - uint32_t(from);
                    const int64_t d = int64_t((apart + NEAR) & (2 * NEAR - 1)) - NEAR;
                    axis.put(q, int32_t(from + d >= INT32_MIN && from + d <= INT32_MAX ? from + d : from - d));
                };
                near(packet_spoint::x_field);
                near(packet_spoint::y_field);
            }
        }
        if (place & 1 && len > prim_packet::command_field.offset && kind == PK_FLAT_POLY)
            prim_packet::count_field.put(packet, uint8_t(std::min<size_t>(prim_packet::count_field(packet),
                                                                         (len - flat_poly_packet::first_vertex_offset) /
                                                                             packet_spoint::size)));
        // Most packets in their slots; some at the very end of guest memory,
        // where the view holds what exists and zeros after it.
        const uint32_t at = place & 1 ? GUEST_SIZE - uint32_t(len) : PACKETS + slot * GPU_PACKET_BYTES;
        g_write(at, packet, place & 1 ? len : GPU_PACKET_BYTES);
        if (!batched || !gpu_batch_dispatch(batch, at))
            call(GPU_DISPATCH_AT, {at});
        check_cover();
    }
    gpu_batch_end(batch);
    check_tables(before);
    ASAN_UNPOISON_MEMORY_REGION(g_span(SURFACE - BORDER, BORDER + SURFACE_ROOM).data(), BORDER + SURFACE_ROOM);
    return 0;
}
