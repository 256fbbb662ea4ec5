#include "game/world/warps.h"

#include "game/cars/car.h"
#include "host/runtime/bytes.h"

namespace {

constexpr int16_t MOVE_FRAME = 10, RESTORE_FRAME = 11, END_FRAME = 40;
constexpr uint32_t STATS_WARPED = 156; // car stats block: 1 while the car is not being carried
constexpr uint32_t CAM_ANGLES = 12, CAM_POS = 20; // the human car's camera block, in the record
constexpr uint32_t AI_NODE = 1324, AI_NEXT_NODE = 1468;
constexpr uint32_t OBJ_SHOWN = 8, OBJ_POS = 232, OBJ_BYTES = 368;

// The route nodes a computer car takes after each warp, by event type:
// {+1324, +1468} for warp 0, warps 1 and 2 (event 8: warp 1, warp 2).
struct route_row {
    int16_t cells[3][2];
};
constexpr route_row ROUTES[9] = {
    {},
    {{{53, 74}, {53, 74}, {53, 74}}},
    {},
    {{{49, 86}, {88, 87}, {88, 87}}},
    {{{55, 82}, {59, 61}, {59, 61}}},
    {{{2, 0}, {60, 59}, {60, 59}}},
    {{{69, 67}, {51, 52}, {51, 52}}},
    {{{9, 46}, {38, 47}, {38, 47}}},
    {{{81, 79}, {11, 0}, {134, 66}}},
};

int32_t r32(const uint8_t* p, uint32_t off) { return int32_t(le32(p + off)); }
void w32(uint8_t* p, uint32_t off, int32_t v) { put_le32(p + off, uint32_t(v)); }

void move(warp_ctx* c, int k, uint8_t* w, uint8_t* car, bool human)
{
    const car_layout& l = car_layout_of(human);
    uint8_t* m = car + l.at[CAR_MOTION];
    uint8_t* probes = car + l.at[CAR_PROBES];
    const int32_t x = r32(w, warp_rec::TARGET_X), y = r32(w, warp_rec::TARGET_X + 4),
                  h = r32(w, warp_rec::TARGET_X + 8);
    w32(car + l.at[CAR_STATS], STATS_WARPED, 0);
    w32(m, 32, x);
    w32(m, 36, y);
    w32(m, 40, h);
    c->probes_clear(c->user, probes);
    const int32_t zone = c->find_zone(c->user, x, y, h);
    c->probes_zone(c->user, probes, zone);
    c->probes_floor(c->user, probes, h);
    c->drive(c->user, car, human);
    if (human) {
        for (uint32_t i = 0; i < 3; i++) {
            w32(car, CAM_POS + 4 * i, r32(w, warp_rec::TARGET_X + 4 * i));
            put_le16(car + CAM_ANGLES + 2 * i, uint16_t(le32(m + 44 + 4 * i)));
        }
    } else {
        const int32_t event = c->event_type(c->user);
        if (event >= 1 && event <= 8 && event != 2) {
            const int column = event == 8 ? k : k == 0 ? 0 : 1;
            const int16_t* cell = ROUTES[event].cells[column];
            put_le16(car + AI_NODE, uint16_t(cell[0]));
            w32(car, AI_NEXT_NODE, cell[1]);
            c->ai_place(c->user, car);
        }
    }
    if (uint8_t* o = c->resolve(c->user, le32(w + warp_rec::EFFECT), OBJ_BYTES))
        for (uint32_t i = 0; i < 3; i++)
            w32(o, OBJ_POS + 4 * i, r32(w, warp_rec::TARGET_X + 4 * i));
}

} // namespace

void world_warps_update(warp_ctx* c)
{
    for (int k = 0; k < WARP_COUNT; k++) {
        uint8_t* w = c->records + WARP_RECORD_BYTES * uint32_t(k);
        if (!w[warp_rec::ACTIVE])
            continue;
        const int16_t frames = int16_t(le16(w + warp_rec::FRAMES) + 1);
        put_le16(w + warp_rec::FRAMES, uint16_t(frames));
        if (frames == END_FRAME) {
            if (uint8_t* o = c->resolve(c->user, le32(w + warp_rec::EFFECT), OBJ_BYTES))
                w32(o, OBJ_SHOWN, 0);
            w[warp_rec::ACTIVE] = 0;
            continue;
        }
        const bool human = w[warp_rec::HUMAN] != 0;
        uint8_t* car = c->resolve(c->user, le32(w + warp_rec::CAR), car_record_size(human));
        if (!car)
            continue;
        if (frames <= 9) {
            uint8_t* m = car + car_layout_of(human).at[CAR_MOTION];
            w32(m, 8, 0);
            put_le16(m + 12, 0);
        } else if (frames == MOVE_FRAME) {
            move(c, k, w, car, human);
        } else if (frames == RESTORE_FRAME) {
            w32(car + car_layout_of(human).at[CAR_STATS], STATS_WARPED, 1);
        }
    }
}
