// The HUD's pictures: eight weapon slots, each a bar for the weapon list and a
// framed diamond for the single-weapon display, in the slot's colour; the
// special weapon's bar; the digits of the counts in the synthetic lettering.
#include "mkgame/game_hud.h"

#include "mkgame/game_art.h"
#include "mkgame/game_data.h"

#include <cstdio>
#include <cstdlib>
#include <string>
#include <utility>

namespace mkgame {

namespace {

constexpr int PAGE_W = 256, PAGE_H = 128, SLOTS = 8;
constexpr uint8_t KEY = 255, FRAME = 9, INK = 10, SPECIAL = 11, DARK = 12;

constexpr uint16_t SLOT_COLOURS[SLOTS] = {clut15(232, 64, 40),   clut15(240, 160, 32), clut15(240, 232, 64),
                                          clut15(64, 200, 80),   clut15(64, 200, 232), clut15(80, 112, 240),
                                          clut15(192, 80, 232),  clut15(232, 88, 168)};

// Where the pictures lie on the page: the rectangles the meshes give, as
// the game's tool writes them (the last texel, not the size: the reader adds
// one to width and height).
struct place {
    uint8_t u, v;
};
place row_icon(int slot) { return {0, uint8_t(8 * slot)}; }
constexpr place SPECIAL_ICON = {32, 0};
place digit(int d) { return {uint8_t(64 + 6 * d), 0}; }
// A large icon's picture starts a texel in from its rectangle.
place large_icon(int slot) { return {uint8_t(120 + 34 * (slot % 4)), uint8_t(10 + 34 * (slot / 4))}; }
// The radar's edge arrows, by their objects 1290 .. 1293: ahead, right,
// behind, left; 11 x 6 across, 6 x 11 at the sides. Their pictures start a
// texel right of their rectangles, the arrow behind also a texel below.
struct arrow {
    place at;
    uint8_t w, h;
};
constexpr arrow ARROWS[4] = {{{40, 16}, 11, 6}, {{84, 16}, 6, 11}, {{56, 16}, 11, 6}, {{72, 16}, 6, 11}};

void fill(std::vector<uint8_t>& t, int u, int v, int w, int h, uint8_t c)
{
    for (int y = v; y < v + h; y++)
        for (int x = u; x < u + w; x++)
            t[size_t(y * PAGE_W + x)] = c;
}

} // namespace

tpc_page hud_page()
{
    tpc_page page;
    page.flags = 0x8 | 0x10 | 1;
    page.width_units = PAGE_W / 2;
    page.height = PAGE_H;
    page.texels.assign(PAGE_W * PAGE_H, KEY);
    page.clut.assign(256, 0);
    for (int s = 0; s < SLOTS; s++)
        page.clut[size_t(1 + s)] = SLOT_COLOURS[s];
    page.clut[FRAME] = clut15(248, 248, 248);
    page.clut[INK] = clut15(152, 248, 152);
    page.clut[SPECIAL] = clut15(248, 200, 0);
    page.clut[DARK] = clut15(16, 16, 16);
    for (int s = 0; s < SLOTS; s++) {
        const place r = row_icon(s), l = large_icon(s);
        // The bars leave their sprites' right ends open for the counts.
        fill(page.texels, r.u, r.v, 24, 7, DARK);
        fill(page.texels, r.u + 1, r.v + 1, 22, 5, uint8_t(1 + s));
        // The large icon: a white frame two texels wide round a diamond.
        const int u = l.u + 1, v = l.v + 1;
        fill(page.texels, u, v, 32, 32, FRAME);
        fill(page.texels, u + 2, v + 2, 28, 28, KEY);
        for (int y = 0; y < 32; y++)
            for (int x = 0; x < 32; x++)
                if (std::abs(2 * x - 31) + std::abs(2 * y - 31) <= 24)
                    page.texels[size_t((v + y) * PAGE_W + u + x)] = uint8_t(1 + s);
    }
    fill(page.texels, SPECIAL_ICON.u, SPECIAL_ICON.v, 20, 7, FRAME);
    fill(page.texels, SPECIAL_ICON.u + 1, SPECIAL_ICON.v + 1, 18, 5, SPECIAL);
    // Each arrow a triangle pointing out of the radar's window.
    for (int k = 0; k < 4; k++) {
        const int u = ARROWS[k].at.u + 1, v = ARROWS[k].at.v + (k == 2 ? 1 : 0);
        for (int y = 0; y < ARROWS[k].h; y++)
            for (int x = 0; x < ARROWS[k].w; x++) {
                const bool in = k == 0   ? std::abs(x - 5) <= y
                                : k == 2 ? std::abs(x - 5) <= 5 - y
                                : k == 1 ? std::abs(y - 5) <= 5 - x
                                         : std::abs(y - 5) <= x;
                if (in)
                    page.texels[size_t((v + y) * PAGE_W + u + x)] = FRAME;
            }
    }
    for (int d = 0; d < 10; d++) {
        uint8_t rows[7];
        letter_rows(char('0' + d), rows);
        const place p = digit(d);
        for (int y = 0; y < 7; y++)
            for (int x = 0; x < 5; x++)
                if (rows[y] >> (4 - x) & 1)
                    page.texels[size_t((p.v + y) * PAGE_W + p.u + x)] = INK;
    }
    return page;
}

uint32_t hud_images(dpc_builder& m)
{
    std::vector<dpc_builder::sprite> rows, large, digits;
    for (int s = 0; s < SLOTS; s++) {
        rows.push_back({row_icon(s).u, row_icon(s).v, 29, 6, HUD_PAGE});
        large.push_back({large_icon(s).u, large_icon(s).v, 33, 33, HUD_PAGE});
    }
    for (int d = 0; d < 10; d++)
        digits.push_back({digit(d).u, digit(d).v, 4, 6, HUD_PAGE});
    const uint32_t hud = m.group({m.sprite_mesh(rows), m.sprite_mesh({{SPECIAL_ICON.u, SPECIAL_ICON.v, 29, 6, HUD_PAGE}}),
                                  m.sprite_mesh(digits), m.sprite_mesh(large), m.sprite_mesh({})});
    m.u16(hud + 2, 1260);
    return hud;
}

void radar_arrows(dpc_builder& m)
{
    for (int k = 0; k < 4; k++) {
        const arrow& a = ARROWS[k];
        const uint32_t n = m.sprite_mesh({{a.at.u, a.at.v, uint8_t(a.w - 1), uint8_t(a.h - 1), HUD_PAGE}});
        m.u16(n + 2, uint16_t(1290 + k));
        m.roots.push_back(n);
    }
}

void hud_texts(pe_builder& pe)
{
    constexpr uint32_t MESSAGES = 0x4e68ac, CAR_NAMES = 0x4e6870, MODE_TEXT = 0x4e6864, SPEED_TEMPLATE = 0x4e69a0,
                       CAR_TYPES = 0x4e7428;
    // The message line shows the number of computer cars still in the round,
    // or the repair of a car's tenth contact (message 33).
    uint32_t text = 0x4e9c00;
    auto message = [&](uint32_t id, const std::string& s) {
        put_text(pe, text, s);
        pe.poke32(MESSAGES + 4 * id, text);
        text += uint32_t(s.size()) + 1;
    };
    message(0, "ALL RIVALS DOWN");
    message(1, "1 RIVAL LEFT");
    for (uint32_t n = 2; n <= 9; n++)
        message(n, std::to_string(n) + " RIVALS LEFT");
    message(33, "REPAIRED");
    // The typed codes' messages, each naming its code and whether it is on
    // now; they lie apart, above the option screens' names (which end
    // before 0x4ea200) and below the network screens' at 0x4ea400.
    text = 0x4ea200;
    const std::pair<uint32_t, const char*> codes[] = {
        {23, "PHANTOM ON"},  {27, "PHANTOM OFF"},  {25, "STEEL ON"},    {29, "STEEL OFF"},        {36, "PAINT ON"},
        {37, "PAINT OFF"},   {26, "SPECIAL ON"}, {30, "SPECIAL OFF"}, {38, "BOOST ON"},         {39, "BOOST OFF"},
        {40, "AMMO ADDED"},  {31, "MISSILE ON"}, {24, "BULLETS ON"},  {28, "BULLETS OFF"},         {43, "CODES ON"},
        {44, "CODES OFF"},   {45, "LINK ON"},    {46, "LINK OFF"},    {47, "ECHO ON"},          {48, "ECHO OFF"},
        {49, "NO CODES IN A NETWORK GAME"},
    };
    for (const auto& [id, s] : codes)
        message(id, s);
    if (text > 0x4ea400) {
        fprintf(stderr, "pellvane-mkgame: the typed codes' messages do not fit below 0x4ea400\n");
        abort();
    }
    // The car-type list that gives a type its index, 16 to 240 in order; by
    // that index the front end's names of cars 12, 0 to 11, 13 and 14.
    const uint32_t names[15] = {0x4e2507, 0x4e249f, 0x4e24aa, 0x4e24b3, 0x4e24bb, 0x4e24c5, 0x4e24d1, 0x4e24d9,
                                0x4e24e1, 0x4e24ea, 0x4e24f2, 0x4e24f7, 0x4e2500, 0x4e250e, 0x4e251a};
    for (uint32_t k = 0; k < 15; k++) {
        pe.poke32(CAR_NAMES + 4 * k, names[k]);
        pe.poke(CAR_TYPES + 2 * k, {uint8_t(16 * (k + 1)), 0});
    }
    put_text(pe, MODE_TEXT, "MODE   0");
    pe.poke(SPEED_TEMPLATE, {' ', ' ', '0', 0});
}

} // namespace mkgame
