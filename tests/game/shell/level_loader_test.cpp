// The level loader with every game function it reaches a recording stand-in,
// and with the engine's file functions and the 3D pipeline's readers on a
// data folder of synthetic containers.
#include "game/shell/level_loader.h"

#include "game/cars/car_record.h"

#include "game/engine/texture_page_files.h"
#include "game/engine/texture_pages.h"
#include "game/render/models.h"
#include "host/runtime/game_files.h"
#include "host/runtime/guest_mem.h"
#include "kit/calls.h"
#include "kit/engine.h"
#include "kit/guest.h"
#include "kit/host.h"
#include "mkgame/model.h"
#include "mkgame/textures.h"

#include <gtest/gtest.h>

#include <deque>
#include <iterator>
#include <string>
#include <utility>
#include <vector>

// These have to be declared outside the namespaces below; inside them they would name different
// functions and fail to link. The first fixture binds only the shell's, the second binds all
// twelve.
void rt_bind_shell();
void rt_bind_gen_t();
void rt_bind_core();
void rt_bind_core_rt();
void rt_bind_formats();
void rt_bind_formats_model();
void rt_bind_engine_scene();
void rt_bind_win32_file();
void rt_bind_win32_memory();
void rt_bind_watcom_crt();
void rt_bind_unlisted();
void rt_bind_win32_threads();

namespace level_loader_test {
namespace {

using kit::call_line;

// The level buffers' words and the load frame's fields, as the tests read them.
constexpr uint32_t SH_MODEL_USED = 0x9f6918, SH_TEXTURE_USED = 0x9f691c, LF_ARENA_TEXTURES = 300,
                   LF_PLAYER_PAGES = 304, LF_PLAYER_TEXTURES = 308, LF_AI_PAGES = 312, LF_SETUP = 320,
                   LF_OPEN_SIZE = 340, HC_NET_ID = 2196;
// LEVEL_LOAD reads the arena's and cars' files, CAR_MODELS_LOAD binds the cars to their slots, and
// FILES_LOAD takes the address of one scene name instead of a setup block.
constexpr uint32_t LEVEL_LOAD = 0x4753a4, CAR_MODELS_LOAD = 0x475af8, FILES_LOAD = 0x4740a8;
constexpr uint32_t SETUP = 0x624ea8, HUMAN_CARS = 0x5030a8, HUMAN_CAR_BYTES = 2200, ORDERING = 0x520e9c;
// Addresses of name texts in the game's image. The calls are compared by address, so most tests
// here need no text behind them. HANDLE is the first handle the recorded open gives out.
constexpr uint32_t ARENA_STEM_3 = 0x4e2264, ARENA_STEM_9 = 0x4e2284, CAR_STEM_0 = 0x4e22bb,
                   CAR_STEM_12 = 0x4e22e2, CAR_STEM_14 = 0x4e22e5, CAR_STEM_OTHER = 0x4e22e8, HANDLE = 0x40;

// Shared by both fixtures, which treat it differently: the first watches the rows already bound
// and replaces the rest, the second replaces only what is still unbound and leaves the bound rows
// unrecorded.
const struct {
    uint32_t address;
    const char* name;
} game_functions[] = {
    {0x49ee90, "en2_dpc_set_base"},  {0x4b27e6, "crt_sprintf"},        {0x499408, "en7_file_build_path"},
    {0x499564, "en7_file_path_in_place"}, {0x498b38, "en2_file_open"}, {0x498bb8, "en4_file_read"},
    {0x498cb0, "en2_close_handle"},  {0x496fd8, "tpc_register"},       {0x4502b0, "dpc_load_relocate"},
    {0x4575c0, "carTablesClear"},    {0x46cb9c, "rt_screen_buffer"},   {0x496718, "en4_slot_list_init"},
    {0x494610, "viewCreate"},        {0x49456c, "en4_view_select"},    {0x44f130, "level_init_weapons"},
    {0x412dac, "effects_reset"},     {0x451458, "fxSpritesReset"},     {0x413960, "missilesCreateObjects"},
    {0x4133d0, "missile_trails_init"}, {0x497390, "en9_textures_load"}, {0x452d90, "worldObjectsClear"},
    {0x4707f8, "objRegistriesReset"}, {0x492df4, "en4_cs_root_init"},  {0x489a00, "debrisInit"},
    {0x4a129c, "scene_reg_reset"},   {0x493aa4, "viewInit"},           {0x499960, "en2_slots_clear"},
    {0x449844, "level_entities_init"}, {0x470b20, "targetPoolReset"},  {0x47129c, "targetActorsReset"},
    {0x495328, "en7_lights_init"},   {0x45029c, "fxCounterClear"},     {0x453b68, "level_init_vehicles"},
    {0x447d30, "weaponObjectsReset"}, {0x410700, "landmarks_reset"},   {0x4576a8, "arenaSetup"},
    {0x45afbc, "carsys_human_get"},  {0x45803c, "carBindHumanSlot"},   {0x458340, "car_bind_ai_by_type"},
    {0x4632b0, "net_is_multiplayer"}, {0x464dcc, "flags_50f8e0_reset"}, {0x464ff8, "flags_50f8e8_clear"},
    {0x464ef4, "session_copy_names"}, {0x463514, "session_set_current"}, {0x4632f4, "net_wait_ready"},
    {0x46c3f4, "detail_apply"},
};

// The loader with every game function a stand-in: each file opened in turn
// has the next size of `sizes` (~0 cannot be opened), each registration
// answers the next of `pages`.
struct LevelCalls : kit::guest_process {
    kit::call_log log;
    // Both queues are used up in the order of the loader's calls, so a test must list sizes as
    // texture file then model file, for the arena first, then the players, then the opponents.
    std::deque<uint32_t> sizes, pages;
    uint32_t opens = 0;
    bool network = false;
    int not_ready = 0; // polls of net_wait_ready that answer 0

