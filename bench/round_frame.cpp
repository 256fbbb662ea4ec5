// One whole frame of a round of the synthetic arena (match loop, cars,
// computer drivers, world, weapons, HUD, rendering and present at the native
// size) at internal scales 1 and 4, on the program as a player runs it. With
// the frame clock on and no wait for the screen, the program runs flat out
// from process start through the front end into the round; the time from its
// 1,450th presented frame to its 2,650th, over the 1,200 frames, is one round
// frame (the round starts at about the 1,380th; the player's car drives, turns
// and fires, then stands at a wall while the computer cars drive on). The
// frames are timed as their lines reach the frame log, whose picture hash is
// part of every frame measured. The baseline, measured the same way in the
// same run, is a frame of the title screen (frames 60 to 360): the frame loop,
// the log and the present without the round. The counter share60 is the
// frame's share of a 60 Hz frame.
#include "kit/env.h"
#include "kit/play.h"
#include "mkgame/game.h"

#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdio>
#include <string>
#include <thread>
#include <vector>

namespace round_frame_bench {
namespace {

// Seconds per frame from the program's frame `near` to its frame `far`, taken
// off its frame log as the program writes it (a line per presented frame).
double per_frame(const std::string& game, int scale, int near, int far)
{
    kit::temp_dir out;
    const std::string log = out.file("frames.txt");
    bool reached = false;
    std::thread run([&] {
        const kit::run_result r = kit::play_round(
            PELLVANE_BIN, game, far, {"KX5_INTERNAL_SCALE=" + std::to_string(scale), "KX5_FRAME_LOG=" + log}, 300);
        reached = kit::reached_frame(r, far);
    });
    using clock = std::chrono::steady_clock;
    const clock::time_point give_up = clock::now() + std::chrono::seconds(300);
    clock::time_point at_near{}, at_far{};
    int lines = 0;
    char chunk[65536];
    FILE* in = nullptr;
    while (lines < far && clock::now() < give_up) {
        if (!in)
            in = fopen(log.c_str(), "r");
        size_t n = in ? fread(chunk, 1, sizeof chunk, in) : 0;
        if (n == 0) {
            if (in)
                clearerr(in);
            std::this_thread::sleep_for(std::chrono::microseconds(200));
            continue;
        }
        for (size_t i = 0; i < n; i++)
            if (chunk[i] == '\n' && ++lines == near)
                at_near = clock::now();
        if (lines >= far)
            at_far = clock::now();
    }
    if (in)
        fclose(in);
    run.join();
    if (!reached || lines < far)
        return -1;
    return std::chrono::duration<double>(at_far - at_near).count() / (far - near);
}

void frames(benchmark::State& state, int scale, int near, int far)
{
    kit::test_env env;
    kit::temp_dir game;
    mkgame::write_game(game.path);
    double seconds = 0;
    for (auto _ : state) {
        seconds = per_frame(game.path, scale, near, far);
        if (seconds < 0) {
            state.SkipWithError("the program did not reach the frame");
            return;
        }
        state.SetIterationTime(seconds);
    }
    state.counters["share60"] = seconds * 60;
}

void BM_TitleFrame(benchmark::State& state) { frames(state, 1, 60, 360); }
void BM_RoundFrame(benchmark::State& state) { frames(state, int(state.range(0)), 1450, 2650); }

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
