// Start-up of the program as a player starts it, from process start on the
// synthetic game's folder to the title's first frames: Escape, pressed every
// sixth script frame from the first, skips the intro pictures (and with them
// the movie) and leaves the title at its first wait for input, and the
// game's quit question is answered yes. Beside it, the same program given a folder without the
// game, which explains what is missing and exits: the cost of a process that
// does nothing of the game.
#include "kit/env.h"
#include "kit/process.h"
#include "mkgame/game.h"

#include <benchmark/benchmark.h>

#include <string>
#include <vector>

namespace startup_bench {
namespace {

const std::vector<std::string> HEADLESS = {"SDL_VIDEODRIVER=dummy", "SDL_AUDIODRIVER=dummy", "KX5_SCALE=1",
                                           "KX5_VSYNC=0"};

void BM_StartupToTheTitle(benchmark::State& state)
{
    kit::test_env env;
    kit::temp_dir game;
    mkgame::write_game(game.path);
    std::string keys = "KX5_KEYS=";
    for (int frame = 1; frame < 600; frame += 6)
        keys += std::to_string(frame) + ":ESCAPE:2,";
    std::vector<std::string> vars = HEADLESS;
    vars.insert(vars.end(), {keys, "KX5_MSGBOX=6"});
    for (auto _ : state) {
        const kit::run_result r = kit::run_program(PELLVANE_BIN, {game.path}, vars, 120);
        if (r.exit_code != 0 || r.err.find("Quit Vorrhal 2?") == std::string::npos)
            state.SkipWithError("the program did not reach the title");
    }
}
BENCHMARK(BM_StartupToTheTitle)->Unit(benchmark::kMillisecond)->Iterations(5);

void BM_StartupWithoutTheGame(benchmark::State& state)
{
    kit::test_env env;
    kit::temp_dir empty;
    std::vector<std::string> vars = HEADLESS;
    vars.insert(vars.end(), {"KX5_DATA=" + empty.path, "KX5_KEYS=1:ESCAPE"});
    for (auto _ : state) {
        const kit::run_result r = kit::run_program(PELLVANE_BIN, {}, vars, 60);
        if (r.exit_code != 1)
            state.SkipWithError("the program did not refuse the empty folder");
    }
}
BENCHMARK(BM_StartupWithoutTheGame)->Unit(benchmark::kMillisecond)->Iterations(5);

} // namespace
} // namespace startup_bench
