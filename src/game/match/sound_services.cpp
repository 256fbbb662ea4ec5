/*
 * Passes volume, track, listener and load-screen requests on to guest code through the callbacks
 * of match_sound_env. A function with a fixed address goes through call, while one reached from an
 * object's table is looked up by method and run by call_at. Volumes travel in percent and become a
 * driver word just before set_cd_volume sends them.
 */
#include "game/match/sound_services.h"

#include <cstring>

namespace {

template <uint32_t A, int... C, class... W>
    requires game_fn_taking<game_fn<A, C...>, int(sizeof...(W))>
uint64_t call(const match_sound_env* e, game_fn<A, C...> f, W... words)
{
    const auto w = game_args(f, words...);
    return e->call(e->user, A, w.data(), w.count);
}

// A function read from an object's table, with up to eight words.
uint64_t call_at(const match_sound_env* e, uint32_t address, const uint32_t* words, int count)
{
    return e->call(e->user, address, words, count);
}

// Entry of the function table whose guest address an object holds at +off.
uint32_t method(const match_sound_env* e, uint32_t object, uint32_t off, int entry)
{
    // Two reads are chained: the word at object + off is the table's address, and entry 1, say, is
    // then the word at table + 4. The result is 0 when either address does not resolve.
    const uint8_t* o = static_cast<const uint8_t*>(e->resolve(e->user, object + off, 4));
    if (!o)
        return 0;
    uint32_t table;
    memcpy(&table, o, 4);
    const uint8_t* t = static_cast<const uint8_t*>(e->resolve(e->user, table + 4 * uint32_t(entry), 4));
    if (!t)
        return 0;
    uint32_t fn;
    memcpy(&fn, t, 4);
    return fn;
}

void set_cd_volume(const match_sound_env* e, int32_t percent)
{
    call(e, gf::cd_set_volume, mta::CD_AUDIO, mt_cd_volume_word(percent));
}

} // namespace

uint32_t mt_cd_volume_word(int32_t v)
{
    // Widened to 64 bits so that a large volume cannot overflow before the test. 50 percent gives
    // 3276750 / 100 = 32767, returned as 0x7fff7fff; 101 gives 6619035, above 0x63ffff, and
    // saturates.
    const int64_t scaled = int64_t(v) * 65535;
    if (scaled > 0x63ffff)
        return 0xffffffffu;
    const uint32_t w = uint32_t(int32_t(scaled / 100));
    return w * 65537u;
}

void mt_text_escape_amp(char* s, size_t capacity, int mode)
{
    if (!s || capacity == 0)
        return;
    char out[mta::ESCAPE_MAX + 1];
    // With capacity 4 the limit is 3, so "ab&" in doubling mode stops at "ab": the pair would need
    // a fourth character.
    const size_t limit = capacity - 1 < mta::ESCAPE_MAX ? capacity - 1 : mta::ESCAPE_MAX;
    size_t n = 0;
    for (size_t i = 0; i < capacity && s[i]; i++) {
        if (s[i] != '&') {
            if (n + 1 > limit)
                break;
            out[n++] = s[i];
        } else if (mode != 0) {
            if (n + 2 > limit)
                break;
            out[n++] = '&';
            out[n++] = '&';
        }
    }
    // Copied back only now, because doubling in place would overwrite characters not yet read.
    memcpy(s, out, n);
    s[n] = 0;
}

void mt_load_slot_pick(const match_sound_env* e, int32_t slot)
{
    call(e, gf::load_screen_labels);
    *e->load_slot = slot;
    call(e, gf::load_game_read);
    if (*e->load_result != 0)
        *e->load_done = 1;
}

void mt_load_button(const match_sound_env* e, uint32_t widget, bool left)
{
    *e->load_done = 1;
    *e->load_result = left ? -1 : 0;
    call(e, gf::widget_set_label, widget, left ? mta::TEXT_ON : mta::TEXT_OFF, left ? 0xffffffffu : 0u);
}

void mt_sound_table_call(const match_sound_env* e, int entry, const uint32_t* words, int count)
{
    const uint32_t object = uint32_t(*e->sound_object);
    uint32_t w[8] = {object};
    for (int i = 0; i < count && i < 7; i++)
        w[i + 1] = words[i];
    call_at(e, method(e, object, 28, entry), w, count + 1 < 8 ? count + 1 : 8);
}

void mt_music_locate(const match_sound_env* e, uint32_t position)
{
    call(e, gf::sound_listener_locate, position);
}

void mt_music_locate(const match_sound_env* e, uint32_t position, uint32_t value)
{
    call(e, gf::sound_listener_locate, position, value);
}

void mt_music_set_end(const match_sound_env* e, uint32_t function)
{
    call(e, gf::cd_set_end_callback, mta::CD_AUDIO, function);
}

// Any track other than 10 becomes 10, so 10 and 11 take turns whatever value was stored.
void mt_alternate_music_track(const match_sound_env* e)
{
    *e->cd_track = *e->cd_track == 10 ? 11 : 10;
    const uint32_t music = uint32_t(*e->music_object);
    const uint32_t w[2] = {music, uint32_t(*e->cd_track)};
    call_at(e, method(e, music, 8, 1), w, 2);
    *e->cd_volume = *e->music_volume > *e->cd_floor ? *e->music_volume : *e->cd_floor;
    set_cd_volume(e, *e->music_volume);
}

void mt_fade_out_music(const match_sound_env* e, int32_t steps)
{
    // With steps at 3 the driver gets 2, 1 and 0, while the stored volume stops at the floor. Zero
    // or negative steps send nothing.
    for (int32_t i = steps - 1; i >= 0; i--) {
        *e->cd_volume = *e->cd_floor > i ? *e->cd_floor : i;
        set_cd_volume(e, i);
        // The game paces the fade by busy work, not by a clock.
        for (int k = 0; k < mta::FADE_PACING_CALLS; k++)
            call(e, gf::crt_sprintf, 0, mta::FADE_FORMAT);
    }
}

int32_t mt_countdown_step(const match_sound_env* e)
{
    if (*e->countdown > 0)
        *e->countdown -= 1;
    else
        *e->countdown = 0;
    return *e->countdown;
}
