// Every pickup kind and the weapons of every slot in play from process
// start: the program, unmodified, on the synthetic game's folder, from the
// title through the single-player menu's single arena to level 4 (LAVA,
// whose model holds the armoury: a pickup of every kind the other levels
// lack behind the player's start, and the weapons' models) and the car
// select's first car, into a round against two computer cars, on the frame clock, headless, with a private
// home and scripted keys. The runs go side by side. Each round's frame log
// (picture, random state, cars' poses and health, frame by frame) is the
// reviewed one kept beside this file (pickups_<name>.txt); after a deliberate
// change, review the difference and copy the log a run leaves in the tests'
// output folder over the kept one.
#include "e2e/hud_count.h"
#include "kit/env.h"
#include "kit/picture.h"
#include "kit/play.h"
#include "kit/process.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <future>
#include <map>
#include <string>
#include <utility>
#include <vector>

namespace pickups_e2e_test {
namespace {

struct outcome : kit::scripted_run {
    std::map<int, kit::bmp> round_shots; // the round's screenshots by frame
};

bool reached(const outcome& o, const std::string& name)
{
    return o.calls.find("\t" + name + "\n") != std::string::npos;
}

struct armoury_run {
    const char* name;
    // The player's keys in the round, from frame 2700 on: the car reverses
    // from its start (steering off the start's line for some), fires slot 5
    // once past the start's own pickups so that its full weapons take one
    // more round, takes the armoury's pickup on its way, stops, and steps
    // and fires its weapons; screenshots show the HUD.
    const char* drive;
    std::vector<const char*> reached; // the game functions the round must run
    // The selected weapon's count (its last digit) on the HUD at a
    // screenshot's frame.
    std::vector<std::pair<int, char>> counts;
    void (*check)(const struct outcome&) = nullptr;
};

void check_drop(const outcome& o);

// Every run: Q (slot 5), then reverse; G at the frame given fires slot 5's
// lobbed shot (kind 15: its trail, its steering).
#define REVERSE "2710:Q:5,2700:X:105,2805:Z:60,"
const armoury_run RUNS[] = {
    // On the start's line: the reserve (430), the remote drop (406: slot 3
    // holds 1), laid (G) and set off (G) under the car, which its blast
    // throws up and hurts by 25.
    {"drop",
     "2710:Q:5,2700:X:115,2815:Z:60,2785:G:5,2880:shot,2900:Q:5,2920:shot,2940:G:5,2960:shot,3000:G:5,3005:shot,"
     "3010:shot,3020:shot,3100:X:60,3160:Z:40,3200:shot",
     {"pickupCollect", "proj_fire_type0f", "proj_trail_start", "weaponDropPlace", "areaDamage", "car_damage"},
     {{2880, '2'}, {2921, '1'}},
     check_drop},
    // Steering right half a second: slot 4's refill (404); slot 0 fired, then
    // slot 4 selected with its one round.
    {"ammo4", REVERSE "2700:RIGHT:30,2752:G:5,2880:shot,2900:G:5,2906:shot,2921:shot,2940:Q:5,2961:shot,2980:G:5,3002:shot",
     {"pickupCollect", "proj_fire_type0f", "proj_trail_start"},
     {{2880, '2'}, {2921, '1'}, {2961, '1'}}},
    // Steering left half a second, firing later: slot 5's refill (411) after
    // its shot, which strikes the computer car ahead (a shot at the other
    // would end the round won).
    {"ammo5", REVERSE "2700:LEFT:30,2792:G:5,2880:shot,2900:Q:5,2921:shot",
     {"pickupCollect", "proj_fire_type0f", "proj_trail_start"},
     {{2880, '1'}, {2921, '1'}}},
    // Steering right three quarters of a second: slot 6's refill (413); then
    // the homing shot of slot 2, which strikes a computer car.
    {"ammo6", REVERSE "2700:RIGHT:45,2752:G:5,2880:shot,2900:Q:5,2921:shot,2940:G:5,2950:shot,2961:shot,3002:shot",
     {"pickupCollect", "proj_fire_type0f", "proj_fire_homing", "proj_steer", "weapon_apply_hit"},
     {{2880, '1'}, {2921, '1'}, {2961, '0'}}},
    // Steering left three quarters of a second: slot 7's refill (419).
    {"ammo7", REVERSE "2700:LEFT:45,2752:G:5,2880:shot,2900:Q:5,2921:shot,2940:G:5,2950:shot,2961:shot",
     {"pickupCollect", "proj_fire_type0f", "proj_fire_homing"},
     {{2880, '1'}, {2921, '1'}, {2961, '0'}}},
};
#undef REVERSE

// The remote drop set off under the player's car: its health falls by the
// blast's 25 (a quarter of the distance in eighths off 25, the car on the
// drop), the largest fall of the round (the computer cars' shots before it
// take less), and the blast throws it up.
// Then the car reverses over the repair (417), which gives it its whole
// health back (its base, 100).
void check_drop(const outcome& o)
{
    int drop = 0, top = 0;
    size_t at = 0;
    for (size_t f = 1; f < o.cars.size(); f++) {
        if (o.cars[f - 1][0].health - o.cars[f][0].health > drop) {
            drop = o.cars[f - 1][0].health - o.cars[f][0].health;
            at = f;
        }
    }
    EXPECT_EQ(drop, 25);
    ASSERT_GT(at, 0u);
    for (size_t f = at; f < o.cars.size() && f < at + 60; f++)
        top = std::max(top, o.cars[f][0].z);
    EXPECT_GT(top, 300);
    EXPECT_EQ(o.cars.back()[0].health, 100);
}

// PELLVANE_PICKUPS_KEEP (a folder) keeps each run's logs, traces, screenshots
// and calls there, for a look. It is read before the kit clears the
// program's variables.
const std::string KEEP = std::getenv("PELLVANE_PICKUPS_KEEP") ? std::getenv("PELLVANE_PICKUPS_KEEP") : "";

// The title, the single-player menu's second button (a single arena), the
// level select's carousel turned three times to level 4; the car select's
// first car, two opponents and the done button, the globe and the line-up;
// in the round the player's keys; the pause menu's leave page ends the
// round, and Escape on the title asks to quit.
std::string keys_for(const armoury_run& r, int pause)
{
    std::string k = "30:SPACE:30,400:RETURN:30,550:DOWN:30,620:RETURN:30";
    for (int i = 0; i < 3; i++)
        k += "," + std::to_string(720 + 60 * i) + ":RIGHT:30";
    k += ",1200:RETURN:30,1450:RETURN:30,1700:RETURN:30,1850:RETURN:30,2000:DOWN:30,2100:DOWN:30,2200:RETURN:30," +
         std::string(r.drive);
    for (const auto& [after, step] : std::vector<std::pair<int, const char*>>{
             {0, ":ESCAPE:10"}, {60, ":UP:10"}, {120, ":RETURN:10"}, {180, ":DOWN:10"}, {240, ":RETURN:10"}, {650, ":ESCAPE:20"}})
        k += "," + std::to_string(pause + after) + step;
    return k;
}

constexpr int PAUSE = 3400;

TEST(PickupRounds, EveryPickupIsTakenAndEveryWeaponFiredFromTheTitle)
{
    const kit::test_env env;
    const kit::temp_dir game;
    ASSERT_TRUE(kit::synthetic_game(game.path));
    std::vector<kit::temp_dir> outs(std::size(RUNS));
    auto runs = kit::side_by_side(std::size(RUNS), [](size_t) { return true; }, [&](size_t i) {
        const armoury_run& r = RUNS[i];
        const kit::temp_dir& out = outs[i];
        outcome o;
        static_cast<kit::scripted_run&>(o) = kit::run_scripted(PELLVANE_BIN, game.path, out, keys_for(r, PAUSE),
                                                               100000, {}, 1100);
        for (const std::string& n : kit::shot_files(o.shots)) {
            const int frame = std::atoi(std::filesystem::path(n).stem().string().c_str());
            o.round_shots.emplace(frame, kit::read_bmp(n));
        }
        kit::keep_outputs(KEEP, r.name, out);
        return o;
    });
    for (size_t i = 0; i < std::size(RUNS); i++) {
        const armoury_run& r = RUNS[i];
        SCOPED_TRACE(r.name);
        const outcome o = runs[i].get();
        kit::expect_quit_by_the_title(o.run);
        ASSERT_GT(o.cars.size(), 200u);
        ASSERT_EQ(o.cars.front().size(), 3u);
        for (const char* f : r.reached)
            EXPECT_TRUE(reached(o, f)) << f;
        for (const auto& [frame, digit] : r.counts) {
            const auto shot = o.round_shots.lower_bound(frame);
            ASSERT_NE(shot, o.round_shots.end()) << frame;
            EXPECT_TRUE(e2e_hud::shows_count_digit(shot->second, digit)) << frame << " " << digit;
        }
        if (r.check)
            r.check(o);
        const std::string name = "pickups_" + std::string(r.name) + ".txt";
        EXPECT_EQ(kit::compare_reviewed(o.frames, std::string(PELLVANE_E2E_DIR) + "/" + name, name), "");
    }
}

} // namespace
} // namespace pickups_e2e_test
