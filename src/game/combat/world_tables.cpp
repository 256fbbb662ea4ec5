/*
 * Recovers two tables of constants by replaying the stores of two game set-up functions, and
 * applies them to a block of records. The extractors demand that the clear loops match fixed
 * templates, because world_warps_setup and world_collapse_reset write those loops themselves and
 * take only the constant stores from a table. wt_load fills the shared g_warps and g_collapse from
 * guest memory; world_tables_load fills the caller's tables from a file. Extraction must come
 * before either table is applied.
 */
#include "game/combat/world_tables.h"

#include "game/cars/type_stats.h"
#include "host/runtime/bind.h"
#include "host/runtime/game_files.h"
#include "host/runtime/guest_mem.h"
#include "host/runtime/store_replay.h"

#include <cstdio>
#include <cstring>
#include <memory>
#include <vector>

namespace {

constexpr uint32_t IMAGE_BYTES = 0xa0d000;
// 490 stores are 35 section records of 14 stores each, the length of LOOP0.
constexpr int EAX = 0, LOOP_STORES = 490;

struct template_store {
    uint8_t offset, size;
    int32_t value;
};
// What the game's section loop writes into each record, in its order.
constexpr template_store LOOP0[14] = {{16, 4, 1},  {26, 1, 0},  {25, 1, 0},  {4, 4, 0},   {8, 4, 0},
                                      {12, 4, 0},  {0, 4, 0},   {28, 1, 255}, {29, 1, 255}, {30, 1, 255},
                                      {31, 1, 255}, {32, 1, 255}, {33, 1, 255}, {24, 1, 0}};
// The clear loop of the warp records: byte +0, word +4, dword +32.
constexpr template_store CLEAR[3] = {{0, 1, 0}, {4, 2, 0}, {32, 4, 0}};

bool inside(const replayed_store& s, uint32_t base, uint32_t bytes)
{
    // The end is compared in 64 bits, so a target near the top of the address space cannot wrap
    // round and pass.
    return s.target >= base && uint64_t(s.target) + s.size <= uint64_t(base) + bytes;
}

bool same_value(const replayed_store& s, int32_t value)
{
    // Only the bytes the store writes count: in a one-byte store, -1 and 255 both mask to 0xff and
    // are equal.
    return (uint32_t(s.value) & operand_mask(s.size)) == (uint32_t(value) & operand_mask(s.size));
}

} // namespace

int warps_table_extract(const pe_image* pe, wt_warps* table, char* msg, int size)
{
    memset(table, 0, sizeof *table);
    auto list = std::make_unique<replayed_stores>();
    // Events -1, 0, 9 and 10 are replayed too, to check that these types outside 1..8 store
    // nothing beyond the clear loop, as the table has no row for them.
    for (int event = -1; event <= 10; event++) {
        const uint32_t regs[8] = {uint32_t(event)};
        if (replay_stores(pe, WT_WARPS_SETUP, regs, 1u << EAX, list.get(), msg, size) != 0)
            return -1;
        for (int i = 0; i < list->count; i++) {
            const replayed_store& s = list->stores[i];
            // The first nine stores are three clears for each of three records. Store 5, for
            // example, is record 1, CLEAR[2]: four zero bytes at WT_WARPS + 40 + 32.
            if (i < 9) {
                const template_store& t = CLEAR[i % 3];
                if (s.absolute)
                    return exe_fail(msg, size, "warp constants before the clear loop ended");
                if (s.target != WT_WARPS + WT_WARP_BYTES * uint32_t(i / 3) + t.offset || s.size != t.size ||
                    s.value != 0)
                    return exe_fail(msg, size, "warps clear loop not as expected at %08x", s.at);
                continue;
            }
            if (!s.absolute)
                return exe_fail(msg, size, "warps clear loop not as expected at %08x", s.at);
            if (event < 1 || event > 8)
                return exe_fail(msg, size, "event %d has warp constants", event);
            if (!inside(s, WT_WARPS, WT_WARPS_BYTES))
                return exe_fail(msg, size, "store at %08x writes %08x, outside the expected block", s.at, s.target);
            wt_warps::row& row = table->rows[event - 1];
            if (row.count >= 64)
                return exe_fail(msg, size, "too many constant stores");
            // The offset fits int16_t because inside() has held the target within the 120 bytes.
            // Entries keep the order of the stores, so the later one wins where two overlap.
            row.entries[row.count++] = {int16_t(s.target - WT_WARPS), s.size, s.value};
        }
        if (list->count < 9)
            return exe_fail(msg, size, "warps clear loop not as expected");
    }
    return 0;
}

