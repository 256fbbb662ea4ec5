// The round's part of KX5.EXE: the level's and the cars' file names, and the
// set-up code that the program reads as data instead of running it: the car
// statistics per car type, the warp and collapse set-up of the world tables,
// and the computer cars' start sets.
#include "mkgame/game_round.h"

#include "mkgame/arena_features.h"
#include "mkgame/game_arenas.h"
#include "mkgame/game_data.h"
#include "mkgame/game_effects.h"
#include "mkgame/game_hud.h"
#include "mkgame/game_scenes.h"
#include "mkgame/model.h"
#include "mkgame/textures.h"
#include "mkgame/x86.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <iterator>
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
// block, chosen by comparing the type in BX. The first four cars differ in
// speed, grip, strength and size.
constexpr uint32_t CAR_STATS_SETUP = 0x43846c;
constexpr int16_t BOSS_TYPE = 240;

struct stat16 {
    int16_t offset, value;
};
struct car_stats {
    int16_t type;
    int16_t top_speed, health, ride_height, track_width, front_axle, rear_axle;
    int32_t acceleration; // the human car's base acceleration, the int32 at +176; 0: none stored
    int16_t weight = 28;  // +122, the weight the car hits and slams with
};

// The cars: a balanced one, a fast light one, and two frail ones that the
// round's opponents drive, so that one machine-gun hit or one strike of the
// fast car's weapon arc destroys either.
const car_stats CAR_STATS[4] = {{32, 120, 100, 16, 52, 52, -64, 16},
                                {48, 140, 80, 14, 48, 48, -60, 20},
                                {64, 100, 1, 18, 56, 56, -70, 12},
                                {80, 110, 1, 16, 54, 54, -66, 14}};

// Every car's block in full: the generic values with the car's own in them.
std::vector<stat16> stats_of(const car_stats& c)
{
    return {{92, 3},     {82, c.top_speed}, {86, 75},   {94, 2},     {106, 25},  {108, 7},
            {66, c.ride_height}, {68, 19}, {70, 32}, {72, c.track_width}, {76, 80}, {78, c.front_axle},
            {80, c.rear_axle},   {212, -24}, {214, 40}, {216, 9},    {220, 0},   {222, -14},
            {224, 31},   {58, c.health}, {122, c.weight}, {36, 25},    {42, 600},  {124, 75},
            {126, 30},   {128, 15},  {130, 70},  {134, 600},  {136, 600}, {138, 600},
            {142, 80},   {144, 50}};
}

// The tournament's other opponents (cars 4 to 12) drive the balanced car's
// block, frail: a tournament arena is won only when all six are destroyed.
// Car 13 (type 224) takes the generic values but a lighter weight, so that a
// slam can hold it; the boss (car 14) is set up below.
std::vector<car_stats> all_car_stats()
{
    std::vector<car_stats> all(std::begin(CAR_STATS), std::end(CAR_STATS));
    for (int16_t type : {16, 96, 112, 128, 144, 160, 176, 192, 208})
        all.push_back({type, 120, 1, 16, 52, 52, -64, 16});
    all.push_back({224, 119, 100, 16, 52, 52, -64, 0, 20});
    all.push_back({BOSS_TYPE, 120, 1, 16, 52, 52, -64, 16});
    return all;
}

// The boss drives the block that the game's own preset gives its second
// life, stored over the balanced car's; its health base stays 1, as every
// tournament opponent's: the first life ends at the first hit, and the
// preset's 110 come with the second.
std::vector<stat16> boss_stats()
{
    return {{80, -40}, {216, 0}, {66, 50}, {68, 30}, {70, 60}, {72, 50}, {76, 115}, {78, 40},
            {224, 20}, {122, 50}, {212, -20}, {214, 20}, {220, 0}, {222, 0}};
}

void car_stats_code(pe_builder& pe)
{
    x86 c(CAR_STATS_SETUP);
    c.prologue();
    for (const car_stats& s : all_car_stats()) {
        const int next = c.label();
        c.cmp_bx(s.type).jcc(x86::NE, next);
        for (const stat16& v : stats_of(s))
            c.mov16(x86::ECX, v.offset, uint16_t(v.value));
        if (s.type == BOSS_TYPE)
            for (const stat16& v : boss_stats())
                c.mov16(x86::ECX, v.offset, uint16_t(v.value));
        c.mov8(x86::ECX, 14, 0);
        c.mov32(x86::ECX, 168, 6);
        if (s.acceleration != 0)
            c.mov32(x86::ECX, 176, uint32_t(s.acceleration));
        c.pop(x86::ESI).pop(x86::ECX).ret();
        c.at(next);
    }
    c.pop(x86::ESI).pop(x86::ECX).ret();
    pe.poke(CAR_STATS_SETUP, c.code());
}

// The computer drivers' weapon weights: per car type a front table of nine
// and a rear table of ten percentages in a 24-byte record, the draw's share
// of each weapon choice. A target ahead draws the car's own special (choice
// 0) with a share of 40; the rest of the draw, and every draw with the target
// behind, is choice 8 with no special letter, which fires nothing.
constexpr uint32_t WEAPON_WEIGHTS = 0x4e64dc, WEAPON_WEIGHTS_RECORD = 24;
constexpr uint8_t SPECIAL_SHARE = 40;

void weapon_weights(pe_builder& pe)
{
    for (int16_t type = 16; type <= 240; type += 16)
        pe.poke(WEAPON_WEIGHTS + WEAPON_WEIGHTS_RECORD * uint32_t(type / 16 - 1),
                {SPECIAL_SHARE, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0});
}

