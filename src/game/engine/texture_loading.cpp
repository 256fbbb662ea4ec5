#include "game/engine/texture_loading.h"

#include "game/engine/calls.h"
#include "game/engine/texture_pages.h"
#include "host/runtime/game_functions.h"
#include "host/runtime/settings.h"

#include <cmath>
#include <cstring>

namespace {

constexpr uint32_t F_COMPARE = 0x4977cc;
constexpr uint32_t C_SPAN = 0x4e2f4e, C_SHRINK = 0x4e2f52, T_CAPTION = 0x4e2f24, T_ATTEMPT = 0x4e2f30,
                   T_DONE = 0x4e2f38, FONT = 0xa2dbb4;
constexpr uint32_t PAGE_FIXED = 40; // flag word 10: never shrunk
constexpr uint32_t DDERR_OUTOFVIDEOMEMORY = 0x8876017c, D3DERR_TEXTURE_CREATE_FAILED = 0x887602d1;
constexpr uint32_t SLOWER_PAGE = 192;
constexpr uint32_t LINE_ATTEMPT = 0, LINE_DONE = 64;

void set_fl(uint32_t a, float f) { g_put(a, f); }

uint32_t entry_at(uint32_t i) { return EN_TEXTURE_SCALES + TS_ENTRY * i; }
uint32_t page_at(uint32_t entry) { return EN_TEXTURE_PAGES + 48 * (g_rd32(entry + TS_PAGE) & 0x1ff); }
bool has_texels(uint32_t entry) { return g_rd32(page_at(entry)) != 0; }
bool out_of_memory(uint32_t r) { return r == DDERR_OUTOFVIDEOMEMORY || r == D3DERR_TEXTURE_CREATE_FAILED; }

struct loader {
    const rt_callbacks* cb;
    int64_t total = 0;
    uint32_t position = 0;

    void rescale(uint32_t e)
    {
        total -= int32_t(g_rd32(e + TS_SCALED));
        g_wr32(e + TS_SCALED, scaled(cb, e));
        total += int32_t(g_rd32(e + TS_SCALED));
    }

    // Shrinks pages in turn until the total fits; a full round that changes
    // nothing ends it, since no page can shrink any further.
    void shrink(int64_t budget)
    {
        const float factor = g_rdf(C_SHRINK);
        uint32_t unchanged = 0;
        while (total > budget) {
            if (unchanged > EN_TEXTURE_COUNT) {
                if (qol_fix_crashes())
                    qol_fixed("textures_load 0x00497390: endless scaling loop");
                return;
            }
            const uint32_t e = entry_at(position);
            position = (position + 1) % EN_TEXTURE_COUNT;
            const int64_t before = total;
            if (has_texels(e) && g_rd32(page_at(e) + PAGE_FIXED) == 0) {
                set_fl(e + TS_U_DIVISOR, g_rdf(e + TS_U_DIVISOR) * factor);
                set_fl(e + TS_V_DIVISOR, g_rdf(e + TS_V_DIVISOR) * factor);
                rescale(e);
            }
            unchanged = total == before ? unchanged + 1 : 0;
        }
    }

    void progress(uint32_t attempt, uint32_t done, float& sum, uint32_t pages)
    {
        en_call(cb, gf::game_loop_run);
        en_call(cb, gf::present_frame);
        en_call(cb, gf::display_lost_life, 0);
        const float span = g_rdf(C_SPAN);
        sum = float(double(sum) + double(span) / pages);
        const int32_t red = int32_t(std::trunc(sum)), green = int32_t(std::trunc(span - sum));
        en_call(cb, gf::text_set_color, FONT, uint32_t(red), uint32_t(green), 0);
        const uint32_t f = cb->frame;
        en_call(cb, gf::USER32_dll_wsprintfA, f + LINE_ATTEMPT, T_ATTEMPT, attempt);
        en_call(cb, gf::USER32_dll_wsprintfA, f + LINE_DONE, T_DONE, done);
        const int32_t cx = int32_t(en_call(cb, gf::screen_get_width)) / 2,
                      cy = int32_t(en_call(cb, gf::screen_get_height)) / 2;
        const int32_t h = int32_t(en_call(cb, gf::text_height, FONT, T_CAPTION));
        en_call(cb, gf::text_draw_centered, FONT, f + LINE_ATTEMPT, uint32_t(cx), uint32_t(cy - 2 * h));
        en_call(cb, gf::text_draw_centered, FONT, f + LINE_DONE, uint32_t(cx), uint32_t(cy - h));
        en_call(cb, gf::text_draw_centered, FONT, T_CAPTION, uint32_t(cx), uint32_t(cy + h));
    }
};

} // namespace

