// The program, unmodified, from process start on the synthetic game's folder,
// on the frame clock: nobody touches the title, so after its idle limit the
// attract demo plays a round of computer cars, which a key leaves; then the
// options' history screen plays the history movie to its end and again with a
// key that skips it, and shows the credits.
#include "kit/env.h"
#include "kit/play.h"
#include "kit/process.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

namespace movies_test {
namespace {

std::string tail(const std::string& err)
{
    return err.substr(err.size() > 4000 ? err.size() - 4000 : 0);
}

// Space skips the intro. The title waits untouched until its idle limit of
// 30 seconds hands over to the demo; a wait's own time-out is wall time, so
// it is long. In the demo's round Space leaves it. Left and Return take the
// title's options, up and Return the history screen; Return plays the
// history movie to its end, Return again and Space a while later skip it;
// down and Return show the credits. Escape goes back to the options, the
// title, and asks to quit.
const char* const ROUTE[] = {
    "30:SPACE:30,31:wait/screen/title",
    "0:wait/screen/round:72000",
    "300:shot,600:shot,700:SPACE:30,701:wait/screen/title",
    "200:shot,300:LEFT:30,450:RETURN:30,700:UP:30,850:RETURN:30,1100:shot,1150:RETURN:30,1250:shot,1700:shot,"
    "1800:RETURN:30,1830:SPACE:30,2200:shot,2300:DOWN:30,2450:RETURN:10,2700:shot,2800:RETURN:10,3100:shot,"
    "3200:ESCAPE:30,3500:ESCAPE:30,3800:ESCAPE:30",
};


// The reviewed pictures, in the order they come. Reviewed, at full size:
// - the demo's round 300 frames in: DISH's grey floor and yellow ramps, the
//   cyan gates and magenta blocks far off, an orange computer car ahead,
//   no HUD (the demo shows none), a thin laser trail from the orange car;
// - 300 frames later: a yellow ramp close ahead, a computer car far off on
//   the right beyond the cyan gates;
// - the history screen: its two buttons at the left edge, the first lit
//   (history movie), "HISTORY" at the bottom (and again when the credits
//   are over);
// - the first credits picture, small ("C1" in its frame), drawn in the top
//   left corner over the history screen, whose credits button is lit;
// - the history screen again after the credits.
const std::vector<std::pair<const char*, uint64_t>> PICTURES = {
    {"demo_round", 0x873525186c667f8f}, {"demo_round_later", 0xfb3f84e224b65731},
    {"history", 0x42f529a177b8f8d1},    {"credits_first", 0x2986bc807b5e1591},
    {"history_again", 0x42f529a177b8f8d1}};

TEST(Movies, TheDemoPlaysWhenTheTitleIsLeftAloneAndTheHistoryMoviePlaysAndIsSkipped)
{
    kit::test_env env;
    kit::temp_dir game, out;
    ASSERT_TRUE(kit::synthetic_game(game.path));
    std::string keys;
    for (const char* part : ROUTE)
        keys += (keys.empty() ? "" : ",") + std::string(part);
    const kit::scripted_run r =
        kit::run_scripted(PELLVANE_BIN, game.path, out, keys, 30,
                          {"KX5_KEYS_LOG=1", "PELLVANE_MOVIE_LOG=1", "KX5_CD_LOG=1", "KX5_TRACE_FILES=1"}, 900);
    const std::string& err = r.run.err;
    ASSERT_EQ(r.run.exit_code, 0) << tail(err);
    EXPECT_EQ(err.find("kx5: stop:"), std::string::npos) << tail(err);
    EXPECT_EQ(err.find("KX5_KEYS: gave up"), std::string::npos) << tail(err);
    EXPECT_EQ(err.find("cannot be read whole"), std::string::npos) << tail(err);
    EXPECT_NE(err.find("kx5: MessageBox [Vorrhal 2] Quit Vorrhal 2?"), std::string::npos) << tail(err);

    // The title's idle limit, 30 seconds of 1/60 s frames, hands over to the
    // demo: its round is on level 2 (DISH's terrain) with the demo's CD track 10.
    const std::string met = "kx5 host: wait for screen round met at frame ";
    const size_t idle = err.find(met);
    ASSERT_NE(idle, std::string::npos) << tail(err);
    EXPECT_EQ(atoi(err.c_str() + idle + met.size()), 1855);
    EXPECT_NE(err.find("\\TERRAIN\\DISH.RMP -> "), std::string::npos) << tail(err);
    EXPECT_EQ(err.find("\\TERRAIN\\FWY.RMP -> "), std::string::npos) << tail(err);
    EXPECT_NE(err.find("(track 10)"), std::string::npos) << tail(err);
    // The demo's frames: the demo's car and its four computer opponents.
    // Reviewed: 243 frames of the round on DISH, five cars on every line;
    // the demo's car turns and creeps, the fourth car drives off at once
    // (speed 1706 by the end), the second and third start late; the random
    // state moves on every frame.
    ASSERT_FALSE(r.cars.empty());
    EXPECT_EQ(r.cars.front().size(), 5u);
    EXPECT_EQ(kit::compare_reviewed(r.frames, std::string(PELLVANE_E2E_DIR) + "/attract_demo_frames.txt",
                                    "attract_demo_frames.txt"),
              "");

    // The history movie plays twice: to its 8th picture, then skipped.
    EXPECT_EQ(kit::count_text(err, "kx5 movie: open D:\\MOVIES\\HIST.AVI: 16x16 IV32, 8 frames"), 2u) << tail(err);
    EXPECT_EQ(kit::count_text(err, "kx5 movie: play ends at frame 8 after 0.80 s"), 1u) << tail(err);
    EXPECT_EQ(kit::count_text(err, "kx5 movie: close m: "), 2u) << tail(err); // (Space skipped the intro before its movie)
    // The credits show their first picture until Return ends them.
    EXPECT_NE(err.find("\\SHELLDB1\\CREDIT1.TIM -> "), std::string::npos) << tail(err);
    EXPECT_EQ(err.find("\\SHELLDB1\\CREDIT7.TIM -> "), std::string::npos) << tail(err);

    EXPECT_EQ(kit::find_pictures(r.shots, PICTURES, "movies"), "");
}

} // namespace
} // namespace movies_test
