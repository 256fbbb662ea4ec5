// Every arena in play from process start: the program, unmodified, on the
// synthetic game's folder, from the title through the single-player menu's
// single arena into a round of each of the eleven arenas, on the frame clock,
// headless, with a private home and scripted keys. The level select's
// carousel reaches levels 1 to 8 (FWY, DISH, PARIS, LAVA, ROOF, ICE, DEN,
// HKONG; its level 9, DEN again, wants no opponents, and the opponent select
// then leads back to the title); levels 10 to 12 (SWAMP, CYB, SROOF) are
// chosen the game's way, by a typed code on the level select after a level
// has been accepted once (the accept is what sets the number of opponents
// wanted; the code's own leave does not). The runs go side by side, one
// program each.
#include "kit/env.h"
#include "kit/picture.h"
#include "kit/play.h"
#include "kit/process.h"
#include "mkgame/game.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <future>
#include <string>
#include <vector>

namespace arenas_e2e_test {
namespace {

struct outcome;

struct arena_run {
    int level;
    const char* arena;
    int red, green, blue; // the level's fog colour, as the arena set-up's table gives it
    const char* code;     // the typed code's keys; none: the carousel
    // The player's keys in the round (from frame 2700 on, before the pause
    // menu at 3400), which drive the car through the arena's features.
    const char* drive = "2700:A:400,3000:RIGHT:40";
    // What the round shows of the arena's own behaviour; none: the round only.
    void (*check)(const outcome&) = nullptr;
};
void check_lava(const outcome& o);
void check_den(const outcome& o);
void check_cyb(const outcome& o);
void check_roof(const outcome& o);

const arena_run RUNS[] = {
    {1, "FWY", 104, 88, 72, nullptr},
    {2, "DISH", 100, 100, 93, nullptr},
    {3, "PARIS", 80, 105, 110, nullptr},
    {4, "LAVA", 60, 45, 20, nullptr, "2700:A:400", check_lava},
    {5, "ROOF", 0, 0, 0, nullptr, "2700:A:400", check_roof},
    {6, "ICE", 0, 61, 72, nullptr},
    {7, "DEN", 143, 111, 80, nullptr, "2700:A:400", check_den},
    {8, "HKONG", 50, 60, 65, nullptr},
    {10, "SWAMP", 106, 180, 218, "SWAMP"},
    {11, "CYB", 110, 110, 100, "CYB", "2700:A:400", check_cyb},
    {12, "SROOF", 0, 20, 0, "SKY"},
};

// PELLVANE_ARENAS (a list of stems, e.g. "LAVA,ROOF") runs only those
// arenas' rounds, for work on one of them; the suite runs every arena. It is
// read before the kit clears the program's variables.
const std::string ONLY = std::getenv("PELLVANE_ARENAS") ? std::getenv("PELLVANE_ARENAS") : "";
bool selected(const arena_run& r)
{
    return ONLY.empty() || ("," + ONLY + ",").find("," + std::string(r.arena) + ",") != std::string::npos;
}

// The title, the single-player menu's second button (a single arena), the
// level select; there the carousel turns to the level and Return accepts it,
// or Return accepts level 1, Escape comes back from the car select and the
// code is typed a key every 10 frames. Then the car select, two opponents and
// the done button, the globe and the line-up; in the round the player's car
// drives and turns; the pause menu's leave page ends the round, and Escape on
// the title asks to quit.
std::string keys_for(const arena_run& r)
{
    std::string k = "30:SPACE:30,400:RETURN:30,550:DOWN:30,620:RETURN:30";
    if (!r.code) {
        for (int i = 0; i + 1 < r.level; i++)
            k += "," + std::to_string(720 + 60 * i) + ":RIGHT:30";
        k += ",1200:RETURN:30";
    } else {
        k += ",770:RETURN:30,1000:ESCAPE:30";
        int frame = 1200;
        for (const char* c = r.code; *c; c++, frame += 10)
            k += "," + std::to_string(frame) + ":" + std::string(1, *c) + ":4";
    }
    return k + ",1450:RETURN:30,1700:RETURN:30,1850:RETURN:30,2000:DOWN:30,2100:DOWN:30,2200:RETURN:30," + r.drive +
           ",3400:ESCAPE:10,3460:UP:10,3520:RETURN:10,3580:DOWN:10,3640:RETURN:10,4050:ESCAPE:20";
}

struct outcome {
    kit::run_result run;
    std::vector<std::vector<kit::car_state>> cars;
    int fog_shots = 0; // screenshots of the round under the level's fog with its radar
    std::string calls; // the bindings the program reached (the test build's call coverage)
};

// The player's car (the trace's first) goes into a warp: held near the
// gate, it stands at the warp's exit in the next frame. The frame it comes
// out in; 0 for none.
size_t warped(const outcome& o, int gate_x, int gate_y, int exit_x, int exit_y)
{
    for (size_t f = 1; f < o.cars.size(); f++) {
        const kit::car_state &was = o.cars[f - 1][0], &is = o.cars[f][0];
        if (std::abs(was.x - gate_x) < 500 && std::abs(was.y - gate_y) < 500 && std::abs(is.x - exit_x) < 20 &&
            std::abs(is.y - exit_y) < 20)
            return f;
    }
    return 0;
}

// LAVA: the player's way from its start meets warp 0's gate (3700, 7600),
// and the car comes out at its exit (700, 7650) in the burning corner
// (ground kind 2, x 0..2000, y 6400..8000), where it loses 3 health at a
// time while it stands on the lava.
void check_lava(const outcome& o)
{
    const size_t out = warped(o, 3700, 7600, 700, 7650);
    ASSERT_GT(out, 0u) << "the player's car is not carried from the gate to the exit";
    int burns = 0;
    for (size_t f = out + 1; f < o.cars.size(); f++) {
        const kit::car_state &was = o.cars[f - 1][0], &is = o.cars[f][0];
        const bool on_lava = is.x < 2000 && is.y > 6400 && was.speed == 0 && is.speed == 0;
        burns += on_lava && is.health == was.health - 3;
    }
    EXPECT_GE(burns, 2) << "the car standing on the lava does not burn";
    for (const char* f : {"worldWarpStart", "worldWarpsUpdate", "worldWarpObjectsCreate", "fxObject4BPlace"})
        EXPECT_NE(o.calls.find(f), std::string::npos) << f;
}

// DEN (level 7): the player's way from its start meets warp 0's gate
// (6820, 3500), and the car comes out at its exit (4000, -3000).
void check_den(const outcome& o)
{
    EXPECT_GT(warped(o, 6820, 3500, 4000, -3000), 0u) << "the player's car is not carried from the gate to the exit";
    for (const char* f : {"worldWarpStart", "worldWarpsUpdate", "worldWarpObjectsCreate"})
        EXPECT_NE(o.calls.find(f), std::string::npos) << f;
}

// CYB: the actors stand on the player's way from its start to the west wall
// (y 960 to 1040, x 300 to 1430); the car drives along it and strikes its
// standing actor, whose hit effect (fxTargetHitAt, called by nothing but an
// actor's contact) plays.
void check_cyb(const outcome& o)
{
    bool along = false;
    for (const std::vector<kit::car_state>& f : o.cars)
        along = along || (f[0].x > 300 && f[0].x < 1400 && std::abs(f[0].y - 1003) < 40 && f[0].speed > 1000);
    EXPECT_TRUE(along) << "the player's car does not drive past the actors' places";
    for (const char* f : {"targetActorSpawn", "targetActorPlace", "targetActorsUpdate", "fxTargetHitAt"})
        EXPECT_NE(o.calls.find(f), std::string::npos) << f;
}

// ROOF: the roofs lie 6400 up, above the 6000 below which a car in level 5
// is lost: the player's car stays on them all round. Its way from its start
// meets warp 0's gate (16050, 22500); it comes out at the exit (19000, 17000)
// and drives on into the slot-1 actor that ROOF's code stands at its fixed
// point (18115, 17465): the actor's hit effect plays, and the splash that
// ROOF's code throws at its other fixed point when that actor flies.
void check_roof(const outcome& o)
{
    for (const std::vector<kit::car_state>& f : o.cars)
        ASSERT_GE(f[0].z, 6000) << "the player's car falls off the roofs";
    const size_t out = warped(o, 16050, 22500, 19000, 17000);
    ASSERT_GT(out, 0u) << "the player's car is not carried from the gate to the exit";
    bool met = false;
    for (size_t f = out; f < o.cars.size(); f++)
        met = met || (std::abs(o.cars[f][0].x - 18115) < 80 && std::abs(o.cars[f][0].y - 17465) < 80);
    EXPECT_TRUE(met) << "the player's car does not pass the slot-1 actor's point";
    for (const char* f : {"worldWarpStart", "worldWarpsUpdate", "targetActorSpawn", "fxTargetHitAt", "fx_splash_at"})
        EXPECT_NE(o.calls.find(f), std::string::npos) << f;
}

TEST(ArenaRounds, EveryArenaIsPlayedFromTheTitle)
{
    const kit::test_env env;
    const kit::temp_dir game;
    ASSERT_TRUE(mkgame::write_game(game.path));
    std::vector<kit::temp_dir> outs(std::size(RUNS));
    std::vector<std::future<outcome>> runs;
    for (size_t i = 0; i < std::size(RUNS); i++)
        runs.push_back(std::async(selected(RUNS[i]) ? std::launch::async : std::launch::deferred, [&, i] {
            const arena_run& r = RUNS[i];
            const kit::temp_dir& out = outs[i];
            const std::string shots = out.file("shots"), trace = out.file("cars.txt");
            std::filesystem::create_directories(shots);
            const std::vector<std::string> vars = {"KX5_KEYS=" + keys_for(r), "KX5_FRAME_CLOCK=1", "KX5_SCALE=1",
                                                   "KX5_VSYNC=0", "KX5_MSGBOX=6", "KX5_SHOT_EVERY=100",
                                                   "KX5_SHOT_DIR=" + shots, "KX5_CAR_TRACE=" + trace,
                                                   "PELLVANE_CALL_COVERAGE=" + out.path,
                                                   "SDL_VIDEODRIVER=dummy", "SDL_AUDIODRIVER=dummy"};
            outcome o;
            o.run = kit::run_program(PELLVANE_BIN, {game.path}, vars, 400);
            o.cars = kit::car_trace(trace);
            o.calls = kit::read_file(out.file("calls.txt"));
            const uint32_t fog = uint32_t(r.red & 0xf8) << 16 | uint32_t(r.green & 0xfc) << 8 | uint32_t(r.blue & 0xf8);
            for (const std::string& n : kit::shot_files(shots)) {
                const kit::bmp b = kit::read_bmp(n);
                o.fog_shots += b.width == 640 && (b.rgb(320, 10) & 0xf8fcf8) == fog &&
                               (b.rgb(580, 30) & 0xf8fcf8) == 0x102400;
            }
            return o;
        }));
    for (size_t i = 0; i < std::size(RUNS); i++) {
        const arena_run& r = RUNS[i];
        if (!selected(r))
            continue;
        SCOPED_TRACE(r.arena);
        const outcome o = runs[i].get();
        const std::string& err = o.run.err;
        EXPECT_EQ(o.run.exit_code, 0) << err.substr(err.size() > 3000 ? err.size() - 3000 : 0);
        EXPECT_NE(err.find("kx5: MessageBox [Vorrhal 2] Quit Vorrhal 2?"), std::string::npos) << err;
        EXPECT_EQ(err.find("kx5: stop:"), std::string::npos) << err;
        EXPECT_EQ(err.find("cannot be read whole"), std::string::npos) << err;
        // The round: the player and the two opponents taken, for some seconds,
        // the player's car moving off its start.
        ASSERT_GT(o.cars.size(), 300u);
        EXPECT_EQ(o.cars.front().size(), 3u);
        int farthest = 0;
        for (const std::vector<kit::car_state>& f : o.cars)
            farthest = std::max(farthest, std::abs(f[0].x - o.cars.front()[0].x) + std::abs(f[0].y - o.cars.front()[0].y));
        EXPECT_GT(farthest, 300);
        EXPECT_GE(o.fog_shots, 3);
        if (r.check)
            r.check(o);
    }
}

} // namespace
} // namespace arenas_e2e_test
