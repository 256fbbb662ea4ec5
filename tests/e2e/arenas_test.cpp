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

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <future>
#include <utility>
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
    // The player's keys in the round (from frame 2700 on, HKONG's from the
    // round's start at about 2230, before the pause menu), which drive the
    // car through the arena's features.
    const char* drive = "2700:A:400,3000:RIGHT:40";
    // What the round shows of the arena's own behaviour; none: the round only.
    void (*check)(const outcome&) = nullptr;
    int pause = 3400; // the frame the pause menu opens to leave the round
};
void check_lava(const outcome& o);
void check_den(const outcome& o);
void check_cyb(const outcome& o);
void check_roof(const outcome& o);

void check_dish(const outcome& o);
// DISH: the guns fire a short burst at the burning object ahead (long enough
// to set it alight, short of the frail computer cars beyond it); the car
// drives over the remote drop, stops on the bowl short of landmark 1, steps
// the weapons to the drop (Q twice: slots 5, then 3), lays it and sets it off.
constexpr const char* DISH_DRIVE = "2700:F:10,2730:A:55,2790:Z:40,2840:Q:5,2855:Q:5,2870:G:5,2930:G:5";
void check_paris(const outcome& o);
// PARIS: the car (its weapons filled with remote drops on its start) turns
// left round to the tower's foot and stops there, lays a drop and sets it off.
constexpr const char* PARIS_DRIVE = "2700:A:200,2710:LEFT:50,2940:Q:5,2955:Q:5,2970:G:5,3030:G:5";
void check_swamp(const outcome& o);
// HKONG: the guns fire from the round's start; once the yellow tram has
// thrown the car off its lane, the car turns round after it and runs into it
// on its arc; thrown aside again, it turns right back toward the tram and its
// guns bring it down. It fires the lobbed missile (Q: slot 5, G), which, with
// no car ahead to steer for, climbs and starts a ground fire where its flight
// ends; a screenshot just after the tram's end.
constexpr const char* HKONG_DRIVE =
    "2230:F:1150,2400:A:1000,2400:RIGHT:80,2500:Q:5,2520:G:5,2530:RIGHT:80,2610:shot";
void check_sroof(const outcome& o);
// SROOF: the guns fire while the car stands on its start and destroy the
// computer car that comes at it from the west (its special would wreck the
// standing car first); the car drives to the south wall, turns along it
// toward the target of pool slot 17, brakes and stands 400 short of it,
// fires the lobbed missile (Q: slot 5, G), which strikes the target before
// it can climb over it and starts a ground fire at its foot; once the fire
// burns, the car drives on through it.
constexpr const char* SROOF_DRIVE =
    "2300:F:350,2700:A:180,2880:Z:70,2960:Q:5,2980:G:5,3040:A:300,3060:shot,3075:shot";
// ROOF: the car drives out of warp 0's exit past the slot-1 actor, brakes
// and stands, its guns firing along its way at the level event's targets
// (the first in front of the second) until both stages have ended.
constexpr const char* ROOF_DRIVE = "2700:A:240,2940:Z:60,2900:F:760";
// DEN: the guns fire from just before warp 0 on, late enough that they
// still bring the target down when the car reaches it; out of its exit the
// car runs into player 1's target and shoots it down.
constexpr const char* DEN_DRIVE = "2700:A:600,2860:F:500";

void check_fwy(const outcome& o);
// FWY: the car turns west of north-west and coasts into warp 0's gate; at its
// exit it stands and fires at the timed event's target ahead, its guns until
// the event's finale has left its wreck and its missile (Q: slot 5, G), which
// leaves its full weapons room for the remote drop. It drives through the
// target's place and over the drop, turns left along the west wall to the
// south-west corner, where the kind-b landmarks stand, steps the weapons to
// the drop (Q: slot 3), lays it and sets it off.
constexpr const char* FWY_DRIVE = "2700:A:190,2752:LEFT:25,2950:F:250,3000:Q:5,3020:G:5,3250:A:150,3330:LEFT:70,"
                                  "3520:A:45,3600:Q:5,3630:G:5,3690:G:5";

