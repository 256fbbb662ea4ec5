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
// program each. Each round's frame log (picture, random state, cars' poses,
// frame by frame) is the reviewed one kept beside this file (arena_<stem>.txt);
// after a deliberate change, review the difference and copy the log a run
// leaves in the tests' output folder over the kept one.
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
void check_ice(const outcome& o);
void check_hkong(const outcome& o);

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
const arena_run RUNS[] = {
    {1, "FWY", 104, 88, 72, nullptr},    {2, "DISH", 100, 100, 93, nullptr},  {3, "PARIS", 80, 105, 110, nullptr},
    {4, "LAVA", 60, 45, 20, nullptr},    {5, "ROOF", 0, 0, 0, nullptr},
    {6, "ICE", 0, 61, 72, nullptr, "2700:A:50,2760:Z:60", check_ice},
    {7, "DEN", 143, 111, 80, nullptr},
    {8, "HKONG", 50, 60, 65, nullptr, "2700:A:400,3000:RIGHT:40", check_hkong},
    {10, "SWAMP", 106, 180, 218, "SWAMP"},
    {11, "CYB", 110, 110, 100, "CYB"},   {12, "SROOF", 0, 20, 0, "SKY"},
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
    std::vector<std::string> frames; // the frame log's lines of the round (those with the cars' poses)
    std::vector<std::vector<kit::car_state>> cars;
    int fog_shots = 0; // screenshots of the round under the level's fog with its radar
    std::string calls; // the bindings the program's calls reached ("address<TAB>name" lines)
};

// ICE: the player starts on section 1 (column 0, which falls first), drives
// a few hundred units across it and stops. With the player's car on it the
// section shakes (the car rises and sinks round the floor's 4800), then
// falls under the car into the water: the car's height drops below the
// 3840 at which the game takes a car as fallen, down to the bottom, and the
// player's car is lost (health -1). The car does not move across the floor
// while it falls: the floor goes from under it.
int ice_section_at(int32_t x, int32_t y)
{
    // Hexagons 2240 wide and 1200 deep, columns 1680 apart from x = 20, odd
    // columns 600 higher; numbered up column 0, down column 1, ...
    for (int s = 0; s < 35; s++) {
        const int c = s / 7, r = c % 2 ? 6 - s % 7 : s % 7;
        const int32_t a = x - (20 + 1680 * c), b = y - (1200 * r + (c % 2 ? 600 : 0));
        if (a < 0 || b < 0 || a > 2240 || b > 1200)
            continue;
        const int32_t p = b < 600 ? b : 1200 - b;
        if (a < 560 ? 560 * std::abs(b - 600) / 600 < a : a < 1680 || a - 1680 < 560 * p / 600)
            return s;
    }
    return -1;
}

void check_ice(const outcome& o)
{
    const auto& cars = o.cars;
    ASSERT_GE(cars.front()[0].z, 4800) << "the player starts on the floor 4800 up";
    size_t fall = 0;
    while (fall < cars.size() && cars[fall][0].z >= 3840)
        fall++;
    ASSERT_LT(fall, cars.size()) << "the player's car never fell";
    ASSERT_GE(fall, 240u);
    const kit::car_state at = cars[fall][0];
    const int section = ice_section_at(at.x, at.y);
    EXPECT_TRUE(section >= 0 && section <= 5) << "a section of the first group: " << section;
    // Before it fell the car stood on the section and shook with it: the
    // shaking drives the floor toward 40 below 4752 and -40 above 4920.
    int32_t low = 99999, high = 0;
    for (size_t f = fall - 240; f < fall; f++) {
        EXPECT_EQ(ice_section_at(cars[f][0].x, cars[f][0].y), section) << f;
        if (f < fall - 60) {
            low = std::min(low, cars[f][0].z);
            high = std::max(high, cars[f][0].z);
        }
    }
    EXPECT_GE(high, 4900) << "shaken up";
    EXPECT_LE(low, 4790) << "and down";
    bool lost = false;
    for (size_t f = fall; f < cars.size(); f++) {
        EXPECT_EQ(cars[f][0].x, at.x) << f;
        EXPECT_EQ(cars[f][0].y, at.y) << f;
        lost = lost || (cars[f][0].z < 80 && cars[f][0].health == -1);
    }
    EXPECT_TRUE(lost) << "the player's car sank and was lost";
    for (const char* fn : {"worldCollapseRegister", "worldCollapseUpdate", "worldSet502f5c", "zone_tiles_raise",
                           "zone_tiles_set", "area_nodes_remove", "ai_reroute_zone", "fx_pooled_blast"})
        EXPECT_NE(o.calls.find(std::string("\t") + fn + "\n"), std::string::npos) << fn;
}

