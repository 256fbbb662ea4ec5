// The match's sound, CD music and sound-flag services, and the load screen's
// slot and bottom-button handlers: each reads or writes one guest global or
// forwards to one guest function.
#pragma once
#include "host/runtime/game_functions.h"

#include <cstddef>
#include <cstdint>

namespace mta {
constexpr uint32_t SOUND_OBJECT = 0x626010, MUSIC_OBJECT = 0x626014, CD_TRACK = 0x4e7cc4, MUSIC_VOLUME = 0x4e7cc0;
constexpr uint32_t CD_FLOOR = 0xc8507c, CD_VOLUME = 0xc85098;
constexpr uint32_t LOAD_DONE = 0x58a950, LOAD_RESULT = 0x58a958, LOAD_SLOT = 0x58a95c;
constexpr uint32_t SOUND_ARENA = 0x621168, COUNTDOWN = 0x62116c, FLAGS = 0x621180; // flags 0x621180..0x621186
constexpr uint32_t CD_AUDIO = 0xc850bc, FADE_FORMAT = 0x4e21b0, TEXT_OFF = 0x4e21a8, TEXT_ON = 0x4e21a9;

constexpr int FADE_PACING_CALLS = 800;
constexpr size_t ESCAPE_MAX = 135; // characters of an escaped text, not counting its zero
} // namespace mta

struct match_sound_env {
    int32_t* sound_object; // guest address of the sound object
    int32_t* music_object;
    int32_t* cd_track;
    int32_t* music_volume;
    int32_t* cd_floor;
    int32_t* cd_volume;
    int32_t* listener_volume;
    int32_t* listener_pan;
    int32_t* load_done;
    int32_t* load_result;
    int32_t* load_slot;
    int32_t* sound_arena;
    int32_t* countdown;
    uint8_t* flags; // 7 bytes
    // Host memory of size bytes at a guest address; null outside the block.
    void* (*resolve)(void* user, uint32_t address, uint32_t size);
    // Calls a guest function with up to eight words; crt_sprintf with a first
    // word of 0 formats into a scratch frame of the call.
    uint64_t (*call)(void* user, uint32_t address, const uint32_t* words, int count);
    void* user;
};

// The CD driver's volume word of a volume in percent: both 16-bit channels.
uint32_t mt_cd_volume_word(int32_t percent);
// Rewrites s in place: every "&" doubled (mode not 0) or removed (mode 0). The
// result keeps to ESCAPE_MAX characters and to capacity bytes with its zero,
// and never ends in half of a doubled "&".
void mt_text_escape_amp(char* s, size_t capacity, int mode);

void mt_load_slot_pick(const match_sound_env* e, int32_t slot);
void mt_load_button(const match_sound_env* e, uint32_t widget, bool left);
// A function of the sound manager, with the sound object and then the words.
template <uint32_t A, int... C, class... W>
    requires game_fn_taking<game_fn<A, C...>, int(1 + sizeof...(W))>
void mt_sound_call(const match_sound_env* e, game_fn<A, C...> f, W... words)
{
    const auto w = game_args(f, uint32_t(*e->sound_object), words...);
    e->call(e->user, A, w.data(), w.count);
}
void mt_sound_table_call(const match_sound_env* e, int entry, const uint32_t* words, int count);
void mt_music_locate(const match_sound_env* e, uint32_t position);
void mt_music_locate(const match_sound_env* e, uint32_t position, uint32_t value);
void mt_music_set_end(const match_sound_env* e, uint32_t function);
void mt_alternate_music_track(const match_sound_env* e);
void mt_fade_out_music(const match_sound_env* e, int32_t steps);
int32_t mt_countdown_step(const match_sound_env* e);
