#include "host/dx/dx_blit.h"

#include "host/dx/dx_sdl.h"
#include "host/runtime/guest_mem.h"
#include "host/runtime/settings.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>

namespace {

const dd_scale_hooks* scale;

// Null when the surface's pixels do not lie wholly in guest memory.
uint8_t* pixels_of(const dd_surface* s)
{
    return g_span(s->pixels, uint64_t(s->pitch) * uint64_t(s->height)).data();
}

dd_rect whole(const dd_surface* s)
{
    return {0, 0, s->width, s->height};
}

dd_rect read_rect(uint32_t at)
{
    int64_t left = int32_t(g_rd32(at)), top = int32_t(g_rd32(at + 4));
    int64_t right = int32_t(g_rd32(at + 8)), bottom = int32_t(g_rd32(at + 12));
    return {left, top, right - left, bottom - top};
}

bool inside(const dd_rect& r, const dd_surface* s)
{
    return r.x >= 0 && r.y >= 0 && r.x + r.w <= s->width && r.y + r.h <= s->height;
}

int32_t clamp32(int64_t v)
{
    return int32_t(std::clamp<int64_t>(v, INT32_MIN, INT32_MAX));
}

void fill(dd_surface* d, dd_rect r, uint16_t colour)
{
    int64_t x0 = std::max<int64_t>(r.x, 0), x1 = std::min<int64_t>(r.x + r.w, d->width);
    int64_t y0 = std::max<int64_t>(r.y, 0), y1 = std::min<int64_t>(r.y + r.h, d->height);
    uint8_t* base = pixels_of(d);
    if (!base || x0 >= x1 || y0 >= y1)
        return;
    for (int64_t y = y0; y < y1; y++) {
        uint16_t* row = reinterpret_cast<uint16_t*>(base + y * d->pitch);
        std::fill(row + x0, row + x1, colour);
    }
}

// Tells the internal-scale composition that 2D drawing covered a rectangle of
// a surface other than the primary.
void report_overwritten(const dd_surface* d, dd_rect r)
{
    if (qol_display_scale() > 1 && scale && scale->overwritten)
        scale->overwritten(clamp32(r.x), clamp32(r.y), clamp32(r.w), clamp32(r.h), d->width, d->height);
}

// Writes the pixels of in that lie outside the key range low..low + span to
// out, which does not overlap it. Every pixel is stored, the keyed ones with
// the value they had, so that the loop compiles to whole-register selects.
[[gnu::always_inline]] inline void keyed_run(uint16_t* __restrict out, const uint16_t* __restrict in, int64_t n,
                                             uint16_t low, uint16_t span)
{
    for (int64_t i = 0; i < n; i++) {
        const uint16_t v = in[i], was = out[i];
        out[i] = uint16_t(v - low) > span ? v : was;
    }
}

using keyed_run_fn = void (*)(uint16_t*, const uint16_t*, int64_t, uint16_t, uint16_t);

void keyed_run_plain(uint16_t* out, const uint16_t* in, int64_t n, uint16_t low, uint16_t span)
{
    keyed_run(out, in, n, low, span);
}

#if defined(__x86_64__)
__attribute__((target("avx2"))) void keyed_run_avx2(uint16_t* out, const uint16_t* in, int64_t n, uint16_t low,
                                                    uint16_t span)
{
    keyed_run(out, in, n, low, span);
}
#endif

keyed_run_fn pick_keyed_run()
{
#if defined(__x86_64__)
    __builtin_cpu_init();
    if (__builtin_cpu_supports("avx2"))
        return keyed_run_avx2;
#endif
    return keyed_run_plain;
}

// A row of a keyed copy whose source and destination do not overlap.
void keyed_row(uint16_t* out, const uint16_t* in, int64_t n, uint16_t low, uint16_t high)
{
    static const keyed_run_fn run = pick_keyed_run();
    if (low > high)
        memcpy(out, in, size_t(n) * 2); // an empty key range keys nothing
    else
        run(out, in, n, low, uint16_t(high - low));
}

void after_drawing(dx_object* dst, dd_rect r)
{
    if (dst == dd_state.primary)
        dd_present_primary(dd_surf(dst), r);
    else
        report_overwritten(dd_surf(dst), r);
}

} // namespace