// HKONG: the player starts on track vehicle 0's first straight (x = -11584,
// inside zone 10, which has moving surfaces, so the vehicles are shown) and
// stands there; the vehicle comes along its lane from its start 1400 behind
// and runs into the car, which takes damage and is thrown off the lane before
// the player touches a key. The calls show the vehicles attached to their
// targets (506, 507), placed, run and reporting their places, and the
// platform hit that damaged the car and the vehicle's target.
void check_hkong(const outcome& o)
{
    const auto& cars = o.cars;
    const kit::car_state start = cars.front()[0];
    EXPECT_EQ(start.x, -11584) << "the player takes start point 11, on the lane";
    EXPECT_EQ(start.y, -1800) << "the player takes start point 11, on the lane";
    size_t hit = 0;
    while (hit < cars.size() && cars[hit][0].health >= start.health)
        hit++;
    ASSERT_LT(hit, 100u) << "the car standing on the lane was not damaged";
    for (size_t f = 0; f + 1 < hit; f++) {
        EXPECT_EQ(cars[f][0].x, start.x) << f;
        EXPECT_EQ(cars[f][0].speed, 0) << "standing, not driven: " << f;
    }
    int thrown = 0;
    for (size_t f = hit; f < hit + 30 && f < cars.size(); f++)
        thrown = std::max(thrown, std::abs(cars[f][0].x - start.x) + std::abs(cars[f][0].y - start.y));
    EXPECT_GT(thrown, 300) << "thrown off the lane";
    EXPECT_LT(cars[hit + 30][0].health, start.health);
    for (const char* fn : {"worldTrackVehicleAttach", "carsys_track_vehicle_place", "worldTrackVehiclesUpdate",
                           "targetSetTrackVehiclePos", "platform_target_pos", "platformHeight", "car_damage",
                           "targetDamage"})
        EXPECT_NE(o.calls.find(std::string("\t") + fn + "\n"), std::string::npos) << fn;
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
            const std::string shots = out.file("shots"), trace = out.file("cars.txt"), log = out.file("frames.txt");
            std::filesystem::create_directories(shots);
            const std::vector<std::string> vars = {"KX5_KEYS=" + keys_for(r), "KX5_FRAME_CLOCK=1", "KX5_SCALE=1",
                                                   "KX5_VSYNC=0", "KX5_MSGBOX=6", "KX5_SHOT_EVERY=100",
                                                   "KX5_SHOT_DIR=" + shots, "KX5_CAR_TRACE=" + trace,
                                                   "KX5_FRAME_LOG=" + log,
                                                   "PELLVANE_CALL_COVERAGE=" + out.path,
                                                   "SDL_VIDEODRIVER=dummy", "SDL_AUDIODRIVER=dummy"};
            outcome o;
            o.run = kit::run_program(PELLVANE_BIN, {game.path}, vars, 400);
            o.cars = kit::car_trace(trace);
            for (const std::string& line : kit::read_lines(log))
                if (line.find(" | ") != std::string::npos)
                    o.frames.push_back(line);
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
        // The round frame by frame (picture, random state, cars' poses) is
        // the reviewed one: the same keys give the same round in every run.
        const std::string name = std::string("arena_") + r.arena + ".txt";
        EXPECT_GT(o.frames.size(), 300u);
        EXPECT_EQ(kit::compare_reviewed(o.frames, std::string(PELLVANE_E2E_DIR) + "/" + name, name), "");
        if (r.check)
            r.check(o);
    }
}

} // namespace
} // namespace arenas_e2e_test
