/*
 * Exercises colour-table animation through guest addresses: cycles, sweeps and fades that rewrite
 * the 256 colours of a texture page. A definition, found by two keys, names the page and the mode.
 * Starting an effect by those keys claims a free slot, and UPDATE then advances it; a finished
 * sweep or a restored fade gives its slot back. The fixture points one page at a scratch table, so
 * a test sets the colours and the definition before it starts an effect, then reads the colours
 * back through the page's entry.
 */
#include "game/render/colour_animation.h"

#include "game/engine/texture_page_files.h"
#include "game/engine/texture_pages.h"
#include "game/render/models.h"
#include "host/runtime/guest_mem.h"
#include "kit/engine.h"
#include "kit/guest.h"
#include "kit/host.h"

#include <gtest/gtest.h>

#include <initializer_list>
#include <string>
#include <vector>

void rt_bind_engine_clut();

namespace colour_animation_test {
namespace {

// NEW_DEF, FIND_DEF and FREE_SLOT return a guest address, or 0 when there is none to give. The
// START and STOP routines take the two keys first.
constexpr uint32_t START_SWEEP = 0x499984, START_FADE = 0x499a34, STOP_FADE = 0x499ae8, START_CYCLE = 0x499b00,
                   REGISTER = 0x499b9c, UPDATE = 0x499c74, NEW_DEF = 0x499ee8, FIND_DEF = 0x499f50,
                   FIND_SLOT = 0x499fa4, FREE_SLOT = 0x499ff0;
// The definition and slot tables with their records, the fade states and
// the sweep's colour, pinned whole.
TEST(ClutLayout, TheDefinitionsAndSlotsWhole)
{
    // Views placed at address 0, so that the address of a field is its offset in the record.
    const clut_slot slot{0};
    const clut_definition def{0};
    // Some slot fields share their bytes: tick and fade_state are both at 12, period and
    // per_update both at 20, so what they hold depends on the effect in the slot. The definitions
    // end where the slots begin: 0xa3a5e0 + 25 * 24 = 0xa3a838.
    const std::pair<uint32_t, uint32_t> words[] = {
        {CLUT_SLOTS, 0xa3a838}, {clut_slot::size, 552}, {CLUT_SLOT_COUNT, 15},
        {CLUT_LAST_DEFINITION.address(), 0x4e842c}, {slot.active().address(), 0}, {slot.position().address(), 4},
        {slot.tail().address(), 8}, {slot.tick().address(), 12}, {slot.tail_start().address(), 16},
        {slot.period().address(), 20}, {slot.toggle().address(), 24}, {slot.count().address(), 28},
        {slot.definition().address(), 32}, {slot.clut().address(), 36}, {slot.saved().address(), 40},
        {uint32_t(slot.saved().size()), 256}, {slot.fade_state().address(), 12}, {slot.per_update().address(), 20},
        {CLUT_COLOURS, 256}, {CLUT_DEFINITIONS, 0xa3a5e0}, {clut_definition::size, 24},
        {CLUT_DEFINITION_COUNT, 25}, {def.key1().address(), 0}, {def.key2().address(), 2},
        {def.mode().address(), 4}, {def.colour_count().address(), 16}, {def.page().address(), 20},
        {CLUT_FADING, 0}, {CLUT_FADED, 1}, {CLUT_RESTORING, 2}, {dpc_mesh{0}.clut_key().address(), 20},
        {CLUT_SWEEP_GREY, 0x1042}, {gf::debug_printf, 0x4a1f1e}, {CLUT_BAD_NODE_TEXT, 0x4e3088},
    };
    for (size_t i = 0; i < std::size(words); i++)
        EXPECT_EQ(words[i].first, words[i].second) << i;
}

constexpr uint32_t PAGE = 7;
constexpr uint32_t ENTRY = EN_TEXTURE_PAGES + TPC_ENTRY_BYTES * PAGE;

std::vector<std::vector<uint32_t>> printed;

uint64_t fake_printf(const uint32_t* w, int n)
{
    printed.push_back(std::vector<uint32_t>(w, w + n));
    return 0;
}

uint32_t call(uint32_t a, std::initializer_list<uint32_t> words = {})
{
    std::vector<uint32_t> w(words);
    return uint32_t(rt_call(a, w.data(), int(w.size())));
}

struct ClutAnim : kit::guest_process {
    kit::guest_scratch scratch{0x1800000};
    uint32_t table = 0;
    ClutAnim()
    {
        printed.clear();
        start_program(en_test::engine_image());
        bind({rt_bind_engine_clut});
        rt_bind(gf::debug_printf, fake_printf, "test_debug_printf");
        // -1 stands for no definitions, so the first one made gets index 0.
        CLUT_LAST_DEFINITION = -1;
        table = scratch.alloc(2 * CLUT_COLOURS);
        g_wr32(ENTRY + 4 * TPE_CLUT, table);
    }
    // Colours 0 .. last differ from the rest, which all equal the final one.
    void colours(uint32_t last)
    {
        // A start works out its count from the table: the index of the last colour that differs
        // from the final one. With last = 3 the table is 1000 to 1003 and then 7s, and the count
        // is 3 although four colours differ.
        for (uint32_t i = 0; i < CLUT_COLOURS; i++)
            g_wr16(table + 2 * i, uint16_t(i <= last ? 1000 + i : 7));
    }
    // The first n colours of the table the page uses now.
    std::vector<uint16_t> shown(uint32_t n) const
    {
        // Reads through the entry's pointer each time, because a cycle can leave the page on the
        // slot's own copy instead of the scratch table.
        std::vector<uint16_t> out;
        for (uint32_t i = 0; i < n; i++)
            out.push_back(g_rd16(g_rd32(ENTRY + 4 * TPE_CLUT) + 2 * i));
        return out;
    }
    // A definition filled as the game fills one.
    uint32_t define(uint16_t key1, uint16_t key2, uint32_t mode)
    {
        // The definition table must have room: NEW_DEF gives 0 when it is full, and the fields
        // below would then be written from address 0 on.
        const uint32_t def = call(NEW_DEF, {key1, key2});
        const clut_definition d{def};
        d.key1() = key1;
        d.key2() = key2;
        d.mode() = mode;
        d.colour_count() = int32_t(CLUT_COLOURS);
        d.page() = PAGE;
        return def;
    }
    // A mesh whose first polygon, a triangle, names the page.
    uint32_t mesh(uint16_t id, uint16_t value)
    {
        const uint32_t poly = scratch.alloc(64);
        g_wr32(poly + DP_FLAGS, 3u << 16);
        // Three corners of four bytes each put the page word 12 bytes in. The 0x3000 bits are
        // there to show that they do not become part of the page number.
        g_wr16(poly + DP_COLOURS + 12, uint16_t(0x3000 | PAGE));
        const uint32_t m = scratch.alloc(48);
        g_wr8(m + DN_KIND, DK_MESH);
        g_wr16(m + DN_ID, id);
        // Byte 20 is the mesh's clut_key, which serves as the second key next to the node's id.
        g_wr16(m + 20, value);
        g_wr32(m + DM_POLYS, poly);
        return m;
    }
    uint32_t slot(uint32_t i) const { return CLUT_SLOTS + clut_slot::size * i; }
};

TEST_F(ClutAnim, RegisteringAMeshTwiceMakesOneDefinitionAndCyclesModeZeroAtOnce)
{
    colours(3);
    const uint32_t m = mesh(12, 34);
    call(REGISTER, {m, 0});
    call(REGISTER, {m, 0});
    EXPECT_EQ(CLUT_LAST_DEFINITION.get(), 0);
    const uint32_t def = CLUT_DEFINITIONS;
    EXPECT_EQ(call(FIND_DEF, {12, 34}), def);
    EXPECT_EQ(clut_definition{def}.page().get(), PAGE);
    EXPECT_EQ(clut_definition{def}.colour_count().get(), 256);
    EXPECT_EQ(call(FIND_SLOT, {12, 34}), slot(0));
    EXPECT_EQ(clut_slot{slot(0)}.period().get(), 2);
    EXPECT_EQ(clut_slot{slot(0)}.count().get(), 3);
    // Slot 1 being free shows that the second registration did not start a second cycle either.
    EXPECT_EQ(call(FREE_SLOT), slot(1));
    // A fade mesh loses its second key, so registering it again makes another definition.
    const uint32_t f = mesh(50, 9);
    call(REGISTER, {f, 2});
    call(REGISTER, {f, 2});
    EXPECT_EQ(CLUT_LAST_DEFINITION.get(), 2);
    EXPECT_NE(call(FIND_DEF, {50, 0}), 0u);
    EXPECT_EQ(call(FIND_DEF, {50, 9}), 0u);
    // A node that is not a mesh is only reported.
    const uint32_t group = scratch.alloc(32);
    g_wr8(group, DK_GROUP);
    call(REGISTER, {group, 0});
    // The words are the text's address and the node's kind. A single entry also shows that
    // registering the meshes printed nothing.
    EXPECT_EQ(printed, (std::vector<std::vector<uint32_t>>{{CLUT_BAD_NODE_TEXT, DK_GROUP}}));
    EXPECT_EQ(CLUT_LAST_DEFINITION.get(), 2);
}

// The page word lies past one texture-coordinate word per corner (flags bits
// 16..18) and as many words again as flags bits 28..30 count.
TEST_F(ClutAnim, TheMeshsPageWordLiesPastItsCornersAndTheWordsItsFlagsCount)
{
    colours(3);
    const uint32_t m = mesh(12, 34);
    const uint32_t poly = g_rd32(m + DM_POLYS);
    // Four corners take 16 bytes and the two extra words 8, so the page word lies at 24. The word
    // at 16 names another existing page number, so ignoring the extra words gives a wrong page
    // that the check can see.
    g_wr32(poly + DP_FLAGS, 4u << 16 | 2u << 28);
    g_wr16(poly + 24 + 16, uint16_t(0x3000 | (PAGE + 1))); // where a polygon without the extra words has it
    g_wr16(poly + 24 + 24, uint16_t(0x3000 | PAGE));
    call(REGISTER, {m, 0});
    EXPECT_EQ(clut_definition{call(FIND_DEF, {12, 34})}.page().get(), PAGE);
}

TEST_F(ClutAnim, ACycleOfPeriodTwoMovesTheColoursEveryThirdUpdate)
{
    colours(4);
    define(1, 2, CLUT_CYCLE);
    call(START_CYCLE, {1, 2, 2});
    const std::vector<uint16_t> start = {1000, 1001, 1002, 1003, 1004, 7};
    const std::vector<uint16_t> once = {1004, 1000, 1001, 1002, 1003, 7};
    const std::vector<uint16_t> twice = {1003, 1004, 1000, 1001, 1002, 7};
    // Entry u is the table after u updates: two updates only count, the third moves, so changes
    // come at 3 and 6. Five colours rotate by one place with the last going to the front, and the
    // 7 after them stays.
    const std::vector<std::vector<uint16_t>> want = {start, start, start, once, once, once, twice};
    for (size_t u = 0; u < want.size(); u++) {
        if (u > 0)
            call(UPDATE);
        EXPECT_EQ(shown(6), want[u]) << u;
    }
    // The second arrangement lives in the slot's own copy.
    EXPECT_EQ(g_rd32(ENTRY + 4 * TPE_CLUT), slot(0) + 40);
}

TEST_F(ClutAnim, ASweepPaintsAQuarterAheadOfItsTailAndEndsPastTheCount)
{
    colours(100);
    define(1, 2, CLUT_SWEEP);
    call(START_SWEEP, {1, 2, 0});
    EXPECT_EQ(g_rd32(ENTRY + 4 * TPE_TRANSPARENT), 1u);
    // The count is 100, so the painted stretch is 25 colours long, and at one colour an update it
    // is full after 25 updates.
    for (int u = 0; u < 25; u++)
        call(UPDATE);
    std::vector<uint16_t> want(25, CLUT_SWEEP_GREY);
    want.push_back(1025);
    EXPECT_EQ(shown(26), want);
    // From here the tail moves too: colour 0 is cleared while colour 25, at byte 50, is painted,
    // which keeps the stretch at 25.
    call(UPDATE);
    EXPECT_EQ(g_rd16(table), 0);
    EXPECT_EQ(g_rd16(table + 50), CLUT_SWEEP_GREY);
    int updates = 26;
    // The first word of a slot is its active flag. The cap keeps a sweep that does not end from
    // hanging the test.
    while (g_rd32(slot(0)) != 0 && updates < 1000) {
        EXPECT_LT(clut_slot{slot(0)}.tail().get(), 101);
        call(UPDATE);
        updates++;
    }
    // The tail stops on the count itself, so colours 0 to 100 are cleared, 101 in all, and colour
    // 101 is untouched.
    EXPECT_EQ(clut_slot{slot(0)}.tail().get(), 100);
    EXPECT_EQ(shown(101), std::vector<uint16_t>(101, 0));
    EXPECT_EQ(shown(102)[101], 7);
}

TEST_F(ClutAnim, AFadeClearsThenHoldsThenRestoresItsCountInEqualParts)
{
    struct fade_case {
        uint32_t steps;
        int updates; // to fade out, and again to restore
    };
    // Ten steps over 100 colours clear eleven an update: nine updates reach 99 and the tenth
    // clears the last one. Zero steps must not become a divisor; the whole count then goes in one
    // update.
    for (const fade_case c : {fade_case{10, 10}, fade_case{0, 1}}) {
        // Frees the slot and forgets the definitions, so that the second case gets slot 0 and
        // definition 0 again.
        g_wr32(slot(0), 0);
        CLUT_LAST_DEFINITION = -1;
        colours(100);
        define(1, 2, CLUT_FADE);
        call(START_FADE, {1, 2, c.steps});
        int updates = 0;
        while (clut_slot{slot(0)}.fade_state().get() == CLUT_FADING && updates < 200) {
            call(UPDATE);
            updates++;
        }
        EXPECT_EQ(updates, c.updates) << c.steps;
        std::vector<uint16_t> faded(100, 0);
        faded.push_back(1100); // the last differing colour itself is the count, not faded
        EXPECT_EQ(shown(101), faded) << c.steps;
        // A finished fade holds its cleared colours through further updates and keeps its slot
        // until STOP_FADE is called.
        for (int u = 0; u < 5; u++)
            call(UPDATE);
        EXPECT_EQ(g_rd16(table + 2), 0);
        call(STOP_FADE, {1, 2});
        updates = 0;
        while (g_rd32(slot(0)) != 0 && updates < 200) {
            call(UPDATE);
            updates++;
        }
        EXPECT_EQ(updates, c.updates) << c.steps;
        EXPECT_EQ(g_rd16(table + 2 * 99), 1099) << c.steps;
    }
}

// A fade stopped half way restores every colour, from the first on.
TEST_F(ClutAnim, AFadeStoppedHalfWayRestoresFromTheFirstColour)
{
    colours(100);
    define(1, 2, CLUT_FADE);
    call(START_FADE, {1, 2, 10});
    // Three updates clear 3 * 11 = 33 colours, 0 to 32.
    for (int u = 0; u < 3; u++)
        call(UPDATE);
    ASSERT_EQ(g_rd16(table + 2 * 32), 0); // eleven colours an update
    ASSERT_EQ(g_rd16(table + 2 * 33), 1033);
    call(STOP_FADE, {1, 2});
    // The restore starts at colour 0 rather than where the fade had got to; starting at 33 would
    // leave the cleared colours at 0.
    for (int u = 0; u < 200 && g_rd32(slot(0)) != 0; u++)
        call(UPDATE);
    EXPECT_EQ(g_rd16(table), 1000);
    EXPECT_EQ(g_rd16(table + 2 * 32), 1032);
}

TEST_F(ClutAnim, SlotsAndDefinitionsStopAtTheirLimits)
{
    colours(3);
    define(1, 2, CLUT_CYCLE);
    // One definition may run in several slots at once, so fifteen starts with the same keys fill
    // the table.
    for (uint32_t i = 0; i < CLUT_SLOT_COUNT; i++)
        call(START_CYCLE, {1, 2, 2});
    EXPECT_EQ(call(FREE_SLOT), 0u);
    // The 4 bytes past the table would show a start that wrote to a sixteenth slot.
    const std::string before = kit::guest_bytes(CLUT_SLOTS, clut_slot::size * CLUT_SLOT_COUNT + 4);
    call(START_CYCLE, {1, 2, 2});
    call(START_SWEEP, {1, 2, 2});
    EXPECT_EQ(kit::guest_bytes(CLUT_SLOTS, clut_slot::size * CLUT_SLOT_COUNT + 4), before);
    // Keys without a definition start nothing.
    g_wr32(slot(3), 0);
    call(START_FADE, {9, 9, 1});
    EXPECT_EQ(g_rd32(slot(3)), 0u);
    // Keys (1, 2) took index 0 and these 24 take the rest, up to index 24. One more would be
    // written over the first slot, which follows directly.
    for (uint16_t k = 2; k <= 25; k++)
        EXPECT_NE(define(k, k, CLUT_CYCLE), 0u);
    EXPECT_EQ(call(NEW_DEF, {99, 99}), 0u);
    EXPECT_EQ(CLUT_LAST_DEFINITION.get(), 24);
    // A full table refuses keys that are already defined just as it refuses new ones.
    EXPECT_EQ(call(NEW_DEF, {1, 2}), 0u);
}

// The step rows take a slot's address: one inside the table that starts no
// slot, or the first past the table, steps nothing.
TEST_F(ClutAnim, TheStepRowsStepOnlyTheStartOfASlot)
{
    colours(4);
    define(1, 2, CLUT_CYCLE);
    call(START_CYCLE, {1, 2, 2});
    // One slot more than the table holds, because the last address tried below is where a
    // sixteenth slot would start.
    const std::string before = kit::guest_bytes(CLUT_SLOTS, clut_slot::size * (CLUT_SLOT_COUNT + 1));
    // Offsets 4 and 276 lie within the first slot, so a check of the table's bounds alone would
    // let them through. The address must also be a whole number of slots from the start.
    for (const uint32_t step : {0x499cd4u, 0x499d80u, 0x499e08u, 0x49a020u})
        for (const uint32_t at : {slot(0) + 4, slot(0) + clut_slot::size / 2, slot(CLUT_SLOT_COUNT)}) {
            call(step, {at});
            EXPECT_EQ(kit::guest_bytes(CLUT_SLOTS, clut_slot::size * (CLUT_SLOT_COUNT + 1)), before)
                << std::hex << step << " " << at;
        }
    call(0x499e08, {slot(0)}); // a slot's start is stepped: its tick counts
    EXPECT_EQ(clut_slot{slot(0)}.tick().get(), 1);
}

} // namespace
} // namespace colour_animation_test
