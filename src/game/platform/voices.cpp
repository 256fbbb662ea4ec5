/*
 * Finds, assigns and stops the voices of a sound program, and plays the sound named by a scene
 * command. A program has a row of voices and a parallel key table saying who last claimed each
 * one; a voice in turn has a row of samples, each with its own sound buffer. Stopping works down
 * through these levels, while a voice's busy state is worked out from its buffers and not stored.
 */
#include "game/platform/voices.h"

#include "game/engine/calls.h"
#include "game/platform/sound.h"
#include "game/platform/sound_bank.h"
#include "game/guest/scene_command.h"
#include "host/runtime/game_functions.h"

namespace {

constexpr uint32_t PRIORITY = 99;

uint32_t voice_at(uint32_t program, uint32_t i)
{
    return guest::element<sound_voice>(sound_program(program).first_voice(), int32_t(i)).address();
}
int32_t voice_count(uint32_t program) { return sound_program(program).voice_count(); }
// The program's key table: one owner key a voice.
guest::array<uint32_t, 0> keys_of(uint32_t program) { return guest::array<uint32_t, 0>(sound_program(program).keys()); }

} // namespace

// Returns the first voice with this key, or 0. Keys are not cleared when a sound ends, so the
// voice found may be idle.
uint32_t group_find_voice(const rt_callbacks*, uint32_t program, uint32_t key)
{
    const auto keys = keys_of(program);
    for (int32_t i = 0; i < voice_count(program); i++)
        if (keys[size_t(i)] == key)
            return voice_at(program, uint32_t(i));
    return 0;
}

uint32_t group_alloc_voice(const rt_callbacks* cb, uint32_t program, uint32_t key)
{
    // A named caller gets its own voice back even if it is still playing; the anonymous key skips
    // this, since it identifies nobody.
    if (key != PF_ANY_KEY)
        if (const uint32_t own = group_find_voice(cb, program, key))
            return own;
    const auto keys = keys_of(program);
    for (int32_t i = 0; i < voice_count(program); i++) {
        const uint32_t voice = voice_at(program, uint32_t(i));
        if (!pf_voice_busy(cb, voice)) {
            // Claiming an idle voice replaces its former owner's key, so that owner no longer
            // finds it.
            keys[size_t(i)] = key;
            return voice;
        }
    }
    // The anonymous caller takes the first voice over.
    return key == PF_ANY_KEY ? sound_program(program).first_voice() : 0;
}

uint32_t sample_stop(const rt_callbacks* cb, uint32_t sample)
{
    return en_call(cb, gf::dsbuf_stop, PF_SOUND, sound_sample(sample).buffer());
}

// Returns the last sample's stop result, or word unchanged if the voice has no samples.
uint32_t voice_stop(const rt_callbacks* cb, uint32_t voice, uint32_t word)
{
    uint32_t r = word;
    const uint32_t samples = sound_voice(voice).first_sample();
    const int32_t count = int32_t(sound_voice(voice).sample_count());
    for (int32_t i = 0; i < count; i++)
        r = sample_stop(cb, guest::element<sound_sample>(samples, int32_t(i)).address());
    return r;
}

uint32_t group_stop_all(const rt_callbacks* cb, uint32_t program)
{
    for (int32_t i = 0; i < voice_count(program); i++)
        voice_stop(cb, voice_at(program, uint32_t(i)), 0);
    return 0;
}

uint32_t sound_stop_by_key(const rt_callbacks* cb, uint32_t bank, uint32_t index, uint32_t key)
{
    const uint32_t program = en_call(cb, gf::bank_program, bank, index);
    if (!program)
        return 0;
    // The anonymous key stops the whole program; any other key stops just the voice it owns, if
    // there is one.
    if (key == PF_ANY_KEY)
        return group_stop_all(cb, program);
    const uint32_t voice = group_find_voice(cb, program, key);
    return voice ? voice_stop(cb, voice, 0) : 0;
}

uint32_t sound_object_play(const rt_callbacks* cb, uint32_t object)
{
    // The command's words: effect index, volume, pan, the sound-bank object.
    const auto words = scene_command(object).operands();
    const uint32_t bank = words[3];
    if (!bank)
        return object;
    const uint32_t counter = play_counter;
    // Advanced before the play call, which gets the old value as its number.
    play_counter = counter + 1;
    const uint32_t effect = words[0], volume = words[1], pan = words[2];
    const uint32_t methods = sound_bank_object(bank).methods();
    // The play routine's address is the first word of the bank's method table, so it is read
    // through the table at run time.
    const uint32_t play = guest::ref<uint32_t>(methods);
    en_call_at(cb, play, {bank, effect, volume, pan, PRIORITY, counter, 0});
    return en_call(cb, gf::sfx_update_thunk, bank, effect, volume, pan);
}

// A voice is busy as soon as one of its samples is playing; one without samples counts as idle.
bool pf_voice_busy(const rt_callbacks* cb, uint32_t voice)
{
    const uint32_t samples = sound_voice(voice).first_sample();
    const guest::ref<uint32_t> status(cb->frame);
    const int32_t count = int32_t(sound_voice(voice).sample_count());
    for (int32_t i = 0; i < count; i++) {
        // Cleared for each sample, so a query that fills nothing in can't repeat the previous
        // sample's status.
        status = 0;
        en_call(cb, gf::dsbuf_get_status, PF_SOUND, guest::element<sound_sample>(samples, int32_t(i)).buffer(),
                status.address());
        // Bit 0 is DirectSound's playing flag; other status bits don't make a voice busy.
        if (status & 1)
            return true;
    }
    return false;
}
