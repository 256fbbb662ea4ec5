// The per-frame sounds of a car, and the respawn of the computer cars at start
// sets that the game keeps only as code: they are read once out of its machine
// code in the mapped image by a small symbolic run.
#pragma once
#include "game/match/sound_services.h"
#include "host/runtime/game_functions.h"
#include "host/runtime/pe.h"

#include <cstdint>

namespace mtr {
constexpr uint32_t CODE = 0x45c6a0, CODE_END = 0x45c740, RESPAWN = 0x45c56c;
constexpr uint32_t COUNTER = 0x502fa8, DEMO = 0x502f9c, VARIANTS_USED = 0x502fa0, TARGETS = 0x502fb4;
constexpr uint32_t VIEWER = 0x502fd8, WORDS = 0x50307c, AI_OBJECTS = 0x5075e8;
constexpr uint32_t GAME_MODE = 0x502fa4, PAIR_VECTORS = 0x50d0d8;
constexpr int ROWS = 8, VARIANTS = 4, STEPS = 200, MESSAGE = 200;
constexpr uint32_t HEADERS = 4096, IMAGE_LIMIT = 0x1000000;
} // namespace mtr

// One start set: where computer cars 0..3 start, and the words a coin toss
// may apply with it. 40 bytes, as the game's own table would be.
struct respawn_start {
    int16_t link[4];  // to computer car +1324
    int32_t start[4]; // to computer car +1468
    int32_t words[3]; // to 0x50307c, 0x503080, 0x503084
    int32_t viewer;   // to 0x502fd8
};
static_assert(sizeof(respawn_start) == 40);
using respawn_table = respawn_start[mtr::ROWS][mtr::VARIANTS];

struct respawn_env {
    uint32_t (*call)(void* user, uint32_t address, const uint32_t* words, int count);
    void* user;
};

void car_sound_update(const match_sound_env* e, uint32_t car, bool human);
uint32_t car_pair_vec(int32_t s, int32_t t);

// The size of the copy of the mapped image its first HEADERS bytes ask for,
// or -1 when the headers are broken or the image reaches IMAGE_LIMIT.
int64_t respawn_image_size(const uint8_t* headers);
// Makes a copy of the mapped image read as a file: each section's raw data
// pointer that is not 0 becomes its virtual address.
void respawn_image_as_file(uint8_t* copy, uint64_t size);
// Fills the table from the copy; 0, or -1 with "<what> at 0x<address>" in msg.
int respawn_table_load(respawn_table* table, const uint8_t* copy, uint64_t size, char* msg, int msg_size);

// Builds the table on the first call (a table that cannot be built stops the
// program), then starts the computer cars afresh at the next start set.
void ai_cars_respawn(const respawn_env* e);
const respawn_table* ai_respawn_table();
// Forgets the table, as a fresh process has none.
void respawn_reset();
