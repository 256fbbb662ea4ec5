/*
 * Checks the code that recovers constant tables from two x86 functions by replaying their stores.
 * The tests assemble functions of the expected shape, or of a slightly wrong one, place them in a
 * small image and run the extractors over it; the resulting tables are then applied to a block of
 * bytes and compared. Further tests run the replay alone on short instruction sequences, load the
 * tables from an executable file, and go through the bound functions in guest memory. The builders
 * share the global mark, which holds an address from the latest build, so a test has to use it
 * before the next collapse_code() call.
 */
#include "game/combat/world_tables.h"
#include "host/runtime/guest_mem.h"
#include "host/runtime/store_replay.h"
#include "kit/env.h"
#include "kit/host.h"
#include "mkgame/pe_builder.h"
#include "mkgame/x86.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <functional>
#include <iterator>
#include <memory>
#include <string>
#include <tuple>
#include <utility>
#include <vector>

void rt_bind_combat_cb2();

namespace world_tables_test {
namespace {

using mkgame::x86;
// The range 0x453000 to 0x455fff takes in both function addresses, 0x453fac and 0x454ae0, so one
// section is enough for the image.
constexpr uint32_t CODE = 0x453000, CODE_BYTES = 0x3000;

// Event e's constants: target x of warp e % 3, and the paired index byte.
void warp_constants(x86& c, int e)
{
    // For event 4 the record is 4 % 3 = 1, so 4000 goes to offset 40 + 20 = 60. The byte at offset
    // 2 is the same place for every event and takes the event number, which makes a mix-up of rows
    // visible.
    c.mov32_abs(WT_WARPS + WT_WARP_BYTES * uint32_t(e % 3) + 20, uint32_t(1000 * e));
    c.mov8_abs(WT_WARPS + 2, uint8_t(e));
}

// The shape of the game's warp set-up: the clear loop over the three records,
// then a switch on the event type with a block of constant stores per case.
x86 warps_code(const std::function<void(x86&)>& tail = {})
{
    x86 c(WT_WARPS_SETUP);
    const int loop = c.label(), done = c.label();
    int cases[8];
    for (int& k : cases)
        k = c.label();
    // EBX is saved here and restored at the end, so the tail runs with one value on the stack. A
    // tail that pushes must pop again, or the ret is reached with a value left over.
    c.push(x86::EBX).mov_ri(x86::EDX, WT_WARPS);
    // Each round makes three stores through EDX, nine in all for the three records. They go
    // through a register while the case constants use absolute addresses, and the extractor tells
    // the two groups apart.
    c.at(loop).mov8(x86::EDX, 0, 0).mov16(x86::EDX, 4, 0).mov32(x86::EDX, 32, 0);
    c.add_ri(x86::EDX, 40).cmp_ri(x86::EDX, int32_t(WT_WARPS + WT_WARPS_BYTES)).jcc(x86::B, loop);
    // dec maps events 1 to 8 to 0 to 7. The compare is unsigned, so event 0 becomes 0xffffffff and
    // leaves by the same branch as 9 and above. The jump instruction is seven bytes long, which
    // puts its table at here() + 7, directly behind it.
    c.dec(x86::EAX).cmp_ri(x86::EAX, 7).jcc(x86::A, done).jmp_table(x86::EAX, c.here() + 7);
    // The table has to follow the jump with nothing between, in case order, because its address
    // was fixed when the jump was written.
    for (int k : cases)
        c.address_of(k);
    for (int e = 1; e <= 8; e++) {
        c.at(cases[e - 1]);
        warp_constants(c, e);
        c.jmp(done);
    }
    c.at(done);
    // The tail stands behind the point where all the cases meet, so it also runs for event types
    // that have no case.
    if (tail)
        tail(c);
    c.pop(x86::EBX).ret();
    return c;
}

// The shape of the game's collapse reset: state words, the loop over the
// records, then per-section constants.
// The address where the code marks something, for the messages that name it.
uint32_t mark;
// Eight lower-case digits without a prefix, the form in which the extractors' messages print an
// address.
std::string hex8(uint32_t a)
{
    char s[16];
    snprintf(s, sizeof s, "%08x", a);
    return s;
}

// records sets where the loop ends, before and after insert code on either side of it, first_value
// is what the loop stores at +16, and constants switches off the two stores behind the loop. With
// the defaults each round makes 14 stores, so 35 records give 490.
x86 collapse_code(uint32_t records = WT_SECTION_COUNT, const std::function<void(x86&)>& before = {},
                  const std::function<void(x86&)>& after = {}, uint32_t first_value = 1, bool constants = true)
{
    x86 c(WT_COLLAPSE_RESET);
    const int loop = c.label();
    // These two state stores land 1260 and 1272 bytes after WT_SECTIONS, directly behind the 35
    // records of 36 bytes. They make up the first list that the extractor returns.
    c.mov8_abs(WT_CONTROL, 0).mov32_abs(WT_CONTROL + 12, 0);
    if (before)
        before(c);
    c.mov_ri(x86::EAX, WT_SECTIONS);
    // This is the loop's first store. A wrong first_value is reported at this address, and so is
    // the store that opens a 36th round.
    mark = c.here();
    c.at(loop).mov32(x86::EAX, 16, first_value).mov8(x86::EAX, 26, 0).mov8(x86::EAX, 25, 0);
    c.mov32(x86::EAX, 4, 0).mov32(x86::EAX, 8, 0).mov32(x86::EAX, 12, 0).mov32(x86::EAX, 0, 0);
    for (int k = 28; k < 34; k++)
        c.mov8(x86::EAX, k, 255);
    c.mov8(x86::EAX, 24, 0).add_ri(x86::EAX, 36);
    c.cmp_ri(x86::EAX, int32_t(WT_SECTIONS + WT_SECTION_BYTES * records)).jcc(x86::B, loop);
    // Both stores overwrite fields the loop has just filled: +16 of record 0 goes from 1 to 3, and
    // +28 of record 1 from 255 to 0. Applying the lists in the wrong order would therefore show in
    // the block.
    if (constants)
        c.mov32_abs(WT_SECTIONS + 16, 3).mov8_abs(WT_SECTIONS + 36 + 28, 0);
    if (after)
        after(c);
    return c.ret();
}

// An image of the code area holding both functions.
struct image {
    std::vector<uint8_t> bytes = std::vector<uint8_t>(CODE_BYTES, 0xcc);
    pe_image pe{};
    image(const x86& warps, const x86& collapse)
    {
        place(warps);
        place(collapse);
        // pe points into this object's own bytes, so the image has to stay alive while an
        // extractor uses it, and a copy would still point to the first object's buffer.
        pe = {bytes.data(), bytes.size(), 0x400000, 1, {}};
        pe.sections[0] = {CODE, CODE_BYTES, 0};
    }
    void place(const x86& c)
    {
        const std::vector<uint8_t> code = c.code();
        // The offset is taken from the section's start, for example 0xfac for the warp set-up. The
        // caller must keep origin and length within the 0x3000 bytes; a warps function also has
        // just 0xb34 bytes before the collapse reset begins.
        memcpy(bytes.data() + (c.origin - CODE), code.data(), code.size());
    }
};

std::string warps_message(const x86& warps)
{
    // The warps argument was built before this call and may have set mark, which collapse_code()
    // overwrites. Saving and restoring it keeps the address that the caller compares with.
    const uint32_t keep = mark;
    image im(warps, collapse_code());
    mark = keep;
    auto t = std::make_unique<wt_warps>();
    char msg[WT_MESSAGE] = "";
    return warps_table_extract(&im.pe, t.get(), msg, sizeof msg) == 0 ? "ok" : msg;
}

std::string collapse_message(const x86& collapse, wt_collapse* out = nullptr)
{
    image im(warps_code(), collapse);
    auto t = std::make_unique<wt_collapse>();
    char msg[WT_MESSAGE] = "";
    const int r = collapse_table_extract(&im.pe, t.get(), msg, sizeof msg);
    // The table is copied out whatever the result, so a caller should look at it only when the
    // message is "ok".
    if (out)
        *out = *t;
    return r == 0 ? "ok" : msg;
}

using entry = std::tuple<int, int, int>; // offset, size, value
// Tuples compare as whole rows, so one expectation covers offset, size, value and the order of the
// stores.
std::vector<entry> entries(const wt_entry* e, int n)
{
    std::vector<entry> out;
    for (int i = 0; i < n; i++)
        out.push_back({e[i].offset, e[i].size, e[i].value});
    return out;
}

// The warp and section blocks and the two callees, pinned whole.
TEST(WorldTableLayout, TheBlocksAndCalleesWhole)
{
    // The section block is longer than its records: 35 * 36 = 1260 bytes, then 28 bytes that start
    // at WT_CONTROL, which makes 1288.
    const std::pair<int64_t, int64_t> fields[] = {
        {WT_WARPS_SETUP, 0x453fac}, {WT_COLLAPSE_RESET, 0x454ae0}, {WT_WARPS, 0x502ea0}, {WT_WARPS_BYTES, 120},
        {WT_WARP_BYTES, 40}, {WT_SECTIONS, 0x502988}, {WT_SECTIONS_BYTES, 1288}, {WT_SECTION_BYTES, 36},
        {WT_SECTION_COUNT, 35}, {WT_CONTROL, 0x502e74},
    };
    for (size_t i = 0; i < std::size(fields); i++)
        EXPECT_EQ(fields[i].first, fields[i].second) << i;
}

TEST(WorldTables, WarpRowsHoldTheConstantsOfEventsOneToEight)
{
    image im(warps_code(), collapse_code());
    auto t = std::make_unique<wt_warps>();
    char msg[WT_MESSAGE] = "";
    ASSERT_EQ(warps_table_extract(&im.pe, t.get(), msg, sizeof msg), 0) << msg;
    for (int e = 1; e <= 8; e++) {
        const std::vector<entry> expect = {{40 * (e % 3) + 20, 4, 1000 * e}, {2, 1, e}};
        EXPECT_EQ(entries(t->rows[e - 1].entries, t->rows[e - 1].count), expect) << e;
    }
    // Other event types: the records are cleared and nothing else.
    uint8_t warps[WT_WARPS_BYTES];
    for (int e : {-1, 0, 9, 10}) {
        // The 0xaa fill shows which bytes the set-up leaves alone; on a zeroed block a missing
        // clear would go unnoticed.
        memset(warps, 0xaa, sizeof warps);
        // Without a matching case the result is the event less one, so -1 gives -2 and 9 gives 8.
        // Event 4, which has a case, gives 2 below.
        EXPECT_EQ(world_warps_setup(warps, e, t.get()), e - 1);
        for (uint32_t k = 0; k < 3; k++) {
            const uint8_t* w = warps + 40 * k;
            EXPECT_EQ(w[0], 0);
            EXPECT_EQ(w[4] | w[5], 0);
            EXPECT_EQ(w[32] | w[33] | w[34] | w[35], 0);
            EXPECT_EQ(w[1], 0xaa) << "only the clear loop's fields";
        }
    }
    memset(warps, 0xaa, sizeof warps);
    EXPECT_EQ(world_warps_setup(warps, 4, t.get()), 2);
    int32_t x;
    memcpy(&x, warps + 40 + 20, 4);
    EXPECT_EQ(x, 4000);
    EXPECT_EQ(warps[2], 4);
    EXPECT_EQ(warps[40 + 4], 0);
}

TEST(WorldTables, WarpCodeOfAnotherShapeIsRefused)
{
    // The tail's store is reached for every event type, so already event -1, which should only
    // clear the records, turns out to have a constant.
    EXPECT_EQ(warps_message(warps_code([](x86& c) { c.mov8_abs(WT_WARPS + 3, 1); })), "event -1 has warp constants");
    // This store goes through EDX and not an absolute address, so it counts as one more store of
    // the clear loop, although it stands behind it.
    std::string m = warps_message(warps_code([](x86& c) { mark = c.here(); c.mov8(x86::EDX, 0, 0); }));
    EXPECT_EQ(m, "warps clear loop not as expected at " + hex8(mark)) << "a loop store more";

    // A case store outside the 120 bytes.
    x86 c(WT_WARPS_SETUP);
    const int loop = c.label();
    c.mov_ri(x86::EDX, WT_WARPS).at(loop).mov8(x86::EDX, 0, 0).mov16(x86::EDX, 4, 0).mov32(x86::EDX, 32, 0);
    c.add_ri(x86::EDX, 40).cmp_ri(x86::EDX, int32_t(WT_WARPS + WT_WARPS_BYTES)).jcc(x86::B, loop);
    const int skip = c.label();
    c.cmp_ri(x86::EAX, 5).jcc(x86::NE, skip);
    mark = c.here();
    // Offset 117 lies inside the 120 bytes, but four bytes from there end at 121. The message
    // names the store's first byte, 0x502ea0 + 117 = 0x502f15, even though only its last byte is
    // outside.
    c.mov32_abs(WT_WARPS + 117, 1).at(skip).ret();
    EXPECT_EQ(warps_message(c), "store at " + hex8(mark) + " writes 00502f15, outside the expected block");

    x86 early(WT_WARPS_SETUP);
    early.mov8_abs(WT_WARPS, 0).ret();
    EXPECT_EQ(warps_message(early), "warp constants before the clear loop ended");
    x86 short_loop(WT_WARPS_SETUP);
    // One store in place of nine. The replay ends before a wrong store appears, so the message
    // carries no address.
    short_loop.mov_ri(x86::EDX, WT_WARPS).mov8(x86::EDX, 0, 0).ret();
    EXPECT_EQ(warps_message(short_loop), "warps clear loop not as expected");
}

TEST(WorldTables, TheCollapseListsLieAroundExactly490LoopStores)
{
    wt_collapse t;
    ASSERT_EQ(collapse_message(collapse_code(), &t), "ok");
    EXPECT_EQ(entries(t.first, t.first_count), (std::vector<entry>{{1260, 1, 0}, {1272, 4, 0}}));
    EXPECT_EQ(entries(t.second, t.second_count), (std::vector<entry>{{16, 4, 3}, {64, 1, 0}}));

    std::vector<uint8_t> block(WT_SECTIONS_BYTES, 0xaa);
    world_collapse_reset(block.data(), &t);
    // The result for record 1: the loop's 1 at +16, the later constant 0 at +28, and 255 in the
    // five bytes behind it. Offsets 20 to 23, 27, 34 and 35 keep 0xaa because the loop never
    // writes them.
    const uint8_t record1[36] = {0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 1, 0, 0, 0, 0xaa, 0xaa, 0xaa, 0xaa,
                                 0, 0, 0, 0xaa, 0, 0xff, 0xff, 0xff, 0xff, 0xff, 0xaa, 0xaa};
    EXPECT_EQ(std::vector<uint8_t>(block.begin() + 36, block.begin() + 72), std::vector<uint8_t>(record1, record1 + 36));
    EXPECT_EQ(block[16], 3);
    EXPECT_EQ(block[1260], 0);
    EXPECT_EQ(block[1261], 0xaa);

    // With 34 records there are 34 * 14 = 476 loop stores. Nothing follows them here, so the
    // shortfall is found only at the end and no address is given.
    EXPECT_EQ(collapse_message(collapse_code(34, {}, {}, 1, false)), "collapse section loop not as expected");
    const std::string m = collapse_message(collapse_code(36));
    EXPECT_EQ(m, "collapse section loop not as expected at " + hex8(mark)) << "a 491st loop store";
    // The same short loop, now with constants behind it: the first constant arrives while 14 loop
    // stores are still due, so it counts as lying inside the loop.
    const std::string early = collapse_message(collapse_code(34));
    EXPECT_EQ(early.rfind("constant store inside the section loop at ", 0), 0u) << early;
}

TEST(WorldTables, CollapseStoresAreHeldToTheirBlock)
{
    // The targets sit on either side of each limit. The block ends at 0x502e90, so four bytes at
    // 0x502e8c just fit and at 0x502e8d do not. A store before the loop must also not lie below
    // WT_CONTROL, which rules out 0x502e73.
    const struct {
        bool before;
        uint32_t target;
        int size;
        bool ok;
        std::string message;
    } rows[] = {
        {true, 0x502e8c, 4, true, ""},
        {true, 0x502e8d, 4, false, "writes 00502e8d, outside the expected block"},
        {true, 0x502e73, 1, false, "state store inside the table"},
        {false, 0x502e8f, 2, false, "writes 00502e8f, outside the expected block"},
        {false, 0x502e8f, 1, true, ""},
        {false, 0x502987, 1, false, "writes 00502987, outside the expected block"},
    };
    for (const auto& r : rows) {
        // The lambda fills this in while the code is being built, so it is valid only after the
        // collapse_code() call below.
        uint32_t at = 0;
        const auto store = [&](x86& c) {
            at = c.here();
            if (r.size == 4)
                c.mov32_abs(r.target, 1);
            else if (r.size == 2)
                c.mov16_abs(r.target, 1);
            else
                c.mov8_abs(r.target, 1);
        };
        const x86 code = r.before ? collapse_code(WT_SECTION_COUNT, store) : collapse_code(WT_SECTION_COUNT, {}, store);
        const std::string m = collapse_message(code);
        // Messages about the block's edge begin with the store's address, known only now; the row
        // therefore holds just the part from "writes" on. The state-store message has no address
        // and is compared as it stands.
        if (r.ok)
            EXPECT_EQ(m, "ok");
        else if (r.message.rfind("writes", 0) == 0)
            EXPECT_EQ(m, "store at " + hex8(at) + " " + r.message);
        else
            EXPECT_EQ(m, r.message);
    }

    // A constant store between two loop stores.
    x86 c(WT_COLLAPSE_RESET);
    // One correct loop store, then an absolute one. The latter's target would be valid before the
    // loop, so its position alone causes the refusal.
    c.mov_ri(x86::EAX, WT_SECTIONS).mov32(x86::EAX, 16, 1);
    mark = c.here();
    c.mov8_abs(WT_CONTROL, 0).ret();
    EXPECT_EQ(collapse_message(c), "constant store inside the section loop at " + hex8(mark));
}

// The first list holds 64 constant stores and the second 512; one more is
// refused (the first list's rows with no store after the loop, so that
// nothing but the limit can refuse them).
TEST(WorldTables, TheCollapseListsHoldTheirLimitsAndNoMore)
{
    const struct {
        bool first;
        int stores; // the list's stores in all, with the two of each list the code already makes
        std::string message;
    } rows[] = {
        {true, 64, "ok"}, {true, 65, "too many constant stores"},
        {false, 512, "ok"}, {false, 513, "too many constant stores"},
    };
    for (const auto& r : rows) {
        const auto stores = [&](x86& c) {
            // Two stores of the chosen list are already in the code, so the loop adds the rest: 62
            // for a total of 64. The remainder by 28 or 1288 keeps each target inside the part of
            // the block allowed at that point.
            for (int k = 0; k < r.stores - 2; k++)
                c.mov8_abs(r.first ? WT_CONTROL + uint32_t(k % 28) : WT_SECTIONS + uint32_t(k % 1288), uint8_t(k));
        };
        wt_collapse t;
        const x86 code = r.first ? collapse_code(WT_SECTION_COUNT, stores, {}, 1, false)
                                 : collapse_code(WT_SECTION_COUNT, {}, stores);
        EXPECT_EQ(collapse_message(code, &t), r.message) << r.first << " " << r.stores;
        if (r.message == "ok")
            EXPECT_EQ(r.first ? t.first_count : t.second_count, r.stores);
    }
}

TEST(WorldTables, TheTablesLoadFromTheExecutablesFile)
{
    kit::test_env env;
    kit::temp_dir dir;
    mkgame::pe_builder pe = mkgame::game_image();
    // Both functions must be in place, since a single load fills the two tables.
    pe.poke(WT_WARPS_SETUP, warps_code().code()).poke(WT_COLLAPSE_RESET, collapse_code().code());
    const std::string exe = dir.write("KX5.EXE", pe.build());
    auto warps = std::make_unique<wt_warps>();
    auto collapse = std::make_unique<wt_collapse>();
    char msg[WT_MESSAGE] = "";
    ASSERT_EQ(world_tables_load(exe.c_str(), warps.get(), collapse.get(), msg, sizeof msg), 0) << msg;
    EXPECT_EQ(warps->rows[7].count, 2);
    EXPECT_EQ(collapse->second_count, 2);
    // One file does not exist and the other exists but holds plain text, so the two failures come
    // from different steps and each message names its path.
    const std::string missing = dir.file("NONE.EXE"), text = dir.write("TEXT.EXE", std::string("not an image"));
    EXPECT_EQ(world_tables_load(missing.c_str(), warps.get(), collapse.get(), msg, sizeof msg), -1);
    EXPECT_EQ(std::string(msg), "cannot open " + missing);
    EXPECT_EQ(world_tables_load(text.c_str(), warps.get(), collapse.get(), msg, sizeof msg), -1);
    EXPECT_EQ(std::string(msg), text + " is not a PE executable");
}

// Runs a snippet at the warps address with EAX known as 1.
std::string run(const x86& c, replayed_stores* list)
{
    // The collapse code only fills the image's other place and is not replayed, but building it
    // changes mark.
    image im(c, collapse_code());
    // The other seven entries are 0 in the array yet stay unknown to the replay: the test rows
    // that read EBX are refused for exactly that.
    const uint32_t regs[8] = {1};
    char msg[WT_MESSAGE] = "";
    return replay_stores(&im.pe, WT_WARPS_SETUP, regs, 1, list, msg, sizeof msg) == 0 ? "ok" : msg;
}

TEST(StoreReplay, InstructionsOutsideTheSubsetStopWithTheirMessage)
{
    const uint32_t at = WT_WARPS_SETUP;
    char where[16];
    snprintf(where, sizeof where, "%08x", at);
    const std::string a = where;
    // Where the refused instruction is the second one, its address is the start plus the first
    // one's length: 0x453fad after a one-byte push or inc, 0x453fae after the two-byte cmp. The
    // far jump goes to 0x453fac + 5 + 0x100000 = 0x553fb1, outside the image.
    const struct {
        std::vector<uint8_t> bytes;
        std::string message;
    } rows[] = {
        {{0x89, 0x0b, 0xc3}, "unknown register read at " + a},            // mov [ebx], ecx
        {{0xc7, 0x04, 0x24, 1, 0, 0, 0, 0xc3}, "scaled index operand at " + a},
        {{0x01, 0x03, 0xc3}, "arithmetic on memory at " + a},             // add [ebx], eax
        {{0x31, 0x03, 0xc3}, "xor to memory at " + a},
        {{0x39, 0x03, 0xc3}, "cmp with memory at " + a},
        {{0x58, 0xc3}, "pop of the caller's stack at " + a},
        {{0x50, 0xc3}, "ret with pushed values at " + std::string("00453fad")},
        {{0x39, 0xc0, 0x78, 0x00, 0xc3}, "unhandled condition at 00453fae"},     // js
        {{0x74, 0x00, 0xc3}, "branch on unknown flags at " + a},
        {{0x40, 0x72, 0x00, 0xc3}, "branch on unknown flags at 00453fad"},       // inc leaves CF unknown
        {{0x40, 0x76, 0x00, 0xc3}, "branch on unknown flags at 00453fad"},       // jbe reads CF too
        {{0x83, 0xe0, 0x01, 0xc3}, "unhandled group 1 operation at " + a},      // and eax, 1
        {{0x83, 0x00, 0x01, 0xc3}, "arithmetic on memory at " + a},
        {{0x8b, 0x00, 0xc3}, "memory read at " + a},
        {{0x8d, 0xc0, 0xc3}, "lea without memory at " + a},
        {{0xc7, 0xc0, 1, 0, 0, 0, 0xc3}, "unhandled mov form at " + a},
        {{0xc6, 0x48, 0x01, 0x05, 0xc3}, "unhandled mov form at " + a},
        {{0xff, 0x24, 0x85, 0xf0, 0xff, 0xff, 0xff}, "jump table entry outside the image at " + a},
        {{0xff, 0xe0}, "unhandled indirect jump at " + a},
        {{0x0f, 0xaf, 0xc0, 0xc3}, "unhandled instruction 1af at " + a},
        {{0xf4}, "unhandled instruction f4 at " + a},
        {{0x66, 0x50, 0xc3}, "unhandled instruction 50 at " + a},
        {{0x39, 0xd8, 0xc3}, "unknown register read at " + a},              // cmp eax, ebx: EBX unknown
        {{0xc0, 0xe0, 0x01, 0xc3}, "unhandled instruction c0 at " + a},     // shl eax, 1
        {{0xeb, 0xfe}, "no ret within 100000 instructions"},
        {{0xe9, 0x00, 0x00, 0x10, 0x00}, "code at 00553fb1 not in the image"},
    };
    replayed_stores list;
    for (const auto& r : rows) {
        x86 c(at);
        for (uint8_t b : r.bytes)
            c.raw({b});
        EXPECT_EQ(run(c, &list), r.message);
    }
    x86 deep(at);
    // A push of EAX is one byte, so the reported address 0x453fec is 64 bytes in: 64 values fit
    // and the 65th is refused.
    for (int i = 0; i < 65; i++)
        deep.push(x86::EAX);
    EXPECT_EQ(run(deep, &list), "stack overflow at 00453fec");
    x86 many(at);
    const int loop = many.label();
    // Each round is one store and one jump. The store limit is reached before the limit of 100000
    // instructions, so the message speaks of stores.
    many.at(loop).mov8_abs(WT_WARPS, 0).jmp(loop);
    EXPECT_EQ(run(many, &list), "too many stores");
}

TEST(StoreReplay, RegistersFlagsAndStackFollowTheCode)
{
    x86 c(WT_WARPS_SETUP);
    const int not_taken = c.label(), taken = c.label();
    // ECX is unknown at the start; an xor with itself makes it known all the same. Setting ch to
    // 0x12 then gives cx = 0x1200, which the 16-bit store must show.
    c.raw({0x31, 0xc9});                  // xor ecx, ecx: a known 0
    c.raw({0xb5, 0x12});                  // mov ch, 0x12
    c.raw({0x66, 0x89, 0x0d, 0x10, 0, 0, 0}); // mov [0x10], cx
    // ECX is overwritten with 9 between push and pop, so the 0x12 stored from ch afterwards can
    // only have come back from the stack.
    c.push(x86::ECX).raw({0xb9, 9, 0, 0, 0}).pop(x86::ECX);
    c.raw({0x88, 0x2d, 0x14, 0, 0, 0});  // mov [0x14], ch
    c.raw({0xb9, 0x10, 0x03, 0, 0});     // mov ecx, 0x310
    c.raw({0xbb, 0x02, 0x03, 0, 0});     // mov ebx, 0x302
    c.raw({0x29, 0xd9});                 // sub ecx, ebx: 0x0e
    c.raw({0x30, 0xff});                 // xor bh, bh: ebx 2
    c.raw({0x89, 0x0d, 0x24, 0, 0, 0});  // mov [0x24], ecx
    c.raw({0x89, 0x1d, 0x28, 0, 0, 0});  // mov [0x28], ebx
    c.raw({0x8d, 0x50, 0x7f});           // lea edx, [eax + 127]
    c.raw({0x89, 0x15, 0x18, 0, 0, 0});  // mov [0x18], edx
    c.raw({0xa3, 0x1c, 0, 0, 0});        // mov [0x1c], eax
    // EAX is 1, so the compare with 2 makes GE fall through and L jump. The store to 0x20 is
    // skipped and must not be in the list.
    c.cmp_ri(x86::EAX, 2).jcc(x86::GE, not_taken).jcc(x86::L, taken).at(not_taken).mov8_abs(0x20, 1);
    c.at(taken).raw({0x2e, 0x90}).ret();
    replayed_stores list;
    ASSERT_EQ(run(c, &list), "ok");
    std::vector<std::tuple<uint32_t, int, int, int>> got;
    for (int i = 0; i < list.count; i++)
        got.push_back({list.stores[i].target, list.stores[i].size, list.stores[i].absolute, list.stores[i].value});
    EXPECT_EQ(got, (std::vector<std::tuple<uint32_t, int, int, int>>{
                       {0x10, 2, 1, 0x1200}, {0x14, 1, 1, 0x12}, {0x24, 4, 1, 0x0e}, {0x28, 4, 1, 2},
                       {0x18, 4, 1, 128}, {0x1c, 4, 1, 1}}));
    // A store records the address of its own instruction: the xor and the mov to ch take two bytes
    // each, so the first store is at +4.
    EXPECT_EQ(list.stores[0].at, WT_WARPS_SETUP + 4);
}

// An instruction that the image's end cuts short stops the replay; nothing
// past the image is read.
TEST(StoreReplay, AnInstructionCutByTheImagesEndStops)
{
    const struct {
        std::vector<uint8_t> tail;
        std::string message; // after the tail's address
    } rows[] = {
        {{0xb8, 0x01}, " not in the image"},  // mov eax, imm32 with two of its four bytes
        {{0xff, 0x24}, " not in the image"},  // a switch's jump without its table
        {{0xaf}, ""},                          // whole, but outside the subset
    };
    for (const auto& r : rows) {
        // The tail's last byte becomes the last byte of the image: two bytes start at 0x455ffe,
        // one byte at 0x455fff.
        const uint32_t last = CODE + CODE_BYTES - uint32_t(r.tail.size());
        x86 c(WT_WARPS_SETUP);
        // A jmp counts its distance from the end of its five bytes. To 0x455ffe that is 0x204d,
        // and no target in this section needs more than the two low bytes, so the upper two are 0.
        c.raw({0xe9}).raw({uint8_t(last - (WT_WARPS_SETUP + 5)), uint8_t((last - (WT_WARPS_SETUP + 5)) >> 8), 0, 0});
        x86 cut(last);
        for (uint8_t b : r.tail)
            cut.raw({b});
        // The cut tail takes the collapse function's place, so nothing else is written over the
        // end of the section.
        image im(c, cut);
        const uint32_t regs[8] = {1};
        replayed_stores list;
        char msg[WT_MESSAGE] = "";
        EXPECT_EQ(replay_stores(&im.pe, WT_WARPS_SETUP, regs, 1, &list, msg, sizeof msg), -1);
        EXPECT_EQ(std::string(msg), r.message.empty() ? "unhandled instruction af at " + hex8(last)
                                                       : "code at " + hex8(last) + r.message);
    }
}

// Every register but ESP keeps its value across a push and pop.
TEST(StoreReplay, EachRegisterComesBackFromTheStack)
{
    x86 c(WT_WARPS_SETUP);
    const x86::reg regs[7] = {x86::EAX, x86::ECX, x86::EDX, x86::EBX, x86::EBP, x86::ESI, x86::EDI};
    for (uint32_t i = 0; i < 7; i++) {
        // Each register gets a number of its own and holds 9 while that number is on the stack. A
        // pop that went to the wrong register or did nothing would leave a 9 to be stored.
        c.mov_ri(regs[i], 100 + i).push(regs[i]).mov_ri(regs[i], 9).pop(regs[i]);
        // The second byte is the operand form for a plain 32-bit address, with the register number
        // in bits 3 to 5; EBX, number 3, gives 0x1d.
        c.raw({0x89, uint8_t(0x05 | regs[i] << 3)}).raw({uint8_t(0x10 + 4 * i), 0, 0, 0}); // mov [0x10 + 4i], reg
    }
    replayed_stores list;
    ASSERT_EQ(run(c.ret(), &list), "ok");
    ASSERT_EQ(list.count, 7);
    for (int i = 0; i < 7; i++) {
        EXPECT_EQ(list.stores[i].target, uint32_t(0x10 + 4 * i)) << i;
        EXPECT_EQ(list.stores[i].value, 100 + i) << i;
    }
}

// wt_load reads the game image in guest memory through the two bound setups.
struct WorldTablesLoad : kit::guest_process {
    WorldTablesLoad() { bind({rt_bind_combat_cb2}); }
    static void place(const x86& c) { g_write(c.origin, c.code().data(), c.code().size()); }
    // The result is cut to 32 bits, so a returned -1 compares as 0xffffffff.
    static uint32_t call(uint32_t a, std::vector<uint32_t> w = {})
    {
        return uint32_t(rt_call(a, w.data(), int(w.size())));
    }
};

TEST_F(WorldTablesLoad, TheSetupsLoadTheTablesOnceAndApplyThem)
{
    place(warps_code());
    place(collapse_code());
    g_fill(WT_WARPS, 0x55, WT_WARPS_BYTES);
    // The first call loads both tables and then applies row 7: 7 % 3 = 1, so 7000 goes to offset
    // 60 and 7 to offset 2. The third record has no constant here and shows the clear loop alone.
    EXPECT_EQ(call(WT_WARPS_SETUP, {7}), 2u);
    EXPECT_TRUE(wt_loaded());
    EXPECT_EQ(g_rd32(WT_WARPS + 40 + 20), 7000u);
    EXPECT_EQ(g_rd8(WT_WARPS + 2), 7);
    EXPECT_EQ(g_rd16(WT_WARPS + 80 + 4), 0);
    // The tables are kept: code changed after the first load is not read again.
    g_fill(WT_WARPS_SETUP, 0xf4, 16);
    // The function's start now holds 0xf4, an instruction that the replay refuses. The call can
    // still return 0 - 1 only because the tables from the first load are used.
    EXPECT_EQ(call(WT_WARPS_SETUP, {0}), 0xffffffffu);
    g_fill(WT_SECTIONS, 0x55, WT_SECTIONS_BYTES);
    EXPECT_EQ(call(WT_COLLAPSE_RESET), 0u);
    EXPECT_EQ(g_rd32(WT_SECTIONS + 16), 3u);
    EXPECT_EQ(g_rd32(WT_SECTIONS + 36 + 16), 1u);
    // Four bytes read as one little-endian word: the constant 0 at +28 is the low byte and the
    // loop's three 255s lie above it.
    EXPECT_EQ(g_rd32(WT_SECTIONS + 36 + 28), 0xffffff00u);
    EXPECT_EQ(g_rd8(WT_CONTROL), 0);
}

TEST_F(WorldTablesLoad, BrokenCodeStopsTheProgram)
{
    // The builders in the rows set this when the loop below runs them, not when the table is made,
    // so the expected address can be put into the message only after both functions are built.
    uint32_t at = 0;
    const auto here = [&](x86& c) { at = c.here(); };
    const struct {
        const char* what;
        std::function<x86()> warps, collapse;
        std::string message;
    } rows[] = {
        {"a changed loop store", [] { return warps_code(); },
         [&] {
             x86 c = collapse_code(WT_SECTION_COUNT, {}, {}, 2);
             at = mark;
             return c;
         },
         "collapse section loop not as expected at "},
        {"a store outside the block", [] { return warps_code(); },
         [&] {
             return collapse_code(WT_SECTION_COUNT, {}, [&](x86& c) {
                 here(c);
                 c.mov8_abs(WT_SECTIONS + WT_SECTIONS_BYTES, 0);
             });
         },
         "store at %s writes 00502e90, outside the expected block"},
        {"a ret with a pushed value", [&] { return warps_code([&](x86& c) { c.push(x86::EAX); here(c); }); }, // ret after one pop
         [] { return collapse_code(); }, "ret with pushed values at "},
        {"a branch on unknown flags", [] { return warps_code(); },
         [&] { return collapse_code(WT_SECTION_COUNT, [&](x86& c) { here(c); c.raw({0x74, 0x00}); }); },
         "branch on unknown flags at "},
    };
    for (const auto& r : rows) {
        const x86 w = r.warps();
        place(w);
        place(r.collapse());
        std::string message = r.message;
        // A message with %s has the address in the middle; the others get it appended. In the row
        // with the pushed value, at is the address of the closing pop ebx, a one-byte instruction,
        // so the ret that gets reported is at + 1.
        const size_t s = message.find("%s");
        if (s != std::string::npos)
            message.replace(s, 2, hex8(at));
        else
            message += hex8(r.what == std::string("a ret with a pushed value") ? at + 1 : at);
        // The call runs in a child process, because the program is expected to end with code 4.
        // The collapse reset is called even where the warps code is the broken one: loading takes
        // both functions, so a fault in either stops it.
        EXPECT_EXIT(call(WT_COLLAPSE_RESET), testing::ExitedWithCode(4),
                    "kx5: world tables: " + message + "\n(.|\n)*kx5: stop: world tables not extracted")
            << r.what;
    }
}

} // namespace
} // namespace world_tables_test
