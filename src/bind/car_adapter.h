// The one convention of the car, match, world and combat adapters: argument
// words, whole records in guest memory, the car effect records and the per-file sync of the math library.
#pragma once
#include "game/cars/car.h"
#include "game/cars/car_effects.h"
#include "game/guest/fields.h"
#include "host/runtime/bind.h"
#include "host/runtime/guest_mem.h"

#include <cstdint>

namespace bind::car {

// Host memory of a whole record of size bytes at the guest pointer word
// (taken modulo the block); stops the program when the record would run past
// the block.
uint8_t* record(uint32_t word, uint32_t size);
// The guest address of host memory inside the block; 0 for null.
uint32_t guest_of(const void* host);
// A typed view of the record at a guest pointer word.
template <class T> T* view(uint32_t word) { return reinterpret_cast<T*>(record(word, sizeof(T))); }

// The effect callback of the car code: (user data, effect id, host memory of
// a car record or wheel probe, is_human, value).
typedef void (*car_fx_fn)(void* user, int id, void* target, int is_human, int32_t value);
struct car_fx_env {
    car_fx_fn fx;
    void* user;
};
// bind_game's record also carries three guest values, copied in before the
// drive, drive-input and spawn calls.
struct game_fx_env {
    car_fx_fn fx;
    void* user;
    int32_t camera_variant;
    int16_t rumble_flags;
    int32_t difficulty;
};
extern car_fx_env car_fx;   // bind_car: the view-mode effect alone
extern game_fx_env game_fx; // bind_game: every effect of the car code
// Copies the three guest values into game_fx.
void game_fx_refresh();

// The car code's effects through an effect record, and the drive record
// with bind_game's three guest values copied in.
car_fx_sink fx_sink(car_fx_env* env);
car_drive_env drive_env();
// The car and layout words of an adapter that takes (car, is_human): a
// missing flag is false; a record past the block stops.
uint32_t car_word(const uint32_t* w, int n, bool* human);

// The bind files whose adapters sync the math library, each with its own text
// for the stop when the tables cannot be loaded.
enum class sync_file { car, carhit, game, game_cars, gameplay, gameplay2, count };
const char* sync_stop_text(sync_file f);
// Loads the math tables from KX5_DATA (or "disc/files") when they are missing,
// and for bind_game the car statistics once; then copies the frame's ticks and
// frames per second into the math library.
void sync(sync_file f);
// The scope of a pass-through row whose host function reads the math
// library: the file's sync runs before the call.
template <sync_file F>
struct synced {
    synced() { sync(F); }
};
// The car statistics from KX5.EXE in the data folder, once for bind_game and
// bind_car; stops with the text when they cannot be read.
void car_stats_once(const char* stop_text);

} // namespace bind::car
