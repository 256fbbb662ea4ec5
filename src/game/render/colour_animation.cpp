// A definition ties a mesh to the colour table of its texture page; a slot
// cycles, sweeps or fades that table once per update.
#include "game/render/colour_animation.h"

#include "game/engine/texture_page_files.h"
#include "game/engine/texture_pages.h"
#include "game/render/models.h"
#include "host/runtime/bind.h"
#include "host/runtime/guest_mem.h"
#include "host/runtime/settings.h"

#include <algorithm>
#include <cstring>
#include <span>

namespace {

int32_t rd(uint32_t a)
{
    return int32_t(g_rd32(a));
}

void wr(uint32_t a, int32_t v)
{
    g_wr32(a, uint32_t(v));
}

uint32_t definition_at(const clut_ctx* ctx, int32_t i)
{
    return ctx->definitions + CLUT_DEFINITION_SIZE * uint32_t(i);
}

uint32_t slot_at(const clut_ctx* ctx, uint32_t i)
{
    return ctx->slots + CLUT_SLOT_SIZE * i;
}

bool keys_match(uint32_t def, uint32_t key1, uint32_t key2)
{
    return g_rd16(def + CLUT_DEF_KEY1) == uint16_t(key1) && g_rd16(def + CLUT_DEF_KEY2) == uint16_t(key2);
}

// The table entry of the definition's page; 0 for a page the table does not hold.
uint32_t page_entry(const clut_ctx* ctx, uint32_t def)
{
    const uint32_t page = g_rd32(def + CLUT_DEF_PAGE);
    return page < EN_TEXTURE_COUNT ? ctx->pages + TPC_ENTRY_BYTES * page : 0;
}

uint32_t colour(uint32_t table, int32_t i)
{
    return table + 2 * uint32_t(i);
}

// The colours a slot works on, 0 .. count; a count from guest memory is held
// to the 256 colours of a table, so no step writes past the table or the
// slot's saved copy.
int32_t count_of(uint32_t slot)
{
    return std::min(rd(slot + CLUT_SLOT_COUNT_AT), int32_t(CLUT_COLOURS - 1));
}

// The common start: the first free slot, filled for the definition, or 0.
uint32_t start(clut_ctx* ctx, uint32_t key1, uint32_t key2)
{
    const uint32_t def = en_clut_find_def(ctx, key1, key2);
    if (def == 0)
        return 0;
    const uint32_t slot = en_clut_free_slot(ctx);
    const uint32_t entry = page_entry(ctx, def);
    if (slot == 0 || entry == 0)
        return 0;
    wr(slot + CLUT_SLOT_TICK, 0);
    wr(slot + CLUT_SLOT_ACTIVE, 1);
    g_wr32(slot + CLUT_SLOT_DEFINITION, def);
    const uint32_t table = g_rd32(entry + 4 * TPE_CLUT);
    g_wr32(slot + CLUT_SLOT_TABLE, table);
    g_move(slot + CLUT_SLOT_SAVED, table, 2 * CLUT_COLOURS);
    return slot;
}

} // namespace

uint32_t en_clut_find_def(const clut_ctx* ctx, uint32_t key1, uint32_t key2)
{
    const int32_t last = std::min(ctx->last, CLUT_DEFINITION_COUNT - 1);
    for (int32_t i = 0; i <= last; i++)
        if (keys_match(definition_at(ctx, i), key1, key2))
            return definition_at(ctx, i);
    return 0;
}

uint32_t en_clut_new_def(clut_ctx* ctx, uint32_t key1, uint32_t key2)
{
    if (ctx->last < 0) {
        ctx->last = 0;
        return definition_at(ctx, 0);
    }
    if (en_clut_find_def(ctx, key1, key2) != 0)
        return 0;
    if (ctx->last + 1 >= CLUT_DEFINITION_COUNT) {
        ctx->last = CLUT_DEFINITION_COUNT - 1;
        if (qol_fix_crashes())
            qol_fixed("clutAnimNewDef 0x00499ee8: full table");
        return 0;
    }
    ctx->last++;
    return definition_at(ctx, ctx->last);
}