const arena_run RUNS[] = {
    {1, "FWY", 104, 88, 72, nullptr, FWY_DRIVE, check_fwy, 4300},
    {2, "DISH", 100, 100, 93, nullptr, DISH_DRIVE, check_dish},
    {3, "PARIS", 80, 105, 110, nullptr, PARIS_DRIVE, check_paris},
    {4, "LAVA", 60, 45, 20, nullptr, "2700:A:400", check_lava},
    {5, "ROOF", 0, 0, 0, nullptr, ROOF_DRIVE, check_roof, 3700},
    {6, "ICE", 0, 61, 72, nullptr, "2700:A:50,2760:Z:60", check_ice},
    {7, "DEN", 143, 111, 80, nullptr, DEN_DRIVE, check_den},
    {8, "HKONG", 50, 60, 65, nullptr, HKONG_DRIVE, check_hkong},
    {10, "SWAMP", 106, 180, 218, "SWAMP", "2700:A:400,3000:RIGHT:40", check_swamp},
    {11, "CYB", 110, 110, 100, "CYB", "2700:A:400", check_cyb},
    {12, "SROOF", 0, 20, 0, "SKY", SROOF_DRIVE, check_sroof},
};

// PELLVANE_ARENAS (a list of stems, e.g. "LAVA,ROOF") runs only those
// arenas' rounds, for work on one of them; the suite runs every arena. It is
// read before the kit clears the program's variables.
const std::string ONLY = std::getenv("PELLVANE_ARENAS") ? std::getenv("PELLVANE_ARENAS") : "";
// PELLVANE_ARENAS_KEEP (a folder) keeps each run's logs, traces, screenshots
// and calls there, for a look.
const std::string KEEP = std::getenv("PELLVANE_ARENAS_KEEP") ? std::getenv("PELLVANE_ARENAS_KEEP") : "";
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
    k += ",1450:RETURN:30,1700:RETURN:30,1850:RETURN:30,2000:DOWN:30,2100:DOWN:30,2200:RETURN:30," + std::string(r.drive);
    const int p = r.pause;
    for (const auto& [after, step] : std::vector<std::pair<int, const char*>>{
             {0, ":ESCAPE:10"}, {60, ":UP:10"}, {120, ":RETURN:10"}, {180, ":DOWN:10"}, {240, ":RETURN:10"}, {650, ":ESCAPE:20"}})
        k += "," + std::to_string(p + after) + step;
    return k;
}

struct outcome : kit::scripted_run {
    int fog_shots = 0; // screenshots of the round under the level's fog with its radar
    std::vector<std::pair<int, kit::bmp>> round_shots; // the round's screenshots by frame, from 2700 on
    std::string picture; // what the reviewed picture's search found missing; empty: it shows
};

// Whether the run reached the game function of that name.
bool reached(const outcome& o, const std::string& name)
{
    return o.calls.find("\t" + name + "\n") != std::string::npos;
}

// The pixels of a screenshot whose colour passes a test, in the columns
// from `left` up to `right`.
template <class Colour> int pixels(const kit::bmp& b, Colour is, int left = 0, int right = 1 << 30)
{
    int n = 0;
    for (int y = 0; y < b.height; y++)
        for (int x = std::max(left, 0); x < b.width && x < right; x++)
            n += is(b.rgb(x, y) >> 16, b.rgb(x, y) >> 8 & 255, b.rgb(x, y) & 255) ? 1 : 0;
    return n;
}

