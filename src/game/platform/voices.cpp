#include "game/platform/voices.h"

#include "game/engine/calls.h"
#include "game/platform/sound.h"
#include "game/platform/sound_bank.h"
#include "host/runtime/game_functions.h"

namespace {

constexpr uint32_t SO_EFFECT = 16, SO_VOLUME_WORD = 20, SO_PAN_WORD = 24, SO_BANK_OBJECT = 28;
constexpr uint32_t BANK_METHODS = 28; // the bank object's method table, after its bank record
constexpr uint32_t PRIORITY = 99;

uint32_t voice_at(uint32_t program, uint32_t i) { return guest::element<sound_voice>(sound_program(program).first_voice(), int32_t(i)).address(); }
int32_t voice_count(uint32_t program) { return int32_t(sound_program(program).voice_count()); }

} // namespace

uint32_t group_find_voice(const rt_callbacks*, uint32_t program, uint32_t key)
{
    const uint32_t keys = sound_program(program).keys();
    for (int32_t i = 0; i < voice_count(program); i++)
        if (g_rd32(keys + 4 * uint32_t(i)) == key)
            return voice_at(program, uint32_t(i));
    return 0;
}

uint32_t group_alloc_voice(const rt_callbacks* cb, uint32_t program, uint32_t key)
{
    if (key != PF_ANY_KEY)
        if (const uint32_t own = group_find_voice(cb, program, key))
            return own;
    const uint32_t keys = sound_program(program).keys();
    for (int32_t i = 0; i < voice_count(program); i++) {
        const uint32_t voice = voice_at(program, uint32_t(i));
        if (!pf_voice_busy(cb, voice)) {
            g_wr32(keys + 4 * uint32_t(i), key);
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
    if (key == PF_ANY_KEY)
        return group_stop_all(cb, program);
    const uint32_t voice = group_find_voice(cb, program, key);
    return voice ? voice_stop(cb, voice, 0) : 0;
}

uint32_t sound_object_play(const rt_callbacks* cb, uint32_t object)
{
    const uint32_t bank = g_rd32(object + SO_BANK_OBJECT);
    if (!bank)
        return object;
    const uint32_t counter = g_rd32(PF_PLAY_COUNTER);
    g_wr32(PF_PLAY_COUNTER, counter + 1);
    const uint32_t effect = g_rd32(object + SO_EFFECT), volume = g_rd32(object + SO_VOLUME_WORD),
                   pan = g_rd32(object + SO_PAN_WORD);
    en_call_at(cb, g_rd32(g_rd32(bank + BANK_METHODS)), {bank, effect, volume, pan, PRIORITY, counter, 0});
    return en_call(cb, gf::sfx_update_thunk, bank, effect, volume, pan);
}

bool pf_voice_busy(const rt_callbacks* cb, uint32_t voice)
{
    const uint32_t samples = sound_voice(voice).first_sample(), word = cb->frame;
    const int32_t count = int32_t(sound_voice(voice).sample_count());
    for (int32_t i = 0; i < count; i++) {
        g_wr32(word, 0);
        en_call(cb, gf::dsbuf_get_status, PF_SOUND, guest::element<sound_sample>(samples, int32_t(i)).buffer(), word);
        if (g_rd32(word) & 1)
            return true;
    }
    return false;
}