uint32_t en_clut_find_slot(const clut_ctx* ctx, uint32_t key1, uint32_t key2)
{
    for (uint32_t i = 0; i < CLUT_SLOT_COUNT; i++) {
        const uint32_t slot = slot_at(ctx, i);
        if (rd(slot + CLUT_SLOT_ACTIVE) != 0 && keys_match(g_rd32(slot + CLUT_SLOT_DEFINITION), key1, key2))
            return slot;
    }
    return 0;
}

uint32_t en_clut_free_slot(const clut_ctx* ctx)
{
    for (uint32_t i = 0; i < CLUT_SLOT_COUNT; i++)
        if (rd(slot_at(ctx, i) + CLUT_SLOT_ACTIVE) == 0)
            return slot_at(ctx, i);
    return 0;
}

void en_clut_last_differing(const clut_ctx*, uint32_t slot)
{
    const int32_t n = std::min(rd(g_rd32(slot + CLUT_SLOT_DEFINITION) + CLUT_DEF_COLOURS), int32_t(CLUT_COLOURS));
    if (n < 1)
        return;
    const uint32_t table = g_rd32(slot + CLUT_SLOT_TABLE);
    const uint16_t last = g_rd16(colour(table, n - 1));
    for (int32_t i = n - 2; i >= 0; i--)
        if (g_rd16(colour(table, i)) != last) {
            wr(slot + CLUT_SLOT_COUNT_AT, i);
            return;
        }
}

void en_clut_start_sweep(clut_ctx* ctx, uint32_t key1, uint32_t key2, int32_t period)
{
    const uint32_t slot = start(ctx, key1, key2);
    if (slot == 0)
        return;
    wr(slot + CLUT_SLOT_POSITION, -1);
    wr(slot + CLUT_SLOT_TAIL, -1);
    wr(slot + CLUT_SLOT_PERIOD, period);
    wr(page_entry(ctx, g_rd32(slot + CLUT_SLOT_DEFINITION)) + 4 * TPE_TRANSPARENT, 1);
    en_clut_last_differing(ctx, slot);
    wr(slot + CLUT_SLOT_TAIL_START, rd(slot + CLUT_SLOT_COUNT_AT) >> 2);
}

void en_clut_start_fade(clut_ctx* ctx, uint32_t key1, uint32_t key2, int32_t steps)
{
    const uint32_t slot = start(ctx, key1, key2);
    if (slot == 0)
        return;
    wr(slot + CLUT_SLOT_POSITION, 0);
    wr(slot + CLUT_SLOT_FADE_STATE, CLUT_FADING);
    wr(page_entry(ctx, g_rd32(slot + CLUT_SLOT_DEFINITION)) + 4 * TPE_TRANSPARENT, 1);
    en_clut_last_differing(ctx, slot);
    const int32_t count = count_of(slot);
    // No steps (also a call without the word) fades the whole table in one update.
    wr(slot + CLUT_SLOT_PER_UPDATE, (steps == 0 ? count : count / steps) + 1);
}

void en_clut_start_cycle(clut_ctx* ctx, uint32_t key1, uint32_t key2, int32_t period)
{
    const uint32_t slot = start(ctx, key1, key2);
    if (slot == 0)
        return;
    wr(slot + CLUT_SLOT_POSITION, -1);
    wr(slot + CLUT_SLOT_TOGGLE, 0);
    wr(slot + CLUT_SLOT_PERIOD, period);
    if (g_rd32(g_rd32(slot + CLUT_SLOT_DEFINITION) + CLUT_DEF_MODE) == CLUT_SHORT_CYCLE)
        wr(slot + CLUT_SLOT_COUNT_AT, 7);
    else
        en_clut_last_differing(ctx, slot);
}

