/*
 * Builds small texture page containers in memory, registers them in a page table and compares
 * entries, header and colours with values worked out by hand. The Tpc tests hand the reader a host
 * copy of the container, with GUEST as the address its entries should carry. The TpcBound tests go
 * through the bound call at 0x496fd8, so that container and table both lie in guest memory. Both
 * start from three_pages: a page that lends its colour table, one that borrows it and one with a
 * table of its own. Conversion changes colour tables in place, so a new case starts from freshly
 * written bytes.
 */
#include "game/engine/texture_page_files.h"

#include "host/runtime/bind.h"
#include "host/runtime/game_files.h"
#include "host/runtime/guest_mem.h"
#include "host/runtime/loader.h"
#include "kit/env.h"
#include "mkgame/textures.h"

#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <string>
#include <vector>

void rt_bind_formats();

namespace texture_page_files_test {
namespace {

constexpr uint32_t GUEST = 0x1200000; // where the container lies in the guest

// The container's layout, the page table with its entry words and header,
// and the Direct3D texture records beside it, pinned whole.
TEST(TexturePageLayout, TheContainerTableAndRecordsWhole)
{
    // Pairs of a name's value and the number it must have. The sizes interlock: 512 pages of 48
    // bytes make 0x6000, so the table at 0xa30c48 ends at 0xa36c48, where the header starts. In
    // the same way 512 texture records of 24 bytes from 0xa2dc48 end where the page table begins.
    const std::pair<uint32_t, uint32_t> words[] = {
        {TPC_MAGIC, 0x4d504354}, {TPC_VERSION, 67}, {TPC_VERSION_AT, 4}, {TPC_RESULT_AT, 8}, {TPC_COUNT_AT, 12},
        {TPC_RECORDS, 16}, {TPR_LENGTH, 0}, {TPR_FLAGS, 8}, {TPR_LINK, 12}, {TPR_CLUT, 24}, {TPF_DEPTH, 3},
        {TPF_OWN_CLUT, 8}, {TPF_TRANSPARENT, 0x10}, {TPF_KEEP_CLUT, 0x20}, {TPE_TEXELS, 0}, {TPE_WIDTH, 1},
        {TPE_HEIGHT, 2}, {TPE_CLUT, 3}, {TPE_TRANSPARENT, 4}, {TPE_BORROWED, 5}, {TPE_SHARED, 6},
        {TPE_OWN_CLUT, 7}, {TPE_DEPTH, 8}, {TPE_OWNER, 9}, {TPE_FLAG40, 10}, {TPE_FLAG80, 11},
        {TPC_ENTRY_BYTES, 48}, {TPC_DEPTH_565, 9}, {TPC_CLUT_BYTES, 512}, {EN_TEXTURE_COUNT, 512},
        {EN_TEXTURE_PAGES, 0xa30c48}, {EN_TEXTURE_PAGES_BYTES, 0x6000}, {EN_TEXTURE_HEADER, 0xa36c48},
        {TPC_HEADER.count().address(), 0}, {TPC_HEADER.kept().address(), 4},
        {TPC_HEADER.next_free().address(), 12}, {texture_page_header::size, 16}, {EN_D3D_TEXTURES, 0xa2dc48},
        {EN_D3D_TEXTURE_SIZE, 24}, {texture_scale(0).page().address(), 0}, {texture_scale(0).bytes().address(), 4},
        {texture_scale(0).scaled().address(), 8}, {texture_scale(0).u_divisor().address(), 12},
        {texture_scale(0).v_divisor().address(), 16}, {texture_scale::size, 24}, {TEXTURE_HEADER.count().address(), 0xa36c48},
        {TEXTURE_HEADER.kept().address(), 0xa36c4c}, {TEXTURE_HEADER.next_free().address(), 0xa36c54},
        {d3d_texture_of(2).handle().address(), 0xa2dc48 + 48}, {d3d_texture_of(0).loaded_separately().address(), 0xa2dc5c},
    };
    // The pairs carry no names, so a mismatch prints its index, counted from 0 in the list above.
    for (size_t i = 0; i < std::size(words); i++)
        EXPECT_EQ(words[i].first, words[i].second) << i;
}

// Gives n bytes counting up from first and wrapping past 255.
std::vector<uint8_t> texels(int n, uint8_t first = 0)
{
    std::vector<uint8_t> t(static_cast<size_t>(n));
    for (int k = 0; k < n; k++)
        t[size_t(k)] = uint8_t(first + k);
    return t;
}

// Overwrites four bytes at an offset that need not be aligned, in the host's byte order. The range
// is not checked, so at + 4 must not pass the end of b.
void put(std::vector<uint8_t>& b, size_t at, uint32_t v)
{
    memcpy(b.data() + at, &v, 4);
}

// A table is 256 colours of two bytes, the 512 bytes of TPC_CLUT_BYTES. Different starting values
// keep the tables of pages 0 and 2 apart.
std::vector<uint16_t> clut(uint16_t first)
{
    std::vector<uint16_t> c(256);
    for (int k = 0; k < 256; k++)
        c[size_t(k)] = uint16_t(first + k);
    return c;
}

// Page 0 carries its table, page 1 borrows it, page 2 has its own and flag bit 5.
std::vector<mkgame::tpc_page> three_pages()
{
    // The second number is a width in 16-bit words: page 0 has 4 words by 2 rows, which is 8
    // texels by 2 and so 16 texel bytes. In the flags, the low two bits are the depth, 8 means an
    // own colour table, 0x10 transparent and 0x20 a kept table. The last number is the link, by
    // which page 1 names page 0 as its lender.
    return {{0x1 | 0x8 | 0x10, 4, 2, texels(16), clut(0x100), 0},
            {0x1, 2, 3, texels(12, 50), {}, 0},
            {0x1 | 0x8 | 0x20 | 0x40 | 0x80, 1, 1, texels(2, 9), clut(0x7000), 0}};
}

// Holds one table and the last container loaded into it, so a test can compare entries with the
// offsets the container builder reported.
struct Tpc : testing::Test {
    std::unique_ptr<tpc_table> table = std::make_unique<tpc_table>();
    // Entries hold GUEST plus an offset into these bytes, and tpc_page_rgba turns them back into
    // offsets here, so table and data must come from the same load.
    std::vector<uint8_t> data;
    std::vector<mkgame::tpc_layout> layout;

