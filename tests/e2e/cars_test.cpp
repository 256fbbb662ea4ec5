// Every car of the car select in play from process start: the program,
// unmodified, on the synthetic game's folder, from the title through the
// single-player menu's single arena (level 1) and the car select, where the
// player turns the turntable to a car of its own, into a round against two
// computer cars, on the frame clock, headless, with a private home and
// scripted keys. In the round the player's car fires its special weapon
// (slot 0, the chosen weapon at the start) at a computer car. The runs go
// side by side, one program per car. Each round's frame log (picture, random
// state, cars' poses and health, frame by frame) is the reviewed one kept
// beside this file (cars_<name>.txt); after a deliberate change, review the
// difference and copy the log a run leaves in the tests' output folder over
// the kept one.
#include "e2e/hud_count.h"
#include "kit/env.h"
#include "kit/picture.h"
#include "kit/play.h"
#include "kit/process.h"
#include "mkgame/game_art.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <future>
#include <string>
#include <utility>
#include <vector>

namespace cars_e2e_test {
namespace {

struct outcome : kit::scripted_run {
    std::vector<std::pair<int, kit::bmp>> round_shots; // the round's screenshots by frame
    std::string picture; // what the reviewed picture's search found missing; empty: it shows
};

bool reached(const outcome& o, const std::string& name)
{
    return o.calls.find("\t" + name + "\n") != std::string::npos;
}

struct car_run {
    int car;          // the car select's car number
    const char* name; // the car's name on the car select
    // The player's keys in the round and the screenshots the case looks at.
    // Ironhide and Nightshade stand on their start and fire at the frail
    // computer car as it comes by; Gale drives a little straight ahead first
    // (standing, it would be destroyed by the computer cars' specials) and
    // sets its strike off beside the computer car. The others turn a little left and
    // drive at it (it heads west, away from the start, as the computer
    // drivers steer at the aim point from their own place), so that they
    // meet it at their special's range; Grinder turns a little more and
    // drives on through it, its tornado running; Thunderjaw standing would be
    // destroyed by the computer cars' specials before the pause menu's keys.
    // Quarrel turns a little more and swings as it crosses the computer car's
    // way, so the arm comes down on it.
    const char* drive;
    std::vector<const char*> reached; // the game functions the special's effect runs
    int damage;                       // what the computer car's health first drops by (0: never)
    char count;                       // slot 0's count on the HUD after the fire
    void (*check)(const struct outcome&) = nullptr;
};

// The first frame of the trace at which a computer car's health falls, and
// by how much; {0, 0} when none ever does.
std::pair<size_t, int> first_hurt(const outcome& o)
{
    for (size_t f = 1; f < o.cars.size(); f++)
        for (size_t c = 1; c < o.cars[f].size() && c < o.cars[f - 1].size(); c++)
            if (o.cars[f][c].health < o.cars[f - 1][c].health)
                return {f, o.cars[f - 1][c].health - o.cars[f][c].health};
    return {0, 0};
}

void check_leap(const outcome& o);
void check_flame(const outcome& o);
void check_strike(const outcome& o);

const car_run RUNS[] = {
    {0, "Ironhide", "2540:G:5,2600:shot", {}, 0, '2'},
    {1, "Scorch", "2380:LEFT:30,2410:A:140,2555:G:5,2600:shot", {"weaponArcsDraw", "car_spin_hit", "car_damage"}, 10,
     '1'},
    {2, "Viper", "2380:LEFT:30,2410:A:140,2540:G:5,2600:shot",
     {"proj_fire_colored", "proj_steer", "weapon_apply_hit", "car_damage"}, 12, '1'},
    {3, "Bulwark", "2380:LEFT:30,2410:A:140,2525:G:5,2600:shot", {"proj_spawn_plain", "weapon_apply_hit", "car_damage"},
     40, '1'},
    {4, "Thunderjaw", "2380:LEFT:30,2410:A:140,2540:G:5,2590:shot",
     {"weaponHomingLeapUpdate", "lightFlickerStart", "car_damage"}, 20, '1', check_leap},
    {5, "Wasp", "2380:LEFT:30,2410:A:140,2525:G:5,2600:shot", 
     {"weaponFlameUpdate", "weapon_apply_hit", "car_damage"}, 1, '1', check_flame},
    {6, "Rook", "2380:LEFT:30,2410:A:140,2540:G:5,2600:shot",
     {"proj_fire_ghost", "proj_steer", "weapon_apply_hit", "car_damage"}, 12, '1'},
    {7, "Marauder", "2380:LEFT:30,2410:A:140,2525:G:5,2600:shot",
     {"proj_fire_type33", "proj_steer", "weapon_apply_hit", "car_damage"}, 10, '1'},
    {8, "Grinder", "2380:LEFT:38,2410:A:200,2540:G:5,2600:shot",
     {"weaponTornadoUpdate", "weapon_apply_hit", "car_damage"}, 4, '1'},
    {9, "Hex", "2380:LEFT:30,2410:A:140,2550:G:5,2600:shot",
     {"fx_freeze_burst", "car_spin_hit", "car_damage"}, 15, '1'},
    {10, "Quarrel", "2380:LEFT:40,2420:A:240,2565:G:5,2620:shot", {"weaponSlamSwingUpdate", "car_spin_out_by_object", "car_damage"}, 25, '1'},
    {11, "Gale", "2300:A:55,2540:G:5,2562:G:5,2600:shot", {"weaponShadowStrikeUpdate", "fx_explosion24", "areaDamage"}, 16,
     '1', check_strike},
    {12, "Warden", "2380:LEFT:30,2410:A:140,2525:G:5,2620:shot",
     {"proj_fire_type3d", "proj_steer", "weapon_apply_hit", "car_damage"}, 15, '1'},
    {13, "Nightshade", "2475:G:5,2600:shot",
     {"proj_fire_colored", "proj_fire_freeze", "proj_steer", "weapon_apply_hit", "car_damage"}, 20, '1'},
};

// Type 96's homing leap: the player's car itself flies (well above the
// ground) at the computer car.
void check_leap(const outcome& o)
{
    int top = 0;
    for (const std::vector<kit::car_state>& f : o.cars)
        top = std::max(top, f[0].z);
    EXPECT_GT(top, 100);
}

// Type 112's flame: the jet keeps hitting the computer car, one point a frame.
void check_flame(const outcome& o)
{
    const auto [at, amount] = first_hurt(o);
    ASSERT_GT(at, 0u);
    int run = 0;
    for (size_t f = at; f < o.cars.size() && o.cars[f][2].health == o.cars[f - 1][2].health - 1; f++)
        run++;
    EXPECT_GE(run, 5);
}

// Type 208's strike, set off beside the computer car, hurts the player's own
// car in its blast too (25 less a quarter of the distance in eighths).
void check_strike(const outcome& o)
{
    const auto [at, amount] = first_hurt(o);
    ASSERT_GT(at, 0u);
    EXPECT_EQ(o.cars[at - 1][0].health - o.cars[at][0].health, 9);
}

using e2e_hud::shows_count_digit;

// PELLVANE_CARS (a list of car numbers, e.g. "5,9") runs only those cars'
// rounds, for work on one of them; the suite runs every car. It is read
// before the kit clears the program's variables.
const std::string ONLY = std::getenv("PELLVANE_CARS") ? std::getenv("PELLVANE_CARS") : "";
// PELLVANE_CARS_KEEP (a folder) keeps each run's logs, traces, screenshots
// and calls there, for a look.
const std::string KEEP = std::getenv("PELLVANE_CARS_KEEP") ? std::getenv("PELLVANE_CARS_KEEP") : "";
bool selected(const car_run& r)
{
    return ONLY.empty() || ("," + ONLY + ",").find("," + std::to_string(r.car) + ",") != std::string::npos;
}

// The title, the single-player menu's second button (a single arena), the
// level select's level 1; on the car select (the hidden cars unlocked, so
// fourteen cars, the turntable starting on car 1) the arrows turn to the car
// the shorter way round, and Return accepts it. Then two opponents and the
// done button, the globe and the line-up; in the round the player's keys;
// the pause menu's leave page ends the round, and Escape on the title asks
// to quit.
std::string keys_for(const car_run& r)
{
    std::string k = "30:SPACE:30,400:RETURN:30,550:DOWN:30,620:RETURN:30,1200:RETURN:30";
    const int right = (r.car + 13) % 14, left = 14 - right;
    const char* arrow = right <= left ? "RIGHT" : "LEFT";
    for (int i = 0; i < std::min(right, left); i++)
        k += "," + std::to_string(1290 + 20 * i) + ":" + arrow + ":4";
    return k + ",1450:RETURN:30,1700:RETURN:30,1850:RETURN:30,2000:DOWN:30,2100:DOWN:30,2200:RETURN:30," + r.drive +
           ",2900:ESCAPE:10,2960:UP:10,3020:RETURN:10,3080:DOWN:10,3140:RETURN:10,3550:ESCAPE:20";
}

// Each car's reviewed picture of its round, by its hash (the screenshot the
// drive asks for after the fire). The chase view looks past the player's car
// at the computer car coming head on, so the shots, the flame and the arc
// lie behind the player's own car; reviewed at full size:
// - Ironhide (2600): the red car standing, both computer cars unharmed far
//   off ahead, "2 RIVALS LEFT", slot 0's count still 2;
// - Scorch (2600): the arc's pale zigzag from the orange car's roof back
//   past the camera, "1 RIVAL LEFT", slot 0's count 1;
// - Viper, Bulwark (2600), Warden (2620), driving: "1 RIVAL LEFT", the struck
//   computer car's debris in the air ahead, slot 0's count 1;
// - Rook, Marauder, Hex (2600), driving: "1 RIVAL LEFT", the blast's
//   fireballs at the car's nose or roof, debris above;
// - Nightshade (2600): the dark car standing, "1 RIVAL LEFT", the struck
//   computer car's debris small and far off ahead, slot 0's count 1;
// - Thunderjaw (2590), driving: the yellow car in its leap, tipped up over
//   the green computer car it comes down on, slot 0's count 1;
// - Wasp (2600): the purple car, the burnt computer car tipped up at its
//   nose with the flame's fire on it, debris round them, "1 RIVAL LEFT";
// - Grinder (2600), driving: the tornado: the brown car's funnel tipped on
//   its side, the green computer car it caught whirled up beside it, fire
//   and debris round both, "1 RIVAL LEFT";
// - Quarrel (2620), driving: the slam arm's yellow claw raised above the
//   dark red car, the green computer car just ahead to its right, "2 RIVALS
//   LEFT", slot 0's count 1;
// - Gale (2600), driving: the green car from behind, the strike's fireball
//   at its nose and debris round it, its own health bar shortened, "1 RIVAL
//   LEFT".
uint64_t reviewed_picture(int car)
{
    const std::pair<int, uint64_t> pictures[] = {
        {0, 0x77578050b2dd55f3}, {1, 0x6a8d090e2435cc25}, {2, 0x840b4034e800eae8},
        {3, 0x522c324777ce3a9f}, {4, 0x7f777831a9849cf6}, {5, 0xea3e28a7846e2a24},
        {6, 0x5323b5816881344d}, {7, 0xeab99fa5f920149e}, {8, 0x16facd744da8b4bc},
        {9, 0x7e13d4efaead367a}, {10, 0xe2b17f57a7ad07b1}, {11, 0xbd3fb01772d70c3e},
        {12, 0xb684ee4dc4d94393}, {13, 0x37905b9986dd7cd9},
    };
    for (const auto& [c, hash] : pictures)
        if (c == car)
            return hash;
    return 0;
}

// From the title into a round of level 1 with each car of the car select
// (the hidden two unlocked by their setting), in which the player's car fires
// its special at a computer car: the special's effect runs (its game
// functions reached, the computer car's health falls by the special's
// damage), slot 0's count on the HUD drops by the shot (type 32 gives it
// back), and the round frame by frame is the reviewed one.
TEST(CarRounds, EveryCarFiresItsSpecialFromTheTitle)
{
    const kit::test_env env;
    const kit::temp_dir game;
    ASSERT_TRUE(kit::synthetic_game(game.path));
    std::vector<kit::temp_dir> outs(std::size(RUNS));
    auto runs = kit::side_by_side(std::size(RUNS), [](size_t i) { return selected(RUNS[i]); }, [&](size_t i) {
        const car_run& r = RUNS[i];
        const kit::temp_dir& out = outs[i];
        outcome o;
        static_cast<kit::scripted_run&>(o) =
            kit::run_scripted(PELLVANE_BIN, game.path, out, keys_for(r), 500, {"KX5_UNLOCK_HIDDEN_CARS=1"}, 1100);
        const std::string& shots = o.shots;
        for (const std::string& n : kit::shot_files(shots)) {
            const int frame = std::atoi(std::filesystem::path(n).stem().string().c_str());
            if (frame >= 2550 && frame < 2900)
                o.round_shots.push_back({frame, kit::read_bmp(n)});
        }
        kit::keep_outputs(KEEP, std::to_string(r.car), out);
        o.picture = kit::find_pictures(shots, {{r.name, reviewed_picture(r.car)}}, std::string("cars_") + r.name);
        return o;
    });
    for (size_t i = 0; i < std::size(RUNS); i++) {
        const car_run& r = RUNS[i];
        if (!selected(r))
            continue;
        SCOPED_TRACE(r.name);
        const outcome o = runs[i].get();
        kit::expect_quit_by_the_title(o.run);
        ASSERT_GT(o.cars.size(), 200u);
        ASSERT_EQ(o.cars.front().size(), 3u);
        for (const char* f : r.reached)
            EXPECT_TRUE(reached(o, f)) << f;
        EXPECT_EQ(first_hurt(o).second, r.damage);
        ASSERT_FALSE(o.round_shots.empty());
        EXPECT_TRUE(shows_count_digit(o.round_shots.front().second, r.count));
        if (r.check)
            r.check(o);
        EXPECT_EQ(o.picture, "");
        const std::string name = "cars_" + std::string(r.name) + ".txt";
        EXPECT_GT(o.frames.size(), 200u);
        EXPECT_EQ(kit::compare_reviewed(o.frames, std::string(PELLVANE_E2E_DIR) + "/" + name, name), "");
    }
}

} // namespace
} // namespace cars_e2e_test
