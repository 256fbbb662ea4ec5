// One whole frame of a round of the synthetic arena (match loop, cars,
// computer drivers, world, weapons, HUD, rendering and present at the native
// size) at internal scales 1 and 4, on the program as a player runs it. With
// the frame clock on and no wait for the screen, the program runs flat out
// from process start through the front end into the round, once to its
// 1,450th presented frame and once to its 1,750th (the player's car drives,
// turns and fires in between; the round starts at about the 1,380th): the
// difference of the two times over the 300 frames is one round frame,
// start-up and front end left out. The baseline, measured the same way in the
// same run, is a frame of the title screen (frames 100 to 350): the frame
// loop and the present without the round. The counter share60 is the
// frame's share of a 60 Hz frame.
#include "kit/env.h"
#include "kit/play.h"
#include "mkgame/game.h"

#include <benchmark/benchmark.h>

#include <chrono>
#include <string>
#include <vector>

namespace round_frame_bench {
namespace {

// Seconds from process start to the given presented frame.
double run_to(const std::string& game, int scale, int frame)
{
    const auto t0 = std::chrono::steady_clock::now();
    const kit::run_result r =
        kit::play_round(PELLVANE_BIN, game, frame, {"KX5_INTERNAL_SCALE=" + std::to_string(scale)}, 300);
    const double s = std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
    return kit::reached_frame(r, frame) ? s : -1;
}

void frames(benchmark::State& state, int scale, int near, int far)
{
    kit::test_env env;
    kit::temp_dir game;
    mkgame::write_game(game.path);
    double per_frame = 0;
    for (auto _ : state) {
        const double a = run_to(game.path, scale, near), b = run_to(game.path, scale, far);
        if (a < 0 || b < 0) {
            state.SkipWithError("the program did not reach the frame");
            return;
        }
        per_frame = (b - a) / (far - near);
        state.SetIterationTime(per_frame);
    }
    state.counters["share60"] = per_frame * 60;
}

void BM_TitleFrame(benchmark::State& state) { frames(state, 1, 100, 350); }
void BM_RoundFrame(benchmark::State& state) { frames(state, int(state.range(0)), 1450, 1750); }

BENCHMARK(BM_TitleFrame)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(1)->Repetitions(5);
BENCHMARK(BM_RoundFrame)
    ->Arg(1)
    ->Arg(4)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond)
    ->Iterations(1)
    ->Repetitions(5);

} // namespace
} // namespace round_frame_bench
