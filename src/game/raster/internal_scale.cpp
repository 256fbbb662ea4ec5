#include "game/raster/internal_scale.h"

#include "game/raster/bands.h"
#include "game/raster/fill.h"
#include "game/raster/packets.h"
#include "game/raster/polygons_3d.h"
#include "game/raster/tile_grid.h"
#include "host/dx/dx_service.h"
#include "host/runtime/settings.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <new>

#if defined(__x86_64__)
#include <immintrin.h>
#endif

namespace {

using large = gpu_grid_large;

// One large-grid instance with its own 3D state and light view, and the
// batch of packets it keeps for the workers.
struct instance {
    gpuhi_context c;
    gpu3d_state<large> s3;
    gpu_lights lights;
    gpu_jobs<large> jobs;
};

// The scaled picture and the composed frame: the largest N-times surface.
constexpr int32_t PIC_W = 3840, PIC_H = 1920;
constexpr int32_t PIC_PITCH = 2 * PIC_W;
constexpr uint64_t PIC_BYTES = uint64_t(PIC_PITCH) * PIC_H;
static_assert(PIC_W <= 8 * large::VIS_W && PIC_H <= 8 * large::VIS_H);

constexpr int PAINTED_MAX = 16;

struct layer {
    instance* inst1;
    instance* instn;
    int32_t scale = 1;
    int32_t game_w, game_h;
    int32_t fits;             // the N-times instance draws only while the surface fits the picture
    uint16_t* picture;        // what the N-times instance drew, never cleared
    uint16_t* composed;
    // Per tile of the N-times instance, in the bits of its open mask: the
    // pixels the game painted over after they were drawn this frame.
    uint64_t* overwritten;
    uint16_t* wide_row;       // per part of the composition, one game row with each pixel repeated N times
    int32_t any_overwritten;
    int32_t overwritten_rows; // the tile rows and columns of overwritten that may hold a bit
    int32_t overwritten_cols;
    int32_t scaled_drawn;     // the N-times instance drew a packet or line this frame
    // The rectangles (in the scaled picture) the game painted since the
    // N-times instance last changed, not yet marked in overwritten: most
    // frames' first is the clear of the whole surface after the present,
    // whose marks the next frame's begin would drop unread.
    struct painted_rect {
        int32_t x0, y0, x1, y1;
    } painted[PAINTED_MAX];
    int32_t painted_count;
    bool told_no_fit;
    gpu_footprint writes;     // of the 1x instance's batch, in the game's surface
};
layer H;

uint32_t no_random(void*)
{
    return 0;
}

// Copies every register but the pitch words and the viewport selection, which each instance keeps.
void copy_regs_keeping_own(gpu_regs& to, const gpu_regs& from)
{
    const gpu_regs own = to;
    to = from;
    to.row_pixels = own.row_pixels;
    to.row_bytes = own.row_bytes;
    to.row_bytes_m16 = own.row_bytes_m16;
    to.pitch_div4 = own.pitch_div4;
    to.pitch_div8 = own.pitch_div8;
    to.row_pixels_m8 = own.row_pixels_m8;
    to.row_pixels_x4 = own.row_pixels_x4;
    to.row_pixels_x8 = own.row_pixels_x8;
    to.vp_index = own.vp_index;
    to.vp_off = own.vp_off;
    to.vp_flags_off = own.vp_flags_off;
    to.vp_rows_off = own.vp_rows_off;
}

void set_up(instance& in, const gpu_regs* regs, const uint8_t* noise, const uint32_t* noise_spare)
{
    in.c.regs = *regs;
    gpu_init(in.c, regs->pattern_mode != 0, no_random, nullptr);
    // The same dither as the native context, whatever the grid.
    memcpy(in.c.noise, noise, sizeof in.c.noise);
    memcpy(in.c.noise_spare, noise_spare, sizeof in.c.noise_spare);
    in.c.state3d = &in.s3;
    in.c.lights = &in.lights;
}

instance* make(int32_t scale, const gpu_regs* regs, const uint8_t* noise, const uint32_t* noise_spare)
{
    instance* in = new (std::nothrow) instance(); // zero-filled
    if (!in)
        return nullptr;
    in->c.scale = scale;
    set_up(*in, regs, noise, noise_spare);
    return in;
}

void hand_over(instance& in, const gpu_regs* regs, const gpu_host_fields* host)
{
    gpuhi_context& c = in.c;
    copy_regs_keeping_own(c.regs, *regs);
    if (c.scale == 1) {
        c.target = host->target;
        c.target_room = host->target_room;
        c.target_pitch = host->target_pitch;
    } else {
        c.target = reinterpret_cast<uint8_t*>(H.picture);
        c.target_room = PIC_BYTES;
        c.target_pitch = PIC_PITCH;
    }
    c.tex_table = host->tex_table;
    c.mem_base = host->mem_base;
    c.mem_origin = host->mem_origin;
    c.mem_size = host->mem_size;
    in.lights = host->lights;
    in.s3.fog_fill = host->fog_fill;
    in.s3.lit = host->lit;
    c.state3d = &in.s3;
    c.lights = &in.lights;
}

// After the 1x instance's operation the game sees its results.
void load_back(gpu_regs* regs)
{
    copy_regs_keeping_own(*regs, H.inst1->c.regs);
}

bool scaled_on()
{
    return H.instn && H.fits;
}

void drop_scaled()
{
    delete H.instn;
    free(H.picture);
    free(H.composed);
    free(H.overwritten);
    delete[] H.wide_row;
    H.instn = nullptr;
    H.picture = H.composed = H.wide_row = nullptr;
    H.overwritten = nullptr;
}

// A zeroed 3840 x 1920 frame on whole cache lines.
uint16_t* frame_buffer()
{
    void* p = aligned_alloc(64, PIC_BYTES);
    if (p)
        memset(p, 0, PIC_BYTES);
    return static_cast<uint16_t*>(p);
}

int16_t scale16(int16_t v, int32_t n)
{
    return int16_t(std::clamp<int64_t>(int64_t(v) * n, INT16_MIN, INT16_MAX));
}

// A sub-pixel position (32 x pixel + 512) scaled about the screen's corner.
int32_t scale32(int32_t v, int32_t n)
{
    return int32_t(std::clamp<int64_t>((int64_t(v) - 512) * n + 512, INT32_MIN, INT32_MAX));
}

float rd_float(const uint8_t* p, uint32_t at)
{
    float f;
    memcpy(&f, p + at, 4);
    return f;
}
void wr_float(uint8_t* p, uint32_t at, double v)
{
    const float f = float(v);
    memcpy(p + at, &f, 4);
}

// The packet's positions N times farther from the screen's corner.
void scale_packet(uint8_t* p, uint8_t kind, int32_t n)
{
    // The point (16-bit pixels) or s-point (32-bit sub-pixel units) at p + at.
    auto point16 = [&](uint32_t at) {
        uint8_t* q = p + at;
        packet_point::x_field.put(q, scale16(packet_point::x_field(q), n));
        packet_point::y_field.put(q, scale16(packet_point::y_field(q), n));
    };
    auto spoint32 = [&](uint32_t at) {
        uint8_t* q = p + at;
        packet_spoint::x_field.put(q, scale32(packet_spoint::x_field(q), n));
        packet_spoint::y_field.put(q, scale32(packet_spoint::y_field(q), n));
    };
    auto vertices = [&](uint32_t from) {
        const int count = std::min<int>(prim_packet::count_field(p), PK_POLY_MAX);
        for (int k = 0; k < count; k++)
            spoint32(from + packet_spoint::size * uint32_t(k));
    };
    switch (kind) {
    case PK_FLAT_TRI:
    case PK_FLAT_QUAD:
        for (uint32_t k = 0; k < (kind == PK_FLAT_TRI ? 3u : 4u); k++)
            point16(flat_packet::first_corner_offset + packet_point::size * k);
        break;
    case PK_TEX_TRI:
    case PK_TEX_TRI_Q:
        // The quad layout's corner 2 too, which its triangle does not read.
        for (uint32_t k = 0; k < (kind == PK_TEX_TRI ? 3u : 4u); k++)
            point16(textured_packet::first_corner_offset + packet_texel_point::size * k +
                    packet_texel_point::point_offset);
        break;
    case PK_SPRITE:
    case PK_SPRITE_WIN:
        point16(sprite_packet::corner_offset);
        sprite_packet::width_field.put(
            p, uint16_t(std::min<int64_t>(int64_t(sprite_packet::width_field(p)) * n, 0xFFFF)));
        sprite_packet::height_field.put(
            p, uint16_t(std::min<int64_t>(int64_t(sprite_packet::height_field(p)) * n, 0xFFFF)));
        break;
    case PK_TEX_POLY:
        for (uint32_t k = 0; k < 3; k++)
            spoint32(textured_poly_packet::first_reference_offset + packet_spoint::size * k);
        vertices(textured_poly_packet::first_vertex_offset);
        break;
    case PK_POLY3D:
        // Gradients per sub-pixel unit shrink as the units grow.
        for (uint32_t k = 0; k < 7; k++)
            for (uint32_t row : {polygon3d_packet::x_gradients_offset, polygon3d_packet::y_gradients_offset}) {
                const uint32_t at = row + uint32_t(sizeof(float)) * k;
                wr_float(p, at, double(rd_float(p, at)) / n);
            }
        for (uint32_t at : {polygon3d_packet::ref_x_field.offset, polygon3d_packet::ref_y_field.offset})
            wr_float(p, at, (double(rd_float(p, at)) - 512) * n + 512);
        vertices(polygon3d_packet::first_vertex_offset);
        break;
    case PK_FLAT_POLY: vertices(flat_poly_packet::first_vertex_offset); break;
    default: break;
    }
}

// A line N times larger: N x N lines side by side.
void scaled_line(gpuhi_context& c, const gpu_draw& line)
{
    const int32_t n = H.scale;
    for (int32_t i = 0; i < n; i++)
        for (int32_t j = 0; j < n; j++) {
            const int32_t x0 = n * line.x0 + j, y0 = n * line.y0 + i, x1 = n * line.x1 + j, y1 = n * line.y1 + i;
            if (line.kind == gpu_draw_kind::line_raw)
                gpu_line_raw(c, x0, y0, x1, y1);
            else
                gpu_line(c, x0, y0, x1, y1);
        }
}

// A line packet's colour on the N-times instance, and the line itself.
gpu_draw line_of(gpu_regs& r, const uint8_t* p)
{
    const uint8_t kind = prim_packet::kind(p);
    if (kind == PK_LINE_254) {
        r.colour16 = 254;
    } else {
        r.colour_rgb = prim_packet::rgb(p);
        r.colour16 = gpu_rgb24_to_16(r.pixel_mode, r.colour_rgb);
    }
    return gpu_line_of(p, kind == PK_LINE_RAW ? gpu_draw_kind::line_raw : gpu_draw_kind::line);
}

bool drew(const gpuhi_context& c)
{
    return c.regs.touched || c.regs.fill_count > 0;
}

// Bit k set when pixel k of a row of tile t was drawn this frame and the
// game did not paint over it afterwards.
uint32_t drawn_row(const gpuhi_context& c, int64_t t, int32_t y)
{
    return uint32_t((~c.tiles[t].open & ~H.overwritten[t]) >> (8 * (y & 7))) & 0xFF;
}

int64_t tile_of(int32_t x, int32_t y)
{
    return int64_t((y >> 3) + 2) * large::W + (x >> 3) + 2;
}

// Marks the painted rectangles' pixels that the N-times instance has drawn,
// as they are before it changes again.
void mark_painted()
{
    const gpuhi_context& c = H.instn->c;
    for (int k = 0; k < H.painted_count; k++) {
        const int32_t x0 = H.painted[k].x0, y0 = H.painted[k].y0, x1 = H.painted[k].x1, y1 = H.painted[k].y1;
        // A tile at a time: its drawn pixels within the rectangle.
        for (int32_t ty = y0 >> 3; ty <= (y1 - 1) >> 3; ty++) {
            const int32_t top = std::max(y0 - 8 * ty, 0), bottom = std::min(y1 - 8 * ty, 8);
            const uint64_t height_bits = bottom - top == 8 ? ~uint64_t(0) : (uint64_t(1) << 8 * (bottom - top)) - 1;
            const uint64_t rows = height_bits << 8 * top;
            for (int32_t tx = x0 >> 3; tx <= (x1 - 1) >> 3; tx++) {
                const int32_t left = std::max(x0 - 8 * tx, 0), right = std::min(x1 - 8 * tx, 8);
                const uint64_t cols = uint64_t(((1u << right) - 1) & ~((1u << left) - 1)) * 0x0101010101010101ull;
                const int64_t t = tile_of(8 * tx, 8 * ty);
                const uint64_t bits = ~c.tiles[t].open & rows & cols;
                if (bits) {
                    H.overwritten[t] |= bits;
                    H.any_overwritten = 1;
                    H.overwritten_rows = std::max(H.overwritten_rows, ty + 1);
                    H.overwritten_cols = std::max(H.overwritten_cols, tx + 1);
                }
            }
        }
    }
    H.painted_count = 0;
}

void settle()
{
    if (H.painted_count)
        mark_painted();
}

// The composed frame from the game's picture: the scaled picture where the
// N-times instance drew and nothing painted over it, the game's pixels
// repeated elsewhere. Whole runs of drawn or open tile rows are copied at once.
void compose_portable(const uint8_t* game, int32_t width, int32_t gy0, int32_t gy1, int32_t pitch,
                      uint16_t* wide_row)
{
    const int32_t n = H.scale, w = n * width;
    const gpuhi_context& c = H.instn->c;
    for (int32_t gy = gy0; gy < gy1; gy++) {
        const uint8_t* src = game + int64_t(gy) * pitch;
        for (int32_t gx = 0; gx < width; gx++) {
            uint16_t v;
            memcpy(&v, src + 2 * gx, 2);
            for (int32_t k = 0; k < n; k++)
                wide_row[gx * n + k] = v;
        }
        for (int32_t i = gy * n; i < gy * n + n; i++) {
            uint16_t* out = H.composed + int64_t(i) * w;
            const uint16_t* pic = H.picture + int64_t(i) * PIC_W;
            int32_t run_from = 0, run_kind = -1;
            auto flush = [&](int32_t to) {
                if (run_kind >= 0)
                    memcpy(out + run_from, (run_kind ? pic : wide_row) + run_from, size_t(to - run_from) * 2);
            };
            for (int32_t x = 0; x < w; x += 8) {
                const int32_t count = std::min(8, w - x);
                const uint32_t all = (1u << count) - 1;
                const uint32_t bits = drawn_row(c, tile_of(x, i), i) & all;
                const int32_t kind = bits == all ? 1 : bits == 0 ? 0 : -1;
                if (kind != run_kind) {
                    flush(x);
                    run_from = x;
                    run_kind = kind;
                }
                if (kind < 0)
                    for (int32_t k = 0; k < count; k++)
                        out[x + k] = bits >> k & 1 ? pic[x + k] : wide_row[x + k];
            }
            flush(w);
        }
    }
}

#if defined(__x86_64__)
// The same, 32 pixels at a time: four tiles' drawn bits select between the
// picture and the game's pixels, repeated by one permutation.
__attribute__((target("avx512f,avx512bw,avx512vl"))) void compose_avx512(const uint8_t* game, int32_t width,
                                                                         int32_t gy0, int32_t gy1, int32_t pitch)
{
    const int32_t n = H.scale, w = n * width;
    const gpuhi_context& c = H.instn->c;
    // Output pixel x + k of a 32-pixel run from x = n q + p repeats game pixel q + (p + k) / n.
    alignas(64) int16_t index[4][32];
    __m512i repeat[4];
    for (int32_t p = 0; p < n; p++) {
        for (int k = 0; k < 32; k++)
            index[p][k] = int16_t((p + k) / n);
        repeat[p] = _mm512_load_si512(index[p]);
    }
    for (int32_t gy = gy0; gy < gy1; gy++) {
        const uint8_t* src = game + int64_t(gy) * pitch;
        for (int32_t i = gy * n; i < gy * n + n; i++) {
            uint16_t* out = H.composed + int64_t(i) * w;
            const uint16_t* pic = H.picture + int64_t(i) * PIC_W;
            const bool marks = H.any_overwritten && (i >> 3) < H.overwritten_rows;
            const gpu_tile* tiles = c.tiles + tile_of(0, i);
            const uint64_t* over = H.overwritten + tile_of(0, i);
            const int byte = i & 7;
            for (int32_t x = 0; x < w; x += 32) {
                const __mmask32 inside = w - x >= 32 ? ~__mmask32(0) : (__mmask32(1) << (w - x)) - 1;
                const int32_t q = x / n, left = width - q;
                const __mmask32 from = left >= 32 ? ~__mmask32(0) : (__mmask32(1) << left) - 1;
                const __m512i repeated =
                    _mm512_permutexvar_epi16(repeat[x % n], _mm512_maskz_loadu_epi16(from, src + 2 * int64_t(q)));
                // The picture is read once a frame, far from any cache; the
                // prefetcher alone leaves each run waiting on memory.
                _mm_prefetch(reinterpret_cast<const char*>(pic + x) + 1024, _MM_HINT_T0);
                const __m512i scaled = _mm512_maskz_loadu_epi16(inside, pic + x);
                const gpu_tile* t = tiles + (x >> 3);
                uint32_t drawn = 0;
                for (int k = 0; k < 4; k++)
                    drawn |= uint32_t(uint8_t(~reinterpret_cast<const uint8_t*>(&t[k].open)[byte])) << (8 * k);
                if (marks) {
                    const uint64_t* o = over + (x >> 3);
                    uint32_t painted = 0;
                    for (int k = 0; k < 4; k++)
                        painted |= uint32_t(reinterpret_cast<const uint8_t*>(&o[k])[byte]) << (8 * k);
                    drawn &= ~painted;
                }
                const __m512i pixels = _mm512_mask_blend_epi16(drawn, repeated, scaled);
                // The frame goes to the presenter, not back to this core: whole
                // aligned runs bypass the cache.
                if (inside == ~__mmask32(0) && !(reinterpret_cast<uintptr_t>(out + x) & 63))
                    _mm512_stream_si512(reinterpret_cast<__m512i*>(out + x), pixels);
                else
                    _mm512_mask_storeu_epi16(out + x, inside, pixels);
            }
        }
    }
    _mm_sfence();
}

bool pick_compose_vectors()
{
    __builtin_cpu_init();
    return __builtin_cpu_supports("avx512f") && __builtin_cpu_supports("avx512bw") &&
           __builtin_cpu_supports("avx512vl");
}
#else
void compose_avx512(const uint8_t*, int32_t, int32_t, int32_t, int32_t)
{
}
bool pick_compose_vectors()
{
    return false;
}
#endif

bool compose_vectors = pick_compose_vectors();

// The composition shares its rows among the workers, in parts a few times
// as many as the threads: a thread that comes late to the round (a busy
// machine) leaves fewer rows to the others than a whole thread's share.
constexpr int COMPOSE_PARTS_MAX = 16;
constexpr int COMPOSE_PARTS_PER_THREAD = 4;
struct compose_work {
    const uint8_t* game;
    int32_t width, height, pitch;
    int parts;
};

void compose_part(void* user, int k)
{
    const compose_work& w = *static_cast<const compose_work*>(user);
    const int32_t gy0 = int32_t(int64_t(w.height) * k / w.parts), gy1 = int32_t(int64_t(w.height) * (k + 1) / w.parts);
    if (compose_vectors)
        compose_avx512(w.game, w.width, gy0, gy1, w.pitch);
    else
        compose_portable(w.game, w.width, gy0, gy1, w.pitch, H.wide_row + size_t(k) * (PIC_W + 8));
}

const dd_scale_hooks presenter_hooks = {qol_gpu_compose, qol_gpu_overwritten};

struct register_hooks {
    register_hooks() { dd_set_scale_hooks(&presenter_hooks); }
} registered;

} // namespace