// DISH (level 2, event type 2): the guns' hit on the volume round the
// burning object lights it, and it burns, collapses and is gone (its magenta
// pillar in view ahead of the standing car before, not after); the remote
// drop's blast beside landmark 1 breaks it (its section disabled, its
// pieces thrown as debris and gone from view).
void check_dish(const outcome& o)
{
    for (const char* f : {"burn_countdown", "burn_update", "landmark_a_blast", "landmark_a_update",
                          "carsys_world_section_disable", "debrisBurstAt", "screen_flash_start", "weaponDropPlace"})
        EXPECT_TRUE(reached(o, f)) << f;
    auto pillar = [](uint32_t r, uint32_t g, uint32_t b) { return r > 150 && g < 40 && b > 150; };
    auto stone = [](uint32_t r, uint32_t g, uint32_t b) { return r < 60 && g > 150 && b > 150; };
    // The standing car keeps the pillar in the middle columns of the view; a
    // computer car's magenta shot crossing the view's edge is not the pillar.
    const int left = 240, right = 400;
    int pillar_before = 0, pillar_after = -1, stone_before = 0, stone_after = -1;
    for (const auto& [frame, shot] : o.round_shots) {
        if (frame <= 2800)
            pillar_before = std::max(pillar_before, pixels(shot, pillar, left, right));
        if (frame >= 3300)
            pillar_after = std::max(pillar_after, pixels(shot, pillar, left, right));
        if (frame >= 2800 && frame <= 2900)
            stone_before = std::max(stone_before, pixels(shot, stone));
        if (frame >= 3300)
            stone_after = std::max(stone_after, pixels(shot, stone));
    }
    EXPECT_GT(pillar_before, 100);
    EXPECT_EQ(pillar_after, 0);
    EXPECT_GT(stone_before, 300);
    EXPECT_GE(stone_after, 0);
    EXPECT_LT(3 * stone_after, stone_before);
}

// PARIS (level 3, event type 3): the remote drop set off within 1199 of the
// tower's pivot (0, -6144) starts its fall; the mount tilts until it lies
// flat, which changes the arena's surfaces and the computer cars' route.
void check_paris(const outcome& o)
{
    for (const char* f : {"mount_set", "landmarkTowerReset", "weaponDropPlace", "landmark_tower_start_fall",
                          "mount_update", "debrisBurstAt", "carsys_landmark_tower_fallen_surfaces",
                          "aiRoutePatchLandmarkTower", "screen_flash_start"})
        EXPECT_TRUE(reached(o, f)) << f;
    bool at_foot = false;
    for (const std::vector<kit::car_state>& f : o.cars)
        at_foot = at_foot || (std::abs(f[0].x) < 1199 && std::abs(f[0].y + 6144) < 1199);
    EXPECT_TRUE(at_foot);
}

// SWAMP (level 10): the player's car starts on water (ground kind 3): it
// splashes (a pooled splash, kind 683, placed and stepped to its yellow-green
// splash) and rides on a pooled wake (kind 681), both in view behind it.
void check_swamp(const outcome& o)
{
    for (const char* f : {"fxRegisterSplashObject", "fx_splash_at", "fxPoolObjectRegister", "fxPoolObjectFree"})
        EXPECT_TRUE(reached(o, f)) << f;
    auto splash = [](uint32_t r, uint32_t g, uint32_t b) { return r > 120 && g > 200 && b < 60; };
    auto wake = [](uint32_t r, uint32_t g, uint32_t b) { return r > 190 && g > 200 && b > 220; };
    ASSERT_FALSE(o.round_shots.empty());
    const kit::bmp& first = o.round_shots.front().second;
    EXPECT_GT(pixels(first, splash), 2000);
    EXPECT_GT(pixels(first, wake), 2000);
}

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
    // shaking drives the floor by random steps, held between 4752 and 4920;
    // the car rose above 4900 and sank again by 60 or more before it went.
    int32_t high = 0;
    size_t top = fall;
    for (size_t f = fall - 240; f < fall; f++) {
        EXPECT_EQ(ice_section_at(cars[f][0].x, cars[f][0].y), section) << f;
        if (f < fall - 60 && cars[f][0].z > high) {
            high = cars[f][0].z;
            top = f;
        }
    }
    int32_t low = 99999;
    for (size_t f = top; f < fall - 20; f++)
        low = std::min(low, cars[f][0].z);
    EXPECT_GE(high, 4900) << "shaken up";
    EXPECT_LE(low, high - 60) << "and down";
    bool lost = false;
    for (size_t f = fall; f < cars.size(); f++) {
        EXPECT_EQ(cars[f][0].x, at.x) << f;
        EXPECT_EQ(cars[f][0].y, at.y) << f;
        lost = lost || (cars[f][0].z < 80 && cars[f][0].health == -1);
    }
    EXPECT_TRUE(lost) << "the player's car sank and was lost";
    for (const char* fn : {"worldCollapseRegister", "worldCollapseUpdate", "worldSet502f5c", "zone_tiles_raise",
                           "zone_tiles_set", "area_nodes_remove", "ai_reroute_zone", "fx_pooled_blast",
                           "fxRegisterBlastObject"})
        EXPECT_NE(o.calls.find(std::string("\t") + fn + "\n"), std::string::npos) << fn;
    // The collapse's pooled blasts are placed and stepped to their fireball:
    // its white core is in view while the first group falls.
    auto core = [](uint32_t r, uint32_t g, uint32_t b) { return r > 240 && g > 230 && b > 180 && b < 225; };
    int cores = 0;
    for (const auto& [frame, shot] : o.round_shots)
        cores = std::max(cores, pixels(shot, core));
    EXPECT_GT(cores, 5000) << "no pooled blast in view";
}

