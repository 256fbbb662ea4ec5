// Car-state packets as other machines send them (any bytes, any reported
// length, any sender index), applied to the car records: nothing is written
// outside the sender's packet record, its car record and the per-player
// words, and nothing is read past the bytes the packet brought. The weapon
// actions that packets carry are replayed on the car.
#include "game/combat/replayed_actions.h"
#include "game/engine/session.h"
#include "game/shell/car_state_packet.h"
#include "game/shell/context.h"
#include "host/runtime/guest_mem.h"

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <vector>

namespace {

constexpr uint32_t PAYLOAD = 0x1000000, CARS = 0x5030a8, CAR_SIZE = 2200, FRAME = 0x3000000;
constexpr uint32_t F_HUMAN_GET = 0x45afbc, F_COPY_WORDS = 0x48ce88, F_NET_HOSTS = 0x4632d4,
                   F_HUMAN_CAR_BY_ID = 0x45b988, F_TABLE_FIND = 0x498660, F_FRAME_TICKS = 0x4931d4,
                   F_FIRE_SPECIAL_SLOT = 0x44df18, F_FIRE_GUNS = 0x44df78, F_CAR_FLAG = 0x44dfe8,
                   F_FIRE_SPECIAL = 0x44dff8;

uint32_t sender, reported, hosting;

// The replayed actions find the sender's car; what they run does nothing.
uint32_t action_calls(void*, uint32_t address, const uint32_t* w, int n)
{
    return address == F_HUMAN_GET && n > 0 ? CARS + CAR_SIZE * w[0] : 0;
}
const cb_env actions = {action_calls, nullptr};

uint64_t calls(void*, uint32_t address, int n, const uint32_t* w)
{
    const uint32_t a = n > 0 ? w[0] : 0;
    switch (address) {
    case F_HUMAN_GET:
        return CARS + CAR_SIZE * a;
    case F_COPY_WORDS: {
        // The copy lands in the sender's record and takes only the bytes received.
        const uint32_t record = packet_record(sender).address();
        const uint64_t bytes = 4ull * w[2];
        if (a != record || w[1] != PAYLOAD || bytes > car_state_packet::size || bytes > (uint64_t(reported) + 3) / 4 * 4)
            abort();
        g_move(a, w[1], size_t(bytes));
        return 0;
    }
    case F_NET_HOSTS:
        return hosting;
    case F_TABLE_FIND:
        return n > 1 ? w[1] & 7 : 0;
    case F_HUMAN_CAR_BY_ID:
        return CARS + CAR_SIZE * (a & 7);
    case F_FRAME_TICKS:
        return hosting ? 0 : 2;
    case F_FIRE_SPECIAL_SLOT:
        cb_car_fire_special_slot(&actions, int32_t(a), n > 1 ? w[1] : 0);
        return 0;
    case F_FIRE_GUNS:
        cb_car_fire_guns(&actions, int32_t(a), n > 1 ? w[1] : 0);
        return 0;
    case F_CAR_FLAG:
        cb_car_flag_84d(&actions, int32_t(a));
        return 0;
    case F_FIRE_SPECIAL:
        car_fire_third(&actions, int32_t(a), n > 1 ? w[1] : 0);
        return 0;
    default:
        return 0;
    }
}

std::vector<uint8_t> snapshot(uint32_t a, uint32_t n)
{
    std::vector<uint8_t> v(n);
    g_read(a, v.data(), n);
    return v;
}

} // namespace

// Input: the sender index byte, two bytes of reported length (the top bit
// of the second stretches it past 64 KB), a flag byte (this machine hosts),
// then the payload.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static bool ready = [] { return rt_mem_reserve() == 0; }();
    if (!ready)
        abort();
    if (size < 4)
        return 0;
    sender = data[0] & 15;
    reported = uint32_t(data[1]) | uint32_t(data[2] & 0x7f) << 8;
    if (data[2] & 0x80)
        reported |= 0xfff00000;
    hosting = data[3] & 1;
    const size_t payload = std::min<size_t>(size - 4, 0x10000);
    g_fill(PAYLOAD, 0x2a, 0x20000);
    g_write(PAYLOAD, data + 4, payload);
    for (uint32_t k = 0; k < CS_PLAYERS; k++)
        g_fill(packet_record(k).address(), uint8_t(0xc0 + k), car_state_packet::size);
    g_fill(CARS - 64, 0x5c, CAR_SIZE * 8 + 128);
    net_session.players() = 0x9f5000;

    std::vector<std::vector<uint8_t>> before;
    for (uint32_t k = 0; k < CS_PLAYERS; k++)
        before.push_back(snapshot(packet_record(k).address(), car_state_packet::size));
    const std::vector<uint8_t> below = snapshot(CARS - 64, 64), above = snapshot(CARS + CAR_SIZE * 8, 64);

    ShellContext c = *sh_context();
    c.call = calls;
    net_car_apply(&c, FRAME, PAYLOAD, reported, sender);

    // Only the sender's record and this machine's outgoing one (a score reply) may change.
    for (uint32_t k = 1; k < CS_PLAYERS; k++)
        if (k != sender && snapshot(packet_record(k).address(), car_state_packet::size) != before[k])
            abort();
    if (snapshot(CARS - 64, 64) != below || snapshot(CARS + CAR_SIZE * 8, 64) != above)
        abort();
    return 0;
}