int collapse_table_extract(const pe_image* pe, wt_collapse* table, char* msg, int size)
{
    memset(table, 0, sizeof *table);
    auto list = std::make_unique<replayed_stores>();
    const uint32_t regs[8] = {};
    if (replay_stores(pe, WT_COLLAPSE_RESET, regs, 0, list.get(), msg, size) != 0)
        return -1;
    // Also marks the phase: at 0 an absolute store goes to first, at 490 to second, and in between
    // it is an error.
    int loop = 0;
    for (int i = 0; i < list->count; i++) {
        const replayed_store& s = list->stores[i];
        if (!s.absolute) {
            // Loop store 15, for example, must be record 1 (15 / 14) and LOOP0[1] (15 % 14): one
            // zero byte at WT_SECTIONS + 36 + 26.
            const template_store& t = LOOP0[loop % 14];
            if (loop >= LOOP_STORES ||
                s.target != WT_SECTIONS + WT_SECTION_BYTES * uint32_t(loop / 14) + t.offset || s.size != t.size ||
                !same_value(s, t.value))
                return exe_fail(msg, size, "collapse section loop not as expected at %08x", s.at);
            loop++;
            continue;
        }
        if (loop > 0 && loop < LOOP_STORES)
            return exe_fail(msg, size, "constant store inside the section loop at %08x", s.at);
        if (!inside(s, WT_SECTIONS, WT_SECTIONS_BYTES))
            return exe_fail(msg, size, "store at %08x writes %08x, outside the expected block", s.at, s.target);
        const wt_entry e = {int16_t(s.target - WT_SECTIONS), s.size, s.value};
        if (loop == 0) {
            // WT_CONTROL lies 1260 bytes (35 * 36) into the block, just past the records. A record
            // store ahead of the loop could be undone by it, so only the state words are accepted
            // here.
            if (s.target < WT_CONTROL)
                return exe_fail(msg, size, "state store inside the table");
            if (table->first_count >= 64)
                return exe_fail(msg, size, "too many constant stores");
            table->first[table->first_count++] = e;
        } else {
            if (table->second_count >= 512)
                return exe_fail(msg, size, "too many constant stores");
            table->second[table->second_count++] = e;
        }
    }
    if (loop != LOOP_STORES)
        return exe_fail(msg, size, "collapse section loop not as expected");
    return 0;
}

int world_tables_load(const char* path, wt_warps* warps, wt_collapse* collapse, char* msg, int size)
{
    std::vector<uint8_t> bytes;
    switch (exe_file_read(path, &bytes)) {
    case -1:
        return exe_fail(msg, size, "cannot open %s", path);
    case -2:
        return exe_fail(msg, size, "cannot read %s", path);
    }
    pe_image pe;
    if (pe_open(&pe, bytes.data(), bytes.size()) != 0)
        return exe_fail(msg, size, "%s is not a PE executable", path);
    if (warps_table_extract(&pe, warps, msg, size) != 0)
        return -1;
    return collapse_table_extract(&pe, collapse, msg, size);
}

namespace {
wt_warps g_warps;
wt_collapse g_collapse;
int g_state;
} // namespace