// HKONG: the player starts on track vehicle 0's first straight (x = -11584,
// inside zone 10, which has moving surfaces, so the vehicles are shown) and
// stands there; the vehicle comes along its lane from its start 1400 behind
// and runs into the car, which takes damage and is thrown off the lane before
// the player drives (the guns fire from the start). The calls show the vehicles attached to their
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
    // The car's blows and the guns' hits on the tram (target 506, the level's
    // target 4) take its 25 hit points: it is destroyed, hidden and its moving
    // surface sent out of the arena. The lobbed missile's end starts a ground
    // fire.
    for (const char* fn : {"trackVehicleDestroy", "trackVehicleSurfaceSet", "proj_fire_type0f", "ground_fire_spawn"})
        EXPECT_TRUE(reached(o, fn)) << fn;
    // The car's damage makes its light flicker for some frames.
    for (const char* fn : {"lightFlickerStart", "light_flicker_tick"})
        EXPECT_TRUE(reached(o, fn)) << fn;
}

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
    for (const char* f : {"worldWarpStart", "worldWarpsUpdate", "worldWarpObjectsCreate", "fxObject4BPlace",
                          "fxRegisterObject4B"})
        EXPECT_NE(o.calls.find(f), std::string::npos) << f;
    // Where the car first stands on burning ground the next kind-B object is
    // placed and stepped to its yellow tongues of flame, round the car.
    auto flame = [](uint32_t r, uint32_t g, uint32_t b) { return r > 220 && g > 190 && b < 90; };
    int before = 0, after = 0;
    for (const auto& [frame, shot] : o.round_shots)
        (frame < 2900 ? before : after) = std::max(frame < 2900 ? before : after, pixels(shot, flame));
    EXPECT_LT(before, 1000);
    EXPECT_GT(after, 5000) << "no kind-B effect in view on the lava";
}

