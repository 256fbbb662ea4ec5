// The import look-ups the game's code and the emulated DLLs make on every
// call through an import: a slot by its bare name, and the test of whether an
// address is an import slot at all (most called addresses are not), beside a
// scan of the same import list comparing each name.
#include "program.h"

#include "mkgame/game.h"

#include <benchmark/benchmark.h>

#include <cstring>

namespace imports_bench {
namespace {

// The synthetic game's own KX5.EXE, with every import the game makes.
struct imports_program : bench_program {
    imports_program()
    {
        const std::vector<uint8_t> exe = mkgame::game_files().front().bytes;
        rt_load_image(exe.data(), exe.size(), "KX5.EXE");
    }
};

imports_program& setup()
{
    static imports_program b;
    return b;
}

// The last import, so the scan walks the whole list as a late name would.
const char* last_bare_name()
{
    const rt_import* last = rt_import_at(rt_import_count() - 1);
    return last ? strchr(last->name, '!') + 1 : "";
}

void BM_imports_slot_by_name(benchmark::State& state)
{
    setup();
    const char* name = last_bare_name();
    for (auto _ : state) {
        benchmark::DoNotOptimize(name);
        benchmark::DoNotOptimize(rt_import_slot(name));
    }
    state.counters["imports"] = rt_import_count();
}
BENCHMARK(BM_imports_slot_by_name);

void BM_imports_slot_by_name_scanned(benchmark::State& state)
{
    setup();
    const char* name = last_bare_name();
    for (auto _ : state) {
        benchmark::DoNotOptimize(name);
        uint32_t slot = 0;
        for (int i = 0; i < rt_import_count() && !slot; i++) {
            const char* full = rt_import_at(i)->name;
            const char* bang = strchr(full, '!');
            if (strcmp(full, name) == 0 || (bang && strcmp(bang + 1, name) == 0))
                slot = rt_import_at(i)->slot;
        }
        benchmark::DoNotOptimize(slot);
    }
}
BENCHMARK(BM_imports_slot_by_name_scanned);

constexpr uint32_t GAME_FUNCTION = 0x4a8b04; // called often, no import

void BM_imports_name_of_a_game_function(benchmark::State& state)
{
    setup();
    uint32_t address = GAME_FUNCTION;
    for (auto _ : state) {
        benchmark::DoNotOptimize(address);
        benchmark::DoNotOptimize(rt_import_name(address));
    }
}
BENCHMARK(BM_imports_name_of_a_game_function);

void BM_imports_name_of_a_game_function_scanned(benchmark::State& state)
{
    setup();
    uint32_t address = GAME_FUNCTION;
    for (auto _ : state) {
        benchmark::DoNotOptimize(address);
        const char* name = nullptr;
        for (int i = 0; i < rt_import_count() && !name; i++)
            if (rt_import_at(i)->slot == address)
                name = rt_import_at(i)->name;
        benchmark::DoNotOptimize(name);
    }
}
BENCHMARK(BM_imports_name_of_a_game_function_scanned);

} // namespace
} // namespace imports_bench