void wt_load()
{
    if (g_state)
        return;
    // The image in guest memory is laid out by address, so one section spans all of it and the
    // extractors work as they do on a file.
    pe_image pe{};
    pe.data = g_span(GUEST_IMAGE_BASE, IMAGE_BYTES).data();
    pe.size = IMAGE_BYTES;
    pe.image_base = GUEST_IMAGE_BASE;
    pe.nsections = 1;
    pe.sections[0] = {GUEST_IMAGE_BASE, IMAGE_BYTES, 0};
    char msg[WT_MESSAGE] = "";
    // The game's own code, read out of its image: what it cannot take is KX5.EXE's fault.
    const rt_file_reader reading(WT_WARPS_SETUP);
    if (warps_table_extract(&pe, &g_warps, msg, sizeof msg) != 0 ||
        collapse_table_extract(&pe, &g_collapse, msg, sizeof msg) != 0) {
        rt_file_cannot_go_on();
        fprintf(stderr, "kx5: world tables: %s\n", msg);
        rt_stop("world tables not extracted", WT_WARPS_SETUP);
    }
    g_state = 1;
}

bool wt_loaded() { return g_state != 0; }
const wt_warps* wt_warps_table() { return &g_warps; }
const wt_collapse* wt_collapse_table() { return &g_collapse; }

void wt_reset()
{
    g_state = 0;
    memset(&g_warps, 0, sizeof g_warps);
    memset(&g_collapse, 0, sizeof g_collapse);
}

namespace {

// An entry's value, little-endian in its size, where it fits in the block.
void put(uint8_t* block, uint32_t bytes, const wt_entry& e)
{
    // An entry that does not fit whole is dropped, with nothing written in part.
    if (e.offset < 0 || uint32_t(e.offset) + e.size > bytes)
        return;
    for (int i = 0; i < e.size; i++)
        block[e.offset + i] = uint8_t(uint32_t(e.value) >> (8 * i));
}

void put_le(uint8_t* p, uint32_t v, int bytes)
{
    for (int i = 0; i < bytes; i++)
        p[i] = uint8_t(v >> (8 * i));
}

} // namespace

int32_t world_warps_setup(uint8_t* warps, int32_t event, const wt_warps* table)
{
    // Repeats the clear loop, which the extraction checked but left out of the rows. It runs first
    // because a row's constants may set the same fields again. Other bytes of the records keep
    // their contents.
    for (uint32_t k = 0; k < 3; k++) {
        uint8_t* w = warps + WT_WARP_BYTES * k;
        w[0] = 0;
        put_le(w + 4, 0, 2);
        put_le(w + 32, 0, 4);
    }
    if (event < 1 || event > 8)
        return event - 1;
    const wt_warps::row& row = table->rows[event - 1];
    for (int i = 0; i < row.count && i < 64; i++)
        put(warps, WT_WARPS_BYTES, row.entries[i]);
    return row.count;
}

void world_collapse_reset(uint8_t* sections, const wt_collapse* table)
{
    // The order follows the replayed code: state words, section loop, then the later constants,
    // which may overwrite the loop's defaults.
    for (int i = 0; i < table->first_count && i < 64; i++)
        put(sections, WT_SECTIONS_BYTES, table->first[i]);
    for (uint32_t s = 0; s < WT_SECTION_COUNT; s++) {
        uint8_t* r = sections + WT_SECTION_BYTES * s;
        // The 14 stores of LOOP0 in fewer writes. Bytes 20..23, 27, 34 and 35 of a record are not
        // among them and stay as they were.
        memset(r, 0, 16);
        put_le(r + 16, 1, 4);
        put_le(r + 24, 0, 2);
        r[26] = 0;
        put_le(r + 28, 0xffffffffu, 4);
        put_le(r + 32, 0xffff, 2);
    }
    for (int i = 0; i < table->second_count && i < 512; i++)
        put(sections, WT_SECTIONS_BYTES, table->second[i]);
}