    // Builds and registers a container without resetting the table, so a second load works on what
    // the first one left, as the append test needs. A new table answers with the result word
    // stored in the container, 0x55 unless told otherwise; an append answers with the number of
    // its first page.
    int32_t load(const std::vector<mkgame::tpc_page>& pages, int append = 0, int convert = 0, uint32_t result = 0x55)
    {
        layout.clear();
        data = mkgame::tpc_container(pages, result, &layout);
        return tpc_register(*table, data.data(), data.size(), GUEST, append, convert);
    }
    uint32_t word(int page, int w) const { return table->entry[page][w]; }
    // Takes the byte offset used by the guest layout, so header(12) is the fourth word, the next
    // free page.
    uint32_t header(uint32_t byte_offset) const { return table->header[byte_offset / 4]; }
};

TEST_F(Tpc, ANewTableTakesEachPageWithItsOwnOrBorrowedColourTable)
{
    ASSERT_EQ(load(three_pages()), 0x55);
    struct want {
        uint32_t texels, width, height, clut, transparent, borrowed, shared, own, depth, owner, f40, f80;
    };
    // Page 0 is marked shared because page 1 borrows from it; page 1 has page 0's colour table
    // address and owner 0. Page 2 owns its table and so names itself as owner. Its two top flag
    // bits arrive as 0x40 and 0x80, not as 1.
    const want pages[3] = {
        {GUEST + layout[0].texels, 8, 2, GUEST + layout[0].clut, 1, 0, 1, 1, 1, 0, 0, 0},
        {GUEST + layout[1].texels, 4, 3, GUEST + layout[0].clut, 0, 1, 0, 0, 1, 0, 0, 0},
        {GUEST + layout[2].texels, 2, 1, GUEST + layout[2].clut, 0, 0, 0, 1, 1, 2, 0x40, 0x80},
    };
    for (int p = 0; p < 3; p++) {
        const want& w = pages[p];
        // The order here must follow the TPE_ word numbers, since the loop compares by index.
        const uint32_t expect[TPE_WORDS] = {w.texels, w.width, w.height, w.clut,  w.transparent, w.borrowed,
                                            w.shared, w.own,   w.depth,  w.owner, w.f40,         w.f80};
        for (int k = 0; k < TPE_WORDS; k++)
            EXPECT_EQ(word(p, k), expect[k]) << "page " << p << ", word " << k;
    }
    // The borrowed page's texels start at its dimension word.
    EXPECT_EQ(layout[1].texels, layout[1].record + 24);
    // Three pages were counted, one of them (page 2, flag 0x20) keeps its colour table, and page 3
    // is the next free one.
    EXPECT_EQ(header(0), 3u);
    EXPECT_EQ(header(4), 1u);
    EXPECT_EQ(header(12), 3u);
}

TEST_F(Tpc, AppendingCountsFromTheNextFreePageUpTo512)
{
    ASSERT_EQ(load(three_pages()), 0x55);
    table->header[12 / 4] = 510; // the next free page
    // Three pages from 510 would end at 513, one past the limit. The copy shows that the refusal
    // comes before the table or its header is touched.
    const auto before = std::make_unique<tpc_table>(*table);
    EXPECT_EQ(load(three_pages(), 1), -2);
    EXPECT_EQ(memcmp(before.get(), table.get(), sizeof *table), 0);

    // From 509 the three pages end exactly at 512, the largest next free page allowed. The count
    // grows from 3 to 6, although pages 3 to 508 stay empty.
    table->header[12 / 4] = 509;
    EXPECT_EQ(load(three_pages(), 1), 509);
    EXPECT_EQ(header(12), 512u);
    EXPECT_EQ(header(0), 6u);
    // An appended page's borrowed table is counted from the file's first page.
    EXPECT_EQ(word(510, TPE_OWNER), 509u);
    // The link in the file is still 0; the reader adds the first appended page to it, which gives
    // 509 as the owner of page 510.
    EXPECT_EQ(word(510, TPE_CLUT), GUEST + layout[0].clut);
    EXPECT_EQ(word(509, TPE_SHARED), 1u);

    // A new table clears as many pages from the first as the header counted.
    ASSERT_EQ(load({three_pages()[0]}), 0x55);
    // The header had counted 6, so entries 0 to 5 are cleared before the one new page is stored.
    // Page 509 lies beyond them and keeps its texel address.
    EXPECT_EQ(header(0), 1u);
    EXPECT_EQ(word(1, TPE_TEXELS), 0u);
    EXPECT_EQ(word(5, TPE_TEXELS), 0u);
    EXPECT_NE(word(509, TPE_TEXELS), 0u);
}

TEST_F(Tpc, ConversionTurnsEachOwnColourTableToRgb565Once)
{
    auto pages = three_pages();
    // In these colours red sits in bits 10 to 14 and green in bits 5 to 9. Going to RGB565 both
    // move up one bit and blue stays, so 0x7fff becomes 0xf800 + 0x07c0 + 0x001f = 0xffdf; the
    // lowest green bit stays clear.
    pages[0].clut[0] = 0x7fff;
    pages[0].clut[1] = 0x0001;
    pages[0].clut[2] = 0x7c00;
    ASSERT_EQ(load(pages, 0, 1), 0x55);
    // Reads from data, not from the table, because the conversion rewrites the container's own
    // bytes.
    auto at = [&](uint32_t off) { return uint16_t(data[off] | data[off + 1] << 8); };
    EXPECT_EQ(at(layout[0].clut), 0xffdf);
    EXPECT_EQ(at(layout[0].clut + 2), 0x0001);
    EXPECT_EQ(at(layout[0].clut + 4), 0xf800);
    EXPECT_EQ(word(0, TPE_DEPTH), TPC_DEPTH_565);
    EXPECT_EQ(word(1, TPE_DEPTH), 1u); // borrowed: its owner's table is converted once
    EXPECT_EQ(word(2, TPE_DEPTH), TPC_DEPTH_565);
}

// Containers whose counts, lengths or owners are out of range are refused; no
// offset read from the file wraps, and errors keep the pages taken so far.
TEST_F(Tpc, BadContainersAreRefusedWithoutReadingOutsideThem)
{
    // The spoil functions capture nothing, so they fit a plain function pointer; they get the
    // layout to find the record they damage.
    struct bad_case {
        const char* what;
        int32_t want;
        void (*spoil)(std::vector<uint8_t>& b, const std::vector<mkgame::tpc_layout>& layout);
    };
    // The answer tells how far the reader came: -1 for the head, -2 for the page count, -3 for
    // something wrong among the pages. The word at record + 12 is the link, which is a distance to
    // the image block for a page with its own colour table and a page number for one without.
    const bad_case cases[] = {
        {"shorter than its head", -1, [](auto& b, auto&) { b.resize(15); }},
        {"other magic", -1, [](auto& b, auto&) { b[0] = 'X'; }},
        {"other version", -1, [](auto& b, auto&) { put(b, 4, 66); }},
        {"negative count", -2, [](auto& b, auto&) { put(b, 12, 0x80000000u); }},
        {"more than 512 pages", -2, [](auto& b, auto&) { put(b, 12, 513); }},
        {"more pages than records", -3, [](auto& b, auto&) { put(b, 12, 4); }},
        {"image block past the end", -3, [](auto& b, auto& l) { put(b, l[2].record + 12, 0x1000); }},
        {"image distance wrapping in 32 bits", -3, [](auto& b, auto& l) { put(b, l[2].record + 12, 0xfffffff0u); }},
        {"record length wrapping in 32 bits", -3, [](auto& b, auto& l) { put(b, l[0].record, 0xffffffe0u); }},
        {"borrowed table of page 600", -3, [](auto& b, auto& l) { put(b, l[1].record + 12, 600); }},
        {"kept table of page 600", -3,
         [](auto& b, auto& l) {
             put(b, l[1].record + 12, 600);
             // Flags of depth 1 and kept table, without the own-table bit, so 600 is still read as
             // a page number and must be refused on this path as well.
             put(b, l[1].record + 8, 0x21);
         }},
    };
    for (const bad_case& k : cases) {
        // A fresh table, so the header values checked below cannot come from an earlier case.
        table = std::make_unique<tpc_table>();
        std::vector<mkgame::tpc_layout> l;
        std::vector<uint8_t> b = mkgame::tpc_container(three_pages(), 0x55, &l);
        k.spoil(b, l);
        // Exactly the container's bytes: a read past them is a sanitizer error.
        auto exact = std::make_unique<uint8_t[]>(b.size());
        memcpy(exact.get(), b.data(), b.size());
        // Conversion is switched on so that the colour tables are among the bytes the reader has
        // to reach.
        EXPECT_EQ(tpc_register(*table, exact.get(), b.size(), GUEST, 0, 1), k.want) << k.what;
        if (k.want == -3) {
            // A failure among the pages leaves the header with the file's count but a next free
            // page of 0. Two bytes of the count are enough, as these cases hold 3 or 4.
            EXPECT_EQ(header(0), uint32_t(b[12] | b[13] << 8)) << k.what;
            EXPECT_EQ(header(12), 0u) << k.what;
        }
    }
    // An image block inside the colour table, the table running past the end.
    std::vector<uint8_t> b = mkgame::tpc_container({three_pages()[2]}, 0, &layout);
    put(b, layout[0].record + 12, 12);
    // The length given ends 100 bytes into the 512-byte colour table. Without conversion the table
    // is not read, so the page is accepted and the stored result 0 comes back.
    EXPECT_EQ(tpc_register(*table, b.data(), layout[0].clut + 100, GUEST, 0, 0), 0);
    // Conversion would rewrite all 512 bytes, so the same container is now refused.
    EXPECT_EQ(tpc_register(*table, b.data(), layout[0].clut + 100, GUEST, 0, 1), -3);
}

// Whole: the file holds every page record its count and their length words
// ask for (a file cut anywhere in its pages is not).
TEST_F(Tpc, AContainerIsWholeWhenItsBytesHoldEveryPageRecord)
{
    // Each change damages a fresh container of three pages. The head is 16 bytes with the count at
    // 12, and the first record's length word is at 16.
    const struct {
        const char* what;
        bool whole;
        void (*change)(std::vector<uint8_t>& b);
    } rows[] = {
        {"as written", true, [](auto&) {}},
        {"with a byte more", true, [](auto& b) { b.push_back(0); }},
        {"a byte short", false, [](auto& b) { b.pop_back(); }},
        {"cut in half", false, [](auto& b) { b.resize(b.size() / 2); }},
        {"its head alone", false, [](auto& b) { b.resize(16); }},
        {"shorter than its head", false, [](auto& b) { b.resize(15); }},
        {"no pages, its head alone", true,
         [](auto& b) {
             // With a count of 0 no record is asked for, so the 16 bytes that were too few for
             // three pages are now whole.
             put(b, 12, 0);
             b.resize(16);
         }},
        {"other magic", false, [](auto& b) { b[0] = 'X'; }},
        {"other version", false, [](auto& b) { put(b, 4, 66); }},
        {"negative count", false, [](auto& b) { put(b, 12, 0xffffffffu); }},
        {"more pages than records", false, [](auto& b) { put(b, 12, 4); }},
        {"513 pages", false, [](auto& b) { put(b, 12, 513); }},
        {"a record length past the end", false, [](auto& b) { put(b, 16, 0x10000); }},
    };
    for (const auto& r : rows) {
        std::vector<uint8_t> b = mkgame::tpc_container(three_pages());
        r.change(b);
        // An allocation of just this size lets a sanitizer catch a read past the end, which spare
        // vector capacity could hide.
        auto exact = std::make_unique<uint8_t[]>(b.size());
        memcpy(exact.get(), b.data(), b.size());
        EXPECT_EQ(tpc_whole(exact.get(), b.size()), r.whole) << r.what;
    }
}

TEST_F(Tpc, PageColoursTakeRedFromTheHighBits)
{
    auto pages = three_pages();
    pages[0].clut[0] = 0;
    pages[0].clut[1] = 0x7c00; // red
    pages[0].clut[2] = 0x03e0; // green
    pages[0].clut[3] = 0x801f; // blue, with the top bit
    // The first row of 8 runs through the four colours and back, so both the colour and its place
    // are checked.
    pages[0].texels = {0, 1, 2, 3, 3, 2, 1, 0, 0, 0, 0, 0, 0, 0, 0, 0};
    ASSERT_EQ(load(pages), 0x55);
    uint32_t colours[16];
    uint8_t alpha[16];
    ASSERT_EQ(tpc_page_rgba(table->entry[0], data.data(), data.size(), GUEST, colours, alpha), 0);
    // A full 5-bit part of 31 becomes 0xf8, and the top byte is 0xff. The colour 0 comes back as
    // 0, without that byte.
    const uint32_t want[4] = {0, 0xfff80000u, 0xff00f800u, 0xff0000f8u};
    for (int k = 0; k < 8; k++) {
        const int texel = pages[0].texels[size_t(k)];
        EXPECT_EQ(colours[k], want[texel]) << k;
        // The separate alpha output reports the colour's top bit, which only the fourth colour,
        // 0x801f, has set.
        EXPECT_EQ(alpha[k], texel == 3 ? 1 : 0) << k;
    }
    // The borrowed page shares the table.
    EXPECT_EQ(tpc_page_rgba(table->entry[1], data.data(), data.size(), GUEST, colours, nullptr), 0);

    // Each refusal below starts from a good entry and spoils one word, so -1 can be put down to
    // that word.
    uint32_t entry[TPE_WORDS];
    memcpy(entry, table->entry[0], sizeof entry);
    entry[TPE_DEPTH] = 2;
    EXPECT_EQ(tpc_page_rgba(entry, data.data(), data.size(), GUEST, colours, nullptr), -1);
    memcpy(entry, table->entry[0], sizeof entry);
    entry[TPE_CLUT] = 0;
    EXPECT_EQ(tpc_page_rgba(entry, data.data(), data.size(), GUEST, colours, nullptr), -1);
    memcpy(entry, table->entry[0], sizeof entry);
    // 0x10000 rows of 8 texels would need 524288 bytes of the container and as many places in
    // colours, which has 16. The refusal has to come before the writing.
    entry[TPE_HEIGHT] = 0x10000;
    EXPECT_EQ(tpc_page_rgba(entry, data.data(), data.size(), GUEST, colours, nullptr), -1);
    // The height is put back so that the texel address is the one thing wrong. One byte below
    // GUEST, less GUEST in 32 bits, would be the offset 0xffffffff.
    entry[TPE_HEIGHT] = 2;
    entry[TPE_TEXELS] = GUEST - 1;
    EXPECT_EQ(tpc_page_rgba(entry, data.data(), data.size(), GUEST, colours, nullptr), -1);
}

// The bound registration: a new table first frees the Direct3D pages, and the
// colour tables are converted only on the software road in RGB565.
struct TpcBound : testing::Test {
    // Static because the bound functions capture nothing and can reach the test's values in no
    // other way.
    static inline int frees;
    static inline uint32_t hw3d, pixel_mode;