void en_clut_stop_fade(clut_ctx* ctx, uint32_t key1, uint32_t key2)
{
    const uint32_t slot = en_clut_find_slot(ctx, key1, key2);
    if (slot == 0)
        return;
    wr(slot + CLUT_SLOT_POSITION, 0);
    wr(slot + CLUT_SLOT_FADE_STATE, CLUT_RESTORING);
}

void en_clut_register(clut_ctx* ctx, uint32_t mesh, uint32_t mode)
{
    const uint8_t kind = g_rd8(mesh + DN_KIND);
    if (kind != DK_MESH) {
        ctx->bad_node(ctx->user, kind);
        return;
    }
    const uint16_t key1 = g_rd16(mesh + DN_ID), key2 = g_rd16(mesh + 20);
    const uint32_t def = en_clut_new_def(ctx, key1, key2);
    if (def == 0)
        return;
    wr(def + CLUT_DEF_COLOURS, int32_t(CLUT_COLOURS));
    // The texture word lies after as many texture-coordinate entries as the polygon has corners.
    const uint32_t p = g_rd32(mesh + DM_POLYS);
    const uint32_t f = g_rd32(p + DP_FLAGS);
    const uint32_t at = p + DP_COLOURS + 4 * ((f >> 16) & 7) + 4 * ((f >> 28) & 7);
    g_wr32(def + CLUT_DEF_PAGE, g_rd16(at) & 0x1ffu);
    g_wr16(def + CLUT_DEF_KEY1, key1);
    g_wr16(def + CLUT_DEF_KEY2, key2);
    g_wr32(def + CLUT_DEF_MODE, mode);
    if (mode == CLUT_CYCLE || mode == CLUT_SHORT_CYCLE)
        en_clut_start_cycle(ctx, key1, key2, 2);
    else if (mode == CLUT_FADE)
        g_wr16(def + CLUT_DEF_KEY2, 0);
}

void en_clut_step_cycle(const clut_ctx* ctx, uint32_t slot)
{
    const int32_t tick = rd(slot + CLUT_SLOT_TICK) + 1;
    wr(slot + CLUT_SLOT_TICK, tick);
    if (tick <= rd(slot + CLUT_SLOT_PERIOD))
        return;
    const int32_t n = count_of(slot);
    const uint32_t table = g_rd32(slot + CLUT_SLOT_TABLE), saved = slot + CLUT_SLOT_SAVED;
    const bool to_table = rd(slot + CLUT_SLOT_TOGGLE) == 0;
    // The page always points at the copy that holds the newest arrangement.
    const uint32_t from = to_table ? saved : table, to = to_table ? table : saved;
    const std::span<uint8_t> src = g_span(from, 2 * uint64_t(n + 1)), dst = g_span(to, 2 * uint64_t(n + 1));
    if (n >= 0 && !src.empty() && !dst.empty()) {
        uint8_t top[2];
        memcpy(top, src.data() + 2 * n, 2);
        memmove(dst.data() + 2, src.data(), 2 * size_t(n));
        memcpy(dst.data(), top, 2);
    } else if (n >= 0) {
        // Tables that wrap at the end of guest memory, word by word.
        const uint16_t top = g_rd16(colour(from, n));
        for (int32_t i = n - 1; i >= 0; i--)
            g_wr16(colour(to, i + 1), g_rd16(colour(from, i)));
        g_wr16(to, top);
    }
    if (const uint32_t entry = page_entry(ctx, g_rd32(slot + CLUT_SLOT_DEFINITION)))
        g_wr32(entry + 4 * TPE_CLUT, to);
    wr(slot + CLUT_SLOT_TICK, 0);
    wr(slot + CLUT_SLOT_TOGGLE, to_table ? 1 : 0);
}

