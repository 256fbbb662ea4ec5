// The car-simulation table: its effect record and the effects the car code asks for.
#include "bind/car_adapter.h"
#include "game/cars/car.h"

#include <initializer_list>

namespace bind::car {

namespace {

// An initializer_list keeps its words contiguous, so begin() can serve as the argument array. The
// list lives until the call's full expression ends, which covers rt_call.
uint32_t call(uint32_t address, std::initializer_list<uint32_t> words)
{
    return uint32_t(rt_call(address, words.begin(), int(words.size())));
}

constexpr uint32_t FX_IMPACT_DEBRIS = 0x4516bc;
constexpr uint32_t FX_SMOKE_C3 = 0x4512b4;
constexpr uint32_t SOUND_PLAY = 0x46f8b0;
constexpr uint32_t CAR_SPIN_HIT = 0x421920;
constexpr uint32_t SOUND_LISTENER_LOCATE = 0x4b8010;
constexpr uint32_t GET_C8500C = 0x46f988;
constexpr uint32_t GET_C85058 = 0x46f990;
constexpr uint32_t FX_BULLET_SPARK = 0x450718;
constexpr uint32_t CAR_SET_VIEW_MODE = 0x4225a0;
constexpr uint32_t FX_FREEZE_BURST = 0x450c08;
constexpr uint32_t FX_FREEZE_GLOW = 0x4512f8;
constexpr uint32_t RUMBLE_STOP = 0x46f860;
constexpr uint32_t RUMBLE_PLAY = 0x46f840;
constexpr uint32_t PROBE_CONTACT = 60; // three int32 of a wheel probe

// Turns an effect id from the car code into a call to a guest function. The target arrives as host
// memory and is turned back into a guest address, since the functions called work on guest words.
// The meaning of value depends on the id: a plain argument for most, a guest address for id 14.
void fx_cb(void*, int id, void* target, int is_human, int32_t value)
{
    const uint32_t car = guest_of(target);
    const uint32_t v = uint32_t(value);
    const uint32_t position = car_block_at(car, is_human != 0, CAR_MOTION) + car_motion::POSITION;
    switch (id) {
    case 1:
        call(FX_IMPACT_DEBRIS, {1, position});
        break;
    case 2:
        call(FX_SMOKE_C3, {position, 0});
        break;
    case 3:
        call(SOUND_PLAY, {6, 0, 0, v});
        break;
    case 4:
        call(CAR_SPIN_HIT, {car, uint32_t(is_human), 4, 1});
        break;
    case 5:
        call(SOUND_LISTENER_LOCATE, {car + 1764, v});
        break;
    case 6:
    case 7: {
        // Ids 6 and 7 differ only in the first word of the sound call: 6 gives 5 and 7 gives 3.
        // Both getters run before the sound call that uses their results.
        const uint32_t volume = call(GET_C8500C, {});
        const uint32_t pan = call(GET_C85058, {});
        call(SOUND_PLAY, {id == 6 ? 5u : 3u, volume, pan, v});
        break;
    }
    case 8: {
        // The spark function takes a guest address, so the three contact words are copied into a
        // 12-byte guest frame. The third is raised by 16 in the copy, which leaves the probe
        // itself unchanged. The pop must match the push in size.
        const uint32_t frame = rt_frame_push(12);
        for (uint32_t k = 0; k < 3; k++)
            g_wr32(frame + 4 * k, g_rd32(car + PROBE_CONTACT + 4 * k));
        g_wr32(frame + 8, g_rd32(frame + 8) + 16);
        call(FX_BULLET_SPARK, {frame, 0});
        rt_frame_pop(12);
        break;
    }
    case 9:
        call(CAR_SET_VIEW_MODE, {car, v});
        break;
    case 10:
        call(FX_FREEZE_BURST, {position, 0});
        break;
    case 11:
        call(FX_FREEZE_GLOW, {position, 0});
        break;
    case 12:
        call(RUMBLE_STOP, {0, v});
        break;
    case 13:
        call(RUMBLE_PLAY, {0, 0, 0, 99, v});
        break;
    case 14:
        // Here value is a guest address, and the 16-bit field 12 bytes into that record is
        // cleared.
        g_wr16(v + 12, 0);
        break;
    case 15:
        call(SOUND_PLAY, {v, 0, 0, 99});
        break;
    default:
        // An unknown id stops the program with the id in the message, so a new effect needs its
        // own case here.
        rt_stop("car fx id", uint32_t(id));
    }
}

} // namespace

game_fx_env game_fx = {fx_cb, nullptr, 0, 0, 0};

void game_fx_refresh()
{
    game_fx.flag_520e90 = int32_t(g_rd32(0x520e90));
    game_fx.word_621184 = int16_t(g_rd16(0x621184));
    game_fx.difficulty = int32_t(g_rd32(0x502f98));
}

} // namespace bind::car

// Rows come with the car functions they bind.
RT_BIND_TABLE(game) {}