uint32_t scaled(const rt_callbacks*, uint32_t e)
{
    const double q = std::trunc(double(g_rd32(e + TS_SIZE)) / (double(g_rdf(e + TS_U_DIVISOR)) * g_rdf(e + TS_V_DIVISOR)));
    return q >= -2147483648.0 && q <= 2147483647.0 ? uint32_t(int32_t(q)) : 0x80000000u;
}

uint32_t textures_load(const rt_callbacks* cb)
{
    if (en_call(cb, gf::hw3d_flag) != 1)
        return 0;
    en_call(cb, gf::tex_choose_format, 16, 5, 5, 5, 1);
    const uint32_t bytes = en_call(cb, gf::tex_format_bits) / 8;
    loader l{cb};
    uint32_t pages = 0;
    for (uint32_t i = 0; i < EN_TEXTURE_COUNT; i++) {
        const uint32_t e = entry_at(i), p = EN_TEXTURE_PAGES + 48 * i;
        g_wr32(e + TS_PAGE, i);
        g_wr32(e + TS_SIZE, 0);
        set_fl(e + TS_U_DIVISOR, 1.0f);
        set_fl(e + TS_V_DIVISOR, 1.0f);
        if (g_rd32(p)) {
            g_wr32(e + TS_SIZE, uint32_t(uint64_t(g_rd32(p + 4)) * g_rd32(p + 8) * bytes));
            en_call(cb, gf::tex_fit_size, i, e + TS_U_DIVISOR, e + TS_V_DIVISOR);
            pages++;
        }
        g_wr32(e + TS_SCALED, scaled(cb, e));
        l.total += int32_t(g_rd32(e + TS_SCALED));
    }
    en_call(cb, gf::crt_qsort, EN_TEXTURE_SCALES, EN_TEXTURE_COUNT, TS_ENTRY, F_COMPARE);

    int64_t budget = EN_TEXLOAD_BUDGET;
    uint32_t r = 0;
    for (uint32_t attempt = 1; attempt <= EN_TEXLOAD_ATTEMPTS; attempt++) {
        for (uint32_t i = 0; i < EN_TEXTURE_COUNT; i++) {
            const uint32_t record = EN_D3D_TEXTURES + EN_D3D_TEXTURE_SIZE * i;
            if (g_rd32(record))
                en_call(cb, gf::lib_d3d_close, record);
        }
        l.shrink(budget);
        if (out_of_memory(r) && qol_fix_crashes()) {
            qol_fixed("textures_load 0x00497390: stale out of memory result");
            r = 0;
        }
        float sum = 0;
        uint32_t made = 0, failed_at = EN_TEXTURE_COUNT;
        for (uint32_t i = 0; i < EN_TEXTURE_COUNT; i++) {
            const uint32_t e = entry_at(i);
            if (has_texels(e)) {
                l.progress(attempt, made, sum, pages);
                const uint32_t page = g_rd32(e + TS_PAGE) & 0x1ff;
                r = en_call(cb, gf::tex_create, EN_D3D_TEXTURES + EN_D3D_TEXTURE_SIZE * page, page, e + TS_U_DIVISOR,
                                           e + TS_V_DIVISOR);
                made++;
            }
            l.rescale(e);
            if (out_of_memory(r)) {
                failed_at = i;
                break;
            }
        }
        if (failed_at == EN_TEXTURE_COUNT)
            return 0;
        int64_t next = 0;
        for (uint32_t i = 0; i < failed_at; i++)
            next += int32_t(g_rd32(entry_at(i) + TS_SCALED));
        budget = next - int64_t(SLOWER_PAGE) * (pages - made);
    }
    return 0;
}
