// The shell's sound manager: plays and stops of the game's sound effects
// through the platform's sound functions, with the loop flags that the car
// code reads, and the user-interface sounds of the shell's screens.
#pragma once
#include "game/shell/context.h"
#include "host/runtime/game_functions.h"
#include "host/runtime/guest_record.h"

#include <cstdint>

// Guest words and flag bytes of the sound manager.
constexpr uint32_t SND_ON = 0xc850e0, SND_RANGE = 0xc85040, SND_LOOP_32 = 0x621182, SND_LOOP_0 = 0x621184,
                   SND_LOOP_9 = 0x621186, SND_LOOP_GENERIC = 0x621188, SND_UI_COUNTER = 0x9f6c18;
constexpr uint32_t SND_RANGE_UNITS = 2250;
// Non-zero while sound is on; the audible range; the loop flags of programs
// 32, 0 and 9 and of the keyed and generic loops; the key of the next
// user-interface sound.
constexpr guest::ref<uint32_t> sound_on_word{SND_ON};
constexpr guest::ref<int32_t> sound_range{SND_RANGE};
constexpr guest::ref<uint8_t> loop_flag_32{SND_LOOP_32}, loop_flag_0{SND_LOOP_0}, loop_flag_9{SND_LOOP_9},
                              loop_flag_generic{SND_LOOP_GENERIC};
constexpr guest::ref<uint32_t> ui_sound_counter{SND_UI_COUNTER};

void sh_sound_play_car(const ShellContext* c, uint32_t bank, uint32_t program, uint32_t distance, uint32_t lateral,
                       uint32_t volume, uint32_t key);
void sh_sound_stop(const ShellContext* c, uint32_t bank, uint32_t program, uint32_t key);
void sh_sound_play_loop(const ShellContext* c, uint32_t bank, uint32_t program, uint32_t distance, uint32_t lateral,
                        uint32_t volume, uint32_t key);
void sh_sound_stop_loop(const ShellContext* c, uint32_t bank, uint32_t program, uint32_t key);
void sh_sound_play_generic(const ShellContext* c, uint32_t bank, uint32_t program, uint32_t distance,
                           uint32_t lateral, uint32_t volume, uint32_t key);
void sh_sound_stop_generic(const ShellContext* c, uint32_t bank, uint32_t program, uint32_t key);
// Sets the sound range and starts the platform sound.
void sound_init(ShellContext52* c);
// Stops every sound effect while sound is on.
void sound_stop_if_on(ShellContext52* c, uint32_t v);
// One run of the platform's sound-effect update; its result.
uint32_t sound_update(ShellContext52* c, uint32_t v);
// Plays user-interface sound `sound` of the shell sound bank, each with a key of its own.
void overlay_draw(ShellContext52* c, uint32_t sound);

// fixed globals read elsewhere
// The program-0 loop flag and the byte after it as one int16: the car code's
// rumble flags of the first two slots.
constexpr guest::ref<int16_t> rumble_flags{SND_LOOP_0};
