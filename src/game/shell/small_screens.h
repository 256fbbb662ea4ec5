// Movies, the waits and skip checks that poll the controls, and the small
// screens that wrap a screen of another part of the game.
#pragma once
#include "game/shell/context.h"

#include <cstdint>

// The screens and the movie take the context's 4096-byte frame for paths.
uint32_t sh_play_movie(const ShellContext* c, uint32_t movie);
uint32_t sh_movie_skip_check(const ShellContext* c, uint32_t frame_number);
uint32_t sh_skip_check(const ShellContext* c);
// Microseconds; a negative maximum waits until the player acts.
uint32_t sh_timer_wait(const ShellContext* c, uint32_t minimum, uint32_t maximum);
uint32_t sh_screen_save(const ShellContext* c);
uint32_t sh_screen_password(const ShellContext* c);
uint32_t sh_screen_network(const ShellContext* c);
uint32_t sh_screen_network_a(const ShellContext* c);
uint32_t sh_screen_network_b(const ShellContext* c);
uint32_t sh_screen_input_cfg(const ShellContext* c, uint32_t previous, uint32_t title);
uint32_t sh_screen_audio_cfg(const ShellContext* c);
uint32_t sh_screen_history_movie(const ShellContext* c);
uint32_t sh_screen_credits(const ShellContext* c, uint32_t previous);
