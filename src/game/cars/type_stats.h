// The car statistics of each car type, read out of the game's set-up code in
// the executable's file without running it.
#pragma once
#include "host/runtime/pe.h"
#include "host/runtime/store_replay.h"

#include <cstdint>
#include <vector>

constexpr uint32_t CARSTATS_SETUP = 0x43846c;
constexpr int CARSTATS_IDS = 512;
constexpr int CARSTATS_MESSAGE = 160;

struct car_stats_pair {
    uint8_t offset;
    uint8_t value;
};
struct car_stats_entry {
    int16_t id;
    const car_stats_pair* pairs;
    int32_t count;
};

// Walks the set-up code once per car id; entries only for ids with stores of
// their own, in rising id order. 0, or -1 with the message in msg. On success
// *table is heap memory the caller owns (car_stats_free).
int car_stats_extract(const pe_image* pe, car_stats_entry** table, int* count, char* msg, int msg_size);
void car_stats_free(car_stats_entry* table, int count);
// The executable's file read whole: 0; -1 when it cannot be opened, -2 when
// reading fails.
int exe_file_read(const char* path, std::vector<uint8_t>* bytes);
// 0; -1 when the file cannot be read or the extraction fails (the message then
// goes to standard error); -2 when it is not a 32-bit PE. Sets the table.
int kx5_car_stats_load(const char* exe_path);
void car_stats_set_table(car_stats_entry* table, int count);
// The table in use (null before a load) and its count.
const car_stats_entry* car_stats_table(int* count);
// Forgets the table, as a fresh process has none.
void car_stats_reset();
