// A definition ties a mesh to the colour table of its texture page; a slot
// cycles, sweeps or fades that table once per update.
#include "game/render/colour_animation.h"

#include "game/engine/texture_page_files.h"
#include "game/engine/texture_pages.h"
#include "game/render/models.h"
#include "game/engine/texture_page.h"
#include "host/runtime/bind.h"
#include "host/runtime/guest_mem.h"
#include "host/runtime/settings.h"

#include <algorithm>
#include <cstring>
#include <span>

namespace {

clut_definition definition_at(const clut_ctx* ctx, int32_t i)
{
    return guest::element<clut_definition>(ctx->definitions, i);
}

clut_slot slot_at(const clut_ctx* ctx, uint32_t i)
{
    return guest::element<clut_slot>(ctx->slots, int32_t(i));
}

// The caller's keys are cut to 16 bits before the comparison, so 0x10005 matches a stored 5.
bool keys_match(clut_definition def, uint32_t key1, uint32_t key2)
{
    return def.key1() == uint16_t(key1) && def.key2() == uint16_t(key2);
}

// The table entry of the definition's page; none (address 0) for a page the
// table does not hold.
texture_page page_entry(const clut_ctx* ctx, clut_definition def)
{
    const uint32_t page = def.page();
    return page < EN_TEXTURE_COUNT ? guest::element<texture_page>(ctx->pages, int32_t(page)) : texture_page{};
}

// A page's colour table.
guest::array<uint16_t, CLUT_COLOURS> colours(uint32_t table)
{
    return guest::array<uint16_t, CLUT_COLOURS>(table);
}

// The colours a slot works on, 0 .. count; a count from guest memory is held
// to the 256 colours of a table, so no step writes past the table or the
// slot's saved copy.
int32_t count_of(clut_slot slot)
{
    return std::min(slot.count().get(), int32_t(CLUT_COLOURS - 1));
}

// The common start: the first free slot, filled for the definition, or 0.
uint32_t start(clut_ctx* ctx, uint32_t key1, uint32_t key2)
{
    // The definition, the slot and the page entry are all checked before the first write, so a
    // failed start leaves the slot free. The mode's own fields still hold values from earlier use
    // until the calling start function sets them.
    const clut_definition def{en_clut_find_def(ctx, key1, key2)};
    if (!def)
        return 0;
    const clut_slot slot{en_clut_free_slot(ctx)};
    const texture_page entry = page_entry(ctx, def);
    if (!slot || !entry)
        return 0;
    slot.tick() = 0;
    slot.active() = 1;
    slot.definition() = def.address();
    const uint32_t table = entry.clut();
    slot.clut() = table;
    // All 256 colours are copied, not just the animated ones: a fade restores from this copy, and
    // a cycle makes the page use it in place of the table.
    g_move(slot.saved().address(), table, 2 * CLUT_COLOURS);
    return slot.address();
}

} // namespace

uint32_t en_clut_find_def(const clut_ctx* ctx, uint32_t key1, uint32_t key2)
{
    // last is the index of the final used entry, not a count, so -1 means an empty table and the
    // loop does not run.
    const int32_t last = std::min(ctx->last, CLUT_DEFINITION_COUNT - 1);
    for (int32_t i = 0; i <= last; i++)
        if (keys_match(definition_at(ctx, i), key1, key2))
            return definition_at(ctx, i).address();
    return 0;
}