void qol_gpu_init(gpu_regs* regs, const uint8_t* noise, const uint32_t* noise_spare)
{
    settle();
    if (H.inst1) {
        set_up(*H.inst1, regs, noise, noise_spare);
        if (H.instn) {
            set_up(*H.instn, regs, noise, noise_spare);
            gpu_set_pitch(H.instn->c, PIC_PITCH);
        }
        return;
    }
    H.scale = qol_display_scale();
    H.inst1 = make(1, regs, noise, noise_spare);
    if (!H.inst1) {
        fprintf(stderr, "kx5: stop: no memory for the rasterizer at the game's size\n");
        abort();
    }
    if (H.scale < 2)
        return;
    H.instn = make(H.scale, regs, noise, noise_spare);
    H.picture = frame_buffer();
    H.composed = frame_buffer();
    H.overwritten = static_cast<uint64_t*>(calloc(large::TILES, sizeof(uint64_t)));
    H.wide_row = new (std::nothrow) uint16_t[size_t(COMPOSE_PARTS_MAX) * (PIC_W + 8)]();
    if (!H.instn || !H.picture || !H.composed || !H.overwritten || !H.wide_row) {
        fprintf(stderr, "kx5: internal scale %d: not enough memory, drawn at the game's size\n", H.scale);
        drop_scaled();
        H.scale = 1;
        return;
    }
    gpu_set_pitch(H.instn->c, PIC_PITCH);
}

