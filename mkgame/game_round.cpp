// The round's part of KX5.EXE: the level's and the cars' file names, and the
// set-up code that the program reads as data instead of running it: the car
// statistics per car type, the warp and collapse set-up of the world tables,
// and the computer cars' start sets.
#include "mkgame/game_round.h"

#include "mkgame/game_data.h"
#include "mkgame/x86.h"

#include <cstdio>
#include <string>

namespace mkgame {

namespace {

// The file names of a level and of a car: "%s%s.%s" joins folder, stem and ending.
void file_names(pe_builder& pe)
{
    const struct {
        uint32_t ending, folder, format;
        const char *end, *dir;
    } forms[] = {{0x4e222c, 0x4e2230, 0x4e2239, "DPC", "LEVELS\\"},
                 {0x4e2292, 0x4e2296, 0x4e229f, "TPC", "LEVELS\\"},
                 {0x4e22a7, 0x4e22ab, 0x4e22b3, "DPC", "CARSDB\\"},
                 {0x4e22f4, 0x4e22f8, 0x4e2300, "TPC", "CARSDB\\"}};
    for (const auto& f : forms) {
        put_text(pe, f.ending, f.end);
        put_text(pe, f.folder, f.dir);
        put_text(pe, f.format, "%s%s.%s");
    }
    // Levels 1 .. 12 by the order of their stems' addresses in the loader's table.
    const uint32_t level_stems[12] = {0x4e2241, 0x4e2249, 0x4e2264, 0x4e225c, 0x4e226a, 0x4e224e,
                                      0x4e226f, 0x4e2256, 0x4e2284, 0x4e2273, 0x4e2279, 0x4e227e};
    for (int l = 0; l < 12; l++)
        put_text(pe, level_stems[l], "L" + std::to_string(l + 1));
    // Cars 0 .. 14 (12 and 13 lie the other way round), and the unknown car.
    const uint32_t car_stems[16] = {0x4e22bb, 0x4e22be, 0x4e22c1, 0x4e22c4, 0x4e22c7, 0x4e22ca, 0x4e22cd, 0x4e22d0,
                                    0x4e22d3, 0x4e22d6, 0x4e22d9, 0x4e22dc, 0x4e22e2, 0x4e22df, 0x4e22e5, 0x4e22e8};
    const char* stems[16] = {"IH", "SC", "VI", "BU", "TJ", "WA", "RO", "MA",
                             "GR", "HX", "QU", "GA", "WD", "NS", "BB", "XX"};
    for (int c = 0; c < 16; c++)
        put_text(pe, car_stems[c], stems[c]);
}

// The car statistics set-up: per car type a block of stores into the stats
// block, chosen by comparing the type in BX. The three cars with files differ
// in speed, grip, strength and size; every other type takes the generic values.
constexpr uint32_t CAR_STATS_SETUP = 0x43846c;

struct stat16 {
    int8_t offset;
    int16_t value;
};
struct car_stats {
    int16_t type;
    std::vector<stat16> stats;
};

const car_stats CAR_STATS[3] = {
    // A balanced car: top speed 120, health base 100.
    {32, {{92, 3}, {82, 120}, {86, 75}, {94, 2}, {106, 25}, {108, 7}, {66, 16}, {68, 19}, {70, 32}, {72, 52},
          {76, 80}, {78, 52}, {80, -64}, {58, 100}, {122, 28}, {36, 25}, {42, 600}}},
    // A fast, light car: top speed 140, health base 80.
    {48, {{92, 3}, {82, 140}, {86, 70}, {94, 2}, {106, 25}, {108, 7}, {66, 14}, {68, 18}, {70, 30}, {72, 48},
          {76, 76}, {78, 48}, {80, -60}, {58, 80}, {122, 26}, {36, 25}, {42, 600}}},
    // A slow, heavy car: top speed 100, health base 130.
    {64, {{92, 3}, {82, 100}, {86, 80}, {94, 2}, {106, 25}, {108, 7}, {66, 18}, {68, 20}, {70, 34}, {72, 56},
          {76, 84}, {78, 56}, {80, -70}, {58, 130}, {122, 30}, {36, 25}, {42, 600}}},
};

void car_stats_code(pe_builder& pe)
{
    x86 c(CAR_STATS_SETUP);
    c.prologue();
    for (const car_stats& s : CAR_STATS) {
        const int next = c.label();
        c.cmp_bx(s.type).jcc(x86::NE, next);
        for (const stat16& v : s.stats)
            c.mov16(x86::ECX, v.offset, uint16_t(v.value));
        c.pop(x86::ESI).pop(x86::ECX).ret();
        c.at(next);
    }
    c.pop(x86::ESI).pop(x86::ECX).ret();
    pe.poke(CAR_STATS_SETUP, c.code());
}

// The world tables: the warp set-up clears the three warp records and then
// switches on the event type; the synthetic arena has no warps, so every
// case stores nothing. The collapse reset clears the state words and the 35
// section records; no section of the arena collapses.
constexpr uint32_t WARPS_SETUP = 0x453fac, COLLAPSE_RESET = 0x454ae0;
constexpr uint32_t WARPS = 0x502ea0, WARPS_BYTES = 120;
constexpr uint32_t SECTIONS = 0x502988, SECTION_BYTES = 36, SECTION_COUNT = 35, COLLAPSE_STATE = 0x502e74;

void world_tables_code(pe_builder& pe)
{
    x86 w(WARPS_SETUP);
    const int loop = w.label(), done = w.label();
    int cases[8];
    for (int& k : cases)
        k = w.label();
    w.push(x86::EBX).mov_ri(x86::EDX, WARPS);
    w.at(loop).mov8(x86::EDX, 0, 0).mov16(x86::EDX, 4, 0).mov32(x86::EDX, 32, 0);
    w.add_ri(x86::EDX, 40).cmp_ri(x86::EDX, int32_t(WARPS + WARPS_BYTES)).jcc(x86::B, loop);
    w.dec(x86::EAX).cmp_ri(x86::EAX, 7).jcc(x86::A, done).jmp_table(x86::EAX, w.here() + 7);
    for (int k : cases)
        w.address_of(k);
    for (int k : cases)
        w.at(k).jmp(done);
    w.at(done).pop(x86::EBX).ret();
    pe.poke(WARPS_SETUP, w.code());

    x86 c(COLLAPSE_RESET);
    const int each = c.label();
    c.mov8_abs(COLLAPSE_STATE, 0).mov32_abs(COLLAPSE_STATE + 12, 0);
    c.mov_ri(x86::EAX, SECTIONS);
    c.at(each).mov32(x86::EAX, 16, 1).mov8(x86::EAX, 26, 0).mov8(x86::EAX, 25, 0);
    c.mov32(x86::EAX, 4, 0).mov32(x86::EAX, 8, 0).mov32(x86::EAX, 12, 0).mov32(x86::EAX, 0, 0);
    for (int k = 28; k < 34; k++)
        c.mov8(x86::EAX, k, 255);
    c.mov8(x86::EAX, 24, 0).add_ri(x86::EAX, int32_t(SECTION_BYTES));
    c.cmp_ri(x86::EAX, int32_t(SECTIONS + SECTION_BYTES * SECTION_COUNT)).jcc(x86::B, each);
    pe.poke(COLLAPSE_RESET, c.ret().code());
}

// The computer cars' start sets: a switch on the event type's row (EAX) and
// the variant (EDX); each case places computer cars 0 to 3 on start nodes of
// the route and, on a coin toss, sets the three words and the demo viewer.
constexpr uint32_t START_SETS = 0x45c6a0, START_SETS_END = 0x45c740;
constexpr uint32_t START_ROWS = 0x45d000, START_VARIANTS = 0x45d020, START_CASES = 0x45d100, CASE_STRIDE = 0xa0;
constexpr uint32_t AI_CARS = 0x50760c, AI_CAR_BYTES = 2176, AI_LINK_NODE = 1324, AI_START_NODE = 1468;
constexpr uint32_t CRT_RAND = 0x4899c2, START_WORDS = 0x50307c, DEMO_VIEWER = 0x502fd8;

struct code_bytes {
    std::vector<uint8_t> b;
    uint32_t at;
    uint32_t here() const { return at + uint32_t(b.size()); }
    code_bytes& raw(std::initializer_list<uint8_t> bytes)
    {
        b.insert(b.end(), bytes);
        return *this;
    }
    code_bytes& word(uint32_t v) { return raw({uint8_t(v), uint8_t(v >> 8), uint8_t(v >> 16), uint8_t(v >> 24)}); }
    code_bytes& rel32(std::initializer_list<uint8_t> op, uint32_t target)
    {
        raw(op);
        return word(target - (here() + 4));
    }
};

void start_sets_code(pe_builder& pe)
{
    code_bytes head{{}, START_SETS};
    // mov edi, 7; cmp eax, edi; ja end; xor ecx, ecx; jmp [rows + eax * 4]
    head.raw({0xbf}).word(7).raw({0x39, 0xf8}).rel32({0x0f, 0x87}, START_SETS_END);
    head.raw({0x31, 0xc9, 0x2e, 0xff, 0x24, 0x85}).word(START_ROWS);
    pe.poke(head.at, head.b);
    pe.poke(START_SETS_END, {0xc3});
    for (uint32_t r = 0; r < 8; r++) {
        // Every event type's row jumps through its variants.
        code_bytes row{{}, START_ROWS + 0x100 + 0x10 * r};
        row.raw({0x2e, 0xff, 0x24, 0x95}).word(START_VARIANTS + 16 * r);
        pe.poke(row.at, row.b);
        pe.poke32(START_ROWS + 4 * r, row.at);
        for (uint32_t v = 0; v < 4; v++) {
            code_bytes c{{}, START_CASES + 0x200 + CASE_STRIDE * (4 * r + v)};
            for (uint32_t k = 0; k < 4; k++) {
                // Variant v starts the cars on four of the route's start nodes,
                // each heading for the node after it on the ring.
                const uint32_t start = (6 + 10 * (k + v)) % ARENA_NODES, next = (start + 1) % ARENA_NODES;
                const uint32_t car = AI_CARS + AI_CAR_BYTES * k;
                c.raw({0xbb}).word(next).raw({0x66, 0x89, 0x1d}).word(car + AI_LINK_NODE);
                c.raw({0xbb}).word(start).raw({0x89, 0x1d}).word(car + AI_START_NODE);
            }
            c.rel32({0xe8}, CRT_RAND).raw({0xa8, 0x01}).rel32({0x0f, 0x84}, START_SETS_END);
            // The three words stay as the round set them: 0, 0 and the three cars' models.
            const uint32_t words[3] = {0, 0, 3};
            for (uint32_t k = 0; k < 3; k++)
                c.raw({0xb8}).word(words[k]).raw({0xa3}).word(START_WORDS + 4 * k);
            c.raw({0xb8}).word(0).raw({0xa3}).word(DEMO_VIEWER);
            c.rel32({0xe9}, START_SETS_END);
            pe.poke(c.at, c.b);
            pe.poke32(START_VARIANTS + 16 * r + 4 * v, c.at);
        }
    }
}

} // namespace

void round_data(pe_builder& pe)
{
    file_names(pe);
    car_stats_code(pe);
    world_tables_code(pe);
    start_sets_code(pe);
}

} // namespace mkgame
