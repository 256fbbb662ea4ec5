/*
 * Turns the game's sound requests into calls of the platform's play and stop callbacks, dropping
 * them while the sound-on word is zero. On the way it changes some program numbers and swaps
 * volume for pitch where a program needs it. The loop functions also keep flag bytes in guest
 * memory, set on play and cleared on stop. A play and its stop must go through matching functions,
 * or the program number and the flag will not agree. The last four functions work through guest
 * calls instead of the callbacks.
 */
#include "game/shell/sound_manager.h"

#include "game/shell/game_flow.h"

namespace {

// The platform's request words: bank, program, key, volume, distance,
// lateral, pitch, and 13, which the platform does not read.
void play(const ShellContext* c, uint32_t bank, uint32_t program, uint32_t key, uint32_t volume, uint32_t distance,
          uint32_t lateral, uint32_t pitch)
{
    const uint32_t words[8] = {bank, program, key, volume, distance, lateral, pitch, 13};
    // A context without the callback stays silent; the request is dropped.
    if (c->cb_snd_play)
        c->cb_snd_play(c->user, words);
}

void stop(const ShellContext* c, uint32_t bank, uint32_t program, uint32_t key)
{
    if (c->cb_snd_stop)
        c->cb_snd_stop(c->user, bank, program, key);
}

bool sound_on(const ShellContext*)
{
    return sound_on_word != 0;
}

// Sets the flag byte of a program that loops untracked by key, if it has one.
void set_loop_flag(uint32_t program, uint8_t value)
{
    switch (program) {
    case 0:
        loop_flag_0 = value;
        break;
    case 9:
        loop_flag_9 = value;
        break;
    case 32:
        loop_flag_32 = value;
        break;
    default:
        break;
    }
}

// A keyed program 9 plays and stops as program 17.
constexpr uint32_t KEYED_PROGRAM = 9, KEYED_AS = 17;

} // namespace

// Distance and lateral come before volume here, while the platform's words put volume first.
// Program 38 with volume 40 goes out at volume 99 and pitch 40, with a key of all ones in place of
// the caller's.
void sh_sound_play_car(const ShellContext* c, uint32_t bank, uint32_t program, uint32_t distance, uint32_t lateral,
                       uint32_t volume, uint32_t key)
{
    if (!sound_on(c))
        return;
    // The caller's volume word is the pitch of the even programs 36..60 and 65.
    if ((program >= 36 && program <= 60 && program % 2 == 0) || program == 65)
        play(c, bank, program, ~0u, 99, distance, lateral, volume);
    else if (program == 25 && volume != 99)
        play(c, bank, 25, key, 75, distance, lateral, 99);
    else
        play(c, bank, program, key, volume, distance, lateral, 0);
}

// Passes the program on unchanged, so a sound started as 17 in place of 9 has to be stopped by the
// loop or generic function.
void sh_sound_stop(const ShellContext* c, uint32_t bank, uint32_t program, uint32_t key)
{
    if (sound_on(c))
        stop(c, bank, program, key);
}

void sh_sound_play_loop(const ShellContext* c, uint32_t bank, uint32_t program, uint32_t distance, uint32_t lateral,
                        uint32_t volume, uint32_t key)
{
    if (!sound_on(c))
        return;
    // With a key only program 9 is accepted, and it sets the generic flag instead of its own.
    // Without one, any program plays and only 0, 9 and 32 have a flag to set.
    if (key != 0) {
        if (program != KEYED_PROGRAM)
            return;
        loop_flag_generic = 1;
        program = KEYED_AS;
    } else {
        set_loop_flag(program, 1);
    }
    play(c, bank, program, key, volume, distance, lateral, 0);
}

void sh_sound_stop_loop(const ShellContext* c, uint32_t bank, uint32_t program, uint32_t key)
{
    if (!sound_on(c))
        return;
    // Mirrors the choice made in sh_sound_play_loop, so the same program and key reach the
    // platform.
    if (key != 0) {
        if (program != KEYED_PROGRAM)
            return;
        loop_flag_generic = 0;
        stop(c, bank, KEYED_AS, key);
        return;
    }
    set_loop_flag(program, 0);
    stop(c, bank, program, 0);
}

// Unlike sh_sound_play_loop, this takes any program with any key, and program 9 becomes 17 even
// when the key is 0.
void sh_sound_play_generic(const ShellContext* c, uint32_t bank, uint32_t program, uint32_t distance,
                           uint32_t lateral, uint32_t volume, uint32_t key)
{
    if (!sound_on(c))
        return;
    loop_flag_generic = 1;
    play(c, bank, program == KEYED_PROGRAM ? KEYED_AS : program, key, volume, distance, lateral, 0);
}

void sh_sound_stop_generic(const ShellContext* c, uint32_t bank, uint32_t program, uint32_t key)
{
    if (!sound_on(c))
        return;
    loop_flag_generic = 0;
    stop(c, bank, program == KEYED_PROGRAM ? KEYED_AS : program, key);
}

void sound_init(ShellContext52* c)
{
    sound_range = int32_t(SND_RANGE_UNITS);
    sh_call(&c->base, gf::sound_startup);
}

void sound_stop_if_on(ShellContext52* c, uint32_t v)
{
    if (sh_call(&c->base, gf::sound_get_level) != 0)
        sh_call(&c->base, gf::sfx_stop_all_thunk, v, v);
}

uint32_t sound_update(ShellContext52* c, uint32_t v)
{
    return sh_call(&c->base, gf::sfx_update_thunk, v);
}

// Draws nothing: it plays a sound through the first method of the bank's own method table, then
// runs the sound-effect update at once.
void overlay_draw(ShellContext52* c, uint32_t sound)
{
    const ShellContext* ctx = &c->base;
    const uint32_t key = ui_sound_counter;
    // Advanced before the call, so two plays of the same sound get different keys.
    ui_sound_counter = key + 1;
    const uint32_t bank = shell_sound_bank;
    const method_table methods{sound_bank_object{bank}.methods()};
    sh_call_at(ctx, methods[0], {bank, sound, 0, 0, 99, key, 0});
    sh_call(ctx, gf::sfx_update_thunk, bank);
}
