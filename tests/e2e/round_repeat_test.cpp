// The program, unmodified, played twice from process start into a round of the
// synthetic arena with the same keys and the frame clock on: both runs show
// the same pictures, with the same random state and the same car poses, frame
// by frame; and the player's and computer cars' trace is the reviewed one.
#include "kit/env.h"
#include "kit/picture.h"
#include "kit/play.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

namespace round_repeat_test {
namespace {

constexpr int LAST_FRAME = 1750;

struct run_files {
    std::vector<std::string> frames, cars;
};

run_files play(const std::string& game, const std::string& dir)
{
    const std::string frames = dir + "/frames.txt", cars = dir + "/cars.txt";
    const kit::run_result r =
        kit::play_round(PELLVANE_BIN, game, LAST_FRAME, {"KX5_FRAME_LOG=" + frames, "KX5_CAR_TRACE=" + cars}, 80);
    EXPECT_TRUE(kit::reached_frame(r, LAST_FRAME)) << r.err.substr(r.err.size() > 3000 ? r.err.size() - 3000 : 0);
    EXPECT_EQ(r.err.find("kx5: stop:"), std::string::npos) << r.err;
    return {kit::read_lines(frames), kit::read_lines(cars)};
}

// The frames up to the last one both runs reached.
std::vector<std::string> first(const std::vector<std::string>& v, size_t n)
{
    return std::vector<std::string>(v.begin(), v.begin() + std::min(n, v.size()));
}

TEST(RoundRepeat, TheSameKeysTwicePlayTheSameFramesAndTheReviewedCarTrace)
{
    kit::test_env env;
    kit::temp_dir game, one, two;
    ASSERT_TRUE(kit::synthetic_game(game.path));
    const run_files a = play(game.path, one.path);
    const run_files b = play(game.path, two.path);
    ASSERT_GE(a.frames.size(), size_t(LAST_FRAME));
    ASSERT_GE(b.frames.size(), size_t(LAST_FRAME));
    for (size_t i = 0; i < size_t(LAST_FRAME); i++)
        ASSERT_EQ(a.frames[i], b.frames[i]) << "frame " << i + 1;

    // A few hundred of the frames compared are the round's.
    int round_frames = 0;
    for (size_t i = 0; i < size_t(LAST_FRAME); i++)
        round_frames += a.frames[i].find(" | ") != std::string::npos;
    EXPECT_GE(round_frames, 300);

    // The trace of every car, frame by frame, is the reviewed one. After a
    // deliberate change of the physics or the damage, review the difference
    // and renew it: copy the trace this case leaves in the tests' output
    // folder (round_repeat_cars.txt) over tests/e2e/round_repeat_cars.txt.
    const std::vector<std::string> reviewed = kit::read_lines(PELLVANE_ROUND_TRACE);
    ASSERT_GE(reviewed.size(), 300u);
    const std::vector<std::string> got = first(a.cars, reviewed.size());
    if (got != reviewed) {
        std::filesystem::create_directories(kit::test_output_dir());
        std::ofstream out(kit::test_output_dir() + "/round_repeat_cars.txt");
        for (const std::string& line : a.cars)
            out << line << "\n";
    }
    EXPECT_EQ(got, reviewed);
    EXPECT_EQ(first(b.cars, reviewed.size()), reviewed);
}

// The same menus into the round; then the player accelerates, turns left
// twice and so crosses the ramp (x 3000 .. 4000, y 3600 .. 4400, rising 300
// towards the raised section) at its corner: the car's height rises on it,
// the car leaves its side in the air over the floor, and lands and drives on.
TEST(RoundRamp, TheCarClimbsTheRampFliesOffItsSideAndLands)
{
    kit::test_env env;
    kit::temp_dir game, out;
    ASSERT_TRUE(kit::synthetic_game(game.path));
    const char* keys = "30:SPACE:30,400:RETURN:30,550:DOWN:30,620:RETURN:30,770:RETURN:30,1000:RETURN:30,"
                       "1300:RETURN:30,1450:RETURN:30,1600:DOWN:30,1700:DOWN:30,1800:RETURN:30,"
                       "2200:A:4000,2300:LEFT:60,2480:LEFT:55";
    const std::string cars = out.file("cars.txt");
    const kit::run_result r =
        kit::play_round(PELLVANE_BIN, game.path, LAST_FRAME, {"KX5_CAR_TRACE=" + cars}, 80, keys);
    EXPECT_TRUE(kit::reached_frame(r, LAST_FRAME)) << r.err.substr(r.err.size() > 3000 ? r.err.size() - 3000 : 0);
    const std::vector<std::vector<kit::car_state>> frames = kit::car_trace(cars);
    ASSERT_GT(frames.size(), 300u);
    // 0 before the ramp, 1 climbing it, 2 in the air beside it, 3 landed.
    int stage = 0;
    const int start_heading = frames.front()[0].heading;
    for (const std::vector<kit::car_state>& f : frames) {
        ASSERT_FALSE(f.empty());
        const kit::car_state& c = f[0];
        const bool on_ramp = c.x > 3000 && c.x < 4000 && c.y > 3600 && c.y < 4400;
        const bool over_floor = c.x < 3000 || c.y < 3600 || c.y > 4400 || c.x > 5200;
        if (stage == 0 && on_ramp && c.z > 40)
            stage = 1;
        else if (stage == 1 && over_floor && c.z > 150)
            stage = 2;
        else if (stage == 2 && c.z < 30 && c.speed > 0)
            stage = 3;
    }
    EXPECT_EQ(stage, 3);
    EXPECT_NE(frames.back()[0].heading, start_heading);
}

} // namespace
} // namespace round_repeat_test