void qol_gpu_set_pitch(int32_t pitch)
{
    if (H.inst1)
        gpu_set_pitch(H.inst1->c, pitch);
}

void qol_gpu_viewport_setup(uint32_t index, int32_t surf_w, int32_t surf_h, int32_t x0, int32_t x1, int32_t y0,
                            int32_t y1)
{
    if (!H.inst1)
        return;
    settle();
    gpu_viewport_setup(H.inst1->c, index, surf_w, surf_h, x0, x1, y0, y1);
    if (!H.instn)
        return;
    const int32_t n = H.scale;
    H.game_w = surf_w;
    H.game_h = surf_h;
    H.fits = surf_w > 0 && surf_h > 0 && int64_t(n) * surf_w <= PIC_W && int64_t(n) * surf_h <= PIC_H;
    if (!H.fits) {
        if (!H.told_no_fit)
            fprintf(stderr, "kx5: internal scale %d does not fit a %d x %d surface: drawn at the game's size\n", n,
                    surf_w, surf_h);
        H.told_no_fit = true;
        return;
    }
    auto times = [&](int32_t v) { return int32_t(uint32_t(v) * uint32_t(n)); };
    gpu_viewport_setup(H.instn->c, index, times(surf_w), times(surf_h), times(x0), times(x1) + n - 1, times(y0),
                       times(y1) + n - 1);
}

