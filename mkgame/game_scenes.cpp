// The front-end screens' scene files: for each screen a model container
// whose roots are the objects its items show (ids 9000 and up), and a
// texture-page container. Buttons are choice objects of two steps (plain,
// highlighted); the turntable car and the arena carousel choose among
// models of their own.
#include "mkgame/game_scenes.h"

#include "mkgame/model.h"
#include "mkgame/textures.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <vector>

namespace mkgame {

uint32_t rgb(int r, int g, int b)
{
    return uint32_t(r) << 16 | uint32_t(g) << 8 | uint32_t(b);
}

namespace {

constexpr uint32_t MODEL_BUFFER = 0x626018; // where the game loads a scene's model
constexpr int16_t SCREEN_WINDING = 8192; // no normal: the winding on the screen decides
constexpr uint32_t NO_FOG = 0x7e;

// A button: plain and highlighted, each a thin slab.
uint32_t button(dpc_builder& m, uint16_t id, int16_t hx, int16_t hz, uint32_t colour, uint32_t lit)
{
    return m.choice(id, {boxes(m, {{0, 0, 0, int16_t(hx - 80), 20, hz, colour}}),
                         boxes(m, {{0, 0, 0, int16_t(hx - 80), 20, hz, lit}})});
}

// A car of the game's fleet: body, cabin and four wheels, in its colours.
uint32_t car(dpc_builder& m, int index)
{
    const uint32_t palette[15] = {rgb(200, 40, 30),  rgb(230, 130, 20), rgb(40, 170, 60),  rgb(60, 90, 200),
                                  rgb(190, 190, 40), rgb(150, 60, 170), rgb(90, 90, 90),   rgb(20, 160, 170),
                                  rgb(170, 100, 60), rgb(230, 230, 230), rgb(120, 20, 60),  rgb(60, 130, 90),
                                  rgb(210, 180, 120), rgb(40, 40, 60),  rgb(200, 20, 200)};
    const int16_t length = int16_t(150 + 6 * (index % 5)), width = int16_t(80 + 4 * (index % 3));
    const int16_t cab = int16_t(40 + 8 * (index % 4));
    const uint32_t dark = rgb(25, 25, 25), glass = rgb(120, 170, 210);
    return boxes(m, {{0, -40, 0, width, 24, length, palette[index]},
                     {0, int16_t(-64 - cab / 2), int16_t(-20 + 4 * (index % 3)), int16_t(width - 16), int16_t(cab / 2),
                      int16_t(length / 2), glass},
                     {int16_t(-width - 8), -20, int16_t(length - 40), 10, 24, 24, dark},
                     {int16_t(width + 8), -20, int16_t(length - 40), 10, 24, 24, dark},
                     {int16_t(-width - 8), -20, int16_t(-length + 40), 10, 24, 24, dark},
                     {int16_t(width + 8), -20, int16_t(-length + 40), 10, 24, 24, dark}});
}

uint32_t cars(dpc_builder& m, uint16_t id)
{
    std::vector<uint32_t> list;
    for (int c = 0; c < 14; c++)
        list.push_back(car(m, c));
    return m.choice(id, list);
}

// An arrow pointing left, flat in the x-z plane.
uint32_t arrow(dpc_builder& m, uint16_t id)
{
    dpc_poly_spec head, shaft;
    head.kind = 3;
    // Corners go round clockwise as the camera above sees them: the screen
    // winding keeps the face.
    head.corners = {0, 2, 1};
    shaft.kind = 4;
    shaft.corners = {3, 6, 5, 4};
    for (dpc_poly_spec* p : {&head, &shaft}) {
        p->nz = SCREEN_WINDING;
        p->colours = {rgb(250, 210, 60)};
        p->fog = NO_FOG;
    }
    return m.poly_mesh({{-160, 0, 0}, {0, 0, -120}, {0, 0, 120}, {0, 0, -50}, {160, 0, -50}, {160, 0, 50}, {0, 0, 50}},
                       {head, shaft}, 170, id, 1u << 13);
}

// An option's value: step k shows k + 1 small blocks in a row, so each value
// reads apart from the others.
uint32_t value_blocks(dpc_builder& m, uint16_t id, int values, uint32_t colour)
{
    std::vector<uint32_t> steps;
    for (int v = 0; v < values; v++) {
        std::vector<box_spec> row;
        for (int b = 0; b <= v; b++)
            row.push_back({int16_t(-300 + 200 * b), 0, 0, 70, 20, 100, colour});
        steps.push_back(boxes(m, row));
    }
    return m.choice(id, steps);
}

} // namespace

tpc_page checker_page(uint16_t light, uint16_t dark)
{
    tpc_page page;
    page.flags = 0x8 | 1;
    page.width_units = 32;
    page.height = 64;
    page.texels.resize(64 * 64);
    for (int y = 0; y < 64; y++)
        for (int x = 0; x < 64; x++)
            page.texels[size_t(y * 64 + x)] = uint8_t(((x / 8 + y / 8) % 2) ? 1 : 2);
    page.clut.assign(256, 0);
    page.clut[1] = light;
    page.clut[2] = dark;
    return page;
}

std::vector<uint8_t> checker_pages(uint16_t light, uint16_t dark)
{
    return tpc_container({checker_page(light, dark)});
}

uint32_t shell_car(dpc_builder& m, int index)
{
    return car(m, index);
}

uint32_t boxes(dpc_builder& m, const std::vector<box_spec>& list, uint16_t id)
{
    std::vector<std::vector<int16_t>> verts;
    std::vector<dpc_poly_spec> polys;
    const int faces[6][4] = {{0, 2, 3, 1}, {4, 5, 7, 6}, {0, 1, 5, 4}, {2, 6, 7, 3}, {0, 4, 6, 2}, {1, 3, 7, 5}};
    int radius = 0;
    for (const box_spec& b : list) {
        const int16_t base = int16_t(verts.size());
        for (int i = 0; i < 8; i++)
            verts.push_back({int16_t(b.cx + (i & 1 ? b.hx : -b.hx)), int16_t(b.cy + (i & 2 ? b.hy : -b.hy)),
                             int16_t(b.cz + (i & 4 ? b.hz : -b.hz))});
        for (int f = 0; f < 6; f++) {
            dpc_poly_spec p;
            p.kind = 4;
            for (int k : faces[f])
                p.corners.push_back(int16_t(base + k));
            p.nz = SCREEN_WINDING;
            // Faces lit from above and the front read brighter than the others.
            const int shade = f == 2 ? 100 : f == 3 ? 60 : f < 2 ? 85 : 75;
            const uint32_t c = b.colour;
            p.colours = {rgb(int(c >> 16 & 0xff) * shade / 100, int(c >> 8 & 0xff) * shade / 100,
                             int(c & 0xff) * shade / 100)};
            p.fog = NO_FOG;
            polys.push_back(p);
        }
        const int r = abs(b.cx) + abs(b.cy) + abs(b.cz) + b.hx + b.hy + b.hz;
        radius = r > radius ? r : radius;
    }
    return m.poly_mesh(verts, polys, radius, id, 1u << 13);
}

scene_files scene_for(int screen)
{
    dpc_builder m(MODEL_BUFFER);
    const uint32_t blue = rgb(40, 60, 150), lit = rgb(250, 220, 90);
    switch (screen) {
    case SCREEN_TITLE:
        m.roots = {button(m, 9001, 880, 120, blue, lit), button(m, 9002, 880, 120, blue, lit),
                   button(m, 9003, 880, 120, blue, lit), m.choice(9004, {boxes(m, {{0, 0, 0, 900, 60, 500, rgb(150, 30, 30)}})})};
        break;
    case SCREEN_SINGLE:
        m.roots = {button(m, 9001, 880, 120, blue, lit), button(m, 9002, 880, 120, blue, lit),
                   button(m, 9004, 880, 120, blue, lit)};
        break;
    case SCREEN_LEVEL_SELECT: {
        std::vector<uint32_t> arenas;
        // The carousel offers levels 1 to 9, each a ground of its own colour;
        // levels 10 to 12 are reached by the typed codes alone.
        const uint32_t ground[9] = {rgb(120, 90, 50),  rgb(60, 120, 60),  rgb(90, 90, 110),
                                    rgb(160, 150, 120), rgb(110, 90, 80),  rgb(200, 220, 240),
                                    rgb(140, 110, 80),  rgb(100, 110, 120), rgb(90, 70, 60)};
        for (uint32_t g : ground)
            arenas.push_back(boxes(m, {{0, 0, 0, 600, 20, 450, g}, {-300, -60, 100, 80, 60, 80, rgb(200, 200, 200)},
                                       {250, -40, -150, 120, 40, 60, rgb(80, 80, 80)}}));
        m.roots = {button(m, 9000, 900, 600, blue, lit), arrow(m, 9004), m.choice(9001, arenas)};
        break;
    }
    case SCREEN_CAR_SELECT:
        m.roots = {button(m, 9001, 880, 120, blue, lit), button(m, 9002, 880, 120, blue, lit), arrow(m, 9004),
                   cars(m, 9005), cars(m, 9006), cars(m, 9007)};
        break;
    case SCREEN_AI_SELECT:
        m.roots = {button(m, 9001, 880, 120, blue, lit), button(m, 9002, 880, 120, blue, lit),
                   button(m, 9003, 880, 120, blue, lit), arrow(m, 9004), cars(m, 9005), cars(m, 9006), cars(m, 9007)};
        break;
    case SCREEN_GLOBE: {
        // The globe (9000 and its second part 9001), the place marker and the
        // eight level markers, each plain or passed.
        const uint32_t globe = boxes(m, {{0, 0, 0, 400, 400, 400, rgb(40, 90, 160)}});
        m.roots = {m.choice(9000, {globe, globe}), m.choice(9001, {boxes(m, {{0, 0, 0, 420, 40, 420, rgb(60, 150, 80)}})}),
                   m.choice(9002, {boxes(m, {{0, 0, 0, 40, 40, 40, rgb(230, 60, 40)}})})};
        for (uint16_t id = 9003; id <= 9010; id++)
            m.roots.push_back(m.choice(id, {boxes(m, {{0, 0, 0, 20, 20, 20, rgb(200, 200, 200)}}),
                                            boxes(m, {{0, 0, 0, 20, 20, 20, lit}})}));
        break;
    }
    case SCREEN_LINEUP:
        // One car item per car: the line-up shows each opponent's car.
        for (int c = 0; c < 14; c++)
            m.roots.push_back(m.choice(uint16_t(9001 + c), {car(m, c)}));
        break;
    case SCREEN_OPTIONS:
        // Five buttons (the fifth leads to the history screen) and the two
        // options' values: the computer drivers' difficulty, three steps, and
        // whether the world globe is shown, two.
        m.roots = {button(m, 9001, 880, 120, blue, lit), button(m, 9002, 880, 120, blue, lit),
                   button(m, 9003, 880, 120, blue, lit), button(m, 9004, 880, 120, blue, lit),
                   button(m, 9005, 880, 120, blue, lit),   value_blocks(m, 9006, 3, rgb(90, 200, 230)),
                   value_blocks(m, 9007, 2, rgb(90, 200, 230))};
        break;
    default:
        m.roots = {button(m, 9001, 880, 120, blue, lit), button(m, 9002, 880, 120, blue, lit)};
        break;
    }
    return {m.file(), checker_pages(0x7fff, 0x1084)};
}

} // namespace mkgame