void dd_copy(dd_surface* dst, dd_rect d, const dd_surface* src, dd_rect s, bool keyed, uint16_t low, uint16_t high)
{
    if (d.w < 1 || d.h < 1 || s.w < 1 || s.h < 1)
        return;
    uint8_t* dbase = pixels_of(dst);
    const uint8_t* sbase = pixels_of(src);
    if (!dbase || !sbase)
        return;
    if (d.w == s.w && d.h == s.h && !keyed && inside(d, dst) && inside(s, src)) {
        size_t bytes = size_t(d.w) * 2;
        bool upward = dst == src && s.y < d.y;
        for (int64_t i = 0; i < d.h; i++) {
            int64_t row = upward ? d.h - 1 - i : i;
            memmove(dbase + (d.y + row) * dst->pitch + d.x * 2, sbase + (s.y + row) * src->pitch + s.x * 2, bytes);
        }
        return;
    }
    int64_t c0 = std::max<int64_t>(d.x, 0), c1 = std::min<int64_t>(d.x + d.w, dst->width);
    int64_t r0 = std::max<int64_t>(d.y, 0), r1 = std::min<int64_t>(d.y + d.h, dst->height);
    if (c0 >= c1 || r0 >= r1)
        return;
    // Column c reads source column s.x + (c - d.x) * s.w / d.w; the quotient
    // and remainder are stepped so the row loop divides nothing.
    uint64_t first = uint64_t(c0 - d.x) * uint64_t(s.w);
    int64_t q0 = int64_t(first / uint64_t(d.w)), rem0 = int64_t(first % uint64_t(d.w));
    int64_t step_q = s.w / d.w, step_rem = s.w % d.w;
    // A keyed copy at its own width takes the columns of each row whose source
    // lies inside the source surface as one run.
    const int64_t k0 = std::max(c0, d.x - s.x), k1 = std::min(c1, d.x - s.x + src->width);
    for (int64_t r = r0; r < r1; r++) {
        int64_t sr = s.y + int64_t(uint64_t(r - d.y) * uint64_t(s.h) / uint64_t(d.h));
        if (sr < 0 || sr >= src->height)
            continue;
        uint16_t* out = reinterpret_cast<uint16_t*>(dbase + r * dst->pitch);
        const uint16_t* in = reinterpret_cast<const uint16_t*>(sbase + sr * src->pitch);
        if (keyed && d.w == s.w) {
            if (k0 >= k1)
                continue;
            uint16_t* to = out + k0;
            const uint16_t* from = in + (s.x + k0 - d.x);
            // Rows that overlap within one surface keep the pixel-by-pixel order below.
            if (to + (k1 - k0) <= from || from + (k1 - k0) <= to) {
                keyed_row(to, from, k1 - k0, low, high);
                continue;
            }
        }
        int64_t q = q0, rem = rem0;
        for (int64_t c = c0; c < c1; c++) {
            int64_t sc = s.x + q;
            if (sc >= 0 && sc < src->width) {
                uint16_t v = in[sc];
                if (!keyed || v < low || v > high)
                    out[c] = v;
            }
            q += step_q;
            rem += step_rem;
            if (rem >= d.w) {
                q++;
                rem -= d.w;
            }
        }
    }
}