void qol_gpu_viewport_select(uint32_t index)
{
    settle();
    if (H.inst1)
        gpu_viewport_select(H.inst1->c, index);
    if (H.instn)
        gpu_viewport_select(H.instn->c, index);
}

void qol_gpu_frame_begin(gpu_regs* regs, const gpu_host_fields* host, int clear_only)
{
    if (!H.inst1)
        return;
    if (scaled_on()) {
        // The begin drops every mark, the ones not yet made too.
        H.painted_count = 0;
        hand_over(*H.instn, regs, host);
        if (clear_only)
            gpu_frame_clear(H.instn->c);
        else
            gpu_frame_begin(H.instn->c);
        if (H.any_overwritten)
            for (int32_t row = 0; row < H.overwritten_rows; row++)
                memset(H.overwritten + tile_of(0, 8 * row), 0, size_t(H.overwritten_cols) * sizeof(uint64_t));
        H.any_overwritten = H.scaled_drawn = 0;
        H.overwritten_rows = H.overwritten_cols = 0;
    }
    hand_over(*H.inst1, regs, host);
    if (clear_only)
        gpu_frame_clear(H.inst1->c);
    else
        gpu_frame_begin(H.inst1->c);
    load_back(regs);
}

namespace {

// The scaled picture's jobs; the N-times instance only reads guest memory
// where the 1x instance's jobs do not write.
void draw_scaled_jobs()
{
    if (!H.instn)
        return;
    gpu_draw_jobs(H.instn->c, &H.instn->s3, H.instn->jobs);
    if (H.instn->jobs.drew)
        H.scaled_drawn = 1;
    H.instn->jobs.drew = false;
}

void draw_jobs_1x(gpu_regs* regs)
{
    gpu_draw_jobs(H.inst1->c, &H.inst1->s3, H.inst1->jobs);
    load_back(regs);
}

// A packet's line on the N-times instance as N x N jobs, each drawn at once
// where it cannot wait.
void defer_scaled_line(gpu_regs* regs, const gpu_draw& line)
{
    gpuhi_context& c = H.instn->c;
    const int32_t n = H.scale;
    for (int32_t i = 0; i < n; i++)
        for (int32_t j = 0; j < n; j++) {
            const gpu_draw d = {line.kind, n * line.x0 + j, n * line.y0 + i, n * line.x1 + j, n * line.y1 + i};
            if (gpu_defer_line(c, H.instn->jobs, d))
                continue;
            draw_jobs_1x(regs);
            draw_scaled_jobs();
            gpu_packet_draw(c, &H.instn->s3, d);
        }
}

// A packet on the N-times instance (a scaled copy) and on the 1x instance,
// drawn at once or kept as the workers' jobs.
int32_t dispatch_both(gpu_regs* regs, const gpu_host_fields* host, const uint8_t* packet, bool jobs)
{
    if (!H.inst1)
        return 0;
    settle();
    if (scaled_on()) {
        instance& in = *H.instn;
        uint8_t copy[GPU_PACKET_BYTES];
        memcpy(copy, packet, sizeof copy);
        hand_over(in, regs, host);
        const uint8_t kind = prim_packet::kind(copy);
        if ((prim_packet::command_field(copy) & 0xED) == PK_LINE || kind == PK_LINE_RAW) {
            const gpu_draw line = line_of(in.c.regs, copy);
            if (jobs && in.jobs.on)
                defer_scaled_line(regs, line);
            else
                scaled_line(in.c, line);
            H.scaled_drawn = 1;
        } else {
            scale_packet(copy, kind, H.scale);
            gpu_draw d;
            int32_t result;
            if (!jobs || !in.jobs.on) {
                gpu3d_dispatch_all(in.c, &in.s3, &in.lights, copy);
            } else if (gpu_packet_reads(copy, &in.lights, H.writes)) {
                draw_jobs_1x(regs);
                hand_over(in, regs, host);
            }
            if (jobs && in.jobs.on && !gpu_defer(in.c, &in.s3, &in.lights, copy, in.jobs, H.writes, d, result)) {
                draw_jobs_1x(regs);
                draw_scaled_jobs();
                gpu_packet_draw(in.c, &in.s3, d);
            }
            if (drew(in.c))
                H.scaled_drawn = 1;
        }
    }
    instance& in = *H.inst1;
    hand_over(in, regs, host);
    int32_t result;
    if (!jobs || !in.jobs.on) {
        result = gpu3d_dispatch_all(in.c, &in.s3, &in.lights, packet);
    } else {
        if (gpu_packet_reads(packet, &in.lights, H.writes)) {
            draw_jobs_1x(regs);
            hand_over(in, regs, host);
        }
        gpu_draw d;
        if (!gpu_defer(in.c, &in.s3, &in.lights, packet, in.jobs, H.writes, d, result)) {
            gpu_draw_jobs(in.c, &in.s3, in.jobs);
            gpu_packet_draw(in.c, &in.s3, d);
        }
    }
    load_back(regs);
    return result;
}

} // namespace

