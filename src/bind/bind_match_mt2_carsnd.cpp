// Car sounds, the car-pair vector lookup and the computer cars' respawn.
#include "bind/guest_call.h"
#include "bind/match_slot_common.h"
#include "game/match/mt2_carsnd.h"

namespace {

using namespace bind::match;

uint64_t call_words(void*, uint32_t address, const uint32_t* words, int count) { return rt_call(address, words, count); }

// This module's own copy of the match sound environment, refilled when guest memory moves.
const match_sound_env* sound_env()
{
    // Starts zeroed, so sound_object is null and the first call with guest memory in place fills
    // the record.
    static match_sound_env e{};
    int32_t* sound = at<int32_t>(mta::SOUND_OBJECT);
    // One pointer stands for the whole record: the addresses are fixed, so if the sound object is
    // still at the same host address, the others are too. A pointer added to the record must be
    // filled in this same assignment.
    if (e.sound_object != sound)
        e = {sound,
             at<int32_t>(mta::MUSIC_OBJECT),
             at<int32_t>(mta::CD_TRACK),
             at<int32_t>(mta::MUSIC_VOLUME),
             at<int32_t>(mta::CD_FLOOR),
             at<int32_t>(mta::CD_VOLUME),
             at<int32_t>(mta::LISTENER_VOLUME),
             at<int32_t>(mta::LISTENER_PAN),
             at<int32_t>(mta::LOAD_DONE),
             at<int32_t>(mta::LOAD_RESULT),
             at<int32_t>(mta::LOAD_SLOT),
             at<int32_t>(mta::WORD_621168),
             at<int32_t>(mta::COUNTDOWN),
             array<uint8_t>(mta::FLAGS, 7),
             resolve,
             call_words,
             nullptr};
    return &e;
}

const respawn_env respawn = {bind_guest_call, nullptr};

// Word 0 is not used; the arguments start at word 1. The flag is the low byte of word 2 alone, so
// 0x100 counts as false and 0x101 as true.
uint64_t b_car_sound_update(const uint32_t* w, int n)
{
    mt2_car_sound_update(sound_env(), rt_arg(w, n, 1), (rt_arg(w, n, 2) & 0xff) != 0);
    return 0;
}

uint64_t b_car_pair_vec(const uint32_t* w, int n)
{
    // Both indices are passed on signed; the result goes back to the game as it is.
    return mt2_car_pair_vec(int32_t(rt_arg(w, n, 0)), int32_t(rt_arg(w, n, 1)));
}

uint64_t b_ai_cars_respawn(const uint32_t*, int)
{
    mt2_ai_cars_respawn(&respawn);
    return 0;
}

} // namespace

RT_BIND_TABLE(match_mt2_carsnd)
{
    // The count is 3 although the adapter reads only words 1 and 2, because words are addressed by
    // position.
    rt_bind(0x45b5f0, b_car_sound_update, "carSoundUpdate", 3);
    rt_bind(0x45c1c4, b_car_pair_vec, "car_pair_vec", 2);
    rt_bind(0x45c56c, b_ai_cars_respawn, "ai_cars_respawn", 0);
}
