/*
 * Advances each active warp by one frame per call and acts on the count: velocity cleared up to 9,
 * the car moved at 10, its spawn flag set again at 11, the effect hidden and the warp freed at 40.
 * The count is of calls, not elapsed time, and a warp without a car still runs to its end.
 */
#include "game/world/warps.h"

#include "game/cars/ai_car.h"
#include "game/cars/car_record.h"
#include "game/render/scene_objects.h"

namespace {

constexpr int16_t MOVE_FRAME = 10, RESTORE_FRAME = 11, END_FRAME = 40;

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

void move(warp_ctx* c, int k, warp_record w, car_record car)
{
    const motion_block m = car.motion();
    const uint32_t probes = car.probes().address();
    const int32_t x = w.target()[0], y = w.target()[1], h = w.target()[2];
    // Stays 0 for one frame; the update sets it back at RESTORE_FRAME.
    car.stats().spawn_flag() = 0;
    m.x() = x;
    m.y() = y;
    m.height() = h;
    // The probes are cleared before the target's zone and floor go in, and drive comes last so
    // that it does not run on the old place's probes.
    c->probes_clear(c->user, probes);
    const int32_t zone = c->find_zone(c->user, x, y, h);
    c->probes_zone(c->user, probes, zone);
    c->probes_floor(c->user, probes, h);
    c->drive(c->user, car.address(), car.human);
    if (car.human) {
        const human_car camera{car.address()};
        for (uint32_t i = 0; i < 3; i++) {
            camera.camera_position()[i] = w.target()[i];
            // The body angle's low half.
            camera.camera_angles()[i] = int16_t(m.body_angles()[i].get());
        }
    } else {
        const int32_t event = c->event_type(c->user);
        if (event >= 1 && event <= 8 && event != 2) {
            // Only event 8 has separate cells for warps 1 and 2: there warp 2 takes {134, 66},
            // while in event 3 warp 2 takes column 1, {88, 87}. Both cells are written before
            // ai_place runs.
            const int column = event == 8 ? k : k == 0 ? 0 : 1;
            const int16_t* cell = ROUTES[event].cells[column];
            const ai_car driver{car.address()};
            driver.link_cursor() = cell[0];
            driver.placement_node() = cell[1];
            c->ai_place(c->user, car.address());
        }
    }
    if (const scene_object o{w.effect()})
        for (uint32_t i = 0; i < 3; i++)
            o.position()[i] = w.target()[i];
}

} // namespace

void world_warps_update(warp_ctx* c)
{
    for (int k = 0; k < WARP_COUNT; k++) {
        const warp_record w = warp_record::at(k);
        if (!w.active())
            continue;
        const int16_t frames = int16_t(w.frames() + 1);
        w.frames() = frames;
        if (frames == END_FRAME) {
            if (const scene_object o{w.effect()})
                o.draw() = 0;
            w.active() = 0;
            continue;
        }
        const car_record car{w.car(), w.human() != 0};
        if (!car.address())
            continue;
        if (frames <= 9) {
            // The velocity's three words: sideways, forward and vertical.
            for (uint32_t i = 0; i < 3; i++)
                car.motion().velocity()[i] = 0;
        } else if (frames == MOVE_FRAME) {
            move(c, k, w, car);
        } else if (frames == RESTORE_FRAME) {
            car.stats().spawn_flag() = 1;
        }
    }
}
