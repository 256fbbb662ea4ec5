/*
 * Tests guest routines that work on a table of up to eight keyed entries and on linked lists of
 * keyed records, called by address in a started guest program. The fixture builds a table with
 * three entries in use out of eight; each test changes that memory, runs a routine and compares
 * its result and the bytes left behind. Frees go to a recorder, so a test can check which records
 * were released and in what order.
 */
#include "game/engine/keyed_tables.h"

#include "host/runtime/guest_mem.h"
#include "kit/engine.h"
#include "kit/guest.h"
#include "kit/host.h"

#include <gtest/gtest.h>

#include <initializer_list>
#include <vector>

void rt_bind_engine_misc();

namespace keyed_tables_test {
namespace {

constexpr uint32_t BLOCK = 0x498634, KEY = 0x49864c, FIND = 0x498660, GET118 = 0x4986ac, GET11C = 0x4986dc,
                   SET118 = 0x4986c8, SET11C = 0x4986f8, REMOVE = 0x498820, LIST_FIND = 0x497c50,
                   FREE_ALL = 0x497a28, WORD_AT = 0x497c78, WORD24 = 0x498968, WORD30 = 0x4988e4,
                   PITCH = 0x4958f0;

std::vector<uint32_t> freed;

// Only notes the address and releases nothing, so records stay readable and linkable after the
// free-all call.
uint64_t fake_free(const uint32_t* w, int n)
{
    freed.push_back(rt_arg(w, n, 0));
    return 0;
}

// Keeps the low 32 bits of the 64-bit result, the width every expectation here uses.
uint32_t call(uint32_t a, std::initializer_list<uint32_t> words = {})
{
    std::vector<uint32_t> w(words);
    return uint32_t(rt_call(a, w.data(), int(w.size())));
}

// The table has eight entry pointers from offset 0x04 and its count at 0x24. freed is shared by
// all tests, so the constructor empties it.
struct Keyed : kit::guest_process {
    kit::guest_scratch scratch{0x1800000};
    uint32_t table = 0;
    uint32_t entries[8] = {};
    Keyed()
    {
        freed.clear();
        start_program(en_test::engine_image());
        bind({rt_bind_engine_misc});
        rt_bind(gf::object_delete, fake_free, "test_en4_mem_free");
        // All eight entries exist, as the game builds its player table; the
        // count says how many hold players. Entry i has key 10 + i and words 100 i + 14, 18, 1c.
        table = scratch.alloc(0x28);
        for (uint32_t i = 0; i < 8; i++) {
            entries[i] = scratch.alloc(0x138);
            g_wr32(table + 0x04 + 4 * i, entries[i]);
            g_wr32(entries[i] + 0x000, 10 + i);
            for (uint32_t f : {0x114u, 0x118u, 0x11cu})
                g_wr32(entries[i] + f, 100 * i + (f & 0xff));
        }
        // Indexes 0 to 2 are in use; 3 to 7 have valid storage but must be refused.
        g_wr32(table + 0x24, 3);
    }
    // A list of records with these keys; the head word's address.
    uint32_t list(std::initializer_list<uint32_t> keys)
    {
        // link is the address of the word to fill next: first the head, then each record's word at
        // 0x134. The last link is never written, so it must already read as zero for a walk to
        // end.
        const uint32_t head = scratch.alloc(16);
        uint32_t link = head;
        for (uint32_t k : keys) {
            const uint32_t r = scratch.alloc(0x134 + 4);
            g_wr32(r + 0x000, k);
            g_wr32(link, r);
            link = r + 0x134;
        }
        return head;
    }
};

TEST_F(Keyed, IndexesBelowTheCountReachTheirEntriesAndOthersTheirRefusal)
{
    struct index_case {
        uint32_t index;
        uint32_t block, key, get118, get11c, set_result;
    };
    const uint32_t none = 0xffffffff;
    // Entry 2 holds 200 + 0x18 = 224 and 200 + 0x1c = 228. Index 3 equals the count, the first one
    // refused; 0xffffffff would slip past a signed comparison with the count.
    const index_case cases[] = {
        {0, entries[0] + 0x094, 10, 0x18, 0x1c, entries[0]},
        {2, entries[2] + 0x094, 12, 224, 228, entries[2]},
        {3, 0, 0, none, none, table},
        {none, 0, 0, none, none, table},
    };
    for (const index_case& c : cases) {
        EXPECT_EQ(call(BLOCK, {table, c.index}), c.block) << c.index;
        EXPECT_EQ(call(KEY, {table, c.index}), c.key) << c.index;
        EXPECT_EQ(call(GET118, {table, c.index}), c.get118) << c.index;
        EXPECT_EQ(call(GET11C, {table, c.index}), c.get11c) << c.index;
        // Spans more than the eight entries' own sizes, so a refused set that wrote into any
        // neighbouring entry would show.
        const std::string before = kit::guest_bytes(entries[0], 8 * 0x150);
        EXPECT_EQ(call(SET118, {table, c.index, 77}), c.set_result) << c.index;
        EXPECT_EQ(call(SET11C, {table, c.index, 78}), c.set_result) << c.index;
        // A setter returns the entry it wrote, or the table itself when it refuses the index.
        if (c.set_result == table) {
            EXPECT_EQ(kit::guest_bytes(entries[0], 8 * 0x150), before) << c.index;
        } else {
            EXPECT_EQ(g_rd32(c.set_result + 0x118), 77u);
            EXPECT_EQ(g_rd32(c.set_result + 0x11c), 78u);
        }
    }
    // A count beyond the eight slots reaches no further than the slots.
    g_wr32(table + 0x24, 9);
    // Slot 8 would lie at 0x04 + 4 * 8 = 0x24, the count word itself, and its 9 would be taken for
    // an entry address.
    EXPECT_EQ(call(KEY, {table, 8}), 0u);
    EXPECT_EQ(call(WORD24, {table}), 9u);
}

TEST_F(Keyed, FindTakesTheLastEntryOfAKeyBelowTheCount)
{
    g_wr32(entries[2] + 0x000, 10);
    g_wr32(entries[3] + 0x000, 10); // beyond the count
    // Entries 0, 2 and 3 now share key 10. The result is the word at 0x114: 20 would mean the
    // first match, 320 the one beyond the count, and 220 is entry 2.
    EXPECT_EQ(call(FIND, {table, 10}), 220u);
    EXPECT_EQ(call(FIND, {table, 99}), 0xffffffffu);
}

TEST_F(Keyed, RemovalMovesTheLaterContentsDownAndCountsOneLess)
{
    EXPECT_EQ(call(REMOVE, {table, 11}), 0u);
    EXPECT_EQ(g_rd32(table + 0x24), 2u);
    EXPECT_EQ(g_rd32(entries[1] + 0x000), 12u);
    EXPECT_EQ(g_rd32(entries[2] + 0x000), 13u); // slot 3's contents, beyond the count
    EXPECT_EQ(g_rd32(entries[2] + 0x118), 324u);
    for (uint32_t i = 0; i < 8; i++)
        EXPECT_EQ(g_rd32(table + 0x04 + 4 * i), entries[i]) << "the storage stays";
    // Neighbours of one key both go; an absent key changes nothing.
    g_wr32(entries[1] + 0x000, 10);
    // With both used entries on key 10, removing the first moves the second into its place, so
    // that index has to be looked at again for the count to reach 0.
    call(REMOVE, {table, 10});
    EXPECT_EQ(g_rd32(table + 0x24), 0u);
    const std::string before = kit::guest_bytes(entries[0], 8 * 0x150);
    call(REMOVE, {table, 55});
    EXPECT_EQ(kit::guest_bytes(entries[0], 8 * 0x150), before);
}

TEST_F(Keyed, ListsAreSearchedAndFreedRecordByRecord)
{
    const uint32_t head = list({5, 6, 7});
    const uint32_t second = g_rd32(g_rd32(head) + 0x134);
    EXPECT_EQ(call(LIST_FIND, {head, 6}), second);
    EXPECT_EQ(call(LIST_FIND, {head, 8}), 0u);
    const uint32_t first = g_rd32(head);
    // The links are read before the free-all call, which zeroes the head.
    const uint32_t third = g_rd32(second + 0x134);
    for (uint32_t i = 1; i < 4; i++)
        g_wr32(head + 4 * i, 0x1234);
    EXPECT_EQ(call(FREE_ALL, {head}), head);
    EXPECT_EQ(freed, (std::vector<uint32_t>{first, second, third}));
    EXPECT_EQ(kit::guest_bytes(head, 16), std::string(16, '\0'));
    // An empty list frees nothing and still clears its record.
    freed.clear();
    const uint32_t empty = list({});
    g_wr32(empty + 4, 9);
    call(FREE_ALL, {empty});
    EXPECT_TRUE(freed.empty());
    EXPECT_EQ(kit::guest_bytes(empty, 16), std::string(16, '\0'));
    // A list that runs in a circle ends the search.
    g_wr32(third + 0x134, first);
    // The head was zeroed above, so it is set again; key 99 is absent, and the search has to
    // notice the loop to return at all.
    g_wr32(head, first);
    EXPECT_EQ(call(LIST_FIND, {head, 99}), 0u);
}

TEST_F(Keyed, WordReadsTakeTheirOffsets)
{
    // Word n sits at offset 4 * (n - 1): offset 0x24 holds 10 and 0x30 holds 13.
    const uint32_t r = scratch.words({1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13});
    EXPECT_EQ(call(WORD_AT, {r + 4}), 2u);
    EXPECT_EQ(call(WORD24, {r}), 10u);
    EXPECT_EQ(call(WORD30, {r}), 13u);
    g_wr32(KT_SURFACE_PITCH, 1280);
    EXPECT_EQ(call(PITCH), 1280u);
}

} // namespace
} // namespace keyed_tables_test