bool qol_gpu_jobs_begin(gpu_regs* regs, const gpu_host_fields* host, const void* keep, uint64_t keep_bytes)
{
    if (!H.inst1)
        return false;
    settle();
    bool scaled_jobs = false;
    if (scaled_on()) {
        hand_over(*H.instn, regs, host);
        scaled_jobs = gpu_jobs_begin(H.instn->c, H.instn->jobs);
    }
    hand_over(*H.inst1, regs, host);
    // The scaled picture's jobs are the ones worth drawing while the packets
    // come; the game's own are kept as one band that the workers draw while
    // they wait for the scaled jobs, and this thread finishes at the end, so
    // that it only sets the packets up.
    H.inst1->jobs.may_stream = !scaled_jobs;
    H.inst1->jobs.alone = scaled_jobs;
    const bool jobs_1x = gpu_jobs_begin(H.inst1->c, H.inst1->jobs);
    H.writes = gpu_jobs_footprint(H.inst1->c);
    if (H.writes.holds(keep, keep_bytes) || (!scaled_jobs && !jobs_1x)) {
        if (H.instn)
            H.instn->jobs.on = false;
        H.inst1->jobs.on = false;
        return false;
    }
    return true;
}

int32_t qol_gpu_dispatch(gpu_regs* regs, const gpu_host_fields* host, const uint8_t* packet)
{
    return dispatch_both(regs, host, packet, false);
}