void dd_present_primary(dd_surface* p, dd_rect r)
{
    int32_t width = p->width, height = p->height;
    if (dd_state.width == 0) {
        // The used extent never reaches past the surface, so what is shown
        // always lies within its pixels.
        int64_t x = std::max<int64_t>(r.x, 0), y = std::max<int64_t>(r.y, 0);
        int64_t right = std::max<int64_t>(std::min<int64_t>(r.x + r.w, width) - x, 0) + x;
        int64_t bottom = std::max<int64_t>(std::min<int64_t>(r.y + r.h, height) - y, 0) + y;
        p->used_width = std::max<int32_t>(p->used_width, int32_t(std::min<int64_t>(right, width)));
        p->used_height = std::max<int32_t>(p->used_height, int32_t(std::min<int64_t>(bottom, height)));
        if (p->used_width && p->used_height) {
            width = p->used_width;
            height = p->used_height;
        }
    }
    if (qol_display_scale() > 1 && scale && scale->compose) {
        const uint8_t* host = pixels_of(p);
        int32_t fw = 0, fh = 0, fp = 0;
        const uint16_t* frame =
            host ? scale->compose(reinterpret_cast<const uint16_t*>(host), width, height, int32_t(p->pitch), &fw, &fh, &fp)
                 : nullptr;
        if (frame) {
            dx_sdl_present_host(frame, fw, fh, fp, width, height);
            return;
        }
    }
    dx_sdl_present(p->pixels, width, height, int32_t(p->pitch));
}

void dd_set_scale_hooks(const dd_scale_hooks* hooks)
{
    scale = hooks;
}

uint64_t dd_blt(const uint32_t* w, int n)
{
    dx_object* dst = n > 0 ? dx_obj_get(w[0], &I_SURF) : nullptr;
    if (!dst)
        return DX_E_INVALIDARG;
    dd_surface* d = dd_surf(dst);
    uint32_t dest_rect = rt_arg(w, n, 1), source = rt_arg(w, n, 2), source_rect = rt_arg(w, n, 3);
    uint32_t flags = rt_arg(w, n, 4), fx = rt_arg(w, n, 5);
    dd_rect dr = dest_rect ? read_rect(dest_rect) : whole(d);
    // In windowed play the game aims at the window's place on the screen; the
    // surface is the window's picture, so the copy lands at its corner.
    if (dst == dd_state.primary && dd_state.width == 0 && dest_rect && source && !source_rect)
        dr.x = dr.y = 0;
    if (flags & DDBLT_COLORFILL) {
        if (!fx)
            return DX_E_INVALIDARG;
        fill(d, dr, uint16_t(g_rd32(fx + DDBLTFX_dwFillColor)));
    } else if (!source) {
        dx_log_once("IDirectDrawSurface::Blt: flags %08x without a source (ignored)", flags);
    } else {
        dd_surface* s = dd_surface_at(source);
        if (!s)
            return DX_E_INVALIDARG;
        dd_rect sr = source_rect ? read_rect(source_rect) : whole(s);
        bool keyed = (flags & DDBLT_KEYSRC) && s->key_on;
        dd_copy(d, dr, s, sr, keyed, uint16_t(s->key_low), uint16_t(s->key_high));
    }
    after_drawing(dst, dr);
    return DX_OK;
}

uint64_t dd_blt_fast(const uint32_t* w, int n)
{
    dx_object* dst = n > 0 ? dx_obj_get(w[0], &I_SURF) : nullptr;
    dd_surface* s = dd_surface_at(rt_arg(w, n, 3));
    if (!dst || !s)
        return DX_E_INVALIDARG;
    uint32_t source_rect = rt_arg(w, n, 4);
    dd_rect sr = source_rect ? read_rect(source_rect) : whole(s);
    dd_rect dr = {int32_t(rt_arg(w, n, 1)), int32_t(rt_arg(w, n, 2)), sr.w, sr.h};
    bool keyed = n >= 6 && (rt_arg(w, n, 5) & DDBLTFAST_SRCCOLORKEY) && s->key_on;
    dd_copy(dd_surf(dst), dr, s, sr, keyed, uint16_t(s->key_low), uint16_t(s->key_high));
    after_drawing(dst, dr);
    return DX_OK;
}