    LevelCalls()
    {
        // Binding comes before the loop, because rt_fn decides there whether a row is watched or
        // replaced.
        bind({rt_bind_shell});
        // The shell's own rows among them run for real, watched.
        for (const auto& f : game_functions)
            if (rt_fn(f.address))
                log.watch(f.address, f.name);
            else
                log.stand_in(f.address, f.name);
        log.answer = [this](const std::string& name, const std::vector<uint32_t>& w) { return answer(name, w); };
        rt_frame_push(16); // the frame stack as the game's thread has it
    }

    // Supplies the results the loader acts on. Any function not named here answers 0.
    uint32_t answer(const std::string& name, const std::vector<uint32_t>& w)
    {
        if (name == "en2_file_open") {
            const uint32_t size = take(sizes);
            // The size goes out through the second argument, which the loader points at a field of
            // its own frame. A failed open stores 0 there and returns all ones.
            g_wr32(w[1], size == ~0u ? 0 : size);
            // Only successful opens raise the counter, so a file that cannot be opened uses up no
            // handle number.
            return size == ~0u ? ~0u : HANDLE + opens++;
        }
        // Claims that the full length was read but copies nothing, so the buffers keep whatever
        // bytes the test put there.
        if (name == "en4_file_read")
            return w[2];
        if (name == "tpc_register")
            return take(pages);
        if (name == "rt_screen_buffer")
            return ORDERING;
        if (name == "carsys_human_get")
            return HUMAN_CARS + HUMAN_CAR_BYTES * w[0];
        // Bit 8 is set in both answers, so a caller testing the whole word would take every game
        // for a network game.
        if (name == "net_is_multiplayer")
            return network ? 0x100 | 1 : 0x100; // only the low byte counts
        // With not_ready at 3 the first three polls answer 0 and the fourth answers 1; the counter
        // then goes below zero and the answer stays 1.
        if (name == "net_wait_ready")
            return not_ready-- > 0 ? 0 : 1;
        return 0;
    }
    // An empty queue gives 0, which the callers see as a file of no length or as page base 0, so
    // tests can leave out entries they do not care about.
    static uint32_t take(std::deque<uint32_t>& q)
    {
        if (q.empty())
            return 0;
        const uint32_t v = q.front();
        q.pop_front();
        return v;
    }

