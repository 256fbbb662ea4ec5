// The platform library's movies, played through the game's MCI string
// import: opened as a child of the main window, placed at the movie's own
// size or a given one (doubled when asked), played with a completion
// notification while a message loop waits for it or for the player.
#pragma once
#include "host/runtime/guest_record.h"
#include "host/runtime/bind.h"
#include "host/runtime/game_functions.h"

#include <cstddef>
#include <cstdint>

// The movie player's words.
constexpr guest::ref<uint32_t> MOVIE_LENGTH{0xc8510c}; // the number read back after the open
constexpr guest::ref<uint32_t> MOVIE_PLAYING{0xc85110};
constexpr guest::ref<uint32_t> MOVIE_OPEN{0xc85114};
constexpr guest::ref<uint32_t> MOVIE_DOUBLE{0xc85118};
constexpr guest::ref<uint32_t> MOVIE_AVAILABLE{0xc8511c}; // 1 when the device check succeeded
constexpr guest::ref<uint32_t> MOVIE_VOLUME{0x4e86cc};
constexpr uint32_t PF_MOVIE_CHECK_TEXT = 0x4e3770; // the game's device check command
// The game's command texts and templates.
constexpr uint32_t PF_MOVIE_CLOSE_TEXT = 0x4e377e, PF_MOVIE_SOURCE_QUERY = 0x4e3797, PF_MOVIE_PUT_TEMPLATE = 0x4e37a8,
                   PF_MOVIE_OPEN_TEMPLATE = 0x4e37cd, PF_MOVIE_AFTER_PUT = 0x4e37f5, PF_MOVIE_LENGTH_QUERY = 0x4e380b,
                   PF_MOVIE_VOLUME_TEMPLATE = 0x4e3824, PF_MOVIE_PLAY_TEXT = 0x4e383e, PF_MOVIE_AFTER_END = 0x4e3890;
constexpr uint32_t PF_MOVIE_REPLY = 256;
// Flags of a play.
constexpr uint32_t MOVIE_FLIP_TO_GDI = 1, MOVIE_PLAY = 2, MOVIE_UNINTERRUPTIBLE = 0x10;

// Sends the device check and records whether movies are available; the MCI
// result.
uint32_t movie_init(const rt_callbacks* cb);
uint32_t movie_set_double_size(const rt_callbacks* cb, uint32_t flag);
uint32_t set_movie_window(const rt_callbacks* cb, uint32_t x, uint32_t y, uint32_t width, uint32_t height);
uint32_t open_movie(const rt_callbacks* cb, uint32_t name, uint32_t x, uint32_t y, uint32_t width,
                        uint32_t height);
uint32_t movie_play(const rt_callbacks* cb, uint32_t name, uint32_t x, uint32_t y, uint32_t width,
                        uint32_t height, uint32_t flags);
uint32_t movie_notify_done(const rt_callbacks* cb, uint32_t w0, uint32_t w1, uint32_t w2, uint32_t w3);

// The source size from the device's reply: four numbers, the third and
// fourth the width and height; read within the reply's length and its end,
// a missing number reading 0.
void pf_movie_source_size(const char* reply, size_t length, uint32_t* width, uint32_t* height);