// Reserves the next entry and returns its address, or 0 when the keys are already present or the
// table is full. The keys are not written here; the caller must fill them in before the entry can
// be found by them.
uint32_t en_clut_new_def(clut_ctx* ctx, uint32_t key1, uint32_t key2)
{
    if (ctx->last < 0) {
        ctx->last = 0;
        return definition_at(ctx, 0).address();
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
    return definition_at(ctx, ctx->last).address();
}

uint32_t en_clut_find_slot(const clut_ctx* ctx, uint32_t key1, uint32_t key2)
{
    for (uint32_t i = 0; i < CLUT_SLOT_COUNT; i++) {
        const clut_slot slot = slot_at(ctx, i);
        // The active test is needed because a finished slot keeps its old definition address and
        // would still match.
        if (slot.active() != 0 && keys_match(clut_definition{slot.definition()}, key1, key2))
            return slot.address();
    }
    return 0;
}

uint32_t en_clut_free_slot(const clut_ctx* ctx)
{
    for (uint32_t i = 0; i < CLUT_SLOT_COUNT; i++)
        if (slot_at(ctx, i).active() == 0)
            return slot_at(ctx, i).address();
    return 0;
}

// Sets the slot's count to the index of the last colour that differs from the table's final one,
// so a uniform run at the end stays out of the animation. For five colours 3, 7, 9, 0, 0 the count
// becomes 2. If no colour differs, the count is left as it was.
void en_clut_last_differing(const clut_ctx*, uint32_t at)
{
    const clut_slot slot{at};
    const int32_t n = std::min(clut_definition{slot.definition()}.colour_count().get(), int32_t(CLUT_COLOURS));
    if (n < 1)
        return;
    const auto table = colours(slot.clut());
    const uint16_t last = table[size_t(n - 1)];
    for (int32_t i = n - 2; i >= 0; i--)
        if (table[size_t(i)] != last) {
            slot.count() = i;
            return;
        }
}

void en_clut_start_sweep(clut_ctx* ctx, uint32_t key1, uint32_t key2, int32_t period)
{
    const clut_slot slot{start(ctx, key1, key2)};
    if (!slot)
        return;
    // The step advances both indices before writing, so starting at -1 makes colour 0 the first
    // one touched.
    slot.position() = -1;
    slot.tail() = -1;
    slot.period() = period;
    page_entry(ctx, clut_definition{slot.definition()}).transparent() = 1;
    en_clut_last_differing(ctx, slot.address());
    // This must follow the search above, which sets the count. A quarter of it becomes the width
    // of the grey band: a count of 40 gives 10.
    slot.tail_start() = slot.count() >> 2;
}

void en_clut_start_fade(clut_ctx* ctx, uint32_t key1, uint32_t key2, int32_t steps)
{
    const clut_slot slot{start(ctx, key1, key2)};
    if (!slot)
        return;
    slot.position() = 0;
    slot.fade_state() = CLUT_FADING;
    page_entry(ctx, clut_definition{slot.definition()}).transparent() = 1;
    en_clut_last_differing(ctx, slot.address());
    const int32_t count = count_of(slot);
    // No steps (also a call without the word) fades the whole table in one update.
    slot.per_update() = (steps == 0 ? count : count / steps) + 1;
}

void en_clut_start_cycle(clut_ctx* ctx, uint32_t key1, uint32_t key2, int32_t period)
{
    const clut_slot slot{start(ctx, key1, key2)};
    if (!slot)
        return;
    slot.position() = -1;
    slot.toggle() = 0;
    slot.period() = period;
    if (clut_definition{slot.definition()}.mode() == CLUT_SHORT_CYCLE)
        slot.count() = 7;
    else
        en_clut_last_differing(ctx, slot.address());
}

// Turns a running or finished fade around: the following updates copy the saved colours back from
// colour 0 on, and the slot is freed when they are done. A fade that has no active slot is left
// alone.
void en_clut_stop_fade(clut_ctx* ctx, uint32_t key1, uint32_t key2)
{
    const clut_slot slot{en_clut_find_slot(ctx, key1, key2)};
    if (!slot)
        return;
    slot.position() = 0;
    slot.fade_state() = CLUT_RESTORING;
}

void en_clut_register(clut_ctx* ctx, uint32_t at, uint32_t mode)
{
    const dpc_mesh mesh{at};
    const uint8_t kind = mesh.head().kind();
    if (kind != DK_MESH) {
        ctx->bad_node(ctx->user, kind);
        return;
    }
    const uint16_t key1 = mesh.head().id(), key2 = mesh.clut_key();
    const clut_definition def{en_clut_new_def(ctx, key1, key2)};
    if (!def)
        return;
    // This has to be set before a cycle starts, because the search for the last differing colour
    // reads it.
    def.colour_count() = int32_t(CLUT_COLOURS);
    // The texture word lies after as many texture-coordinate entries as the polygon has corners.
    const dpc_poly poly{mesh.polygons()};
    const uint32_t f = poly.flags();
    // The two 3-bit fields are added to give the index: 3 and 3 select the entry at 6.
    const guest::ref<uint16_t> texture_word{poly.colours()[((f >> 16) & 7) + ((f >> 28) & 7)].address()};
    def.page() = texture_word & 0x1ffu;
    def.key1() = key1;
    def.key2() = key2;
    // Keys, page and mode must all be in place before the start below, which finds the definition
    // by its keys and reads its mode.
    def.mode() = mode;
    // Cycles start at once. A period of 2 moves the colours on every third update, as the tick has
    // to exceed it. Other modes are only recorded here.
    if (mode == CLUT_CYCLE || mode == CLUT_SHORT_CYCLE)
        en_clut_start_cycle(ctx, key1, key2, 2);
    else if (mode == CLUT_FADE)
        def.key2() = 0;
}

// Rotates colours 0 to count up by one place, the top one wrapping to 0: a, b, c, d becomes d, a,
// b, c. The page's table and the slot's saved copy take turns as source and target, so after the
// first two moves the saved copy no longer holds the starting order.
void en_clut_step_cycle(const clut_ctx* ctx, uint32_t at)
{
    const clut_slot slot{at};
    const int32_t tick = slot.tick() + 1;
    slot.tick() = tick;
    if (tick <= slot.period())
        return;
    const int32_t n = count_of(slot);
    const uint32_t table = slot.clut(), saved = slot.saved().address();
    const bool to_table = slot.toggle() == 0;
    // The page always points at the copy that holds the newest arrangement.
    const uint32_t from = to_table ? saved : table, to = to_table ? table : saved;
    const std::span<uint8_t> src = g_span(from, 2 * uint64_t(n + 1)), dst = g_span(to, 2 * uint64_t(n + 1));
    if (n >= 0 && !src.empty() && !dst.empty()) {
        uint8_t top[2];
        memcpy(top, src.data() + 2 * n, 2);
        memmove(dst.data() + 2, src.data(), 2 * size_t(n));
        memcpy(dst.data(), top, 2);
    } else if (n >= 0) {
        // Tables that wrap at the end of guest memory, colour by colour.
        const auto source = colours(from), dest = colours(to);
        const uint16_t top = source[size_t(n)];
        for (int32_t i = n - 1; i >= 0; i--)
            dest[size_t(i + 1)] = source[size_t(i)];
        dest[0] = top;
    }
    // The page is switched only after the target is filled. Colours above the count need no
    // copying, since both buffers received them at the start.
    if (const texture_page entry = page_entry(ctx, clut_definition{slot.definition()}))
        entry.clut() = to;
    slot.tick() = 0;
    slot.toggle() = to_table ? 1 : 0;
}

// Runs a grey band up the table and leaves 0 behind it. With a count of 8 and a tail start of 2,
// positions 0 and 1 only paint grey; positions 2 to 5 paint grey and clear colours 0 to 3;
// positions 6 to 10 clear colours 4 to 8; the next move frees the slot.
void en_clut_step_sweep(const clut_ctx*, uint32_t at)
{
    const clut_slot slot{at};
    const int32_t tick = slot.tick() + 1;
    slot.tick() = tick;
    if (tick <= slot.period())
        return;
    slot.tick() = 0;
    const int32_t position = slot.position() + 1;
    slot.position() = position;
    const int32_t n = count_of(slot);
    const auto table = colours(slot.clut());
    int32_t tail = slot.tail();
    // The tail trails the head, so the sweep goes on after position has passed the count, until
    // the tail has reached it too.
    if (position < n || tail < n) {
        if (position < slot.tail_start()) {
            table[size_t(position)] = CLUT_SWEEP_GREY;
        } else if (position < n - 2) {
            tail++;
            table[size_t(position)] = CLUT_SWEEP_GREY;
            table[size_t(tail)] = 0;
        } else if (tail < n) {
            tail++;
            table[size_t(tail)] = 0;
        }
        slot.tail() = tail;
    } else {
        slot.active() = 0;
    }
    slot.toggle() = slot.toggle() == 0 ? 1 : 0;
}

void en_clut_step_fade(const clut_ctx*, uint32_t at)
{
    const clut_slot slot{at};
    const int32_t state = slot.fade_state();
    // A completed fade rests here: the slot stays active and its colours stay 0 until
    // en_clut_stop_fade sets the restoring state.
    if (state != CLUT_FADING && state != CLUT_RESTORING)
        return;
    const int32_t n = count_of(slot), per = slot.per_update();
    const auto table = colours(slot.clut()), saved = slot.saved();
    int32_t position = slot.position();
    for (int32_t k = 0; k < per; k++) {
        // The end is noticed on the colour after the last, so the state may change in the same
        // update if part of its share is left, or otherwise in the next.
        if (position >= n) {
            if (state == CLUT_FADING)
                slot.fade_state() = CLUT_FADED;
            else
                slot.active() = 0;
            break;
        }
        // A position from guest memory below 0 starts at colour 0.
        position = std::max(position, 0);
        table[size_t(position)] = state == CLUT_FADING ? uint16_t(0) : saved[size_t(position)].get();
        position++;
    }
    if (slot.fade_state() == CLUT_FADED)
        position = 0;
    slot.position() = position;
}

void en_clut_update(const clut_ctx* ctx)
{
    for (uint32_t i = 0; i < CLUT_SLOT_COUNT; i++) {
        const clut_slot slot = slot_at(ctx, i);
        if (slot.active() == 0)
            continue;
        // The mode is read from the definition on each update, not stored in the slot. A slot
        // whose mode matches no case stays active and unchanged.
        switch (clut_definition{slot.definition()}.mode()) {
        case CLUT_CYCLE:
        case CLUT_SHORT_CYCLE:
            en_clut_step_cycle(ctx, slot.address());
            break;
        case CLUT_SWEEP:
            en_clut_step_sweep(ctx, slot.address());
            break;
        case CLUT_FADE:
            en_clut_step_fade(ctx, slot.address());
            break;
        default:
            break;
        }
    }
}

// Clearing the active flags is enough to free the slots, because a start refills what it needs.
// The index of -1 empties the definition table, so the next registration takes entry 0.
uint32_t slots_clear(const rt_callbacks*)
{
    for (uint32_t i = 0; i < CLUT_SLOT_COUNT; i++)
        guest::element<clut_slot>(CLUT_SLOTS, int32_t(i)).active() = 0;
    CLUT_LAST_DEFINITION = -1;
    return 0;
}