// FWY (level 1, event type 1): the player's way from its start, turned west
// of north-west, meets warp 0's gate (2300, 7147), and the car comes out at
// its exit (1500, 900) near the south-west corner. It stands there, its guns
// firing at the timed event's target (kind 508, blue) 700 units ahead
// (819, 1063), then drives through the target's place to the west wall. The
// event plays its show at its own place far past the walls (its opening
// smoke, its finale's flash and debris); the target's destruction stands
// it up again and only the finale steps it to its wreck, so the car gets
// through only once the finale has run, and the blue target is gone from
// view for good. The kind-b landmarks' pieces (green pillars beyond) are
// registered and marked at the level's set-up. The remote drop laid within
// 800 of their place (0, -42) and set off under the car throws it up and
// breaks both landmarks: their world section is disabled, their pillars fly
// as debris and no longer stand in view of the car standing there.
void check_fwy(const outcome& o)
{
    const size_t out = warped(o, 2300, 7147, 1500, 900);
    ASSERT_GT(out, 0u) << "the player's car is not carried from the gate to the exit";
    size_t stood = 0, through = 0;
    for (size_t f = out; f < o.cars.size(); f++) {
        const kit::car_state& c = o.cars[f][0];
        stood += c.x == 1500 && c.y == 900 && c.speed == 0;
        if (!through && std::abs(c.x - 819) < 100 && std::abs(c.y - 1063) < 100)
            through = f;
    }
    EXPECT_GT(stood, 90u) << "the car does not stand at the exit while its guns fire";
    EXPECT_GT(through, out) << "the car does not get through the target's place";
    for (const char* f : {"worldWarpStart", "worldWarpsUpdate", "worldWarpObjectsCreate", "targetTimedEventInit",
                          "targetDamage", "event_vehicle_destroyed_fx", "fx_smoke_a8", "screen_flash_start",
                          "debrisBurstAt", "landmark_b_add", "landmark_b_mark", "pickupCollect", "weaponDropPlace",
                          "landmark_b_blast", "landmark_b_update", "carsys_world_section_disable"})
        EXPECT_TRUE(reached(o, f)) << f;
    auto target = [](uint32_t r, uint32_t g, uint32_t b) { return b > 140 && r < 50 && g < 50; };
    int before = 0, after = -1;
    for (const auto& [frame, shot] : o.round_shots) {
        if (frame >= 3000 && frame <= 3200)
            before = std::max(before, pixels(shot, target));
        if (frame >= 3700 && frame <= 3800)
            after = std::max(after, pixels(shot, target));
    }
    EXPECT_GT(before, 1000) << "the target is not in view from the exit";
    EXPECT_EQ(after, 0) << "the target stands after its event";
    bool thrown = false;
    for (size_t f = through; f < o.cars.size(); f++) {
        const kit::car_state& c = o.cars[f][0];
        thrown = thrown || (std::abs(c.x) < 800 && std::abs(c.y + 42) < 800 && c.z > 300);
    }
    EXPECT_TRUE(thrown) << "no drop set off under the car beside the landmarks";
    auto pillar = [](uint32_t r, uint32_t g, uint32_t b) { return r < 100 && g > 200 && b > 120 && b < 200; };
    int standing = 0, fallen = -1;
    for (const auto& [frame, shot] : o.round_shots) {
        if (frame >= 3600 && frame <= 3700)
            standing = std::max(standing, pixels(shot, pillar));
        if (frame >= 4100 && frame <= 4300)
            fallen = std::max(fallen, pixels(shot, pillar));
    }
    EXPECT_GT(standing, 5000) << "the pillars are not in view before the blast";
    EXPECT_EQ(fallen, 0) << "the pillars stand after the blast";
}

// DEN (level 7): the player's way from its start meets warp 0's gate
// (6820, 3500), and the car comes out at its exit (4000, -3000). Beyond it
// stands player 1's target (3610, -1551), which the guns shoot down: its
// player event runs (the screen flash, its debris burst, the world sections
// it closes), and the car that ran into it and was thrown back drives on
// through its place once the event's finale has left only its wreck.
void check_den(const outcome& o)
{
    const size_t out = warped(o, 6820, 3500, 4000, -3000);
    ASSERT_GT(out, 0u) << "the player's car is not carried from the gate to the exit";
    size_t thrown = 0;
    for (size_t f = out + 1; f < o.cars.size() && !thrown; f++) {
        const kit::car_state &was = o.cars[f - 1][0], &is = o.cars[f][0];
        if (std::abs(is.x - 3610) < 250 && std::abs(is.y + 1551) < 250 && was.speed - is.speed > 1000)
            thrown = f;
    }
    ASSERT_GT(thrown, 0u) << "the car does not run into player 1's target";
    bool through = false;
    for (size_t f = thrown; f < o.cars.size(); f++)
        through = through || (std::abs(o.cars[f][0].x - 3610) < 200 && o.cars[f][0].y > -1551);
    EXPECT_TRUE(through) << "the target's box stays after its event";
    for (const char* f : {"worldWarpStart", "worldWarpsUpdate", "worldWarpObjectsCreate", "targetPlayerEventInit",
                          "targetDamage", "targetPlayerEventsUpdate", "screen_flash_start", "debrisBurstAt",
                          "carsys_world_section_disable"})
        EXPECT_TRUE(reached(o, f)) << f;
}

