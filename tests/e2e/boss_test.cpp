// The end of a tournament as a player reaches it, in the program run
// unmodified from process start on the synthetic game's folder (headless, a
// private home, scripted keys on the frame clock). The shortest way there is
// a saved game of the last arena (HKONG) loaded from the single-player menu:
// its round against the eight computer cars won, the two boss rounds follow,
// then the ending's movies, the credits and the title. The player types the
// game's round codes as the round begins (the single-player master, the heavy
// missiles, the heavy gun, the weapon store that does not run out), steps the
// weapons back to the missiles and fires them at what is ahead.
#include "kit/env.h"
#include "kit/play.h"
#include "kit/process.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

namespace boss_test {
namespace {

// PELLVANE_BOSS_KEEP (a folder) keeps the run's logs, trace and screenshots
// there for a look; it is read before the kit clears the program's variables.
const std::string KEEP = std::getenv("PELLVANE_BOSS_KEEP") ? std::getenv("PELLVANE_BOSS_KEEP") : "";

// Title, single player, its third button: the load screen, where the focus
// goes down from the bottom button to slot 1, which loads; the globe, the
// line-up and HKONG's round. Frames after the round shows count from there.
// - The codes, a key every 8 frames: MAYHEM, MISSILE, BULLETS, SPECIAL;
//   then Q three times steps the weapons back from slot 0 to slot 5, the
//   missiles, which the boss round keeps.
// - The car turns right toward the computer cars' start and drives with its
//   guns firing, turns left, stops 5,000 short of them and fires the missiles
//   at what is ahead until two are left: one by the start, one that comes
//   west along the south side again and again. It drives on to the start,
//   where the first is destroyed, turns left round and drives east along the
//   south side, where a missile destroys the other as it comes.
// - The first boss round (the same car and weapons): the car drives off,
//   turns left round toward the boss and stops; a missile destroys it. In the
//   second boss round the car stands where it starts while the boss leaps
//   and drives about its south-east; the car turns left on the spot toward
//   where the boss halts and fires till the boss is destroyed again.
// - The ending's two movies play; Return during the second credits picture
//   ends the credits; on the title Escape asks to quit. The title's wait
//   gives up after 100 seconds, so that a run whose boss outlives the
//   script ends at once.
std::string boss_keys()
{
    std::string k = "30:SPACE:30,400:RETURN:30,550:DOWN:30,620:DOWN:30,700:RETURN:30,900:DOWN:30,1100:RETURN:30,"
                    "1500:RETURN:30,1700:RETURN:30,1900:RETURN:30,1950:wait/screen/round:20000";
    int f = 10;
    for (const char* code : {"MAYHEM", "MISSILE", "BULLETS", "SPECIAL"}) {
        for (const char* c = code; *c; c++, f += 8)
            k += "," + std::to_string(f) + ":" + *c + ":3";
        f += 8;
    }
    k += ",248:Q:5,262:Q:5,276:Q:5"
         ",280:A:340,290:RIGHT:32,600:LEFT:32,640:Z:100,280:F:5200,1260:A:1100,1260:RIGHT:40,1440:LEFT:85"
         ",3230:A:40,3230:LEFT:120,3280:Z:40,4720:LEFT:120";
    for (const auto& [from, to] : {std::pair{300, 2250}, {3270, 3720}, {3820, 5400}})
        for (int g = from; g <= to; g += 20)
            k += "," + std::to_string(g) + ":G:4";
    k += ",2520:shot,3300:shot,4550:shot,5610:shot,6720:shot,6770:RETURN:10"
         ",5740:wait/screen/title:6000,100:ESCAPE:20";
    return k;
}

// A frame log line's cars, each its health (the sixth number after a bar).
std::vector<int> healths(const std::string& line)
{
    std::vector<int> h;
    for (size_t at = line.find(" | "); at != std::string::npos; at = line.find(" | ", at + 1)) {
        std::istringstream in(line.substr(at + 3));
        int v[6];
        if (in >> v[0] >> v[1] >> v[2] >> v[3] >> v[4] >> v[5])
            h.push_back(v[5]);
    }
    return h;
}

// The first line of a round logs the cars twice; the others once.
size_t cars_on(const std::string& line, size_t cars)
{
    const size_t n = healths(line).size();
    return n == 2 * cars ? cars : n;
}

bool reached(const std::string& calls, const char* name)
{
    return calls.find(std::string("\t") + name + "\n") != std::string::npos;
}


// Reviewed at full size, in order:
// - HKONG's round won: the car from behind on the grey floor, "ALL RIVALS
//   DOWN" under "MODE 2", the weapon box's missile icon (a red diamond);
// - the first boss round: the car skidding in its turn, its target's name
//   "VORRHAL" under the health bars, a yellow wall to its left, white gun
//   tracers ahead and a small magenta shape on the far horizon;
// - the second boss round: the car from behind, standing, sparks on its
//   back, "VORRHAL" with its bar two thirds full, the boss's magenta shape in
//   its leap above the horizon and a small fireball by the yellow walls beyond;
// - the car ending movie's picture, 32 x 32 in the middle of a black screen;
// - the second credits picture, small ("C2"), in the top left corner.
const std::vector<std::pair<const char*, uint64_t>> PICTURES = {
    {"all_rivals_down", 0x1dc012bfdaa80c7d}, {"boss_round", 0xc6d2f2e0995248b9},
    {"second_boss_round", 0xb358a5731b1af38d}, {"ending_movie", 0xc0271159277501e9},
    {"credits", 0x83a542f5a08ae494}};

TEST(BossRound, ALevel8SaveLeadsThroughTheBossToTheEnding)
{
    kit::test_env env;
    kit::temp_dir game, out;
    ASSERT_TRUE(kit::synthetic_game(game.path));
    env.root.write("appdata/Pellvane/registry.txt", kit::registry_with_a_save(0, 8, 0));
    const kit::scripted_run r = kit::run_scripted(
        PELLVANE_BIN, game.path, out, boss_keys(), 0,
        {"KX5_KEYS_LOG=1", "PELLVANE_MOVIE_LOG=1", "KX5_TRACE_FILES=1", "KX5_VBLANK=0"}, 400);
    kit::keep_outputs(KEEP, "boss", out);
    const std::string& err = r.run.err;
    kit::expect_quit_by_the_title(r.run);
    EXPECT_EQ(err.find("KX5_KEYS: gave up"), std::string::npos) << err;
    EXPECT_NE(err.find("\\TERRAIN\\HKONG.RMP -> "), std::string::npos);

    // The round against the eight: every computer car destroyed by its last
    // frame. Then two boss rounds, the boss alone against the player: in the
    // first it has the health the synthetic game gives every tournament
    // opponent, one, and is destroyed, which gives it the preset's 110 before
    // the round ends; the second (the same set-up, no level load) starts it
    // with them, and it is destroyed again. No round follows.
    size_t i = 0;
    while (i < r.frames.size() && cars_on(r.frames[i], 9) != 9)
        i++;
    ASSERT_LT(i, r.frames.size());
    while (i + 1 < r.frames.size() && cars_on(r.frames[i + 1], 9) == 9)
        i++;
    const std::vector<int> last = healths(r.frames[i]);
    ASSERT_EQ(last.size(), 9u);
    for (size_t c = 1; c < 9; c++)
        EXPECT_LE(last[c], 0) << "computer car " << c << ": " << r.frames[i];
    std::vector<std::string> boss;
    std::vector<std::vector<int>> rounds; // the boss's health, frame by frame, in each round
    for (size_t j = i + 1; j < r.frames.size(); j++) {
        const std::vector<int> h = healths(r.frames[j]);
        ASSERT_EQ(cars_on(r.frames[j], 2), 2u) << r.frames[j];
        if (h.size() == 4) // a round's first frame
            rounds.emplace_back();
        ASSERT_FALSE(rounds.empty()) << r.frames[j];
        rounds.back().push_back(h[1]);
        boss.push_back(r.frames[j]);
    }
    ASSERT_EQ(rounds.size(), 2u);
    EXPECT_EQ(rounds[0].front(), 1);
    EXPECT_LE(*std::min_element(rounds[0].begin(), rounds[0].end()), 0);
    EXPECT_EQ(rounds[0].back(), 110);
    EXPECT_EQ(rounds[1].front(), 110);
    EXPECT_LE(rounds[1].back(), 0);
    EXPECT_EQ(kit::compare_reviewed(boss, std::string(PELLVANE_E2E_DIR) + "/boss_round.txt", "boss_round.txt"), "");

    for (const char* name : {"unlisted_cheat_codes", "proj_fire_type0f_b", "proj_fire_morrowgast", "ai_boss_jump_check",
                             "carStatsBossPreset", "carsys_boss_defeated", "screenMatchEnd", "screenEnding",
                             "screenCredits"})
        EXPECT_TRUE(reached(r.calls, name)) << name;

    // The car's ending movie, then the common one, each to its last picture;
    // the credits from their first picture until Return ends them at the
    // second; the title.
    const size_t car = err.find("kx5 movie: open D:\\MOVIES\\CAR.AVI");
    const size_t ending = err.find("kx5 movie: open D:\\MOVIES\\ENDING.AVI");
    ASSERT_NE(car, std::string::npos) << err;
    ASSERT_NE(ending, std::string::npos) << err;
    EXPECT_LT(car, ending);
    EXPECT_EQ(kit::count_text(err, "kx5 movie: play ends at frame 4 "), 2u);
    const size_t credits = err.find("\\SHELLDB1\\CREDIT1.TIM -> ");
    EXPECT_LT(ending, credits);
    EXPECT_NE(err.find("\\SHELLDB1\\CREDIT2.TIM -> "), std::string::npos);
    EXPECT_EQ(err.find("\\SHELLDB1\\CREDIT3.TIM -> "), std::string::npos);
    EXPECT_NE(err.find("kx5 host: wait for screen title met", credits == std::string::npos ? 0 : credits),
              std::string::npos);

    EXPECT_EQ(kit::find_pictures(r.shots, PICTURES, "boss"), "");
}

} // namespace
} // namespace boss_test