uint64_t dd_flip(const uint32_t* w, int n)
{
    dx_object* obj = n > 0 ? dx_obj_get(w[0], &I_SURF) : nullptr;
    dd_surface* f = obj ? dd_surf(obj) : nullptr;
    if (!f || !f->primary || f->nattached < 1)
        return DX_E_INVALIDARG;
    // Only the pixel blocks change hands: the game's pointers to the chain's
    // surfaces stay, and their next Lock finds the new block.
    uint32_t old_front = f->pixels;
    f->pixels = dd_surf(f->attached[0])->pixels;
    for (int i = 0; i + 1 < f->nattached; i++)
        dd_surf(f->attached[i])->pixels = dd_surf(f->attached[i + 1])->pixels;
    dd_surf(f->attached[f->nattached - 1])->pixels = old_front;
    dd_present_primary(f, whole(f));
    return DX_OK;
}

uint64_t dd_get_dc(const uint32_t* w, int n)
{
    dx_object* obj = n > 0 ? dx_obj_get(w[0], &I_SURF) : nullptr;
    uint32_t out = rt_arg(w, n, 1);
    if (!obj || !out)
        return DX_E_INVALIDARG;
    dd_surface* s = dd_surf(obj);
    if (!s->dc)
        s->dc = rt_fake_alloc(16);
    g_wr32(out, s->dc);
    // Texts and fills the game draws through the value land in the pixels;
    // each GetDC starts a fresh device context, as Windows gives.
    dd_close_dc(s);
    dd_masks m = dd_pixel_masks();
    s->canvas = {nullptr, s->width, s->height, s->pixels, s->pitch, m.red, m.green, m.blue};
    s->gdi_dc = gdi_dc_for(&s->canvas, 0, 0);
    gdi_dc_alias(s->dc, s->gdi_dc);
    if (qol_display_scale() >= 2 && !s->primary) {
        size_t bytes = size_t(s->pitch) * size_t(s->height);
        const uint8_t* pixels = pixels_of(s);
        if (!s->snapshot)
            s->snapshot = static_cast<uint8_t*>(malloc(bytes));
        if (s->snapshot && pixels)
            memcpy(s->snapshot, pixels, bytes);
    }
    return DX_OK;
}

void dd_close_dc(dd_surface* s)
{
    if (!s->gdi_dc)
        return;
    gdi_dc_alias(s->dc, 0);
    gdi_dc_free(s->gdi_dc);
    s->gdi_dc = 0;
}

uint64_t dd_release_dc(const uint32_t* w, int n)
{
    dx_object* obj = n > 0 ? dx_obj_get(w[0], &I_SURF) : nullptr;
    if (!obj)
        return DX_E_INVALIDARG;
    dd_surface* s = dd_surf(obj);
    dd_close_dc(s);
    const uint8_t* pixels = pixels_of(s);
    if (s->snapshot && pixels && qol_display_scale() > 1) {
        int32_t x0 = s->width, y0 = s->height, x1 = -1, y1 = -1;
        for (int32_t y = 0; y < s->height; y++) {
            const uint16_t* now = reinterpret_cast<const uint16_t*>(pixels + size_t(y) * s->pitch);
            const uint16_t* was = reinterpret_cast<const uint16_t*>(s->snapshot + size_t(y) * s->pitch);
            for (int32_t x = 0; x < s->width; x++)
                if (now[x] != was[x]) {
                    x0 = std::min(x0, x);
                    x1 = std::max(x1, x);
                    y0 = std::min(y0, y);
                    y1 = std::max(y1, y);
                }
        }
        if (x1 >= 0)
            report_overwritten(s, {x0, y0, x1 - x0 + 1, y1 - y0 + 1});
    }
    free(s->snapshot);
    s->snapshot = nullptr;
    return DX_OK;
}