// SROOF (level 12): the player's car, turned along the south wall, drives
// through the place of the kind-500 target at pool slot 17 (700, 66), which
// no computer car's ring comes near; the missile's strike has destroyed it
// (the smoke of a kind-500 target, its pieces thrown as debris).
void check_sroof(const outcome& o)
{
    bool through = false;
    for (const std::vector<kit::car_state>& f : o.cars)
        through = through || (std::abs(f[0].x - 700) < 80 && std::abs(f[0].y - 66) < 80);
    EXPECT_TRUE(through) << "the player's car does not pass the target";
    for (const char* f : {"targetRegister", "targetDamage", "fx_smoke_b5", "targetGetLevelObject", "debrisBurstAt"})
        EXPECT_TRUE(reached(o, f)) << f;
    // The missile strikes the target and starts a ground fire at its foot;
    // the car driving through it catches fire and burns for 300 ticks (about
    // 100 frames here), a point of health at a time, never below 5.
    for (const char* f : {"proj_fire_type0f", "ground_fire_spawn", "fx_flame5"})
        EXPECT_TRUE(reached(o, f)) << f;
    size_t caught = 0;
    for (size_t f = 1; f < o.cars.size() && !caught; f++)
        if (o.cars[f][0].health == o.cars[f - 1][0].health - 1 && std::abs(o.cars[f][0].x - 790) < 250 &&
            std::abs(o.cars[f][0].y - 66) < 250)
            caught = f;
    ASSERT_GT(caught, 0u) << "the car does not catch fire at the target's foot";
    int burns = 0;
    for (size_t f = caught; f < o.cars.size(); f++) {
        const int lost = o.cars[f - 1][0].health - o.cars[f][0].health;
        burns += lost == 1 && f < caught + 100;
        EXPECT_FALSE(lost == 1 && f > caught + 110) << "still burning at " << f;
        EXPECT_GE(o.cars[f][0].health, 5);
    }
    EXPECT_GE(burns, 15);
    // The fire lights the burnable crate beside the target (debris point 1,
    // set by the loader): its flames, its blast and the sweep of its page's
    // colour table. The loader's kind 688 does nothing.
    for (const char* f : {"debris_point_set", "clutAnimRegister", "fx_flame_pair", "fx_explosion16",
                          "clutAnimStartSweep", "nothing_004570a0"})
        EXPECT_TRUE(reached(o, f)) << f;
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
    for (const char* f : {"targetActorSpawn", "targetActorPlace", "targetActorsUpdate", "fxTargetHitAt",
                          "fxSetTargetHitObject"})
        EXPECT_TRUE(reached(o, f)) << f;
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
    // Then it stands on its way, short of the level event's first target
    // (15985, 18572), both targets in its guns' reach of 3000, and shoots
    // them down: the first stage's finale (its flash, the first target's
    // level object thrown as debris), then the second's.
    int standing = 0;
    for (size_t f = out; f < o.cars.size(); f++) {
        const kit::car_state& c = o.cars[f][0];
        standing += c.speed == 0 && c.x > 15985 + 300 && std::hypot(c.x - 15453, c.y - 18849) < 3000;
    }
    EXPECT_GT(standing, 200);
    for (const char* f : {"targetLevelEventInit", "targetDamage", "event_special", "screen_flash_start",
                          "targetGetLevelObject", "debrisBurstAt"})
        EXPECT_TRUE(reached(o, f)) << f;
}

