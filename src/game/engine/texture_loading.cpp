/*
 * Creates the game's Direct3D textures within a memory budget. textures_load fills one scale entry
 * per page with its size in bytes and two divisors, sorts the entries, then makes up to
 * EN_TEXLOAD_ATTEMPTS attempts. Each attempt closes the open textures, shrinks pages until their
 * total fits the budget or stops changing, and creates the textures in sorted order while progress
 * text is drawn. Running out of memory ends the attempt and sets a new budget from the entries
 * before the failure. The loader carries the running total and its place in the table from one
 * attempt to the next.
 */
#include "game/engine/texture_loading.h"

#include "game/engine/calls.h"
#include "game/engine/texture_pages.h"
#include "game/engine/texture_page.h"
#include "host/runtime/game_functions.h"
#include "host/runtime/settings.h"

#include <cmath>
#include <cstring>

namespace {

constexpr uint32_t F_COMPARE = 0x4977cc;
// The colour span of the progress text and the factor that shrinks both divisors.
constexpr guest::ref<float> colour_span{0x4e2f4e}, shrink_factor{0x4e2f52};
constexpr uint32_t T_CAPTION = 0x4e2f24, T_ATTEMPT = 0x4e2f30,
                   T_DONE = 0x4e2f38, FONT = 0xa2dbb4;
constexpr uint32_t DDERR_OUTOFVIDEOMEMORY = 0x8876017c, D3DERR_TEXTURE_CREATE_FAILED = 0x887602d1;
constexpr uint32_t SLOWER_PAGE = 192;
constexpr uint32_t LINE_ATTEMPT = 0, LINE_DONE = 64;

texture_page page_of(texture_scale e) { return texture_page_at(e.page() & 0x1ff); }
bool has_texels(texture_scale e) { return page_of(e).texels() != 0; }
bool out_of_memory(uint32_t r) { return r == DDERR_OUTOFVIDEOMEMORY || r == D3DERR_TEXTURE_CREATE_FAILED; }

struct loader {
    const rt_callbacks* cb;
    int64_t total = 0;
    uint32_t position = 0;

    void rescale(texture_scale e)
    {
        // Taking the old size out before the new one goes in keeps the total equal to the sum of
        // the entries' scaled sizes.
        total -= e.scaled();
        e.scaled() = int32_t(scaled(cb, e.address()));
        total += e.scaled();
    }

    // Shrinks pages in turn until the total fits; a full round that changes
    // nothing ends it, since no page can shrink any further.
    void shrink(int64_t budget)
    {
        const float factor = shrink_factor;
        uint32_t unchanged = 0;
        while (total > budget) {
            if (unchanged > EN_TEXTURE_COUNT) {
                // The setting only adds the report; the loop ends either way, with the total still
                // above the budget, and the caller goes on to create the textures.
                if (qol_fix_crashes())
                    qol_fixed("textures_load 0x00497390: endless scaling loop");
                return;
            }
            const texture_scale e = scale_entry(position);
            position = (position + 1) % EN_TEXTURE_COUNT;
            const int64_t before = total;
            // A page with flag word 10 set is never shrunk.
            if (has_texels(e) && page_of(e).flag_40() == 0) {
                e.u_divisor() = e.u_divisor() * factor;
                e.v_divisor() = e.v_divisor() * factor;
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
        const float span = colour_span;
        // Each call moves the colour one step of span / pages from green to red: with a span of
        // 200 and 4 pages the first call gives red 50 and green 150, the last 200 and 0.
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
    const texture_scale s{e};
    const double q = std::trunc(double(s.bytes()) / (double(s.u_divisor()) * s.v_divisor()));
    // A quotient outside the int32 range, or not a number, gives 0x80000000, as the x86 conversion
    // does. In range, 65536 bytes with divisors 2 and 2 give 16384.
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
        const texture_scale e = scale_entry(i);
        const texture_page p = texture_page_at(i);
        // The sort below moves the entries, so each keeps its page number to find its page again.
        e.page() = i;
        e.bytes() = 0;
        e.u_divisor() = 1.0f;
        e.v_divisor() = 1.0f;
        if (p.texels()) {
            e.bytes() = uint32_t(uint64_t(p.width()) * p.height() * bytes);
            en_call(cb, gf::tex_fit_size, i, e.u_divisor().address(), e.v_divisor().address());
            pages++;
        }
        e.scaled() = int32_t(scaled(cb, e.address()));
        l.total += e.scaled();
    }
    en_call(cb, gf::crt_qsort, EN_TEXTURE_SCALES, EN_TEXTURE_COUNT, texture_scale::size, F_COMPARE);

    int64_t budget = EN_TEXLOAD_BUDGET;
    uint32_t r = 0;
    for (uint32_t attempt = 1; attempt <= EN_TEXLOAD_ATTEMPTS; attempt++) {
        for (uint32_t i = 0; i < EN_TEXTURE_COUNT; i++) {
            const d3d_texture record = d3d_texture_of(i);
            if (record.handle())
                en_call(cb, gf::lib_d3d_close, record.address());
        }
        l.shrink(budget);
        // The result of the last attempt is still held here, and an entry without texels does not
        // set it; left at an out-of-memory code, it would end this attempt at once if such an
        // entry comes first.
        if (out_of_memory(r) && qol_fix_crashes()) {
            qol_fixed("textures_load 0x00497390: stale out of memory result");
            r = 0;
        }
        float sum = 0;
        uint32_t made = 0, failed_at = EN_TEXTURE_COUNT;
        for (uint32_t i = 0; i < EN_TEXTURE_COUNT; i++) {
            const texture_scale e = scale_entry(i);
            if (has_texels(e)) {
                l.progress(attempt, made, sum, pages);
                const uint32_t page = e.page() & 0x1ff;
                r = en_call(cb, gf::tex_create, d3d_texture_of(page).address(), page, e.u_divisor().address(),
                            e.v_divisor().address());
                made++;
            }
            // tex_create gets the addresses of the divisors and so can change them; the size and
            // the total are taken anew.
            l.rescale(e);
            if (out_of_memory(r)) {
                failed_at = i;
                break;
            }
        }
        if (failed_at == EN_TEXTURE_COUNT)
            return 0;
        // The new budget is the size of the entries before the failed one, less 192 for each page
        // not tried. With 10 pages and a failure on the seventh, after six of 100000 bytes, that
        // is 600000 - 3 * 192 = 599424.
        int64_t next = 0;
        for (uint32_t i = 0; i < failed_at; i++)
            next += scale_entry(i).scaled();
        budget = next - int64_t(SLOWER_PAGE) * (pages - made);
    }
    return 0;
}