    // Fills the 52-byte setup block: player count at 1, opponent count at 2, player cars from 5,
    // opponent cars from 13 and the level at 31. A count of 0 or more replaces the length of the
    // opponents list, which lets a test claim more opponents than it names.
    void setup(uint8_t level, std::vector<uint8_t> players, std::vector<uint8_t> opponents, int count = -1)
    {
        // Clearing the block first keeps cars of an earlier case in the same test from showing
        // through.
        g_fill(SETUP, 0, 52);
        g_wr8(SETUP + 31, level);
        g_wr8(SETUP + 1, uint8_t(players.size()));
        g_wr8(SETUP + 2, uint8_t(count >= 0 ? count : int(opponents.size())));
        // Opponent cars begin at 13, so there is room for eight player cars before they would run
        // into them.
        for (size_t i = 0; i < players.size(); i++)
            g_wr8(SETUP + 5 + uint32_t(i), players[i]);
        for (size_t j = 0; j < opponents.size(); j++)
            g_wr8(SETUP + 13 + uint32_t(j), opponents[j]);
    }
    uint32_t call(uint32_t address, uint32_t word)
    {
        // The loader takes its frame from the frame stack and must give all of it back, so the top
        // has to be the same after each call.
        const uint32_t top = rt_frame_top();
        const uint32_t r = uint32_t(rt_call(address, &word, 1));
        EXPECT_EQ(rt_frame_top(), top);
        return r;
    }
    // The load frame, as the first path built saw it.
    uint32_t frame() const
    {
        // The prefix "en7_file_build_path(" is 20 characters long; the first argument after it is
        // read as hexadecimal and ends at the comma. The path buffer is the frame's first field,
        // so its address is the frame's. With no such line the answer is 0.
        const std::vector<std::string> l = log.starting("en7_file_build_path(");
        return l.empty() ? 0 : uint32_t(std::stoul(l[0].substr(20), nullptr, 16));
    }
};

// The lines of one file's load: its name, its path, the open, the read and the close.
void file_lines(std::vector<std::string>& want, uint32_t f, std::initializer_list<uint32_t> form, uint32_t stem,
                uint32_t dest, uint32_t size, uint32_t handle)
{
    // A form holds the format, the folder and the ending in that order, while the stem goes
    // between folder and ending in the call. For arena 3's textures the text image used further
    // down would give LEVELDB\A3.TPC.
    const uint32_t* p = form.begin();
    want.push_back(call_line("crt_sprintf", {0x9f6920, p[0], p[1], stem, p[2]}));
    want.push_back(call_line("en7_file_build_path", {f, 0x9f6920, 2}));
    // The path is read from the frame's start, and the file's size is written back to the frame at
    // offset 340.
    want.push_back(call_line("en2_file_open", {f, f + LF_OPEN_SIZE}));
    want.push_back(call_line("en4_file_read", {handle, dest, size}));
    want.push_back(call_line("en2_close_handle", {handle}));
}

// The level buffers, the load frame, the reset and init lists and the words
// the loader reaches, pinned whole.
TEST(LevelLoaderLayout, TheBuffersFrameAndListsWhole)
{
    // A level_frame placed at address 0 turns each field's address into its offset. The model
    // buffer is 0x124f80 = 1,200,000 bytes long and ends where the texture buffer starts; the
    // texture buffer is 0x2ab980 = 2,800,000 bytes and ends at the used-bytes words, so a write
    // past either one would hit live data.
    const std::pair<int64_t, int64_t> fields[] = {
        {SH_MAX_OPPONENTS, 9}, {LEVEL_MODEL_BUFFER, 0x626018}, {LEVEL_MODEL_END, 0x74af98},
        {SH_TEXTURE_BUFFER, 0x74af98}, {SH_TEXTURE_END, 0x9f6918}, {level_models_used.address(), 0x9f6918},
        {level_textures_used.address(), 0x9f691c}, {SH_PATH_BUFFER, 0x9f6920}, {level_frame::size, 344},
        {level_frame{0}.path().address(), 0}, {level_frame{0}.arena_textures().address(), 300},
        {level_frame{0}.player_pages().address(), 304}, {level_frame{0}.player_textures().address(), 308},
        {level_frame{0}.ai_pages().address(), 312}, {level_frame{0}.ai_textures().address(), 316},
        {level_frame{0}.setup().address(), 320}, {level_frame{0}.ai_index().address(), 324},
        {level_frame{0}.player_cursor().address(), 328}, {level_frame{0}.player_index().address(), 332},
        {level_frame{0}.ai_cursor().address(), 336}, {level_frame{0}.open_size().address(), 340},
        {gf::effects_reset, 0x412dac}, {gf::missiles_create_objects, 0x413960},
        {gf::missile_trails_init, 0x4133d0}, {gf::net_flags_reset, 0x464dcc}, {gf::net_flags_clear, 0x464ff8},
        {gf::session_copy_names, 0x464ef4}, {SH_LEVEL_RESETS[0], 0x452d90}, {SH_LEVEL_RESETS[1], 0x4707f8},
        {SH_LEVEL_RESETS[2], 0x492df4}, {SH_LEVEL_RESETS[3], 0x489a00}, {SH_LEVEL_RESETS[4], 0x4a129c},
        {SH_LEVEL_RESETS[5], 0x493aa4}, {SH_LEVEL_RESETS[6], 0x499960}, {std::size(SH_LEVEL_RESETS), 7},
        {SH_LEVEL_INITS[0], 0x449844}, {SH_LEVEL_INITS[1], 0x470b20}, {SH_LEVEL_INITS[2], 0x47129c},
        {SH_LEVEL_INITS[3], 0x495328}, {SH_LEVEL_INITS[4], 0x45029c}, {SH_LEVEL_INITS[5], 0x453b68},
        {SH_LEVEL_INITS[6], 0x447d30}, {SH_LEVEL_INITS[7], 0x410700}, {std::size(SH_LEVEL_INITS), 8},
        {SH_SYNC_LOADED, 17}, {human_car{0}.net_player().address(), 2196},
    };
    // Streaming the index names the failing row, since the table holds only numbers.
    for (size_t i = 0; i < std::size(fields); i++)
        EXPECT_EQ(fields[i].first, fields[i].second) << i;
}

TEST_F(LevelCalls, TheArenaThenEachCarLoadBehindTheLastWithResetsAndInitsInOrder)
{
    // Player cars 14 and 12, and the same opponent car twice: it loads twice, with two texture sets.
    setup(3, {14, 12}, {0, 0});
    // Five pairs of texture and model size: the arena, car 14, car 12, then car 0 twice. The
    // lengths of the first four pairs differ, so a wrong order would shift the expected addresses.
    sizes = {0x100, 0x2000, 0x40, 0x300, 0x20, 0x200, 0x80, 0x400, 0x80, 0x400};
    // One answer per registration: 0 for the arena, then 7 and 8 for the players and 9 and 11 for
    // the opponents. The gap before 11 shows that the base comes from the answer and is not
    // counted up by the loader.
    pages = {0, 7, 8, 9, 11};
    EXPECT_EQ(call(LEVEL_LOAD, SETUP), 0u);
    const uint32_t f = frame();
    ASSERT_NE(f, 0u);

    const std::initializer_list<uint32_t> arena_tex = {0x4e229f, 0x4e2296, 0x4e2292},
                                          arena_model = {0x4e2239, 0x4e2230, 0x4e222c},
                                          car_tex = {0x4e2300, 0x4e22f8, 0x4e22f4},
                                          car_model = {0x4e22b3, 0x4e22ab, 0x4e22a7};
    // The expected log is built in full and compared as a whole, so an extra call or two swapped
    // calls fail as surely as an absent one.
    std::vector<std::string> want = {call_line("en2_dpc_set_base", {0x626018})};
    file_lines(want, f, arena_tex, ARENA_STEM_3, 0x74af98, 0x100, HANDLE);
    want.push_back(call_line("tpc_register", {0x74af98, 0}));
    file_lines(want, f, arena_model, ARENA_STEM_3, 0x626018, 0x2000, HANDLE + 1);
    // The first argument is the arena model's size, 0x2000, so this call can only come after that
    // file has been opened.
    want.push_back(call_line("carTablesClear", {0x2000, 4096}));
    for (const char* r : {"worldObjectsClear", "objRegistriesReset", "en4_cs_root_init", "debrisInit",
                          "scene_reg_reset", "viewInit", "en2_slots_clear"})
        want.push_back(call_line(r));
    want.push_back(call_line("rt_screen_buffer"));
    // The address answered by rt_screen_buffer must be passed straight on to the slot list.
    want.push_back(call_line("en4_slot_list_init", {ORDERING, 4096}));
    want.push_back(call_line("viewCreate", {0, 0, 0, 0x3f800000, 0x3f800000, 70, 35}));
    want.push_back(call_line("en4_view_select", {0}));
    for (const char* i : {"level_entities_init", "targetPoolReset", "targetActorsReset", "en7_lights_init",
                          "fxCounterClear", "level_init_vehicles", "weaponObjectsReset", "landmarks_reset"})
        want.push_back(call_line(i));
    // The argument is the page base that the arena's texture registration answered, 0 here.
    want.push_back(call_line("level_init_weapons", {0}));
    for (const char* e : {"effects_reset", "fxSpritesReset", "missilesCreateObjects", "missile_trails_init"})
        want.push_back(call_line(e));
    // x and y follow the next free byte of the texture and model buffers. The first car's files
    // start right behind the arena's, at 0x74b098 and 0x628018, and handles go on from the two the
    // arena used.
    uint32_t x = 0x74af98 + 0x100, y = 0x626018 + 0x2000, handle = HANDLE + 2;
    want.push_back(call_line("en2_dpc_set_base", {y}));
    // The set number runs on through players and opponents, so the same car taken twice gets sets
    // 3 and 4 and its own copy of both files.
    const struct {
        uint32_t stem, t, m, set, pages;
    } cars[] = {{CAR_STEM_14, 0x40, 0x300, 1, 7},
                {CAR_STEM_12, 0x20, 0x200, 2, 8},
                {CAR_STEM_0, 0x80, 0x400, 3, 9},
                {CAR_STEM_0, 0x80, 0x400, 4, 11}};
    for (const auto& car : cars) {
        file_lines(want, f, car_tex, car.stem, x, car.t, handle++);
        want.push_back(call_line("tpc_register", {x, car.set}));
        file_lines(want, f, car_model, car.stem, y, car.m, handle++);
        want.push_back(call_line("dpc_load_relocate", {y, car.pages}));
        // Both places move on only after the car's model is relocated, because the relocation
        // needs the model's own start, while the base set next is the first byte behind it.
        y += car.m;
        x += car.t;
        want.push_back(call_line("en2_dpc_set_base", {y}));
    }
    want.push_back(call_line("en9_textures_load"));
    EXPECT_EQ(log.lines, want);
    // The models add up to 0x2d00 bytes and the textures to 0x260.
    EXPECT_EQ(g_rd32(SH_MODEL_USED), 0x2000u + 0x300 + 0x200 + 0x400 + 0x400);
    EXPECT_EQ(g_rd32(SH_TEXTURE_USED), 0x100u + 0x40 + 0x20 + 0x80 + 0x80);
    EXPECT_EQ(g_rd32(f + LF_ARENA_TEXTURES), 0x100u);
    // The frame is read after the loader has returned and still holds its last values: a field
    // filled once per car keeps the last one, so 0x20 is car 12's texture size and 11 the second
    // opponent's page base.
    EXPECT_EQ(g_rd32(f + LF_PLAYER_TEXTURES), 0x20u);
    EXPECT_EQ(g_rd32(f + LF_AI_PAGES), 11u);
    EXPECT_EQ(g_rd32(f + LF_SETUP), SETUP);
}

// Tries the edges of both tables: levels 0, 13 and 255 take the stem of arena 9, car 14 is the
// last with a stem of its own, and cars 15 and 255 share another one.
TEST_F(LevelCalls, ArenaAndCarNumbersOutsideTheTablesTakeTheirFallBackStems)
{
    const struct {
        uint8_t level, car;
        uint32_t arena_stem, car_stem;
    } cases[] = {{0, 14, ARENA_STEM_9, CAR_STEM_14}, {13, 15, ARENA_STEM_9, CAR_STEM_OTHER},
                 {255, 255, ARENA_STEM_9, CAR_STEM_OTHER}, {3, 0, ARENA_STEM_3, CAR_STEM_0}};
    for (const auto& c : cases) {
        log.lines.clear();
        setup(c.level, {c.car}, {});
        // One size for each of the four files, arena textures, arena model, car textures and car
        // model, so names[0] belongs to the arena and names[3] to the car.
        sizes = {4, 4, 4, 4};
        call(LEVEL_LOAD, SETUP);
        const std::vector<std::string> names = log.starting("crt_sprintf(");
        ASSERT_EQ(names.size(), 4u);
        EXPECT_EQ(names[0], call_line("crt_sprintf", {0x9f6920, 0x4e229f, 0x4e2296, c.arena_stem, 0x4e2292}));
        EXPECT_EQ(names[3], call_line("crt_sprintf", {0x9f6920, 0x4e22b3, 0x4e22ab, c.car_stem, 0x4e22a7}));
    }
}

// Every arena number and every car number names its own stem, both tables
// whole.
TEST_F(LevelCalls, EachArenaAndEachCarLoadsUnderItsStem)
{
    // Level numbers start at 1, so level n is entry n - 1. The addresses do not rise in step with
    // the numbers, so the table cannot be replaced by arithmetic.
    const uint32_t arenas[12] = {0x4e2241, 0x4e2249, 0x4e2264, 0x4e225c, 0x4e226a, 0x4e224e,
                                 0x4e226f, 0x4e2256, 0x4e2284, 0x4e2273, 0x4e2279, 0x4e227e};
    // Indexed by car number from 0. Entries 12 and 13 stand in reverse address order, 0x4e22e2
    // before 0x4e22df.
    const uint32_t cars[15] = {0x4e22bb, 0x4e22be, 0x4e22c1, 0x4e22c4, 0x4e22c7, 0x4e22ca, 0x4e22cd, 0x4e22d0,
                               0x4e22d3, 0x4e22d6, 0x4e22d9, 0x4e22dc, 0x4e22e2, 0x4e22df, 0x4e22e5};
    for (uint8_t n = 0; n < 15; n++) {
        // Fifteen cars cover the twelve arenas in one loop: n from 0 to 11 gives levels 1 to 12,
        // and 12 to 14 give 1 to 3 again.
        const uint8_t level = uint8_t(1 + n % 12);
        log.lines.clear();
        setup(level, {n}, {});
        sizes = {4, 4, 4, 4};
        call(LEVEL_LOAD, SETUP);
        const std::vector<std::string> names = log.starting("crt_sprintf(");
        ASSERT_EQ(names.size(), 4u) << int(n);
        EXPECT_EQ(names[0], call_line("crt_sprintf", {0x9f6920, 0x4e229f, 0x4e2296, arenas[level - 1], 0x4e2292}))
            << int(level);
        EXPECT_EQ(names[1], call_line("crt_sprintf", {0x9f6920, 0x4e2239, 0x4e2230, arenas[level - 1], 0x4e222c}))
            << int(level);
        EXPECT_EQ(names[2], call_line("crt_sprintf", {0x9f6920, 0x4e2300, 0x4e22f8, cars[n], 0x4e22f4})) << int(n);
        EXPECT_EQ(names[3], call_line("crt_sprintf", {0x9f6920, 0x4e22b3, 0x4e22ab, cars[n], 0x4e22a7})) << int(n);
    }
}

TEST_F(LevelCalls, NoPlayersAndNoOpponentsLoadTheArenaAlone)
{
    setup(1, {}, {});
    sizes = {8, 8};
    call(LEVEL_LOAD, SETUP);
    // Two names are the arena's texture and model files; the closing texture load still has to
    // come when there are no cars.
    EXPECT_EQ(log.starting("crt_sprintf(").size(), 2u);
    EXPECT_EQ(log.lines.back(), call_line("en9_textures_load"));
}

TEST_F(LevelCalls, AnOpponentCountNoOneCanChooseLoadsNoOpponents)
{
    // Nine opponents load; a count above nine (an 8-bit wrap) is refused.
    for (int count : {9, 10, 255}) {
        log.lines.clear();
        // Nine opponent cars are always present, and only the count byte changes. With no sizes
        // queued every file has length 0, but each loaded car still makes one relocation call to
        // count.
        setup(1, {1}, std::vector<uint8_t>(9, 2), count);
        call(LEVEL_LOAD, SETUP);
        const size_t cars = log.starting("dpc_load_relocate(").size();
        // Nine gives one player and nine opponents, ten relocations. Ten and 255 leave just the
        // player's: the count is refused outright, not cut down to nine.
        EXPECT_EQ(cars, count == 9 ? 10u : 1u) << count;
    }
}

TEST_F(LevelCalls, AFileBeyondItsBufferIsNotReadAndItsPlaceReadsAsNoContainer)
{
    // The arena's model leaves 16 bytes; the car's model needs 17.
    const uint32_t room = LEVEL_MODEL_END - LEVEL_MODEL_BUFFER;
    setup(1, {0}, {});
    // Marks the last 16 bytes of the model buffer, where the car's model would go, so the test can
    // see exactly which of them are written.
    g_fill(LEVEL_MODEL_BUFFER + room - 16, 0xaa, 16);
    // The arena's model takes all but 16 bytes of the buffer, and the last file, at 17 bytes, is
    // one too long.
    sizes = {0x20, room - 16, 0x10, 17};
    pages = {0, 1};
    call(LEVEL_LOAD, SETUP);
    EXPECT_EQ(log.starting("en4_file_read(").size(), 3u);
    // The refused file is still closed: four closes against three reads.
    EXPECT_EQ(log.starting("en2_close_handle(").size(), 4u);
    // Only the first four bytes at the refused file's place are zeroed. The fifth still holds
    // 0xaa, and the used count does not move past the arena's model.
    EXPECT_EQ(g_rd32(LEVEL_MODEL_BUFFER + room - 16), 0u);
    EXPECT_EQ(g_rd8(LEVEL_MODEL_BUFFER + room - 12), 0xaa);
    EXPECT_EQ(g_rd32(SH_MODEL_USED), room - 16);
    // A texture file too long for what is left of its buffer, the same.
    log.lines.clear();
    setup(1, {}, {});
    // One byte more than the whole texture buffer, so the arena's own texture file is refused and
    // the single read left is its model's.
    sizes = {SH_TEXTURE_END - SH_TEXTURE_BUFFER + 1, 4};
    call(LEVEL_LOAD, SETUP);
    EXPECT_EQ(log.starting("en4_file_read(").size(), 1u);
    EXPECT_EQ(g_rd32(SH_TEXTURE_USED), 0u);
    EXPECT_EQ(g_rd32(SH_TEXTURE_BUFFER), 0u);
}

TEST_F(LevelCalls, AFailedRegistrationIsNoTextureBase)
{
    setup(1, {0}, {1});
    sizes = {4, 4, 4, 4, 4, 4};
    // The arena's and the player's registrations answer negative numbers, the opponent's answers
    // 5. Using -1 and -3 shows that a failure is not recognised by one special value.
    pages = {uint32_t(-1), uint32_t(-3), 5};
    call(LEVEL_LOAD, SETUP);
    EXPECT_EQ(log.starting("level_init_weapons("), std::vector<std::string>{call_line("level_init_weapons", {0})});
    const std::vector<std::string> relocations = log.starting("dpc_load_relocate(");
    ASSERT_EQ(relocations.size(), 2u);
    // Each file is 4 bytes long, so the player's model lies at 4 and the opponent's at 8 in the
    // buffer. The failed registration turns into base 0 and does not affect the base of the next
    // car.
    EXPECT_EQ(relocations[0], call_line("dpc_load_relocate", {0x626018 + 4, 0}));
    EXPECT_EQ(relocations[1], call_line("dpc_load_relocate", {0x626018 + 8, 5}));
    // The frame keeps what the registration said.
    EXPECT_EQ(g_rd32(frame() + LF_PLAYER_PAGES), uint32_t(-3));
}

TEST_F(LevelCalls, AMissingFileLoadsAsNothingAndTheNextTakesItsPlace)
{
    setup(1, {0}, {});
    // The arena's textures and the car's model cannot be opened; the arena's model and the car's
    // textures can.
    sizes = {~0u, 0x10, 0x20, ~0u};
    call(LEVEL_LOAD, SETUP);
    // A file that cannot be opened adds nothing to the used count, so only the car's 0x20 bytes
    // are there, at the very start of the buffer.
    EXPECT_EQ(g_rd32(SH_TEXTURE_USED), 0x20u);
    // Where a missing file would have lain is known, for a stop there to name it.
    for (uint32_t at : {0x74af98u, 0x626018u + 0x10}) {
        rt_file_block b;
        ASSERT_TRUE(rt_file_block_at(at, &b)) << std::hex << at;
        EXPECT_EQ(b.at, at);
        EXPECT_FALSE(b.opened);
    }
    // The relocation is still called for the car without a model, at the place right behind the
    // arena's 0x10 bytes.
    EXPECT_EQ(log.starting("dpc_load_relocate("),
              std::vector<std::string>{call_line("dpc_load_relocate", {0x626018 + 0x10, 0})});
    // The same address is registered twice, once for the arena file that was not there and once
    // for the car's textures that took its place. The set number still goes from 0 to 1.
    EXPECT_EQ(log.starting("tpc_register("),
              (std::vector<std::string>{call_line("tpc_register", {0x74af98, 0}),
                                        call_line("tpc_register", {0x74af98, 1})}));
}

TEST_F(LevelCalls, CarsAreBoundWithTheirTypeIdsAfterTheArena)
{
    setup(200, {0, 11, 12}, {13, 14, 15});
    call(CAR_MODELS_LOAD, SETUP);
    // Level 200 reaches arenaSetup as 0xffffffc8, because the setup byte 0xc8 is passed on
    // sign-extended.
    std::vector<std::string> want = {call_line("arenaSetup", {0xffffffc8})};
    // Type ids do not simply rise with the car number: cars 0 and 11 give 32 and 208, but car 12
    // gives 16.
    const uint32_t ids[] = {32, 208, 16};
    for (uint32_t k = 0; k < 3; k++) {
        want.push_back(call_line("carsys_human_get", {k}));
        want.push_back(call_line("carBindHumanSlot", {k, ids[k]}));
        // Each human car's record also gets its own player index as its net id.
        EXPECT_EQ(g_rd32(HUMAN_CARS + HUMAN_CAR_BYTES * k + HC_NET_ID), k);
    }
    want.push_back(call_line("car_bind_ai_by_type", {0, 224}));
    want.push_back(call_line("car_bind_ai_by_type", {1, 240}));
    // Car 15 has no type id, so it is bound with 0xffffffff; the cars before it, 13 and 14, have
    // 224 and 240.
    want.push_back(call_line("car_bind_ai_by_type", {2, 0xffffffff}));
    // The answer here is 0x100, whose low byte is 0, so the loader must go straight on to
    // detail_apply without any session calls.
    want.push_back(call_line("net_is_multiplayer"));
    want.push_back(call_line("detail_apply"));
    EXPECT_EQ(log.lines, want);

    // A count above nine binds no opponents.
    log.lines.clear();
    // The count byte says 200 although only one opponent is named, and not even that one may be
    // bound.
    setup(1, {}, {1}, 200);
    call(CAR_MODELS_LOAD, SETUP);
    EXPECT_TRUE(log.starting("car_bind_ai_by_type(").empty());
}

TEST_F(LevelCalls, ANetworkGameWaitsUntilEveryMachineHasLoaded)
{
    network = true;
    not_ready = 3;
    setup(1, {}, {});
    call(CAR_MODELS_LOAD, SETUP);
    // The flags are cleared and the names copied before the session is set to 17, the value of
    // SH_SYNC_LOADED; the polls that follow wait for the same 17.
    std::vector<std::string> want = {call_line("arenaSetup", {1}),         call_line("net_is_multiplayer"),
                                     call_line("flags_50f8e0_reset"),      call_line("flags_50f8e8_clear"),
                                     call_line("session_copy_names"),      call_line("session_set_current", {17})};
    // Three polls that answer 0 and the one that answers 1 make four.
    for (int i = 0; i < 4; i++)
        want.push_back(call_line("net_wait_ready", {17}));
    want.push_back(call_line("detail_apply"));
    EXPECT_EQ(log.lines, want);
}

TEST_F(LevelCalls, ASceneLoadsItsTexturesThenItsModelAtTheBuffersStarts)
{
    constexpr uint32_t NAME = 0x4e2960;
    sizes = {0x30, 0x50};
    pages = {0};
    call(FILES_LOAD, NAME);
    const std::vector<std::string> paths = log.starting("en7_file_path_in_place(");
    ASSERT_EQ(paths.size(), 2u);
    // The second path call is the model's, whose buffer starts the frame, so its address gives g.
    // The prefix before it is 23 characters long. The texture path is 1024 bytes further on, and
    // both opens write their size at g + 2048.
    const uint32_t g = uint32_t(std::stoul(paths[1].substr(23), nullptr, 16));
    // The model's name is formatted first, but its file is opened last: the textures are read,
    // registered and loaded before it. Both files go to the start of their buffers, whatever a
    // level left there.
    const std::vector<std::string> want = {
        call_line("crt_sprintf", {g, 0x4e2209, NAME, 0x4e2205}),
        call_line("crt_sprintf", {g + 1024, 0x4e2213, NAME, 0x4e220f}),
        call_line("en2_dpc_set_base", {0x626018}),
        call_line("en7_file_path_in_place", {g + 1024, 1}),
        call_line("en7_file_path_in_place", {g, 1}),
        call_line("en2_file_open", {g + 1024, g + 2048}),
        call_line("en4_file_read", {HANDLE, 0x74af98, 0x30}),
        call_line("en2_close_handle", {HANDLE}),
        call_line("tpc_register", {0x74af98, 0}),
        call_line("en9_textures_load", {0}),
        call_line("en2_file_open", {g, g + 2048}),
        call_line("en4_file_read", {HANDLE + 1, 0x626018, 0x50}),
        call_line("en2_close_handle", {HANDLE + 1}),
        call_line("fxCounterClear"),
        call_line("level_init_weapons", {0}),
    };
    EXPECT_EQ(log.lines, want);
}

} // namespace

namespace {

// The file names' texts, as the game's image holds them: a format, the folder
// and the ending around each stem.
mkgame::pe_builder level_image()
{
    // Starts from the engine's own test image and adds only the texts needed for arena 3 and cars
    // 0 and 1, so the test built on it has to stay with those numbers.
    mkgame::pe_builder pe = en_test::engine_image();
    const std::pair<uint32_t, const char*> texts[] = {
        {0x4e2292, "TPC"},     {0x4e2296, "LEVELDB\\"}, {0x4e229f, "%s%s.%s"}, {0x4e222c, "DPC"},
        {0x4e2230, "LEVELDB\\"}, {0x4e2239, "%s%s.%s"}, {0x4e22f4, "TPC"},     {0x4e22f8, "CARSDB\\"},
        {0x4e2300, "%s%s.%s"}, {0x4e22a7, "DPC"},     {0x4e22ab, "CARSDB\\"},  {0x4e22b3, "%s%s.%s"},
        {0x4e2264, "A3"},      {0x4e22bb, "AA"},      {0x4e22be, "AB"}};
    for (auto [at, text] : texts)
        en_test::poke_text(pe, at, text);
    return pe;
}

// A container of one page of 8 x 2 texels; where its texels start.
std::vector<uint8_t> one_page(uint8_t texel, uint32_t* texels)
{
    // The builder reports where it placed each part of the container. The texel offset is passed
    // back so that the test can work out the address the loader must store.
    std::vector<mkgame::tpc_layout> layout;
    std::vector<uint8_t> file = mkgame::tpc_container({{0, 4, 2, std::vector<uint8_t>(16, texel), {}, 0}}, 0, &layout);
    *texels = layout.at(0).texels;
    return file;
}

// Runs the loader against real files in a test data folder, with the engine's file functions,
// container readers and page tables bound. Only what lies beyond them is replaced by recorded
// calls.
struct LevelFiles : kit::guest_process {
    kit::call_log log;

