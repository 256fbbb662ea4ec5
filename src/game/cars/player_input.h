// A human car's input bytes from the game's control actions, the watched car
// switched by the player, tap sequences of the four directions recognised as
// special moves, and the turbo light.
#pragma once
#include "host/runtime/guest_record.h"

#include <cstdint>

struct car_input_env {
    uint8_t (*input)(void* user, int32_t action, int32_t player);
    // 1 view mode (car, mode), 2 HUD message, 3 sound (sound, volume),
    // 4 registry step (kind, index, step)
    void (*event)(void* user, int kind, uint32_t car, int32_t a, int32_t b, int32_t c);
    void* user;
    int32_t watched_human;
    int32_t watching_ai;
    int32_t watched_ai;
    int32_t game_mode;
    int32_t ai_count;
    int32_t human_count;
    int32_t switching;
};

// Where the adapters copy the record's words from and back to.
constexpr guest::ref<int32_t> watched_human_index{0x502f8c}, watching_computer_car{0x502f88},
    watched_computer_index{0x502f90}, watch_switching{0x4fff5c};

void car_read_input(uint32_t car, car_input_env* env);
void car_combo_update(uint32_t combo, const car_input_env* env);
void car_combo_reset(uint32_t combo);
void car_watch_player(car_input_env* env, int32_t index);
void car_watch_ai(car_input_env* env, int32_t index);