    void SetUp() override
    {
        ASSERT_EQ(rt_mem_reserve(), 0);
        // Clearing comes before the binds below, which it would otherwise drop as well.
        rt_binds_clear();
        rt_bind_formats();
        frees = 0;
        rt_bind(
            0x4b270c, [](const uint32_t*, int) -> uint64_t { return uint64_t(++frees); }, "pf4_tex_pages_free");
        rt_bind(
            0x4958ac, [](const uint32_t*, int) -> uint64_t { return hw3d; }, "en2_hw3d_flag");
        rt_bind(
            0x496284, [](const uint32_t*, int) -> uint64_t { return pixel_mode; }, "en2_get_a2dba5_byte");
    }
    void TearDown() override
    {
        rt_binds_clear();
        rt_mem_release();
    }
};

TEST_F(TpcBound, RegistrationWorksOnTheGuestTable)
{
    std::vector<mkgame::tpc_layout> layout;
    auto pages = three_pages();
    pages[0].clut[0] = 0x7fff;
    const std::vector<uint8_t> b = mkgame::tpc_container(pages, 0x1234, &layout);
    // args may hold one or two words; the second is the append flag, and the first two cases show
    // that leaving it out means 0.
    struct bound_case {
        uint32_t hw3d, pixel_mode;
        std::vector<uint32_t> args;
        int frees;
        uint32_t result;
        uint16_t colour; // the first colour after registration
    };
    // The colour is converted when the hardware flag is 0 and the pixel mode is 1, and stays
    // 0x7fff when either differs. The last case appends: nothing is freed, and the answer is its
    // first page, 3, in place of the stored 0x1234.
    const bound_case cases[] = {
        {0, 1, {GUEST}, 1, 0x1234, 0xffdf}, {0, 1, {GUEST, 0}, 1, 0x1234, 0xffdf}, {1, 1, {GUEST}, 1, 0x1234, 0x7fff},
        {0, 0, {GUEST}, 1, 0x1234, 0x7fff}, {0, 1, {GUEST, 1}, 0, 3, 0xffdf}, // appended after the first three
    };
    for (const bound_case& k : cases) {
        // A case that frees is one that starts a new table, so table and the 16-byte header behind
        // it are emptied. The appending case keeps what the case before it registered.
        if (k.frees)
            g_fill(EN_TEXTURE_PAGES, 0, EN_TEXTURE_PAGES_BYTES + 16);
        else
            g_wr32(0xa36c54, 3); // the header's next free page
        // Written again for each case, because a conversion in the case before has changed the
        // colours in guest memory.
        g_write(GUEST, b.data(), b.size());
        hw3d = k.hw3d;
        pixel_mode = k.pixel_mode;
        frees = 0;
        EXPECT_EQ(uint32_t(rt_call(0x496fd8, k.args.data(), int(k.args.size()))), k.result);
        EXPECT_EQ(frees, k.frees);
        EXPECT_EQ(g_rd16(GUEST + layout[0].clut), k.colour);
        const uint32_t first = k.frees ? 0 : 3;
        // The page after the first is the borrower, and its colour table must be that of the
        // file's first page, whether that became page 0 or page 3.
        EXPECT_EQ(g_rd32(EN_TEXTURE_PAGES + TPC_ENTRY_BYTES * (first + 1) + 4 * TPE_CLUT), GUEST + layout[0].clut);
        EXPECT_EQ(g_rd32(0xa36c54), first + 3);
    }
}

// A container read from a file that does not hold its pages: the player is
// told once, and the registration goes on with whatever lies there.
TEST_F(TpcBound, AFileThatDoesNotHoldItsPagesIsToldOnce)
{
    kit::test_env env;
    kit::temp_dir data;
    env.set("KX5_DATA", data.path.c_str());
    data_dir_reset();
    data_dir();
    const std::vector<uint8_t> b = mkgame::tpc_container(three_pages(), 0x1234);
    const std::string told = "pellvane: LEVELS\\L1.TPC cannot be read whole (it is cut short or damaged); the game goes "
                             "on without it\n";
    // read is the size noted for the load, while the whole container is written to guest memory in
    // every row. The message therefore depends on the noted size, not on the bytes found there.
    const struct {
        uint32_t read;
        bool noted;
        std::string said;
    } rows[] = {
        {uint32_t(b.size()), true, ""}, {uint32_t(b.size() - 1), true, told}, {uint32_t(b.size() / 2), true, told},
        {uint32_t(b.size() / 2), false, ""}, // no file was read there
        {0, true, ""},                       // an empty file is told of by its load
    };
    for (const auto& r : rows) {
        // Forgets the files noted by the row before; otherwise the row without a load would still
        // find one at GUEST.
        rt_files_reset();
        if (r.noted)
            rt_file_loaded(GUEST, r.read, "LEVELS\\L1.TPC", true);
        g_fill(EN_TEXTURE_PAGES, 0, EN_TEXTURE_PAGES_BYTES + 16);
        g_write(GUEST, b.data(), b.size());
        const uint32_t w[1] = {GUEST};
        testing::internal::CaptureStderr();
        EXPECT_EQ(uint32_t(rt_call(0x496fd8, w, 1)), 0x1234u) << r.read;
        // The second registration of the same container must add nothing to the captured text,
        // which is compared as a whole.
        rt_call(0x496fd8, w, 1);
        EXPECT_EQ(testing::internal::GetCapturedStderr(), r.said) << r.read << " " << r.noted;
    }
    // Leaves neither the noted file nor the temporary folder behind for a later test.
    rt_files_reset();
    data_dir_reset();
}

} // namespace
} // namespace texture_page_files_test