    void SetUp() override
    {
        // This is done in SetUp because the ASSERT macros cannot be used in a constructor. If the
        // program does not start, the test body is not run.
        ASSERT_NO_FATAL_FAILURE(start_program(level_image()));
        bind({rt_bind_shell, rt_bind_gen_t, rt_bind_core, rt_bind_core_rt, rt_bind_formats, rt_bind_formats_model,
              rt_bind_engine_scene, rt_bind_win32_file, rt_bind_win32_memory, rt_bind_win32_threads,
              rt_bind_watcom_crt, rt_bind_unlisted});
        // What the loader calls beyond the files, the containers' readers and the engine.
        for (const auto& f : game_functions)
            if (!rt_is_bound(f.address))
                log.stand_in(f.address, f.name);
        // More functions reached from the bound code, listed by address alone. Their log names
        // carry the address in decimal.
        for (uint32_t a : {0x495050u, 0x4ad5e0u, 0x48bb10u, 0x48bbccu, 0x495864u, 0x4a15d4u, 0x4b270cu})
            if (!rt_is_bound(a))
                log.stand_in(a, "other_" + std::to_string(a));
        g_wr32(0x4e8428, 1); // no load in progress
        // The loader takes its frame from this stack, so it has to be there before the first call.
        rt_frame_push(16);
    }
};

TEST_F(LevelFiles, ContainersLandBackToBackAndEachCarIsRelocatedAgainstItsPages)
{
    mkgame::dpc_builder arena, car_a, car_b;
    // The arena's mesh uses no texture page, which leaves the page checks below to the two cars.
    arena.roots = {arena.group({arena.mesh(0, 0, 0, 10)})};
    // One textured polygon on page 5 of each car's own pages.
    const uint32_t mesh_a = car_a.mesh(0, 0, 0, 20, 1, 5), mesh_b = car_b.mesh(0, 0, 0, 30, 1, 5);
    car_a.roots = {car_a.group({mesh_a})};
    car_b.roots = {car_b.group({mesh_b, car_b.mesh(1, 1, 1, 5)})};
    uint32_t texels[3];
    // Texture and model files alternate in loading order, so arena, first car and second car are i
    // = 0, 1, 2 with textures at 2 * i and the model at 2 * i + 1. The three texel values differ,
    // which keeps the texture files distinct.
    const std::vector<uint8_t> files[] = {one_page(1, &texels[0]), arena.file(), one_page(2, &texels[1]),
                                          car_a.file(),            one_page(3, &texels[2]), car_b.file()};
    data.write("LEVELDB/A3.TPC", std::string(files[0].begin(), files[0].end()));
    data.write("LEVELDB/A3.DPC", std::string(files[1].begin(), files[1].end()));
    data.write("CARSDB/AA.TPC", std::string(files[2].begin(), files[2].end()));
    data.write("CARSDB/AA.DPC", std::string(files[3].begin(), files[3].end()));
    data.write("CARSDB/AB.TPC", std::string(files[4].begin(), files[4].end()));
    data.write("CARSDB/AB.DPC", std::string(files[5].begin(), files[5].end()));
    // Level 3 with one player in car 0 and one opponent in car 1, which the image's texts turn
    // into the file stems A3, AA and AB.
    g_fill(SETUP, 0, 52);
    g_wr8(SETUP + 31, 3);
    g_wr8(SETUP + 1, 1);
    g_wr8(SETUP + 2, 1);
    g_wr8(SETUP + 5, 0);
    g_wr8(SETUP + 13, 1);
    const uint32_t w = SETUP;
    rt_call(LEVEL_LOAD, &w, 1);

    // Each file lies whole right behind the one before it in its buffer.
    // Each file lies whole right behind the one before it in its buffer, and
    // the pages are registered in loading order: the arena's, then each car's.
    uint32_t x = SH_TEXTURE_BUFFER, y = LEVEL_MODEL_BUFFER;
    for (uint32_t i = 0; i < 3; i++) {
        const std::vector<uint8_t>& t = files[2 * i];
        EXPECT_EQ(g_rd32(x), 0x4d504354u) << i; // "TCPM"
        // The first word shows where the file starts and the last byte shows that it was read to
        // its end and not overwritten by the next one.
        EXPECT_EQ(g_rd8(x + uint32_t(t.size()) - 1), t.back()) << i;
        // The page table holds absolute addresses: the container's place in the buffer plus the
        // texel offset the builder reported.
        EXPECT_EQ(g_rd32(EN_TEXTURE_PAGES + i * TPC_ENTRY_BYTES + 4 * TPE_TEXELS), x + texels[i]) << i;
        EXPECT_EQ(g_rd32(y), 0x4d504344u) << i; // "DCPM"
        x += uint32_t(t.size());
        y += uint32_t(files[2 * i + 1].size());
    }
    EXPECT_EQ(g_rd32(SH_TEXTURE_USED), x - SH_TEXTURE_BUFFER);
    EXPECT_EQ(g_rd32(SH_MODEL_USED), y - LEVEL_MODEL_BUFFER);
    // One page from each of the three containers.
    EXPECT_EQ(g_rd32(EN_TEXTURE_HEADER), 3u);
    // Each car's model is relocated where it lies, its pages based after those before it.
    const uint32_t car_a_at = LEVEL_MODEL_BUFFER + uint32_t(files[1].size());
    const uint32_t car_b_at = car_a_at + uint32_t(files[3].size());
    const struct {
        // Both models name page 5 within their own pages. The arena has registered one page and
        // the first car another, so the bases are 1 and 2 and the stored pages become 6 and 7.
        uint32_t at, root, mesh, page;
    } cars[] = {{car_a_at, car_a.roots[0], mesh_a, 5 + 1}, {car_b_at, car_b.roots[0], mesh_b, 5 + 2}};
    for (const auto& car : cars) {
        EXPECT_EQ(g_rd8(car.at + car.root + DN_MARK), DPC_MARK) << std::hex << car.at;
        // After relocation this word is an absolute address, so it is used as it stands, without
        // adding the model's start again.
        const uint32_t polys = g_rd32(car.at + car.mesh + DM_POLYS);
        // The page number is in the low nine bits of this halfword; the mask drops the other bits
        // so they cannot upset the comparison.
        EXPECT_EQ(g_rd16(polys + 28) & 0x1ff, car.page) << std::hex << car.at;
    }
    // The arena's model is not relocated here.
    EXPECT_NE(g_rd8(LEVEL_MODEL_BUFFER + arena.roots[0] + DN_MARK), DPC_MARK);
}

} // namespace
} // namespace level_loader_test