void en_clut_step_sweep(const clut_ctx*, uint32_t slot)
{
    const int32_t tick = rd(slot + CLUT_SLOT_TICK) + 1;
    wr(slot + CLUT_SLOT_TICK, tick);
    if (tick <= rd(slot + CLUT_SLOT_PERIOD))
        return;
    wr(slot + CLUT_SLOT_TICK, 0);
    const int32_t position = rd(slot + CLUT_SLOT_POSITION) + 1;
    wr(slot + CLUT_SLOT_POSITION, position);
    const int32_t n = count_of(slot);
    const uint32_t table = g_rd32(slot + CLUT_SLOT_TABLE);
    int32_t tail = rd(slot + CLUT_SLOT_TAIL);
    if (position < n || tail < n) {
        if (position < rd(slot + CLUT_SLOT_TAIL_START)) {
            g_wr16(colour(table, position), CLUT_SWEEP_GREY);
        } else if (position < n - 2) {
            tail++;
            g_wr16(colour(table, position), CLUT_SWEEP_GREY);
            g_wr16(colour(table, tail), 0);
        } else if (tail < n) {
            tail++;
            g_wr16(colour(table, tail), 0);
        }
        wr(slot + CLUT_SLOT_TAIL, tail);
    } else {
        wr(slot + CLUT_SLOT_ACTIVE, 0);
    }
    wr(slot + CLUT_SLOT_TOGGLE, rd(slot + CLUT_SLOT_TOGGLE) == 0 ? 1 : 0);
}

void en_clut_step_fade(const clut_ctx*, uint32_t slot)
{
    const int32_t state = rd(slot + CLUT_SLOT_FADE_STATE);
    if (state != int32_t(CLUT_FADING) && state != int32_t(CLUT_RESTORING))
        return;
    const int32_t n = count_of(slot), per = rd(slot + CLUT_SLOT_PER_UPDATE);
    const uint32_t table = g_rd32(slot + CLUT_SLOT_TABLE), saved = slot + CLUT_SLOT_SAVED;
    int32_t position = rd(slot + CLUT_SLOT_POSITION);
    for (int32_t k = 0; k < per; k++) {
        if (position >= n) {
            if (state == int32_t(CLUT_FADING))
                wr(slot + CLUT_SLOT_FADE_STATE, CLUT_FADED);
            else
                wr(slot + CLUT_SLOT_ACTIVE, 0);
            break;
        }
        // A position from guest memory below 0 starts at colour 0.
        position = std::max(position, 0);
        g_wr16(colour(table, position), state == int32_t(CLUT_FADING) ? 0 : g_rd16(colour(saved, position)));
        position++;
    }
    if (rd(slot + CLUT_SLOT_FADE_STATE) == int32_t(CLUT_FADED))
        position = 0;
    wr(slot + CLUT_SLOT_POSITION, position);
}

void en_clut_update(const clut_ctx* ctx)
{
    for (uint32_t i = 0; i < CLUT_SLOT_COUNT; i++) {
        const uint32_t slot = slot_at(ctx, i);
        if (rd(slot + CLUT_SLOT_ACTIVE) == 0)
            continue;
        switch (g_rd32(g_rd32(slot + CLUT_SLOT_DEFINITION) + CLUT_DEF_MODE)) {
        case CLUT_CYCLE:
        case CLUT_SHORT_CYCLE:
            en_clut_step_cycle(ctx, slot);
            break;
        case CLUT_SWEEP:
            en_clut_step_sweep(ctx, slot);
            break;
        case CLUT_FADE:
            en_clut_step_fade(ctx, slot);
            break;
        default:
            break;
        }
    }
}

uint32_t slots_clear(const rt_callbacks*)
{
    for (uint32_t i = 0; i < CLUT_SLOT_COUNT; i++)
        g_wr32(CLUT_SLOTS + CLUT_SLOT_SIZE * i + CLUT_SLOT_ACTIVE, 0);
    g_wr32(CLUT_LAST_DEFINITION, 0xffffffff);
    return 0;
}