int32_t qol_gpu_defer(gpu_regs* regs, const gpu_host_fields* host, const uint8_t* packet)
{
    return dispatch_both(regs, host, packet, true);
}

void qol_gpu_draw_jobs(gpu_regs* regs)
{
    if (!H.inst1)
        return;
    settle();
    // The game's picture while the workers finish the scaled one.
    draw_jobs_1x(regs);
    draw_scaled_jobs();
}

void qol_gpu_line(gpu_regs* regs, const gpu_host_fields* host, int raw, int32_t x0, int32_t y0, int32_t x1, int32_t y1)
{
    if (!H.inst1)
        return;
    settle();
    if (scaled_on()) {
        hand_over(*H.instn, regs, host);
        scaled_line(H.instn->c, {raw ? gpu_draw_kind::line_raw : gpu_draw_kind::line, x0, y0, x1, y1});
        H.scaled_drawn = 1;
    }
    hand_over(*H.inst1, regs, host);
    if (raw)
        gpu_line_raw(H.inst1->c, x0, y0, x1, y1);
    else
        gpu_line(H.inst1->c, x0, y0, x1, y1);
    load_back(regs);
}

uint32_t qol_gpu_pixel_open(int32_t x, int32_t y)
{
    return H.inst1 ? gpu_pixel_open(H.inst1->c, x, y) : 0;
}

