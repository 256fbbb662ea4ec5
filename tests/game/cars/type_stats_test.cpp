/*
 * Tests the reader that recovers per-car stats by walking the x86 code of the game's stats set-up.
 * Each test assembles a short routine, places it at CARSTATS_SETUP in a PE image and runs
 * car_stats_extract over it. The walk follows compares on the car id in BX and collects byte
 * stores into the stats block, and stores that each id makes are left out of the table. Bad code
 * must give -1 and an exact message. The last test takes the same path from a file on disk to the
 * table that the stats code uses.
 */
#include "game/cars/type_stats.h"
#include "kit/env.h"
#include "mkgame/pe_builder.h"
#include "mkgame/x86.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <functional>
#include <string>
#include <utility>
#include <vector>

namespace type_stats_test {
namespace {

using mkgame::x86;

// The set-up code at its address in an image that start-up accepts.
std::vector<uint8_t> image_with(const x86& code)
{
    // Each call starts from a new image, so no code from an earlier row is left behind the new
    // routine.
    mkgame::pe_builder pe = mkgame::game_image();
    pe.poke(CARSTATS_SETUP, code.code());
    return pe.build();
}

// A copy of the result in plain containers, which outlives the extracted table and can be compared
// as a whole.
struct extraction {
    int result = 0;
    std::string message;
    std::vector<std::pair<int, std::vector<std::pair<int, int>>>> entries; // id, (offset, value) pairs
};

extraction extract(const std::vector<uint8_t>& file)
{
    extraction out;
    pe_image pe;
    EXPECT_EQ(pe_open(&pe, file.data(), file.size()), 0);
    // Starting from no table and a count of 0 means that an extraction which sets neither gives an
    // empty entry list.
    car_stats_entry* table = nullptr;
    int count = 0;
    char msg[CARSTATS_MESSAGE] = "";
    out.result = car_stats_extract(&pe, &table, &count, msg, sizeof msg);
    out.message = msg;
    for (int i = 0; i < count; i++) {
        std::vector<std::pair<int, int>> pairs;
        for (int k = 0; k < table[i].count; k++)
            pairs.push_back({table[i].pairs[k].offset, table[i].pairs[k].value});
        out.entries.push_back({table[i].id, pairs});
    }
    // The table goes back to its own release function, and only after its pairs have been copied
    // above.
    car_stats_free(table, count);
    return out;
}

// Stores common to every id, then one branch per car type with its own.
x86 two_car_types()
{
    x86 c(CARSTATS_SETUP);
    // Labels are made before they are placed, which is what lets the jumps below go forward.
    const int not16 = c.label(), done = c.label();
    // The store to +10 comes before the compare, so each id makes it and it must not show up in an
    // entry.
    c.prologue().mov8(x86::ECX, 10, 5).cmp_bx(16).jcc(x86::NE, not16);
    // The branch for id 16 uses both base registers and three kinds of store. Offset 255 is the
    // last byte of the block, so a byte store there is still allowed.
    c.mov16(x86::ECX, 82, 200).store_bx(x86::EDX, 20).mov8(x86::ECX, 255, 9).ret();
    // The 32-bit value is stored low byte first, so +30 gets 1 and +33 gets 4. BL is the low half
    // of the id: 0x120 leaves 0x20 at +40.
    c.at(not16).cmp_bx(0x120).jcc(x86::NE, done).mov32(x86::EDX, 30, 0x04030201).store_bl(x86::ECX, 40);
    c.at(done).ret();
    return c;
}

TEST(CarStats, EntriesHoldOnlyTheStoresOfTheirOwnCarType)
{
    const extraction e = extract(image_with(two_car_types()));
    ASSERT_EQ(e.result, 0) << e.message;
    using pairs = std::vector<std::pair<int, int>>;
    // The pairs stand in the order the code stores them, one per byte. The word 200 at +82 becomes
    // 200 and 0, and the id 16 at +20 becomes 16 and 0.
    const std::vector<std::pair<int, pairs>> expect = {
        {16, {{82, 200}, {83, 0}, {20, 16}, {21, 0}, {255, 9}}},
        {0x120, {{30, 1}, {31, 2}, {32, 3}, {33, 4}, {40, 0x20}}},
    };
    EXPECT_EQ(e.entries, expect);
}

TEST(CarStats, BranchesFollowTheConditionOnTheCarId)
{
    struct row {
        x86::cond cond;
        int16_t constant;
        std::vector<int> ids; // ids for which the jump is taken; none or all of 0..511 leave no table
    };
    // The ids end at 511, so "above 509" leaves 510 and 511. The two rows with -1 separate signed
    // from unsigned conditions, because the same 16 bits mean -1 for one and 0xffff for the other.
    const std::vector<row> rows = {
        {x86::E, 5, {5}},           {x86::B, 2, {0, 1}},        {x86::BE, 1, {0, 1}}, {x86::A, 509, {510, 511}},
        {x86::AE, 510, {510, 511}}, {x86::G, 509, {510, 511}},  {x86::LE, 0, {0}},
        {x86::L, -1, {}},           // signed: no id lies below -1
        {x86::B, -1, {}},           // unsigned: every id lies below 0xffff
    };
    for (const row& r : rows) {
        x86 c(CARSTATS_SETUP);
        const int taken = c.label();
        // Falling through returns without a store and the jump leads to a single one, so the ids
        // in the table are exactly those for which the jump was taken.
        c.prologue().cmp_bx(r.constant).jcc(r.cond, taken).ret().at(taken).mov8(x86::ECX, 1, 1).ret();
        const extraction e = extract(image_with(c));
        std::vector<int> ids;
        for (const auto& entry : e.entries)
            ids.push_back(entry.first);
        if (r.ids.empty()) {
            // Stores that every id makes, or none, leave no per-car table.
            EXPECT_EQ(e.message, "KX5.EXE: no per car tables found") << r.cond << " " << r.constant;
        } else {
            EXPECT_EQ(ids, r.ids) << r.cond << " " << r.constant;
        }
    }
}

TEST(CarStats, OnlyTheCompareOnTheCarIdDecidesABranch)
{
    // Between the compare and the jump: an instruction that sets the flags
    // afresh leaves the jump undecided by the id (it falls through for all).
    struct row {
        const char* what;
        std::function<void(x86&)> between;
        std::vector<int> ids;
    };
    // On x86 a MOV leaves the flags alone, so the jump still answers the compare with 5. TEST and
    // ADD write the zero flag, so the store behind the jump belongs to no id and no table results.
    const std::vector<row> rows = {
        {"nothing", [](x86&) {}, {5}},
        {"mov al, 1", [](x86& c) { c.raw({0xb0, 0x01}); }, {5}},
        {"test al, al", [](x86& c) { c.test8(x86::EAX, x86::EAX); }, {}},
        {"test cl, dl", [](x86& c) { c.test8(x86::ECX, x86::EDX); }, {}},
        {"add eax, 1", [](x86& c) { c.add_ri(x86::EAX, 1); }, {}},
    };
    for (const row& r : rows) {
        x86 c(CARSTATS_SETUP);
        const int taken = c.label();
        c.prologue().cmp_bx(5);
        r.between(c);
        c.jcc(x86::E, taken).ret().at(taken).mov8(x86::ECX, 1, 1).ret();
        const extraction e = extract(image_with(c));
        std::vector<int> ids;
        for (const auto& entry : e.entries)
            ids.push_back(entry.first);
        EXPECT_EQ(ids, r.ids) << r.what;
        if (r.ids.empty())
            EXPECT_EQ(e.message, "KX5.EXE: no per car tables found") << r.what;
    }
}

TEST(CarStats, AnInstructionThatRewritesBxEndsTheStoresOfTheCarId)
{
    // In car type 16's branch: the instruction, then mov [edx+20], bx. Once BX
    // holds something else the store says nothing about the car.
    struct row {
        const char* what;
        std::function<void(x86&)> op;
        bool id_stored;
    };
    // NOT and NEG change BX itself. The other three leave it at 16: one works on DX, TEST only
    // sets flags, and MUL reads BX but puts its product in DX:AX.
    const std::vector<row> rows = {
        {"not bx", [](x86& c) { c.not16(x86::EBX); }, false},
        {"neg bx", [](x86& c) { c.neg16(x86::EBX); }, false},
        {"not dx", [](x86& c) { c.not16(x86::EDX); }, true},
        {"test bx, 1", [](x86& c) { c.raw({0x66, 0xf7, 0xc3, 0x01, 0x00}); }, true},
        {"mul bx", [](x86& c) { c.raw({0x66, 0xf7, 0xe3}); }, true},
    };
    for (const row& r : rows) {
        x86 c(CARSTATS_SETUP);
        const int done = c.label();
        c.prologue().cmp_bx(16).jcc(x86::NE, done);
        r.op(c);
        // The plain byte store after the BX store must be kept in each row, which shows that the
        // walk goes on after the id is lost.
        c.store_bx(x86::EDX, 20).mov8(x86::ECX, 1, 7).at(done).ret();
        const extraction e = extract(image_with(c));
        ASSERT_EQ(e.result, 0) << r.what << ": " << e.message;
        using pairs = std::vector<std::pair<int, int>>;
        const pairs own = r.id_stored ? pairs{{20, 16}, {21, 0}, {1, 7}} : pairs{{1, 7}};
        const std::vector<std::pair<int, pairs>> expect = {{16, own}};
        EXPECT_EQ(e.entries, expect) << r.what;
    }
}

TEST(CarStats, AnInstructionCutByTheSectionsEndIsOutsideTheImage)
{
    // The section ends exactly at 0x438600; each instruction's last bytes
    // would lie past it.
    struct row {
        const char* what;
        std::vector<uint8_t> bytes;
        uint32_t at;
    };
    // Each address plus the bytes given comes to 0x438600: 0x4385fd + 3, 0x4385fb + 5 and 0x4385fd
    // + 3. The full instructions would take 4, 6 and 5 bytes.
    const std::vector<row> rows = {
        {"mov byte [ecx+5] without its value", {0xc6, 0x41, 0x05}, 0x4385fd},
        {"mov word [ecx+5] with half its value", {0x66, 0xc7, 0x41, 0x05, 0x01}, 0x4385fb},
        {"jmp with half its offset", {0xe9, 0x00, 0x00}, 0x4385fd},
    };
    for (const row& r : rows) {
        x86 c(CARSTATS_SETUP);
        c.prologue().nop_to(r.at);
        for (uint8_t b : r.bytes)
            c.raw({b});
        // The section starts at 0x438000 and the set-up code at 0x43846c, so 0x46c bytes of
        // padding bring the code to its address.
        std::vector<uint8_t> raw(0x46c, 0);
        const std::vector<uint8_t> code = c.code();
        raw.insert(raw.end(), code.begin(), code.end());
        // The size must be a multiple of 0x200. Otherwise the builder would round it up with zeros
        // and the cut instruction would find more bytes to read.
        ASSERT_EQ(raw.size(), 0x600u) << r.what;
        mkgame::pe_builder pe;
        pe.section(".text", 0x438000, uint32_t(raw.size()), raw);
        const extraction e = extract(pe.build());
        EXPECT_EQ(e.result, -1) << r.what;
        char expect[64];
        snprintf(expect, sizeof expect, "address %08x outside the image", r.at);
        EXPECT_EQ(e.message, expect) << r.what;
    }
}

TEST(CarStats, BrokenCodeIsRefusedWithItsMessage)
{
    struct row {
        const char* what;
        std::function<void(x86&)> body;
        std::string message;
    };
    // The code starts at 0x43846c and the prologue takes 6 bytes, so the first instruction after
    // it is at 0x438472. A compare takes 4 more bytes and the two-byte write to BL another 2,
    // which puts the jump at 0x438478 in whichever order they come. A word at 255 would also touch
    // 256, outside the block, and the far store starts so high that adding its width overflows a
    // signed 32-bit offset. The long walk stops at 0x43946e, 4092 one-byte instructions after the
    // prologue.
    const std::vector<row> rows = {
        {"another build", [](x86& c) { c.raw({0x90}).prologue().ret(); },
         "KX5.EXE: the car stats setup is not at 0043846c (another build?)"},
        {"a loop", [](x86& c) { c.prologue(); const int l = c.label(); c.at(l).jmp(l); }, "loop at 00438472"},
        {"an unknown instruction", [](x86& c) { c.prologue().raw({0xf4, 0x12, 0x34}); },
         "unknown instruction at 00438472 (f4 12 34)"},
        {"a 32-bit id store", [](x86& c) { c.prologue().store_ebx(x86::ECX, 4).ret(); },
         "32 bit store of the car id at 00438472 not understood"},
        {"a word store at 255", [](x86& c) { c.prologue().mov16(x86::ECX, 255, 1).ret(); },
         "store outside the stats block at 00438472"},
        {"a store far past the block", [](x86& c) { c.prologue().mov32(x86::ECX, 0x7ffffffe, 1).ret(); },
         "store outside the stats block at 00438472"},
        {"a store below the block", [](x86& c) { c.prologue().mov8(x86::EDX, -1, 1).ret(); },
         "store outside the stats block at 00438472"},
        {"no per-car store", [](x86& c) { c.prologue().mov8(x86::ECX, 1, 1).ret(); },
         "KX5.EXE: no per car tables found"},
        {"the id overwritten", [](x86& c) { c.prologue().raw({0xb3, 0x01}).cmp_bx(1).jcc(x86::E, 0).at(0).ret(); },
         "car id overwritten before the compare at 00438478"},
        {"the id overwritten after the compare",
         [](x86& c) { c.prologue().cmp_bx(1).raw({0xb3, 0x01}).jcc(x86::E, 0).at(0).ret(); },
         "car id overwritten before the compare at 00438478"},
        {"an unhandled condition", [](x86& c) { c.prologue().cmp_bx(1).jcc(x86::O, 0).at(0).ret(); },
         "unhandled condition at 00438476"},
        {"a walk too long", [](x86& c) { c.prologue(); for (int i = 0; i < 4100; i++) c.raw({0x90}); c.ret(); },
         "walk too long at 0043946e"},
    };
    for (const row& r : rows) {
        x86 c(CARSTATS_SETUP);
        c.label(); // label 0, for rows that jump to it
        r.body(c);
        const extraction e = extract(image_with(c));
        EXPECT_EQ(e.result, -1) << r.what;
        EXPECT_EQ(e.message, r.message) << r.what;
        // A refused image must give no entries at all, not those gathered before the fault.
        EXPECT_TRUE(e.entries.empty()) << r.what;
    }
}

TEST(CarStats, CodeLeavingItsSectionIsOutsideTheImage)
{
    // The section ends inside the instruction after the prologue.
    mkgame::pe_builder pe;
    x86 c(CARSTATS_SETUP);
    // These two bytes only begin a word store; its operand bytes are taken from whatever follows
    // in the section.
    c.prologue().raw({0x66, 0xc7});
    std::vector<uint8_t> raw(0x46c, 0);
    const std::vector<uint8_t> code = c.code();
    raw.insert(raw.end(), code.begin(), code.end());
    pe.section(".text", 0x438000, uint32_t(raw.size()), raw);
    // The raw size is rounded up to 0x200 with zeros: the code runs on into
    // them and out of the section.
    const extraction e = extract(pe.build());
    EXPECT_EQ(e.result, -1);
    // rfind with position 0 can match only at the start, so this tests a prefix. The address
    // itself is left open, since it depends on how the zeros after the code decode.
    EXPECT_EQ(e.message.rfind("address ", 0), 0u) << e.message;
}

TEST(CarStats, TheLoaderReadsTheFileAndSetsTheTable)
{
    kit::temp_dir dir;
    const std::string exe = dir.write("KX5.EXE", image_with(two_car_types()));
    ASSERT_EQ(kx5_car_stats_load(exe.c_str()), 0);
    int count = 0;
    const car_stats_entry* t = car_stats_table(&count);
    ASSERT_EQ(count, 2);
    EXPECT_EQ(t[0].id, 16);
    EXPECT_EQ(t[1].id, 0x120);
    // The reset empties the shared table, so the checks on its entries have to come before it.
    car_stats_reset();
    EXPECT_EQ(car_stats_table(&count), nullptr);

    // The results differ by failure: -1 for a file that is not there, -2 for one too short to be
    // an image, and -1 again for a readable image without the set-up code.
    EXPECT_EQ(kx5_car_stats_load(dir.file("none.exe").c_str()), -1);
    EXPECT_EQ(kx5_car_stats_load(dir.write("short.exe", std::string("MZ")).c_str()), -2);
    // Capturing starts only here, so whatever the two failures above may print stays out of the
    // comparison.
    testing::internal::CaptureStderr();
    EXPECT_EQ(kx5_car_stats_load(dir.write("plain.exe", mkgame::game_image().build()).c_str()), -1);
    EXPECT_EQ(testing::internal::GetCapturedStderr(),
              "KX5.EXE: the car stats setup is not at 0043846c (another build?)\n");
}

} // namespace
} // namespace type_stats_test
