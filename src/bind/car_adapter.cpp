/*
 * Moves car calls between guest words and host memory, and gets the math library ready before car
 * code runs. A guest address is masked into the block and checked for the whole record's size by
 * record, while guest_of goes the other way. Effects travel from the car code through a sink that
 * turns the guest target into host memory and hands it to the callback of a car_fx_env. drive_env
 * refreshes the game's values first and then packs them with that sink, so it has to be called
 * anew for each drive.
 */
#include "bind/car_adapter.h"
#include "bind/host_sync.h"
#include "game/cars/ai_car.h"
#include "game/cars/car_record.h"
#include "game/cars/type_stats.h"
#include "host/gamelib/kx5math.h"
#include "host/runtime/game_files.h"

#include <cstdio>
#include <cstdlib>

namespace bind::car {

uint8_t* record(uint32_t word, uint32_t size)
{
    // The game's word is taken modulo the block; a record near its top would
    // reach past it.
    const std::span<uint8_t> s = g_span(word & GUEST_MASK, size);
    if (!s.data())
        rt_stop("car record outside guest memory", word);
    return s.data();
}

// Null, or a block not yet set up, gives 0. Any other pointer must lie inside the block, since the
// subtraction is not range-checked.
uint32_t guest_of(const void* host)
{
    if (!host || !rt_base)
        return 0;
    return uint32_t(static_cast<const uint8_t*>(host) - rt_base);
}

const char* sync_stop_text(sync_file f)
{
    switch (f) {
    case sync_file::game:
        return "cannot load the math tables (KX5_DATA)";
    case sync_file::game_cars:
        return "cannot load the math tables (set KX5_DATA)";
    default:
        return "math tables (set KX5_DATA to the game's files)";
    }
}

void car_stats_once(const char* stop_text)
{
    int count = 0;
    // A table that is already loaded ends the call here, so the file is read only once.
    if (car_stats_table(&count))
        return;
    char exe[1024];
    snprintf(exe, sizeof exe, "%s/KX5.EXE", host_data_folder());
    const rt_file_reader reading(exe);
    if (kx5_car_stats_load(exe) != 0)
        rt_stop(stop_text, 0);
}

void sync(sync_file f)
{
    // Start-up has normally loaded the tables already; every file keeps its own text.
    host_sync(sync_stop_text(f));
    if (f == sync_file::game)
        car_stats_once("cannot load the car stats (KX5_DATA)");
}

} // namespace bind::car

namespace bind::car {

namespace {

void sink_thunk(void* user, int id, uint32_t target, int is_human, int32_t value)
{
    // The target is checked for one byte only, because it may be a car or a smaller record such as
    // a wheel probe.
    car_fx_env* env = static_cast<car_fx_env*>(user);
    env->fx(env->user, id, record(target, 1), is_human, value);
}

} // namespace

car_fx_sink fx_sink(car_fx_env* env)
{
    return {sink_thunk, env};
}

car_drive_env drive_env()
{
    game_fx_refresh();
    // Static because the returned sink keeps its address after this function has returned. Every
    // call refills the same object, so all drive records share the latest callback.
    static car_fx_env game = {nullptr, nullptr};
    game = {game_fx.fx, game_fx.user};
    // The 16-bit word is split low byte first: 0x0102 becomes {2, 1}.
    const uint16_t rumble = uint16_t(game_fx.rumble_flags);
    return {fx_sink(&game), game_fx.camera_variant, {uint8_t(rumble), uint8_t(rumble >> 8)}, game_fx.difficulty};
}

uint32_t car_word(const uint32_t* w, int n, bool* human)
{
    *human = rt_arg(w, n, 1) != 0;
    const uint32_t car = rt_arg(w, n, 0) & GUEST_MASK;
    // Called for its check alone: it stops the program if the record, sized by the flag, would not
    // fit in the block.
    record(car, *human ? human_car::size : ai_car::size);
    return car;
}

} // namespace bind::car
