// Computer cars fire their specials at the player, from process start: the
// program, unmodified, on the synthetic game's folder, from the title through
// the single-player menu's single arena (level 7, DEN), the car select and the
// opponent select, where the turntable is turned to the one computer car of
// the round; on the frame clock, headless, with a private home and scripted
// keys. The player's car stands on its start while the computer car comes at
// it from ahead and fires its special at it. The runs go side by side, one
// program per computer car. Each round's frame log is the reviewed one kept
// beside this file (specials_<name>.txt); after a deliberate change, review
// the difference and copy the log a run leaves in the tests' output folder
// over the kept one.
#include "kit/env.h"
#include "kit/picture.h"
#include "kit/play.h"
#include "kit/process.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <future>
#include <string>
#include <utility>
#include <vector>

namespace specials_e2e_test {
namespace {

struct outcome : kit::scripted_run {
    std::string picture; // what the reviewed picture's search found missing; empty: it shows
};

bool reached(const outcome& o, const std::string& name)
{
    return o.calls.find("\t" + name + "\n") != std::string::npos;
}

struct special_run {
    const char* name; // the computer car's name on the opponent select
    // The player's car: turns of the car select's turntable to the left
    // from its first car (Scorch); the opponent select leaves out the
    // player's own car. Below 0: the hidden cars unlocked, Nightshade taken.
    int car;
    int turns;        // right turns of the opponent select's turntable from its first car
    int shot;         // the script frame of the reviewed picture, just after the hit
    int pause;        // the script frame the pause menu opens to leave the round
    std::vector<const char*> reached; // the game functions the special's effect runs
    int damage;                       // what the player's health first drops by
    void (*check)(const struct outcome&) = nullptr;
    // The player's keys in the round, if its car does not just stand.
    const char* drive = nullptr;
};

// The first frame of the trace at which the player's health falls, and by
// how much; {0, 0} when it never does.
std::pair<size_t, int> first_hurt(const outcome& o)
{
    for (size_t f = 1; f < o.cars.size(); f++)
        if (!o.cars[f].empty() && !o.cars[f - 1].empty() && o.cars[f][0].health < o.cars[f - 1][0].health)
            return {f, o.cars[f - 1][0].health - o.cars[f][0].health};
    return {0, 0};
}

// The highest the player's car rises above its start in the frames from `from` on.
int rise_after(const outcome& o, size_t from, size_t frames)
{
    int top = 0;
    for (size_t f = from; f < o.cars.size() && f < from + frames; f++)
        top = std::max(top, o.cars[f][0].z - o.cars.front()[0].z);
    return top;
}

void check_lift(const outcome& o);
void check_burn(const outcome& o);
void check_thrown(const outcome& o);
void check_held(const outcome& o);

// A round ends lost as soon as the player's car is destroyed (the next
// round follows the result page), so each pause comes before that.
const special_run RUNS[] = {
    {"Thunderjaw", 0, 2, 4130, 4450, {"weaponHomingLeapUpdate", "car_damage"}, 20, check_thrown},
    {"Wasp", 0, 3, 4310, 4450, {"weaponFlameUpdate", "fx_flame5", "groundFiresUpdate", "car_damage"}, 2, check_burn},
    {"Rook", 0, 4, 4230, 4450, {"proj_fire_ghost", "proj_steer", "weapon_apply_hit", "car_damage"}, 12},
    {"Grinder", 0, 6, 3052, 4450, {"weaponTornadoUpdate", "weapon_apply_hit", "car_damage"}, 4, check_lift},
    {"Hex", 0, 7, 2884, 4450, {"fx_freeze_burst", "car_spin_hit", "car_damage"}, 15, check_thrown},
    {"Gale", 0, 9, 2808, 4450, {"weaponShadowStrikeUpdate", "fx_explosion24", "weapon_apply_hit", "car_damage"}, 25},
    // The player drives Ironhide; the turntable starts on Scorch. From afar
    // Scorch fires its level weapon (choice 1, a 7-point hit): the player's
    // car drives a little way toward it first, so that the two meet at the
    // arc's range.
    {"Scorch", 1, 0, 2856, 4100, {"weaponArcsDraw", "car_spin_hit", "car_damage"}, 10, nullptr, "2400:A:100"},
    {"Marauder", 0, 5, 3775, 4100, {"proj_fire_type33", "proj_steer", "weapon_apply_hit", "car_damage"}, 10},
    // The player drives Nightshade, lighter than Quarrel: the slam's claw
    // holds it and carries it up.
    {"Quarrel", -1, 9, 3288, 4100,
     {"weaponSlamSwingUpdate", "weaponSlamGrabUpdate", "carsys_slam_carry_target", "car_damage"}, 12, check_held},
};

// Type 160's tornado catches the player's car and whirls it up, well above
// the ground, after the blow.
void check_lift(const outcome& o)
{
    const size_t at = first_hurt(o).first;
    ASSERT_GT(at, 0u);
    EXPECT_GT(rise_after(o, at, 200), 100);
}

// Types 96 and 176 throw the player's car off the ground with their blow.
void check_thrown(const outcome& o)
{
    const size_t at = first_hurt(o).first;
    ASSERT_GT(at, 0u);
    EXPECT_GT(rise_after(o, at, 60), 20);
}

// Type 192's slam holds a lighter car: the swing strikes it for 12 (not the
// 25 of a car it cannot hold), and the claw lifts it well off the ground.
void check_held(const outcome& o)
{
    const size_t at = first_hurt(o).first;
    ASSERT_GT(at, 0u);
    EXPECT_GT(rise_after(o, at, 60), 100);
}

// Type 112's flame: the jet hits the player's car frame after frame and sets
// it alight; a burning car loses health on frames the jet does not strike.
// The computer car may turn the jet away and back, so the longest run of
// frames with a loss counts.
void check_burn(const outcome& o)
{
    const size_t at = first_hurt(o).first;
    ASSERT_GT(at, 0u);
    int run = 0, longest = 0;
    for (size_t f = at; f < o.cars.size(); f++) {
        run = o.cars[f][0].health < o.cars[f - 1][0].health ? run + 1 : 0;
        longest = std::max(longest, run);
    }
    EXPECT_GE(longest, 10);
}

// PELLVANE_SPECIALS (a list of names, e.g. "Hex,Wasp") runs only those
// rounds; PELLVANE_SPECIALS_KEEP (a folder) keeps each run's records there.
// Both are read before the kit clears the program's variables.
const std::string ONLY = std::getenv("PELLVANE_SPECIALS") ? std::getenv("PELLVANE_SPECIALS") : "";
const std::string KEEP = std::getenv("PELLVANE_SPECIALS_KEEP") ? std::getenv("PELLVANE_SPECIALS_KEEP") : "";
bool selected(const special_run& r)
{
    return ONLY.empty() || ("," + ONLY + ",").find("," + std::string(r.name) + ",") != std::string::npos;
}

// The title, the single-player menu's second button (a single arena), the
// level select turned to level 7; the car select's car of the round; on the
// opponent select the turntable turns right from its first car to the
// round's computer car, which is taken, and the done button ends the choice.
// Then the globe and the line-up; in the round the player's car stands (or
// drives the run's keys); a screenshot just after the hit; the pause menu's leave page ends the round,
// and Escape on the title asks to quit.
std::string keys_for(const special_run& r)
{
    std::string k = "30:SPACE:30,400:RETURN:30,550:DOWN:30,620:RETURN:30";
    for (int i = 0; i < 6; i++)
        k += "," + std::to_string(720 + 60 * i) + ":RIGHT:30";
    k += ",1200:RETURN:30";
    for (int i = 0; i < (r.car < 0 ? 2 : r.car); i++)
        k += "," + std::to_string(1300 + 30 * i) + ":LEFT:4";
    k += ",1450:RETURN:30";
    for (int i = 0; i < r.turns; i++)
        k += "," + std::to_string(1540 + 30 * i) + ":RIGHT:4";
    k += ",1900:RETURN:30,2000:DOWN:30,2100:DOWN:30,2200:RETURN:30," + std::to_string(r.shot) + ":shot";
    if (r.drive)
        k += "," + std::string(r.drive);
    const int p = r.pause;
    for (const auto& [after, step] : std::vector<std::pair<int, const char*>>{
             {0, ":ESCAPE:10"}, {60, ":UP:10"}, {120, ":RETURN:10"}, {180, ":DOWN:10"}, {240, ":RETURN:10"}, {650, ":ESCAPE:20"}})
        k += "," + std::to_string(p + after) + step;
    return k;
}

// Each round's reviewed picture, by its hash (the screenshot at the hit);
// the chase view looks past the player's car at the computer car coming at it
// from ahead. Reviewed at full size:
// - Thunderjaw (4130): the yellow car come down out of its leap across the
//   view, right in front of the camera, the player's health bar empty;
// - Wasp (4310): the player's car set alight, the flame's red sprite on its
//   back, debris scattered round it, the health bar shortened;
// - Rook (4230): the player's car as the ghost shot strikes it, the view
//   pulled back behind the car, the shot's thin white trail under it, the
//   health bar almost gone;
// - Grinder (3052): the tornado: the player's car whirled up on its side
//   beside the brown car, debris round them;
// - Hex (2884): the freeze burst's shards round the player's car, a spark
//   below it, the health bar shortened;
// - Gale (2808): the strike's blast on the player's car, its fireball and
//   debris over the roof, the health bar shortened;
// - Scorch (2856): the weapon arc, a white zigzag from the orange car close
//   in front of the camera to the player's red car (Ironhide);
// - Marauder (3775): the returning shot's blast at the side of the
//   player's orange car beyond the teal one, the shot's grey block above it;
// - Quarrel (3288): the dark red car's yellow claw holding the player's
//   dark car (Nightshade) tipped up, shards round it.
uint64_t reviewed_picture(const char* name)
{
    const std::pair<const char*, uint64_t> pictures[] = {
        {"Thunderjaw", 0x172723a951ce168c}, {"Wasp", 0x0022f1f6cbceca4d}, {"Rook", 0x85286ef28b88fbf1},
        {"Grinder", 0xba5761282f0d1039},    {"Hex", 0x231ef03c28850987},  {"Gale", 0x0a5cfce8d791e3ae},
        {"Scorch", 0x06a12cb90092c77d},     {"Marauder", 0x02547ab43dfdf9fd}, {"Quarrel", 0xa732da0f30c978f5},
    };
    for (const auto& [n, hash] : pictures)
        if (std::string(n) == name)
            return hash;
    return 0;
}

// From the title into a round of DEN against one computer car of each kind,
// which fires its special at the player's standing car: the special's effect
// runs (its game functions reached, the player's health falls first by the
// special's damage, the effect's own mark on the car), and the round frame by
// frame is the reviewed one.
TEST(SpecialRounds, ComputerCarsFireTheirSpecialsAtThePlayer)
{
    const kit::test_env env;
    const kit::temp_dir game;
    ASSERT_TRUE(kit::synthetic_game(game.path));
    std::vector<kit::temp_dir> outs(std::size(RUNS));
    auto runs = kit::side_by_side(std::size(RUNS), [](size_t i) { return selected(RUNS[i]); }, [&](size_t i) {
        const special_run& r = RUNS[i];
        const kit::temp_dir& out = outs[i];
        outcome o;
        static_cast<kit::scripted_run&>(o) =
            kit::run_scripted(PELLVANE_BIN, game.path, out, keys_for(r), 100000,
                              r.car < 0 ? std::vector<std::string>{"KX5_UNLOCK_HIDDEN_CARS=1"}
                                        : std::vector<std::string>{},
                              1100);
        kit::keep_outputs(KEEP, r.name, out);
        o.picture =
            kit::find_pictures(o.shots, {{r.name, reviewed_picture(r.name)}}, std::string("specials_") + r.name);
        return o;
    });
    for (size_t i = 0; i < std::size(RUNS); i++) {
        const special_run& r = RUNS[i];
        if (!selected(r))
            continue;
        SCOPED_TRACE(r.name);
        const outcome o = runs[i].get();
        kit::expect_quit_by_the_title(o.run);
        ASSERT_GT(o.cars.size(), 200u);
        ASSERT_EQ(o.cars.front().size(), 2u);
        for (const char* f : r.reached)
            EXPECT_TRUE(reached(o, f)) << f;
        EXPECT_EQ(first_hurt(o).second, r.damage);
        if (r.check)
            r.check(o);
        EXPECT_EQ(o.picture, "");
        const std::string name = "specials_" + std::string(r.name) + ".txt";
        EXPECT_EQ(kit::compare_reviewed(o.frames, std::string(PELLVANE_E2E_DIR) + "/" + name, name), "");
    }
}

} // namespace
} // namespace specials_e2e_test