// Each arena's reviewed pictures of its round, in the order they show, by
// their hash (a screenshot comes every 100 frames on the frame clock, so the
// same picture shows in every run). Reviewed at full size:
// - FWY (3000, 3800): the player's car standing on warp 0's pale exit pad,
//   the timed event's blue target ahead under its guns' fire, the kind-b
//   landmarks' green pillars beyond it on the left; then, the car in the
//   south-west corner after the drop's blast, the pillars tipping and thrown
//   as debris round it, small blasts above them;
// - DISH (2900): the car on a bowl, landmark 1's cyan legs and top and the
//   burning object's magenta pillar ahead, burning;
// - PARIS (3300): the fallen tower's blasts filling the left half of the view;
// - LAVA (3000): the car standing on the red lava past warp 0's exit, smoke
//   rising from it, in the four yellow tongues of the kind-B effect placed
//   where it first stood on burning ground;
// - ROOF (3300): the car standing on the roofs, black sky, the level event's
//   orange first target ahead under fire, an explosion of its event above;
// - ICE (3100, 3200): the collapsing sections' pooled blasts (orange balls
//   round white cores, each gone again once its animation has run) ahead of
//   the car; then the car on its section falling into the dark water, the
//   other sections above;
// - DEN (3000): the car past warp 0's exit against player 1's cyan target,
//   which its guns shoot down;
// - HKONG (2400, 2610): the yellow tram running into the car on its lane;
//   then, the car turned back toward it, the tram gone, the blasts of its
//   destruction above its place ahead and its debris on the ground;
// - SWAMP (2700): the car on the blue water in its splash's green ring;
// - CYB (2900): the car jolted by the actors (magenta and yellow figures) it
//   drove into;
// - SROOF (2900, 3075, 3100): the car standing on the roofs along the south
//   wall, the yellow target of pool slot 17 ahead and the burnable crate's
//   red-to-yellow bands beside it; then, the target shot down by the
//   missile, the ground fire's small red blaze at its foot ahead of the car
//   driving into it; then the car beside the crate, lit by the fire: the
//   flames on its face and its bands swept to black across the middle.
std::vector<std::pair<const char*, uint64_t>> reviewed_pictures(const std::string& arena)
{
    const struct {
        const char *arena, *name;
        uint64_t hash;
    } pictures[] = {
        {"FWY", "FWY", 0xba83e0611c51f862},     {"FWY", "FWY-blast", 0x9d803a52e8d869b3},
        {"DISH", "DISH", 0xba30713bbb293169},
        {"PARIS", "PARIS", 0x9009a0b15c97fbb6}, {"LAVA", "LAVA", 0x0a148706a6833d77},
        {"ROOF", "ROOF", 0x9251a1c817dd3763},   {"ICE", "ICE-blasts", 0x6d6a675c45557f9c},
        {"ICE", "ICE", 0x793b022128ec16a9},     {"DEN", "DEN", 0x0913732df687cae9},
        {"HKONG", "HKONG", 0x2a73a18f446b1f8f}, {"HKONG", "HKONG-destroyed", 0x0afa386b9d029f7f},
        {"SWAMP", "SWAMP", 0xf943a39f23f15705}, {"CYB", "CYB", 0x42646ce2a0064ec1},
        {"SROOF", "SROOF", 0x7279caf8d52fb962}, {"SROOF", "SROOF-fire", 0x51c33e1e7db5e638},
        {"SROOF", "SROOF-marker", 0xf1bf16cee47347d5},
    };
    std::vector<std::pair<const char*, uint64_t>> out;
    for (const auto& p : pictures)
        if (arena == p.arena)
            out.push_back({p.name, p.hash});
    return out;
}

TEST(ArenaRounds, EveryArenaIsPlayedFromTheTitle)
{
    const kit::test_env env;
    const kit::temp_dir game;
    ASSERT_TRUE(kit::synthetic_game(game.path));
    std::vector<kit::temp_dir> outs(std::size(RUNS));
    auto runs = kit::side_by_side(std::size(RUNS), [](size_t i) { return selected(RUNS[i]); }, [&](size_t i) {
        const arena_run& r = RUNS[i];
        const kit::temp_dir& out = outs[i];
        outcome o;
        static_cast<kit::scripted_run&>(o) =
            kit::run_scripted(PELLVANE_BIN, game.path, out, keys_for(r), 100, {}, 1100);
        const std::string& shots = o.shots;
        const uint32_t fog = uint32_t(r.red & 0xf8) << 16 | uint32_t(r.green & 0xfc) << 8 | uint32_t(r.blue & 0xf8);
        for (const std::string& n : kit::shot_files(shots)) {
            const kit::bmp b = kit::read_bmp(n);
            o.fog_shots += b.width == 640 && (b.rgb(320, 10) & 0xf8fcf8) == fog &&
                           (b.rgb(580, 30) & 0xf8fcf8) == 0x102400;
            const int frame = std::atoi(std::filesystem::path(n).stem().string().c_str());
            if (frame >= 2700 && b.width == 640)
                o.round_shots.push_back({frame, b});
        }
        o.picture = kit::find_pictures(shots, reviewed_pictures(r.arena), std::string("arena_") + r.arena);
        kit::keep_outputs(KEEP, r.arena, out);
        return o;
    });
    for (size_t i = 0; i < std::size(RUNS); i++) {
        const arena_run& r = RUNS[i];
        if (!selected(r))
            continue;
        SCOPED_TRACE(r.arena);
        const outcome o = runs[i].get();
        kit::expect_quit_by_the_title(o.run);
        const std::string& err = o.run.err;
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
        EXPECT_EQ(o.picture, "");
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
