// The cars' files: each car's model, its root object carrying the car's
// type, and what the car's special shows.
#include "mkgame/game_round.h"

#include "mkgame/game_scenes.h"
#include "mkgame/model.h"

#include <cstdint>
#include <vector>

namespace mkgame {

namespace {

// The projectile models that a car's special launches (kinds 2201: the colour
// shots' and homing shots' model, 2202: the freeze shot, 2301: the slow homing
// shot and the boss's volleys, 2321: the returning shot, 2322: the plain
// shot, 2326: the ghost shot):
// the loader keeps the last of each kind it meets, so the car that fires them
// brings them. A small body along the flight, its own colour.
struct projectile_model {
    uint16_t kind;
    uint32_t colour;
};
std::vector<projectile_model> projectiles_of(uint16_t type)
{
    const projectile_model colour = {2201, rgb(255, 150, 20)}, freeze = {2202, rgb(150, 220, 255)};
    switch (type) {
    case 16: return {{2301, rgb(255, 40, 40)}};
    case 64: return {colour};
    case 80: return {{2322, rgb(200, 200, 210)}};
    case 128: return {{2326, rgb(170, 90, 255)}};
    case 144: return {{2321, rgb(255, 230, 40)}};
    case 224: return {colour, freeze};
    case 240: return {{2301, rgb(255, 60, 220)}};
    default: return {};
    }
}

} // namespace

// A car of the round: its root object carries the car type, the body, the
// cabin and four wheels below it; x across, y ahead, heights up. Further
// roots carry what the car's special shows: its projectiles' models, the
// strike's shadow (kind 2325, type 208), and the slam arm (kind 201) with its
// claw (202) on the front of type 192.
std::vector<uint8_t> car_model(int car)
{
    dpc_builder m;
    const int16_t width = int16_t(56 + 4 * (car % 4)), length = int16_t(100 + 8 * (car % 5));
    const uint32_t colours[15] = {rgb(200, 40, 30),  rgb(230, 130, 20), rgb(40, 170, 60),  rgb(60, 90, 200),
                                  rgb(190, 190, 40), rgb(150, 60, 170), rgb(90, 90, 90),   rgb(20, 160, 170),
                                  rgb(170, 100, 60), rgb(230, 230, 230), rgb(120, 20, 60), rgb(60, 130, 90),
                                  rgb(210, 180, 120), rgb(40, 40, 60),  rgb(200, 20, 200)};
    const uint32_t dark = rgb(25, 25, 25), glass = rgb(120, 170, 210);
    const int16_t wx = int16_t(width + 8), wy = int16_t(length - 30);
    const uint32_t body = boxes(m, {{0, 0, 36, width, length, 18, colours[car]},
                                    {0, -10, 66, int16_t(width - 12), int16_t(length / 2), 14, glass}});
    std::vector<uint32_t> wheels;
    for (int k = 0; k < 4; k++)
        wheels.push_back(boxes(m, {{int16_t(k & 1 ? wx : -wx), int16_t(k & 2 ? -wy : wy), 20, 10, 20, 20, dark}}));
    // The root object's id is the car's type: cars 0 to 11 are types 32 to
    // 208, the two hidden cars 16 and 224, the boss 240.
    const uint16_t type = car < 12 ? uint16_t((car + 2) * 16) : car == 12 ? 16 : car == 13 ? 224 : 240;
    uint32_t root;
    if (type == 192) {
        // The slam arm: a beam forward from its pivot on the bonnet, turned
        // about x by the arm's angle, the claw's jaws at its tip turned by
        // the claw's; both are transform nodes, whose matrices the slam sets.
        const int32_t identity[9] = {4096, 0, 0, 0, 4096, 0, 0, 0, 4096};
        const uint32_t steel = rgb(150, 150, 160), jaw = rgb(240, 200, 40);
        const uint32_t claw = m.transform(identity, 0, 120, 0,
                                          {boxes(m, {{-14, 16, 0, 4, 16, 8, jaw}, {14, 16, 0, 4, 16, 8, jaw}})});
        m.u16(claw + 2, 202);
        const uint32_t arm =
            m.transform(identity, 0, int16_t(length - 20), 60, {boxes(m, {{0, 60, 0, 8, 60, 8, steel}}), claw});
        m.u16(arm + 2, 201);
        root = m.group({body, wheels[0], wheels[1], wheels[2], wheels[3], arm}, length + 200);
    } else {
        root = m.group({body, wheels[0], wheels[1], wheels[2], wheels[3]}, length + 40);
    }
    m.u16(root + 2, type);
    m.roots.push_back(root);
    for (const projectile_model& p : projectiles_of(type)) {
        const uint32_t g = m.group({boxes(m, {{0, 0, 0, 10, 24, 10, p.colour}, {0, 28, 0, 5, 6, 5, rgb(255, 255, 200)}})}, 40);
        m.u16(g + 2, p.kind);
        m.roots.push_back(g);
    }
    if (type == 208) {
        // The strike's shadow: a dark blade low over the ground, its point ahead.
        const uint32_t g = m.group({boxes(m, {{0, 0, 6, 40, 40, 6, rgb(30, 10, 50)}, {0, 50, 8, 12, 14, 6, rgb(120, 40, 200)}})}, 80);
        m.u16(g + 2, 2325);
        m.roots.push_back(g);
    }
    return m.file();
}

} // namespace mkgame