void qol_gpu_pixel_take(int32_t x, int32_t y)
{
    if (!H.inst1)
        return;
    settle();
    gpu_pixel_take(H.inst1->c, x, y);
    if (!scaled_on())
        return;
    const int32_t n = H.scale;
    for (int32_t i = 0; i < n; i++)
        for (int32_t j = 0; j < n; j++)
            gpu_pixel_take(H.instn->c, int32_t(uint32_t(x) * n + j), int32_t(uint32_t(y) * n + i));
}

void qol_gpu_overwritten(int32_t x, int32_t y, int32_t width, int32_t height, int32_t surf_w, int32_t surf_h)
{
    if (!scaled_on() || !H.scaled_drawn || surf_w != H.game_w || surf_h != H.game_h)
        return;
    const int64_t n = H.scale;
    const int32_t x0 = int32_t(std::max<int64_t>(x, 0) * n), y0 = int32_t(std::max<int64_t>(y, 0) * n);
    const int32_t x1 = int32_t(std::min<int64_t>(int64_t(x) + width, H.game_w) * n);
    const int32_t y1 = int32_t(std::min<int64_t>(int64_t(y) + height, H.game_h) * n);
    if (x0 >= x1 || y0 >= y1)
        return;
    if (H.painted_count == PAINTED_MAX)
        mark_painted();
    H.painted[H.painted_count++] = {x0, y0, x1, y1};
}

const uint16_t* qol_gpu_compose(const uint16_t* pixels, int32_t width, int32_t height, int32_t pitch,
                                int32_t* out_width, int32_t* out_height, int32_t* out_pitch)
{
    settle();
    if (!scaled_on() || !H.scaled_drawn || width != H.game_w || height != H.game_h || !pixels)
        return nullptr;
    compose_work work = {reinterpret_cast<const uint8_t*>(pixels), width, height, pitch,
                         gpu_threads() > 1 ? std::min(COMPOSE_PARTS_PER_THREAD * gpu_threads(), COMPOSE_PARTS_MAX) : 1};
    gpu_run_tasks(work.parts, compose_part, &work);
    *out_width = H.scale * width;
    *out_height = H.scale * height;
    *out_pitch = 2 * H.scale * width;
    return H.composed;
}

void qol_gpu_compose_vectors(int on)
{
    compose_vectors = on && pick_compose_vectors();
}

void qol_gpu_reset()
{
    gpu_stop_workers();
    drop_scaled();
    delete H.inst1;
    H = layer{};
}