// The world tables: the warp set-up clears the three warp records and then
// switches on the level number, each case storing its level's warps. The
// collapse reset clears the state words and the 35 section records, then
// stores ICE's sections: their neighbours, weights and reroute nodes.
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
    for (int k = 0; k < 8; k++)
        warp_setup_stores(w.at(cases[k]), k + 1).jmp(done);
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
    pe.poke(COLLAPSE_RESET, collapse_section_stores(c).ret().code());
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
            // Row r is level r + 1's, on that level's arena's ring.
            const uint32_t nodes = uint32_t(ARENAS[arena_of_level(int(r) + 1)].nodes);
            for (uint32_t k = 0; k < 4; k++) {
                // Variant v starts the cars on four of the route's start nodes,
                // each heading for the node after it on the ring.
                const uint32_t start = (6 + 10 * (k + v)) % nodes, next = (start + 1) % nodes;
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

// The globe's and the line-up's tables: the globe turns 40 degrees a level
// and its marker climbs; the line-up stands the opponents in a row.
constexpr uint32_t PAUSE_LABELS = 0x4e1bc0; // up to the banner texts at 0x4e1cb8

void shell_tables(pe_builder& pe)
{
    for (uint32_t k = 0; k < 9; k++) {
        pe.poke32(0x4e8068 + 4 * k, (40 * k) | uint32_t(uint16_t(20 * k)) << 16);
    }
    const double one = 1.0;
    std::vector<uint8_t> b(16);
    memcpy(b.data(), &one, 8);
    memcpy(b.data() + 8, &one, 8);
    pe.poke(0x4e2a07, b);
    for (uint32_t c = 1; c <= 9; c++)
        for (uint32_t i = 0; i < 9; i++) {
            const int16_t x = int16_t((2 * int(i) - int(c) + 1) * 20), z = int16_t(i % 2 ? 10 : -10);
            const uint32_t row = 0x4e808c + 36 * (c - 1);
            pe.poke(row + 2 * i, {uint8_t(x), uint8_t(uint16_t(x) >> 8)});
            pe.poke(row + 18 + 2 * i, {uint8_t(z), uint8_t(uint16_t(z) >> 8)});
        }
}

// The pause menu: page titles where the game keeps them, and the item
// tables' labels in the room after the display-mode value names.
void pause_menu(pe_builder& pe)
{
    const struct {
        uint32_t at;
        const char* text;
    } titles[] = {{0x4e1b04, "PAUSED"},       {0x4e1b15, "VIEW SIZE"},   {0x4e1b26, "DISPLAY MODE"},
                  {0x4e1b39, "DETAIL"},       {0x4e1b48, "LEAVE?"},      {0x4e1b57, "MODES"},
                  {0x4e1b6e, "ROUND OVER"},   {0x4e1b86, "Press select"}};
    for (const auto& t : titles)
        put_text(pe, t.at, t.text);
    const std::vector<std::vector<const char*>> pages = {
        {"View size", "Display mode", "Detail", "Leave"},
        {"Larger", "Smaller", "Smallest", "Full", "Back"},
        {"Next mode", "Previous mode", "First mode", "Mode list", "Back"},
        {"Low", "Medium", "High", "Back"},
        {"Go on", "Leave the round"},
        {"Leave"}};
    const uint32_t tables[6] = {0x4e7bbc, 0x4e7bdc, 0x4e7c04, 0x4e7c2c, 0x4e7c4c, 0x4e7c5c};
    uint32_t text = PAUSE_LABELS;
    for (size_t p = 0; p < pages.size(); p++)
        for (size_t i = 0; i < pages[p].size(); i++) {
            put_text(pe, text, pages[p][i]);
            pe.poke32(tables[p] + 8 * uint32_t(i), text);
            pe.poke32(tables[p] + 8 * uint32_t(i) + 4, 0);
            text += uint32_t(strlen(pages[p][i])) + 1;
        }
}

constexpr uint32_t HUD_ANCHORS = 0x4e66fc, HUD_SHOWN = 0x4e685c, RADAR_SHOWN = 0x4e685e; // view 0's bytes

// The single arena's result page: its title won or lost, a label line and
// the format of the two counts, each in the room up to the next text.
void result_page(pe_builder& pe)
{
    put_text(pe, 0x4e2531, "YOU WON");
    put_text(pe, 0x4e2539, "YOU LOST");
    put_text(pe, 0x4e2542, "WINS - LOSSES");
    put_text(pe, 0x4e2550, "%d - %d");
}

// The HUD's places, as the anchor table gives them: each a corner or edge of
// the screen (factors -1, 0, 1 across and down) and an offset from it. The
// radar and the own health sit in the top corners, the message at the
// bottom's middle, the weapons in the bottom right; view 0 shows the HUD and
// its radar.
void hud_layout(pe_builder& pe)
{
    const int32_t anchors[12][4] = {
        {1, -1, -90, 12},  // radar
        {-1, -1, 12, 12},  // own health
        {-1, -1, 12, 90},  // target box and bar
        {-1, -1, 12, 104}, // target name
        {0, 1, -48, -60},  // message and mode text
        {0, 0, 0, 0},      // not used
        {1, 1, -60, -84},  // weapon panel
        {1, 1, -56, -80},  // weapon icons
        {1, 1, -24, -80},  // weapon counts
        {-1, -1, 12, 28},  // energy
        {-1, 1, 12, -44},  // special weapon
        {-1, 1, 12, -24},  // speed
    };
    // The results are those of a 640 x 480 screen, as the HUD works them out:
    // the panels set up when the level loads read them before the first draw.
    for (uint32_t k = 0; k < 12; k++) {
        for (uint32_t f = 0; f < 4; f++)
            pe.poke32(HUD_ANCHORS + 24 * k + 4 * f, uint32_t(anchors[k][f]));
        pe.poke32(HUD_ANCHORS + 24 * k + 16, uint32_t(320 + 320 * anchors[k][0] + anchors[k][2]));
        pe.poke32(HUD_ANCHORS + 24 * k + 20, uint32_t(240 + 240 * anchors[k][1] + anchors[k][3]));
    }
    pe.poke(HUD_SHOWN, {1});
    pe.poke(RADAR_SHOWN, {1});
}

// The round's rules that the game keeps as data: a taken pickup comes back
// after ten seconds of frames (one random pickup is shown again each time).
constexpr uint32_t PICKUP_RESPAWN_INTERVAL = 0x4e6a30;
constexpr uint32_t PLACEMENT_START = 0x4e8450; // the scan's first matrix slot: 3 x 3 and a translation
// The blow a ground fire deals an arena actor that stands in it (three int32),
// and the vector a level event's first stage hands its debris burst (four
// int16): both straight up.
constexpr uint32_t FIRE_ACTOR_BLOW = 0x4e6a5c, EVENT_DEBRIS_VECTOR = 0x4e7ff4;

void round_data(pe_builder& pe)
{
    pe.poke32(PICKUP_RESPAWN_INTERVAL, 600);
    pe.poke32(FIRE_ACTOR_BLOW + 8, 4095);
    pe.poke(EVENT_DEBRIS_VECTOR + 4, {0xff, 0x0f});
    // The level objects' placement starts from the identity: every object is
    // reported at the world position its model gives it.
    for (uint32_t k = 0; k < 3; k++)
        pe.poke32(PLACEMENT_START + 16 * k, 4096);
    result_page(pe);
    hud_layout(pe);
    hud_texts(pe);
    pause_menu(pe);
    shell_tables(pe);
    file_names(pe);
    car_stats_code(pe);
    weapon_weights(pe);
    world_tables_code(pe);
    arena_feature_data(pe);
    start_sets_code(pe);
    typed_codes(pe);
}

namespace {

void put16(std::vector<uint8_t>& b, size_t at, int32_t v)
{
    b.at(at) = uint8_t(v);
    b.at(at + 1) = uint8_t(uint32_t(v) >> 8);
}
void put32(std::vector<uint8_t>& b, size_t at, int32_t v)
{
    for (int k = 0; k < 4; k++)
        b.at(at + size_t(k)) = uint8_t(uint32_t(v) >> (8 * k));
}

// A colour of the arena table (0xRRGGBB) as the models take it.
uint32_t rgb_of(uint32_t c)
{
    return rgb(int(c >> 16), int(c >> 8 & 255), int(c & 255));
}

// The arena: a square floor 8000 units a side in one ground zone (so that a
// computer car may drive straight at its target from anywhere), a ramp rising
// 300 over 1000 units eastward from x = 3000, and a raised section at its top
// from x = 4000 to 5200; the route is a ring of nodes around the middle.
constexpr int32_t SIDE = 8000, HALF = 4000, RING = 2800;
constexpr int32_t RAMP_X = 3000, RAMP_Y = 3600, RAMP_LENGTH = 1000, RAMP_WIDTH = 800, RAISED_LENGTH = 1200;
constexpr int32_t RAISED = 300;
constexpr int32_t WALL = 2000;        // the walls' thickness beyond the floor's edges
constexpr int32_t PICKUP_REACH = 80; // half the side of the box a car strikes at a pickup

struct tile {
    int32_t x, y;
    int16_t width, depth, h[4];
};
const tile TILES[2] = {{RAMP_X, RAMP_Y, RAMP_LENGTH, RAMP_WIDTH, {0, RAISED, 0, RAISED}},
                       {RAMP_X + RAMP_LENGTH, RAMP_Y, RAISED_LENGTH, RAMP_WIDTH, {RAISED, RAISED, RAISED, RAISED}}};

// Node k of the ring.
void ring_node(int k, int32_t& x, int32_t& y)
{
    const double a = 2 * M_PI * k / ARENA_NODES;
    x = HALF + int32_t(lround(RING * cos(a)));
    y = HALF + int32_t(lround(RING * sin(a)));
}

// A flat or sloped four-cornered face, seen from either side.
uint32_t face(dpc_builder& m, const std::vector<std::vector<int16_t>>& corners, uint32_t colour, uint16_t id = 0)
{
    std::vector<dpc_poly_spec> polys(2);
    polys[0].kind = polys[1].kind = 4;
    polys[0].corners = {0, 1, 2, 3};
    polys[1].corners = {3, 2, 1, 0};
    for (dpc_poly_spec& p : polys) {
        p.nz = 0x2000;
        p.colours = {colour};
        p.fog = 0x7e;
    }
    return m.poly_mesh(corners, polys, 1500, id, 1u << 13);
}

// A box of the world that the cars' contact points strike: x0 < x < x1,
// y0 < y < y1, z0 < z < z1, six faces; the hit code and its parameter, and
// the face whose distance is the depth of a contact (0..2 the lower x, y, z
// sides, 3..5 the upper).
uint32_t hit_box(dpc_builder& m, const int32_t (&lo)[3], const int32_t (&hi)[3], uint16_t code, uint8_t param,
                 uint8_t face)
{
    const uint32_t n = m.record(8, 128);
    m.u16(n + 2, code);
    m.u8(n + 4, 6);
    m.u8(n + 5, face);
    m.u8(n + 6, param);
    for (uint32_t axis = 0; axis < 3; axis++) {
        m.u32(n + 16 + 16 * axis, 4096);
        m.u32(n + 52 + 4 * axis, uint32_t(-lo[axis]));
        m.u32(n + 64 + 16 * axis, uint32_t(-4096));
        m.u32(n + 100 + 4 * axis, uint32_t(hi[axis]));
    }
    return n;
}

// The pickups: on the ring nodes beside every start point, weapon refills one
// way and repairs the other, so that a car leaving its start drives over one.
struct pickup_place {
    int32_t x, y;
    uint16_t kind;
};
// Level 1's start points: its preset's node indexes, from the arena table.
const uint8_t (&START_NODES)[15] = ARENAS[FWY].starts;

// What every level's model ends with: the effects' animations (loading them
// fills the animation store), the HUD's images (they set up the HUD's panels
// and sprites) and the radar's arrows.
void level_tail(dpc_builder& m)
{
    effect_animations(m);
    m.roots.push_back(hud_images(m));
    radar_arrows(m);
}

std::vector<pickup_place> arena_pickups()
{
    std::vector<pickup_place> out;
    for (int i = 0; i < ARENAS[FWY].start_count; i++)
        for (int side : {-1, 1}) {
            const int start = START_NODES[i];
            pickup_place p;
            ring_node(start + side, p.x, p.y);
            p.kind = side < 0 ? 401 : 403;
            out.push_back(p);
        }
    return out;
}

void fwy_set_pieces(dpc_builder& m, std::vector<uint32_t>& world, uint8_t drop_entity);
void fwy_set_piece_roots(dpc_builder& m, uint8_t drop_entity);

// Level 1's model: FWY's arena as every earlier run of the program played it,
// with its set pieces.
std::vector<uint8_t> fwy_model()
{
    dpc_builder m(0x626018);
    std::vector<uint32_t> world;
    // The floor, a checker of 1000-unit squares.
    for (int16_t gx = 0; gx < SIDE; gx += 1000)
        for (int16_t gy = 0; gy < SIDE; gy += 1000) {
            const uint32_t c = rgb_of(ARENAS[FWY].floor[((gx + gy) / 1000) % 2 ? 1 : 0]);
            const int16_t x1 = int16_t(gx + 1000), y1 = int16_t(gy + 1000);
            world.push_back(face(m, {{gx, gy, 0}, {x1, gy, 0}, {x1, y1, 0}, {gx, y1, 0}}, c));
        }
    // The ramp and the raised section, and the raised section's sides.
    for (const tile& t : TILES) {
        const int16_t x0 = int16_t(t.x), x1 = int16_t(t.x + t.width), y0 = int16_t(t.y), y1 = int16_t(t.y + t.depth);
        world.push_back(face(m, {{x0, y0, t.h[0]}, {x1, y0, t.h[1]}, {x1, y1, t.h[3]}, {x0, y1, t.h[2]}},
                             rgb(200, 170, 60)));
    }
    const int16_t rx = int16_t(RAMP_X + RAMP_LENGTH), ry0 = int16_t(RAMP_Y), ry1 = int16_t(RAMP_Y + RAMP_WIDTH);
    const int16_t end = int16_t(rx + RAISED_LENGTH);
    world.push_back(face(m, {{end, ry0, 0}, {end, ry1, 0}, {end, ry1, RAISED}, {end, ry0, RAISED}}, rgb(150, 120, 40)));
    world.push_back(face(m, {{rx, ry0, 0}, {end, ry0, 0}, {end, ry0, RAISED}, {rx, ry0, RAISED}}, rgb(150, 120, 40)));
    world.push_back(face(m, {{rx, ry1, 0}, {end, ry1, 0}, {end, ry1, RAISED}, {rx, ry1, RAISED}}, rgb(150, 120, 40)));
    // What the cars strike: a box around each pickup, its hit code the
    // pickup's kind and its parameter the pickup's entity number.
    const std::vector<pickup_place> pickups = arena_pickups();
    for (size_t i = 0; i < pickups.size(); i++) {
        const pickup_place& p = pickups[i];
        world.push_back(hit_box(m, {p.x - PICKUP_REACH, p.y - PICKUP_REACH, -PICKUP_REACH},
                                {p.x + PICKUP_REACH, p.y + PICKUP_REACH, PICKUP_REACH}, p.kind, uint8_t(i), 2));
    }
    fwy_set_pieces(m, world, uint8_t(pickups.size()));
    // Walls around the floor, struck as world geometry (the root's code):
    // their depth is the distance past the floor's edge.
    world.push_back(hit_box(m, {-WALL, -WALL, -WALL}, {0, SIDE + WALL, WALL}, 0, 0, 3));
    world.push_back(hit_box(m, {SIDE, -WALL, -WALL}, {SIDE + WALL, SIDE + WALL, WALL}, 0, 0, 0));
    world.push_back(hit_box(m, {-WALL, -WALL, -WALL}, {SIDE + WALL, 0, WALL}, 0, 0, 4));
    world.push_back(hit_box(m, {-WALL, SIDE, -WALL}, {SIDE + WALL, SIDE + WALL, WALL}, 0, 0, 1));
    const uint32_t root = m.record(1, 24 + 4 * uint32_t(world.size()));
    m.u16(root + 2, 1); // the world's root object
    m.u32(root + 16, 12000);
    m.u8(root + 20, uint8_t(world.size()));
    for (size_t i = 0; i < world.size(); i++)
        m.ptr(root + 24 + 4 * uint32_t(i), world[i]);
    m.roots.push_back(root);
    // The pickups' objects, each with its entity number, and a destructible
    // crate on the raised section.
    for (size_t i = 0; i < pickups.size(); i++) {
        const pickup_place& p = pickups[i];
        const uint32_t g = m.group({boxes(m, {{0, 0, 40, 30, 30, 30, p.kind == 401 ? rgb(60, 200, 60) : rgb(60, 120, 230)}})}, 60);
        m.u16(g + 2, p.kind);
        m.u16(g + 22, uint16_t(i));
        const uint32_t o = m.offset(p.x, p.y, 0, {g});
        m.u16(o + 16, uint16_t(i));
        m.roots.push_back(o);
    }
    const uint32_t crate = m.group({boxes(m, {{0, 0, 60, 60, 60, 60, rgb(170, 60, 40)}})}, 120);
    m.u16(crate + 2, 500);
    m.roots.push_back(m.offset(rx + RAISED_LENGTH / 2, RAMP_Y + RAMP_WIDTH / 2, RAISED, {crate}));
    fwy_set_piece_roots(m, uint8_t(pickups.size()));
    level_tail(m);
    return m.file();
}

// The other arenas: a square floor cut into the preset's zones, each zone
// with its share of the preset's tiles (its first a ramp, a triangle ramp or
// a bowl, its second a raised plate beyond the ramp, the rest flat pads on
// the floor), a ring of the preset's route nodes round the middle, and the
// pickups beside every start point.
struct arena_tile {
    uint8_t kind;
    int16_t zone, a, b, sine, cosine, h[4];
    int32_t x, y;
};

// The tiles in index order; the zones' tiles follow each other, the moving
// surfaces (the extra tiles) come last and belong to no zone's run.
std::vector<arena_tile> generic_tiles(int arena)
{
    const arena_def& d = ARENAS[arena];
    const int regular = d.tiles - d.extra_tiles;
    std::vector<int> in_zone(size_t(d.file_zones), 0);
    for (int i = 0; i < regular; i++)
        in_zone[size_t(i * d.file_zones / regular)]++;
    std::vector<arena_tile> out;
    for (int i = 0; i < regular; i++) {
        const int z = i * d.file_zones / regular;
        int j = 0; // the tile's place in its zone
        while (j < i && (i - j - 1) * d.file_zones / regular == z)
            j++;
        const zone_rect r = arena_zone(arena, z);
        const int16_t h = int16_t(d.raised);
        arena_tile t{0, int16_t(z), 0, 0, 0, 4096, {0, 0, 0, 0}, 0, 0};
        if (j == 0 && d.first_kind == 2) {
            // A bowl round a point of the zone, rising to the raised height at its rim.
            t = {2, int16_t(z), 0, int16_t(std::min(r.width, r.depth) * 3 / 20), 0, 4095, {0, 0, h, h},
                 r.x + r.width / 4, r.y + r.depth / 2};
        } else if (j == 0) {
            t = {d.first_kind, int16_t(z), int16_t(r.width * 3 / 10), int16_t(r.depth / 5), 0, 4096, {0, h, 0, h},
                 r.x + r.width / 10, r.y + r.depth * 2 / 5};
        } else if (j == 1) {
            t = {0, int16_t(z), int16_t(r.width / 5), int16_t(r.depth / 5), 0, 4096, {h, h, h, h},
                 r.x + r.width * 2 / 5, r.y + r.depth * 2 / 5};
        } else {
            const int pads = std::max(1, in_zone[size_t(z)] - 2);
            t = {0, int16_t(z), 40, 40, 0, 4096, {0, 0, 0, 0}, r.x + r.width / 10 + (j - 2) * (r.width * 8 / 10) / pads,
                 r.y + r.depth / 10};
        }
        for (int16_t& c : t.h)
            c = int16_t(c + d.z0);
        out.push_back(t);
    }
    // The moving surfaces: the ramps the track vehicles carry, 208 x 480 (the
    // vehicle's code puts their origin 104 left of and 240 behind its middle);
    // flat on the floor's middle until a vehicle takes them.
    for (int e = 0; e < d.extra_tiles; e++)
        out.push_back({0, int16_t(d.file_zones - 1), 208, 480, 0, 4096, {0, 0, 0, 0}, d.x0 + d.side / 2 + 300 * e,
                       d.y0 + d.side / 2});
    return out;
}

// The ground kind of zone z: the arena's corner ground where no route node lies.
uint8_t zone_ground(int arena, int z)
{
    const arena_def& d = ARENAS[arena];
    // SWAMP's eastern zone, where the player's car starts, is water (kind 3).
    if (arena == SWAMP && z == 1)
        return 3;
    for (int k = 0; k < d.nodes; k++) {
        int32_t x, y;
        arena_node(arena, k, x, y);
        if (arena_zone_at(arena, x, y) == z)
            return 0;
    }
    return d.corner_ground;
}

std::vector<uint8_t> generic_rmp(int arena)
{
    std::vector<uint8_t> b(225 * 28);
    const std::vector<arena_tile> tiles = generic_tiles(arena);
    for (size_t i = 0; i < tiles.size(); i++) {
        const arena_tile& t = tiles[i];
        const size_t at = 28 * i;
        b[at] = t.kind;
        b[at + 1] = 1; // heights between the four corners
        put16(b, at + 2, t.zone);
        put16(b, at + 4, t.a);
        put16(b, at + 6, t.b);
        put16(b, at + 8, t.sine);
        put16(b, at + 10, t.cosine);
        for (int k = 0; k < 4; k++)
            put16(b, at + 12 + 2 * size_t(k), t.h[k]);
        put32(b, at + 20, t.x);
        put32(b, at + 24, t.y);
    }
    return b;
}

// What every arena's ground-zone block gives zone z alike, of `zones` zones
// in use: no turn (cosine 4096), its ways to the other zones (every zone in
// use reaches every other straight, so the gateway and the next zone on the
// way from z to t are t itself; none forced; a zone out of use reaches none)
// and its two flags.
void zone_routes(std::vector<uint8_t>& b, int z, int zones)
{
    put16(b, 782 + 2 * size_t(z), 4096);
    for (int t = 0; t < 35; t++) {
        const int8_t next = z < zones && t < zones ? int8_t(t) : int8_t(-1);
        b[852 + 35 * size_t(z) + size_t(t)] = uint8_t(next);
        b[2077 + 35 * size_t(z) + size_t(t)] = uint8_t(next);
        b[3302 + 35 * size_t(z) + size_t(t)] = uint8_t(-1);
        b[4737 + 35 * size_t(z) + size_t(t)] = 120;
    }
    b[4527 + size_t(z)] = 1;
    b[4597 + size_t(z)] = 1;
}

std::vector<uint8_t> generic_grp(int arena)
{
    const arena_def& d = ARENAS[arena];
    const std::vector<arena_tile> tiles = generic_tiles(arena);
    std::vector<uint8_t> b(6036);
    for (int z = 0; z < 35; z++) {
        const bool used = z < d.file_zones;
        const zone_rect r = used ? arena_zone(arena, z) : zone_rect{0, 0, 0, 0};
        put32(b, 12 + 12 * size_t(z), r.x);
        put32(b, 16 + 12 * size_t(z), r.y);
        put32(b, 20 + 12 * size_t(z), used ? d.z0 : 0);
        put32(b, 432 + 4 * size_t(z), r.width);
        put32(b, 572 + 4 * size_t(z), r.depth);
        zone_routes(b, z, d.file_zones);
        b[4667 + size_t(z)] = used ? arena_zone_shape(arena) : 255;
        b[4702 + size_t(z)] = used ? zone_ground(arena, z) : 0;
        // The zone's run of tiles; none: the last below the first.
        int first = -1, last = -1;
        for (size_t i = 0; i + size_t(d.extra_tiles) < tiles.size(); i++)
            if (tiles[i].zone == z) {
                first = first < 0 ? int(i) : first;
                last = int(i);
            }
        b[5962 + size_t(z)] = uint8_t(first < 0 ? 1 : first);
        b[5997 + size_t(z)] = uint8_t(first < 0 ? 0 : last);
    }
    b[6032] = uint8_t(d.file_zones);
    return b;
}

std::vector<uint8_t> generic_pts(int arena)
{
    const arena_def& d = ARENAS[arena];
    std::vector<uint8_t> b(140 * 24);
    for (int k = 0; k < d.nodes; k++) {
        int32_t x, y;
        arena_node(arena, k, x, y);
        const size_t at = 24 * size_t(k);
        put32(b, at, x);
        put32(b, at + 4, y);
        put16(b, at + 8, d.z0);
        put16(b, at + 10, (k + 1) % d.nodes);
        put16(b, at + 12, (k + d.nodes - 1) % d.nodes);
        b[at + 18] = 1;
        b[at + 19] = 1;
        b[at + 22] = 2;
        b[at + 23] = uint8_t(arena_zone_at(arena, x, y));
    }
    return b;
}

// A mesh of faces seen from either side: quads, or triangles where the
// fourth corner repeats the third.
struct mesh_face {
    std::vector<std::vector<int16_t>> corners;
    uint32_t colour;
};
uint32_t faces(dpc_builder& m, const std::vector<mesh_face>& list, int32_t radius = 1500)
{
    std::vector<std::vector<int16_t>> verts;
    std::vector<dpc_poly_spec> polys;
    for (const mesh_face& f : list) {
        const int16_t at = int16_t(verts.size());
        verts.insert(verts.end(), f.corners.begin(), f.corners.end());
        const bool tri = f.corners.size() == 3;
        for (int side = 0; side < 2; side++) {
            dpc_poly_spec p;
            p.kind = tri ? 3 : 4;
            p.corners = tri ? std::vector<int16_t>{0, 1, 2} : std::vector<int16_t>{0, 1, 2, 3};
            if (side)
                std::reverse(p.corners.begin(), p.corners.end());
            for (int16_t& c : p.corners)
                c = int16_t(c + at);
            p.colours = {f.colour};
            p.fog = 0x7e;
            polys.push_back(p);
        }
    }
    return m.poly_mesh(verts, polys, radius, 0, 1u << 13);
}

// Zone z's ramp (or bowl) and raised plate with its sides, the plate's sides
// standing on the floor; every point less (ox, oy, oz), for a node there.
std::vector<mesh_face> zone_faces(int arena, const std::vector<arena_tile>& tiles, int z, int32_t ox = 0,
                                  int32_t oy = 0, int32_t oz = 0)
{
    const arena_def& d = ARENAS[arena];
    std::vector<mesh_face> list;
    auto at = [&](int32_t x, int32_t y, int32_t h) {
        return std::vector<int16_t>{int16_t(x - ox), int16_t(y - oy), int16_t(h - oz)};
    };
    int j = 0;
    for (size_t i = 0; i + size_t(d.extra_tiles) < tiles.size(); i++) {
        const arena_tile& t = tiles[i];
        if (t.zone != z)
            continue;
        const int32_t x0 = t.x, y0 = t.y, x1 = t.x + t.a, y1 = t.y + t.b, f = d.z0;
        const uint32_t top = rgb(200, 170, 60), edge = rgb(150, 120, 40);
        if (j == 0 && t.kind == 2) {
            // The bowl as a fan of eight triangles from its middle to its rim.
            for (int s = 0; s < 8; s++) {
                auto rim = [&](int k) {
                    const double a = 2 * M_PI * k / 8;
                    return at(int32_t(t.x + lround(t.b * cos(a))), int32_t(t.y + lround(t.b * sin(a))), t.h[2]);
                };
                list.push_back({{at(x0, y0, f), rim(s), rim(s + 1)}, top});
            }
        } else if (j == 0 && t.kind == 1) {
            list.push_back({{at(x0, y0, t.h[0]), at(x1, y0, t.h[1]), at(x1, y1, t.h[3])}, top});
        } else if (j <= 1) {
            list.push_back({{at(x0, y0, t.h[0]), at(x1, y0, t.h[1]), at(x1, y1, t.h[3]), at(x0, y1, t.h[2])}, top});
            if (j == 1) {
                const int32_t h = t.h[0];
                list.push_back({{at(x1, y0, f), at(x1, y1, f), at(x1, y1, h), at(x1, y0, h)}, edge});
                list.push_back({{at(x0, y0, f), at(x1, y0, f), at(x1, y0, h), at(x0, y0, h)}, edge});
                list.push_back({{at(x0, y1, f), at(x1, y1, f), at(x1, y1, h), at(x0, y1, h)}, edge});
            }
        }
        j++;
    }
    return list;
}

// ICE's floor: for each section with a node of its own, an offset node
// (object 3100, the section in attribute B) at its middle on the floor's
// height, holding its hexagon and those of the sections it carries, with
// their ramps and plates: the section's collapse moves the node.
void ice_sections(dpc_builder& m, std::vector<uint32_t>& world, const std::vector<arena_tile>& tiles)
{
    const arena_def& d = ARENAS[ICE];
    for (int s = 0; s < d.file_zones; s++) {
        if (ice_section(s).carrier != s)
            continue;
        const zone_rect c = arena_zone(ICE, s);
        const int32_t ox = c.x + c.width / 2, oy = c.y + c.depth / 2;
        std::vector<mesh_face> list;
        for (int z = 0; z < d.file_zones; z++) {
            const collapse_section e = ice_section(z);
            if (e.carrier != s)
                continue;
            // The hexagon as two quads: its lower and its upper half.
            const zone_rect r = arena_zone(ICE, z);
            const int16_t q = int16_t(r.width / 4), w = int16_t(r.width), h = int16_t(r.depth / 2),
                          dp = int16_t(r.depth);
            const int16_t x = int16_t(r.x - ox), y = int16_t(r.y - oy);
            const uint32_t colour = rgb_of(d.floor[(e.column + e.row) % 2]);
            list.push_back({{{x, int16_t(y + h), 0}, {int16_t(x + q), y, 0}, {int16_t(x + w - q), y, 0},
                             {int16_t(x + w), int16_t(y + h), 0}},
                            colour});
            list.push_back({{{x, int16_t(y + h), 0}, {int16_t(x + w), int16_t(y + h), 0},
                             {int16_t(x + w - q), int16_t(y + dp), 0}, {int16_t(x + q), int16_t(y + dp), 0}},
                            colour});
            const std::vector<mesh_face> more = zone_faces(ICE, tiles, z, ox, oy, d.z0);
            list.insert(list.end(), more.begin(), more.end());
        }
        const uint32_t node = m.offset(ox, oy, d.z0, {faces(m, list, 3000)});
        m.u16(node + 2, 3100);
        m.u16(node + 16, uint16_t(s));
        world.push_back(node);
    }
}

// HKONG's track vehicle n (target 506 + n): a tram 200 wide and 384 long
// (its length the vehicle code's), standing on the ground 48 below its
// middle, and the box the cars' contact points strike; the vehicle's scene
// object carries it round the course.
uint32_t track_vehicle(dpc_builder& m, int n)
{
    const uint32_t body = boxes(m, {{0, 0, 20, 100, 192, 68, n ? rgb(40, 150, 210) : rgb(230, 180, 30)},
                                    {0, 120, 110, 80, 60, 24, rgb(120, 170, 210)}});
    const uint32_t strike = hit_box(m, {-110, -200, -48}, {110, 200, 140}, 0, 0, 4);
    const uint32_t g = m.group({body, strike}, 400);
    m.u16(g + 2, uint16_t(506 + n));
    return g;
}

// ICE's collapse marker (object 3103): a beacon that the collapsing section's
// code shows on the section (step 1) and hides again (step 0).
uint32_t ice_marker(dpc_builder& m)
{
    const uint32_t beacon = boxes(m, {{0, 0, 260, 24, 24, 260, rgb(230, 40, 30)}, {0, 0, 540, 60, 60, 20, rgb(250, 200, 30)}});
    return m.choice(3103, {m.group({}, 10), beacon});
}

// The pickups: 0.3 of a node's spacing either side of every start point on
// the ring, weapon refills before it and repairs after it.
std::vector<pickup_place> generic_pickups(int arena)
{
    const arena_def& d = ARENAS[arena];
    std::vector<pickup_place> out;
    for (int i = 0; i < d.start_count; i++)
        for (int side : {-1, 1}) {
            pickup_place p;
            arena_ring_point(arena, d.starts[i] + 0.3 * side, p.x, p.y);
            p.kind = uint16_t(side < 0 ? 401 : 403);
            out.push_back(p);
        }
    return out;
}

// The set pieces that an arena's event step runs, placed on the line the
// player's car takes from its start point (facing the next route node): a
// point so far ahead of the start and so far to its side (toward the floor's
// middle for a positive side). The round's start draws the player's start
// point at random; on the frame clock, from the title, the player of a
// single arena takes DISH's second start point and PARIS's sixth.
struct start_lane {
    double x, y, ahead_x, ahead_y, side_x, side_y;
    void at(double ahead, double side, int32_t& px, int32_t& py) const
    {
        px = int32_t(lround(x + ahead * ahead_x + side * side_x));
        py = int32_t(lround(y + ahead * ahead_y + side * side_y));
    }
};
start_lane lane_from(int arena, int start_index);
start_lane lane_of(int arena)
{
    return lane_from(arena, arena == PARIS ? 5 : 1);
}
start_lane lane_from(int arena, int start_index)
{
    const arena_def& d = ARENAS[arena];
    int32_t sx, sy, nx, ny;
    const int start = d.starts[start_index];
    arena_node(arena, start, sx, sy);
    arena_node(arena, (start + 1) % d.nodes, nx, ny);
    const double length = std::hypot(nx - sx, ny - sy);
    start_lane l{double(sx), double(sy), (nx - sx) / length, (ny - sy) / length, 0, 0};
    // The side toward the floor's middle.
    const double mx = d.x0 + d.side / 2.0 - sx, my = d.y0 + d.side / 2.0 - sy;
    const double sign = mx * l.ahead_y - my * l.ahead_x > 0 ? 1 : -1;
    l.side_x = sign * l.ahead_y;
    l.side_y = -sign * l.ahead_x;
    return l;
}

// The pickups an arena's set pieces want: DISH's and PARIS's remote drop
// (kind 406), which a car sets off beside a landmark, where the repair
// ahead of the player's start lies (0.3 of a node on). Its volume comes
// after the repair's in the world, so that the collision, which tries a
// group's last child first, strikes it there. The boxes hang from the
// world's root, where hiding a taken pickup's node does not reach them, so
// here (not in the game) a car standing on a pickup takes it again every
// frame until its weapons are full; a full car takes no drop.
std::vector<pickup_place> set_piece_pickups(int arena)
{
    if (arena != DISH && arena != PARIS)
        return {};
    const arena_def& d = ARENAS[arena];
    const double angle = 2 * M_PI * (d.starts[arena == PARIS ? 5 : 1] + 0.3) / d.nodes;
    const int32_t half = d.side / 2, ring = d.side * 35 / 100;
    return {{d.x0 + half + int32_t(lround(ring * cos(angle))), d.y0 + half + int32_t(lround(ring * sin(angle))), 406}};
}

// Level 4 (LAVA) brings the armoury: a pickup of every kind the other levels
// lack, behind the player's start (on the frame clock, from the title, the
// player of a single arena takes LAVA's sixth start point, facing away from
// them, and the arena's round drives off the other way), and the models that
// the weapons' scene objects and shots show. With the boxes hung from the
// world's root (above), a car standing on a pickup takes it again every frame
// until its weapons are full, so each weapon refill lies
// on a way of its own: 1250 back on a line turned off the start's (the ways a
// car reversing from the start takes when it steers right or left for half a
// second or three quarters); the reserve, the remote drop and, past where a
// car stops to set the drop off, the two repairs lie on the start's own line.
constexpr int ARMOURY_LEVEL = 4, ARMOURY_START = 5;
struct armoury_pickup {
    uint16_t kind;
    int32_t behind; // along the player's way back from its start
    int32_t side;   // toward the floor's middle
};
constexpr armoury_pickup ARMOURY_PICKUPS[] = {{404, 1250, -364}, {411, 1250, 352}, {413, 1250, -861},
                                              {419, 1250, 882},  {430, 1500, 0},   {406, 1700, 0},
                                              {417, 2150, 0},    {418, 2400, 0}};
std::vector<pickup_place> armoury_pickups(int level)
{
    if (level != ARMOURY_LEVEL)
        return {};
    const start_lane l = lane_from(LAVA, ARMOURY_START);
    std::vector<pickup_place> out;
    for (const armoury_pickup& a : ARMOURY_PICKUPS) {
        pickup_place p;
        l.at(-a.behind, a.side, p.x, p.y);
        p.kind = a.kind;
        out.push_back(p);
    }
    return out;
}

// A pickup's look: the ammunition in shades of green and blue by slot, the
// remote drop orange, the repairs red, the reserve yellow.
uint32_t pickup_colour(uint16_t kind)
{
    switch (kind) {
    case 401: return rgb(60, 200, 60);
    case 403: return rgb(60, 120, 230);
    case 404: return rgb(30, 230, 160);
    case 411: return rgb(120, 230, 30);
    case 413: return rgb(30, 200, 230);
    case 419: return rgb(140, 90, 240);
    case 417: return rgb(240, 30, 30);
    case 418: return rgb(240, 120, 140);
    case 430: return rgb(250, 230, 40);
    default: return rgb(230, 160, 30);
    }
}

// The armoury's models, each a root of its kind: the rolling weapon (2210)
// and the boss car's (2214), the timed mine (2212), the remote drop (2209),
// the shield (2217), the target marker (249), and the shots of slot 5 (2208),
// of slots 1, 2 and 4 (2201) and the freeze shot (2202).
void armoury_models(dpc_builder& m, std::vector<uint32_t>& roots, int level)
{
    if (level != ARMOURY_LEVEL)
        return;
    const struct {
        uint16_t kind;
        std::vector<box_spec> look;
        int32_t radius;
    } models[] = {
        {2210, {{0, 0, 30, 30, 30, 30, rgb(250, 110, 20)}, {0, 0, 30, 34, 10, 10, rgb(40, 40, 40)}}, 50},
        {2214, {{0, 0, 40, 40, 40, 40, rgb(200, 20, 20)}}, 60},
        {2212, {{0, 0, 8, 28, 28, 8, rgb(220, 30, 30)}, {0, 0, 20, 6, 6, 6, rgb(255, 255, 80)}}, 40},
        {2209, {{0, 0, 12, 24, 24, 12, rgb(230, 160, 30)}}, 40},
        {2217, {{0, 0, 70, 140, 200, 70, rgb(80, 200, 255)}}, 240},
        {249, {{0, 0, 200, 10, 10, 60, rgb(255, 40, 200)}}, 220},
        {2208, {{0, 0, 0, 12, 40, 12, rgb(200, 200, 60)}, {0, 44, 0, 6, 6, 6, rgb(255, 90, 0)}}, 50},
        {2201, {{0, 0, 0, 10, 30, 10, rgb(230, 230, 230)}, {0, 34, 0, 5, 5, 5, rgb(255, 60, 0)}}, 40},
        {2202, {{0, 0, 0, 14, 14, 14, rgb(150, 220, 255)}}, 20},
    };
    for (const auto& d : models) {
        const uint32_t g = m.group({boxes(m, d.look)}, d.radius);
        m.u16(g + 2, d.kind);
        roots.push_back(g);
    }
}

// A level object that stands at a point: an offset node carrying the
// object's kind and, at +16, the number its kind reads there.
uint32_t placed(dpc_builder& m, uint16_t kind, uint16_t number, int32_t x, int32_t y, int32_t z,
                std::initializer_list<uint32_t> children)
{
    const uint32_t o = m.offset(x, y, z, children);
    m.u16(o + 2, kind);
    m.u16(o + 16, number);
    return o;
}

// A step switch of a registered kind and slot: what its animation steps show.
uint32_t stepped(dpc_builder& m, uint16_t kind, uint16_t slot, const std::vector<uint32_t>& steps)
{
    const uint32_t s = m.choice(kind, steps);
    m.u16(s + 4, slot);
    return s;
}

// DISH's kind-a landmark k (1..4) round (x, y): three legs (pieces 1..3) and
// a top (piece 4) that fly off as debris when it breaks, and the rubble its
// registered object (kind 4000, slot k) steps to once it is down.
void dish_landmark(dpc_builder& m, std::vector<uint32_t>& world, uint16_t k, int32_t x, int32_t y)
{
    const uint32_t stone = rgb(40, 220, 230);
    for (uint16_t n = 1; n <= 3; n++) {
        const double a = 2 * M_PI * n / 3;
        const int32_t px = x + int32_t(lround(120 * cos(a))), py = y + int32_t(lround(120 * sin(a)));
        world.push_back(placed(m, uint16_t(4000 + k), n, px, py, 0, {boxes(m, {{0, 0, 150, 30, 30, 150, stone}})}));
    }
    world.push_back(placed(m, uint16_t(4000 + k), 4, x, y, 300, {boxes(m, {{0, 0, 30, 170, 170, 30, stone}})}));
    const uint32_t standing = m.mesh(0, 0, 0, 10), rubble = boxes(m, {{0, 0, 15, 200, 160, 15, rgb(70, 70, 60)}});
    world.push_back(m.offset(x, y, 0, {stepped(m, 4000, k, {standing, rubble})}));
}

// DISH's burning object at (x, y): a pillar that a weapon's hit sets alight
// (the volume round it strikes as code 3005), its four burn points (kind
// 3003, slots 1..4, each blackening when the pillar collapses) at the
// pillar's corners.
void dish_burning_object(dpc_builder& m, std::vector<uint32_t>& world, int32_t x, int32_t y)
{
    const uint32_t pillar = boxes(m, {{0, 0, 200, 90, 90, 200, rgb(250, 0, 250)}});
    world.push_back(placed(m, 3006, 0, x, y, 0, {pillar}));
    world.push_back(hit_box(m, {x - 100, y - 100, -100}, {x + 100, y + 100, 420}, 3005, 0, 2));
    for (uint16_t p = 1; p <= 4; p++) {
        const int32_t px = x + (p & 1 ? 220 : -220), py = y + (p & 2 ? 220 : -220);
        const uint32_t whole = boxes(m, {{0, 0, 20, 20, 20, 20, rgb(120, 120, 110)}});
        const uint32_t burnt = boxes(m, {{0, 0, 8, 24, 24, 8, rgb(20, 20, 20)}});
        world.push_back(m.offset(px, py, 0, {stepped(m, 3003, p, {whole, burnt})}));
    }
}

// PARIS's tower, the mount that topples (kind 3201): a transform node at the
// pivot's foot that the mount's code turns about, the tower rising along its
// z axis 3000 high; its three base parts (kinds 3202..3204) burst as debris
// when it starts to go.
void paris_tower(dpc_builder& m, std::vector<uint32_t>& world)
{
    const int32_t identity[9] = {4096, 0, 0, 0, 4096, 0, 0, 0, 4096};
    const uint32_t tower = boxes(m, {{0, 0, 300, 220, 220, 300, rgb(200, 120, 40)},
                                     {0, 0, 1200, 140, 140, 600, rgb(200, 120, 40)},
                                     {0, 0, 2400, 60, 60, 600, rgb(230, 160, 60)}});
    const uint32_t t = m.transform(identity, 0, -6144, 0, {tower});
    m.u16(t + 2, 3201);
    world.push_back(t);
    for (uint16_t i = 0; i < 3; i++) {
        const double a = 2 * M_PI * i / 3;
        const int32_t x = int32_t(lround(400 * cos(a))), y = -6144 + int32_t(lround(400 * sin(a)));
        world.push_back(placed(m, uint16_t(3202 + i), 0, x, y, 0, {boxes(m, {{0, 0, 60, 60, 60, 60, rgb(150, 90, 30)}})}));
    }
}

// SWAMP's water effects: the five pooled splashes (kind 683, pool index at
// +16) that a car entering the water places, each showing its splash (kind
// 684, the same slot) when its turn steps it; and the wake that rides under
// a car in the water (kind 681: the model of five pooled objects).
void swamp_water(dpc_builder& m, std::vector<uint32_t>& world, std::vector<uint32_t>& roots)
{
    const arena_def& d = ARENAS[SWAMP];
    for (uint16_t k = 0; k < 5; k++) {
        const uint32_t calm = m.mesh(0, 0, 0, 10);
        const uint32_t splash = boxes(m, {{0, 0, 60, 70, 70, 60, rgb(200, 255, 0)}, {0, 0, 140, 30, 30, 30, rgb(200, 255, 0)}});
        world.push_back(placed(m, 683, k, d.x0, d.y0, 0, {stepped(m, 684, k, {calm, splash})}));
    }
    const uint32_t wake = m.group({boxes(m, {{0, 0, 4, 90, 140, 4, rgb(230, 240, 255)}})}, 200);
    m.u16(wake + 2, 681);
    roots.push_back(wake);
}

// A look that is over once it has shown for a while: step 1 of the two-step
// switch s becomes an animation of three frames of it, 40 ticks apart, whose
// last, reached while in view, triggers the switch back to its idle step 0.
void passing(dpc_builder& m, uint32_t s, uint32_t shown)
{
    constexpr uint16_t FRAME_TICKS = 40;
    const uint32_t a = m.anim(0, {shown, shown, shown});
    m.u8(a + 5, 2); // the last frame triggers
    m.u16(a + 6, FRAME_TICKS);
    for (uint32_t at : {20u, 22u, 24u, 26u})
        m.u16(a + at, FRAME_TICKS);
    m.ptr(a + 28, s); // with action 0: the switch back to its idle step
    m.ptr(s + 20, a);
}

// A pool of five effect objects (kind `kind`, pool index at +16) that the
// game places where its effect happens, each showing its look when its turn
// steps the switch registered in the same slot (kind `step_kind`) to 1:
// LAVA's kind-B effects (690, stepped as 691), placed where a car first
// stands on burning ground, and ICE's pooled blasts (685, stepped as 686),
// placed where a section collapses. A blast is over once its fireball has
// shown for a while (see passing), so the blast's slot is free for the next.
void effect_pool(int arena, dpc_builder& m, std::vector<uint32_t>& world, uint16_t kind, uint16_t step_kind,
                 const std::vector<box_spec>& look, bool burns_out = false)
{
    const arena_def& d = ARENAS[arena];
    for (uint16_t k = 0; k < 5; k++) {
        const uint32_t idle = m.mesh(0, 0, 0, 10), shown = boxes(m, look);
        const uint32_t s = stepped(m, step_kind, k, {idle, shown});
        if (burns_out)
            passing(m, s, shown);
        world.push_back(placed(m, kind, k, d.x0, d.y0, d.z0, {s}));
    }
}

// HKONG's four kiosks (targets of kind 501, two-step switches: standing,
// then rubble) in a row north of the track vehicles' course. The game's car
// hits name the vehicles as targets 4 and 5: four targets come before them.
void hkong_kiosks(dpc_builder& m, std::vector<uint32_t>& world)
{
    for (int32_t x : {-6000, -2000, 2000, 6000}) {
        const uint32_t standing = boxes(m, {{0, 0, 90, 70, 70, 90, rgb(90, 200, 90)}});
        const uint32_t rubble = boxes(m, {{0, 0, 12, 90, 80, 12, rgb(60, 70, 60)}});
        world.push_back(m.offset(x, 6000, 0, {m.choice(501, {standing, rubble})}));
    }
}

// The boss car's claw (kind 249), which the boss event of HKONG swings over
// the boss and throws at the player's car: jaws round a hub, its own root
// on an offset node in the floor's far corner, where no other round's view
// goes; the boss pulls it to itself from its first frame.
uint32_t boss_claw(dpc_builder& m)
{
    const uint32_t steel = rgb(170, 170, 190), jaw = rgb(255, 40, 200);
    const uint32_t g = m.group({boxes(m, {{0, 0, 0, 30, 30, 30, steel},
                                          {-40, 0, -30, 8, 12, 40, jaw},
                                          {40, 0, -30, 8, 12, 40, jaw}})},
                               120);
    m.u16(g + 2, 249);
    return m.offset(11000, 11000, 400, {g});
}

// A target of the level's events (a kind of 500..510, 519, 520): a step
// switch of that kind in the world on an offset node at its place, where the
// level loader registers it and writes its list position over the switch's
// number (a kind-510 target's number is its player). Step 0 is the standing
// target with the box the cars and the weapons strike, held by a group
// whose sphere holds them both: the group's and the box's codes are 0, so a
// strike takes the switch's kind and list position. Step 1
// is its wreck, step 2 the pieces a destruction throws as debris. The box's
// face is the one the player's car meets. A pillar 500 high shows over the
// car the camera follows.
uint32_t event_target(dpc_builder& m, uint16_t kind, uint16_t number, const actor_point& at, uint32_t colour,
                      uint8_t face)
{
    constexpr int16_t HALF = 70, HEIGHT = 250, REACH = 90;
    const uint32_t standing = boxes(m, {{0, 0, HEIGHT, HALF, HALF, HEIGHT, colour},
                                        {0, 0, 2 * HEIGHT + 20, 30, 30, 20, rgb(250, 250, 250)}});
    const uint32_t strike = hit_box(m, {-REACH, -REACH, -REACH}, {REACH, REACH, 2 * HEIGHT + REACH}, 0, 0, face);
    const uint32_t wreck = boxes(m, {{0, 0, 10, HALF + 20, HALF + 10, 10, rgb(50, 45, 40)}});
    const uint32_t pieces = boxes(m, {{-40, 0, HEIGHT, 30, HALF, HEIGHT, colour}, {40, 0, HEIGHT, 30, HALF, HEIGHT, colour}});
    const uint32_t s = m.choice(kind, {m.group({standing, strike}, 2 * HEIGHT + REACH + 110), wreck, pieces});
    m.u16(s + 4, number);
    return m.offset(at.x, at.y, at.z, {s});
}

// SROOF's burnable marker 1 (object 5100, the marker's number at the mesh's
// +20): a crate beside the target of pool slot 17, within reach of the ground
// fire that the target's destruction starts at its foot. The level loader
// takes its place as debris point 1 and gives its page a colour-table
// definition keyed by 5100 and the number; the fire that lights it sweeps
// that table, so the crate has a page of its own.
constexpr uint16_t MARKER_PAGE = 4;
constexpr actor_point SROOF_MARKER = {900, 250, ROOF_HEIGHT};
uint32_t burnable_marker(dpc_builder& m, uint16_t number)
{
    const uint32_t crate = m.cube(60, MARKER_PAGE, 16);
    m.u16(crate + 2, 5100);
    m.u16(crate + 20, number);
    return m.offset(SROOF_MARKER.x, SROOF_MARKER.y, SROOF_MARKER.z + 60, {crate});
}

// The marker's page: sixteen bands down the crate's faces, each its own
// colour from dark red to yellow, the rest of the table black.
tpc_page marker_page()
{
    tpc_page page;
    page.flags = 0x8 | 1;
    page.width_units = 8;
    page.height = 16;
    page.texels.resize(16 * 16);
    for (int y = 0; y < 16; y++)
        for (int x = 0; x < 16; x++)
            page.texels[size_t(y * 16 + x)] = uint8_t(1 + y);
    page.clut.assign(256, 0);
    for (int k = 0; k < 16; k++)
        page.clut[size_t(1 + k)] = clut15(120 + 8 * k, 16 * k, 0);
    return page;
}

// The targets of the levels whose events fire at them. The loader visits the
// world's objects from its last to its first, so the first target here takes
// the highest pool slot: SROOF's (level 12) kind-500 target on the player's
// way takes slot 17 ahead of seventeen more in a row along the floor's far
// side. ROOF (level 5): the level event's first target (519) and its second
// (509). DEN (level 7): the two players' targets (510), numbered 1 and 2.
void event_targets(dpc_builder& m, std::vector<uint32_t>& world, int level)
{
    if (level == 12) {
        const uint32_t crate = rgb(255, 220, 0);
        world.push_back(event_target(m, 500, 0, SROOF_TARGET_17, crate, 2));
        for (int32_t k = 0; k < 17; k++)
            world.push_back(event_target(m, 500, 0, {400 + 250 * k, 4600, ROOF_HEIGHT}, crate, 2));
        world.push_back(burnable_marker(m, 1));
        // The loader hands an object of kind 688 to a function that does
        // nothing; one stands here so that a level holds every kind it files.
        const uint32_t nothing = m.mesh(0, 0, 0, 10);
        m.u16(nothing + 2, 688);
        world.push_back(m.offset(SROOF_MARKER.x, SROOF_MARKER.y, SROOF_MARKER.z, {nothing}));
    } else if (level == 5) {
        world.push_back(event_target(m, 519, 0, ROOF_FIRST_TARGET, rgb(255, 110, 0), 3));
        world.push_back(event_target(m, 509, 0, ROOF_SECOND_TARGET, rgb(255, 0, 110), 3));
    } else if (level == 7) {
        world.push_back(event_target(m, 510, 1, DEN_PLAYER1_TARGET, rgb(0, 200, 255), 1));
        world.push_back(event_target(m, 510, 2, DEN_PLAYER2_TARGET, rgb(0, 200, 255), 1));
    }
}

// The set pieces of an arena's level model (its world's, and further roots
// of their own). DISH (level 2, event type 2):
// landmark 1 beside the player's line 1000 ahead, the burning object on it
// 1500 ahead, landmarks 2..4 in the floor's other quarters.
void set_pieces(int arena, dpc_builder& m, std::vector<uint32_t>& world, std::vector<uint32_t>& roots)
{
    if (arena == DISH || arena == PARIS) {
        // The remote drop's model (kind 2209): the two objects a laid drop shows.
        const uint32_t drop = m.group({boxes(m, {{0, 0, 12, 24, 24, 12, rgb(230, 160, 30)}})}, 40);
        m.u16(drop + 2, 2209);
        roots.push_back(drop);
    }
    if (arena == DISH) {
        const start_lane l = lane_of(arena);
        int32_t x, y;
        l.at(1000, 300, x, y);
        dish_landmark(m, world, 1, x, y);
        dish_landmark(m, world, 2, 1500, 1500);
        dish_landmark(m, world, 3, 4500, 1500);
        dish_landmark(m, world, 4, 1500, 4500);
        l.at(1500, 0, x, y);
        dish_burning_object(m, world, x, y);
    } else if (arena == PARIS) {
        paris_tower(m, world);
    } else if (arena == SWAMP) {
        swamp_water(m, world, roots);
    } else if (arena == HKONG) {
        hkong_kiosks(m, world);
    } else if (arena == LAVA) {
        // Four yellow tongues of flame round the car that stands in them.
        effect_pool(arena, m, world, 690, 691,
                    {{90, 90, 50, 16, 16, 50, rgb(255, 230, 40)}, {-90, 90, 40, 16, 16, 40, rgb(255, 230, 40)},
                     {90, -90, 40, 16, 16, 40, rgb(255, 230, 40)}, {-90, -90, 50, 16, 16, 50, rgb(255, 230, 40)}});
    } else if (arena == ICE) {
        // A ball of fire round a white core.
        effect_pool(arena, m, world, 685, 686,
                    {{0, 0, 150, 150, 150, 150, rgb(255, 90, 30)}, {0, 0, 150, 60, 60, 190, rgb(255, 245, 200)}},
                    true);
    }
}

// A warp's gate: a box round it that a car's four corners strike together
// (the hit code 694 + the warp's index), and a pad on the floor where it lies;
// the exit has a paler pad.
// FWY's gate is half as wide: it stands on the way a car takes from the
// level's north-east start toward the west, and a car that only passes it
// (within 250 units, as the tournament's first round does) stays out of it.
constexpr int32_t GATE_REACH = 300, FWY_GATE_REACH = 150, GATE_TOP = 300;
void warp_gates(dpc_builder& m, std::vector<uint32_t>& world, int level)
{
    const level_warps w = warps_of_level(level);
    const int32_t reach = level == 1 ? FWY_GATE_REACH : GATE_REACH;
    std::vector<mesh_face> pads;
    for (int k = 0; k < w.count; k++) {
        const arena_warp& a = w.warp[k];
        world.push_back(hit_box(m, {a.gate[0] - reach, a.gate[1] - reach, a.gate[2] - GATE_TOP},
                                {a.gate[0] + reach, a.gate[1] + reach, a.gate[2] + GATE_TOP},
                                uint16_t(694 + k), 0, 2));
        for (const int32_t* at : {a.gate, a.exit}) {
            const int16_t x0 = int16_t(at[0] - reach), x1 = int16_t(at[0] + reach);
            const int16_t y0 = int16_t(at[1] - reach), y1 = int16_t(at[1] + reach), z = int16_t(at[2] + 4);
            pads.push_back({{{x0, y0, z}, {x1, y0, z}, {x1, y1, z}, {x0, y1, z}},
                            at == a.gate ? rgb(150, 40, 220) : rgb(200, 160, 240)});
        }
    }
    if (!pads.empty())
        world.push_back(faces(m, pads));
}

// The warps' effect model (kind 693): the set-up makes one scene object of it
// per warp, shown at the gate and then at the exit while a car goes through.
void warp_effect(dpc_builder& m, int level)
{
    if (warps_of_level(level).count == 0)
        return;
    const uint32_t g = m.group({boxes(m, {{0, 0, 160, 90, 90, 160, rgb(190, 90, 255)},
                                          {0, 0, 360, 40, 40, 40, rgb(255, 230, 255)}})},
                               420);
    m.u16(g + 2, 693);
    m.roots.push_back(g);
}

// FWY (level 1, event type 1): warp 0's gate; the kind-b landmarks 1 and 2
// (objects 4006 and 4007, pieces 1 and 2 at +16 of offset nodes): two pairs
// of green pillars by the south-west corner, each pair's rubble a two-step
// switch of kind 4005 in its slot. The game gives every kind-b piece the
// place (0, -42, 240), so each piece's node stands there and its pillar is
// drawn off it where it stands: its debris then flies from the pillar. The
// loader's rule also files kinds 4008 and 4009 (landmarks 3 and 4), but
// neither a blast nor the landmarks' step looks past landmark 2. The timed
// event's target (kind 508) and the remote drop's volume on the player's way.
constexpr int32_t KIND_B_AT[3] = {0, -42, 240};
void fwy_set_pieces(dpc_builder& m, std::vector<uint32_t>& world, uint8_t drop_entity)
{
    warp_gates(m, world, 1);
    const int32_t pillars[2][2][2] = {{{150, 150}, {450, 150}}, {{150, 380}, {700, 80}}};
    const uint32_t green = rgb(40, 230, 150);
    for (uint16_t k = 1; k <= 2; k++) {
        for (uint16_t n = 1; n <= 2; n++) {
            const int32_t* at = pillars[k - 1][n - 1];
            const box_spec pillar = {int16_t(at[0] - KIND_B_AT[0]), int16_t(at[1] - KIND_B_AT[1]),
                                     int16_t(200 - KIND_B_AT[2]), 40, 40, 200, green};
            world.push_back(placed(m, uint16_t(4005 + k), n, KIND_B_AT[0], KIND_B_AT[1], KIND_B_AT[2],
                                   {boxes(m, {pillar})}));
        }
        const int32_t* a = pillars[k - 1][0];
        const uint32_t standing = m.mesh(0, 0, 0, 10), rubble = boxes(m, {{0, 250, 15, 60, 300, 15, rgb(70, 60, 50)}});
        world.push_back(m.offset(a[0], a[1], 0, {stepped(m, 4005, k, {standing, rubble})}));
    }
    world.push_back(event_target(m, 508, 0, FWY_TIMED_TARGET, rgb(40, 40, 255), 0));
    // The drop's volume is wider than a car, so that the corners of a car
    // driving over it strike it.
    constexpr int32_t DROP_REACH = 200;
    world.push_back(hit_box(m, {FWY_DROP.x - DROP_REACH, FWY_DROP.y - DROP_REACH, -PICKUP_REACH},
                            {FWY_DROP.x + DROP_REACH, FWY_DROP.y + DROP_REACH, PICKUP_REACH}, 406, drop_entity, 2));
}

// FWY's roots of its own, after the other pickups: the remote drop's pickup
// (its entity number next to theirs), the drop's model (kind 2209) and the
// warps' effect model.
void fwy_set_piece_roots(dpc_builder& m, uint8_t drop_entity)
{
    const uint32_t g = m.group({boxes(m, {{0, 0, 40, 30, 30, 30, rgb(230, 160, 30)}})}, 60);
    m.u16(g + 2, 406);
    m.u16(g + 22, drop_entity);
    const uint32_t o = m.offset(FWY_DROP.x, FWY_DROP.y, 0, {g});
    m.u16(o + 16, drop_entity);
    m.roots.push_back(o);
    const uint32_t drop = m.group({boxes(m, {{0, 0, 12, 24, 24, 12, rgb(230, 160, 30)}})}, 40);
    m.u16(drop + 2, 2209);
    m.roots.push_back(drop);
    warp_effect(m, 1);
}

// The target actors (kinds 514, 516, 517 in slots 0, 1, 2) of a level whose
// actors have tables to be put at: a figure to a step of the actor's
// animation (0 in the air, 1 standing, 2 struck down). The stander comes
// first: where the walkers have no route, one that reaches its target ends
// the actors' frame before the actors after it are moved or struck.
void target_actors(dpc_builder& m, int level)
{
    const level_actor_tables t = actor_tables_of(level);
    if (t.places.empty())
        return;
    const uint16_t kinds[3] = {514, 516, 517};
    const uint32_t colours[3] = {rgb(240, 200, 40), rgb(40, 220, 200), rgb(240, 90, 160)};
    for (uint16_t slot : {1, 0, 2}) {
        const uint32_t c = colours[slot];
        const uint32_t up = boxes(m, {{0, 0, 70, 25, 20, 70, c}, {0, 0, 160, 18, 18, 18, rgb(230, 190, 150)}});
        const uint32_t down = boxes(m, {{0, 0, 20, 70, 25, 20, c}, {90, 0, 20, 18, 18, 18, rgb(230, 190, 150)}});
        const uint32_t n = m.choice(kinds[slot], {up, up, down}, 1);
        m.u16(n + 4, slot);
        m.roots.push_back(n);
    }
    // The target-hit object (kind 669) that an actor's hit moves to where it
    // was struck and steps to its white flash, which passes again.
    const uint32_t flash = boxes(m, {{0, 0, 120, 80, 80, 12, rgb(255, 255, 235)}, {0, 0, 120, 12, 12, 80, rgb(255, 255, 235)}});
    const uint32_t hit = m.choice(669, {m.mesh(0, 0, 0, 10), flash});
    passing(m, hit, flash);
    m.roots.push_back(hit);
}

std::vector<uint8_t> generic_model(int arena, int level)
{
    const arena_def& d = ARENAS[arena];
    dpc_builder m(0x626018);
    std::vector<uint32_t> world;
    // The floor, a checker of 1000-unit squares a mesh to a row; a square
    // over burning ground glows, one over water is blue. ICE's sections.
    const std::vector<arena_tile> tiles = generic_tiles(arena);
    if (arena == ICE)
        ice_sections(m, world, tiles);
    for (int32_t gy = d.y0; arena != ICE && gy < d.y0 + d.side; gy += 1000) {
        std::vector<mesh_face> row;
        for (int32_t gx = d.x0; gx < d.x0 + d.side; gx += 1000) {
            const int z = arena_zone_at(arena, gx + 500, gy + 500);
            const uint8_t ground = zone_ground(arena, z);
            uint32_t c = rgb_of(d.floor[((gx - d.x0 + gy - d.y0) / 1000) % 2]);
            if (ground == 2)
                c = rgb(200, 70, 20);
            else if (ground == 3 || ground == 4)
                c = rgb(40, 80, 150);
            const int16_t x0 = int16_t(gx), y0 = int16_t(gy), x1 = int16_t(gx + 1000), y1 = int16_t(gy + 1000);
            const int16_t f = int16_t(d.z0);
            row.push_back({{{x0, y0, f}, {x1, y0, f}, {x1, y1, f}, {x0, y1, f}}, c});
        }
        world.push_back(faces(m, row));
    }
    // Each zone's ramp (or bowl) and raised plate with its sides (ICE's are
    // on their sections); the crate stands on zone 0's plate.
    int32_t crate_x = d.x0 + d.side / 2, crate_y = d.y0 + d.side / 2, crate_z = d.z0;
    for (int z = 0; z < d.file_zones; z++) {
        const std::vector<mesh_face> list = zone_faces(arena, tiles, z);
        if (!list.empty() && arena != ICE)
            world.push_back(faces(m, list));
    }
    int plate = 0;
    for (size_t i = 0; i + size_t(d.extra_tiles) < tiles.size() && plate < 2; i++)
        if (tiles[i].zone == 0 && ++plate == 2) {
            crate_x = tiles[i].x + tiles[i].a / 2;
            crate_y = tiles[i].y + tiles[i].b / 2;
            crate_z = tiles[i].h[0];
        }
    // What the cars strike: the pickups' boxes and the walls round the floor.
    std::vector<pickup_place> pickups = generic_pickups(arena);
    for (const pickup_place& p : set_piece_pickups(arena))
        pickups.push_back(p);
    for (const pickup_place& p : armoury_pickups(level))
        pickups.push_back(p);
    for (size_t i = 0; i < pickups.size(); i++) {
        const pickup_place& p = pickups[i];
        world.push_back(hit_box(m, {p.x - PICKUP_REACH, p.y - PICKUP_REACH, d.z0 - PICKUP_REACH},
                                {p.x + PICKUP_REACH, p.y + PICKUP_REACH, d.z0 + PICKUP_REACH}, p.kind, uint8_t(i), 2));
    }
    warp_gates(m, world, level);
    const int32_t x0 = d.x0, y0 = d.y0, x1 = d.x0 + d.side, y1 = d.y0 + d.side;
    const int32_t top = d.z0 + WALL;
    world.push_back(hit_box(m, {x0 - WALL, y0 - WALL, -WALL}, {x0, y1 + WALL, top}, 0, 0, 3));
    world.push_back(hit_box(m, {x1, y0 - WALL, -WALL}, {x1 + WALL, y1 + WALL, top}, 0, 0, 0));
    world.push_back(hit_box(m, {x0 - WALL, y0 - WALL, -WALL}, {x1 + WALL, y0, top}, 0, 0, 4));
    world.push_back(hit_box(m, {x0 - WALL, y1, -WALL}, {x1 + WALL, y1 + WALL, top}, 0, 0, 1));
    std::vector<uint32_t> piece_roots;
    set_pieces(arena, m, world, piece_roots);
    armoury_models(m, piece_roots, level);
    event_targets(m, world, level);
    const uint32_t root = m.record(1, 24 + 4 * uint32_t(world.size()));
    m.u16(root + 2, 1);
    // The world's reach from the origin: its farthest corner and a half again,
    // and the floor's height.
    m.u32(root + 16, uint32_t(std::max({-x0, x1, -y0, y1}) * 3 / 2 + d.z0));
    m.u8(root + 20, uint8_t(world.size()));
    for (size_t i = 0; i < world.size(); i++)
        m.ptr(root + 24 + 4 * uint32_t(i), world[i]);
    m.roots.push_back(root);
    m.roots.insert(m.roots.end(), piece_roots.begin(), piece_roots.end());
    for (size_t i = 0; i < pickups.size(); i++) {
        const pickup_place& p = pickups[i];
        const uint32_t g = m.group({boxes(m, {{0, 0, 40, 30, 30, 30, pickup_colour(p.kind)}})}, 60);
        m.u16(g + 2, p.kind);
        m.u16(g + 22, uint16_t(i));
        const uint32_t o = m.offset(p.x, p.y, d.z0, {g});
        m.u16(o + 16, uint16_t(i));
        m.roots.push_back(o);
    }
    const uint32_t crate = m.group({boxes(m, {{0, 0, 60, 60, 60, 60, rgb(170, 60, 40)}})}, 120);
    m.u16(crate + 2, 500);
    const uint32_t crate_at = m.offset(crate_x, crate_y, crate_z, {crate});
    if (arena != HKONG)
        m.roots.push_back(crate_at);
    if (arena == ICE)
        m.roots.push_back(ice_marker(m));
    for (int n = 0; n < d.extra_tiles; n++)
        m.roots.push_back(track_vehicle(m, n));
    // HKONG's vehicles follow its four kiosks as targets 4 and 5; its crate comes after them.
    if (arena == HKONG)
        m.roots.push_back(crate_at);
    warp_effect(m, level);
    target_actors(m, level);
    if (arena == HKONG)
        m.roots.push_back(boss_claw(m));
    level_tail(m);
    return m.file();
}

std::vector<uint8_t> fwy_rmp()
{
    std::vector<uint8_t> b(225 * 28);
    for (int i = 0; i < 2; i++) {
        const tile& t = TILES[i];
        const size_t at = 28 * size_t(i);
        b[at] = 0;     // a rectangle
        b[at + 1] = 1; // heights between the four corners
        put16(b, at + 2, 0); // the one zone
        put16(b, at + 4, t.width);
        put16(b, at + 6, t.depth);
        put16(b, at + 8, 0);
        put16(b, at + 10, 4096);
        for (int k = 0; k < 4; k++)
            put16(b, at + 12 + 2 * size_t(k), t.h[k]);
        put32(b, at + 20, t.x);
        put32(b, at + 24, t.y);
    }
    return b;
}

std::vector<uint8_t> fwy_grp()
{
    std::vector<uint8_t> b(6036);
    constexpr int ZONES = 1;
    for (int z = 0; z < 35; z++) {
        const bool used = z < ZONES;
        put32(b, 12 + 12 * size_t(z), 0);
        put32(b, 432 + 4 * size_t(z), used ? SIDE : 0);
        put32(b, 572 + 4 * size_t(z), used ? SIDE : 0);
        zone_routes(b, z, ZONES);
        b[4667 + size_t(z)] = used ? 0 : 255;
        b[5962 + size_t(z)] = used ? 0 : 1;
        b[5997 + size_t(z)] = 0 + (used ? 1 : 0);
    }
    b[6032] = ZONES;
    return b;
}

// The duel's start points: level 1's ten (the preset's node indexes) 300
// apart on a line clear of the ramp, each linked only to a node at the line's
// middle, so that every car starts facing along the line toward the middle
// and any two stand within the machine gun's reach of 3000.
constexpr int DUEL_MIDDLE = 0; // the node the start points face
constexpr int32_t DUEL_X = 2600, DUEL_Y = 2000, DUEL_STEP = 300;

void duel_starts(std::vector<uint8_t>& b)
{
    const size_t middle = 24 * size_t(DUEL_MIDDLE);
    put32(b, middle, DUEL_X + DUEL_STEP * 9 / 2);
    put32(b, middle + 4, DUEL_Y);
    for (int i = 0; i < 10; i++) {
        const size_t at = 24 * size_t(START_NODES[i]);
        put32(b, at, DUEL_X + DUEL_STEP * i);
        put32(b, at + 4, DUEL_Y);
        put16(b, at + 10, DUEL_MIDDLE);
        b[at + 22] = 1;
    }
}

std::vector<uint8_t> fwy_pts(game_variant variant)
{
    std::vector<uint8_t> b(140 * 24);
    for (int k = 0; k < ARENA_NODES; k++) {
        int32_t x, y;
        ring_node(k, x, y);
        const size_t at = 24 * size_t(k);
        put32(b, at, x);
        put32(b, at + 4, y);
        put16(b, at + 8, 0);
        put16(b, at + 10, (k + 1) % ARENA_NODES);
        put16(b, at + 12, (k + ARENA_NODES - 1) % ARENA_NODES);
        b[at + 18] = 1;
        b[at + 19] = 1;
        b[at + 22] = 2;
        b[at + 23] = 0;
    }
    if (variant == game_variant::duel)
        duel_starts(b);
    return b;
}

} // namespace

std::vector<uint8_t> arena_rmp(int arena)
{
    return arena == FWY ? fwy_rmp() : generic_rmp(arena);
}

std::vector<uint8_t> arena_grp(int arena)
{
    return arena == FWY ? fwy_grp() : generic_grp(arena);
}

std::vector<uint8_t> arena_pts(int arena, game_variant variant)
{
    return arena == FWY ? fwy_pts(variant) : generic_pts(arena);
}

std::vector<uint8_t> arena_model(int arena, int level)
{
    return arena == FWY ? fwy_model() : generic_model(arena, level ? level : ARENAS[arena].levels[0]);
}

void round_files(std::vector<game_file>& files, game_variant variant)
{
    // Every arena's terrain files, then every level's model and pages: the
    // levels that share an arena (7 and 9) have a model each.
    for (int a = 0; a < ARENA_COUNT; a++) {
        const std::string stem = std::string("TERRAIN/") + ARENAS[a].stem;
        files.push_back({stem + ".RMP", arena_rmp(a)});
        files.push_back({stem + ".GRP", arena_grp(a)});
        files.push_back({stem + ".PTS", arena_pts(a, variant)});
    }
    for (int level = 1; level <= LEVEL_COUNT; level++) {
        const std::string stem = "LEVELS/L" + std::to_string(level);
        files.push_back({stem + ".DPC", arena_model(arena_of_level(level), level)});
        std::vector<tpc_page> pages = {checker_page(0x6318, 0x4210), hud_page(), large_effects_page(),
                                       small_effects_page()};
        if (level == 12)
            pages.push_back(marker_page());
        files.push_back({stem + ".TPC", tpc_container(pages)});
    }
    const char* stems[ROUND_CAR_COUNT] = {"IH", "SC", "VI", "BU", "TJ", "WA", "RO", "MA",
                                          "GR", "HX", "QU", "GA", "WD", "NS", "BB"};
    for (int c = 0; c < ROUND_CAR_COUNT; c++) {
        files.push_back({std::string("CARSDB/") + stems[c] + ".DPC", car_model(c)});
        files.push_back({std::string("CARSDB/") + stems[c] + ".TPC", checker_pages(0x7fff, 0x1084)});
    }
}

} // namespace mkgame
