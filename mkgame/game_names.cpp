#include "mkgame/game_names.h"

#include "mkgame/game_data.h"

#include <cmath>
#include <cstring>
#include <string>

namespace mkgame {

const screen_files SCREENS[] = {
    {0x4e2839, 0x4e284c, "SHELLDB1\\TITLE.TIM", "SHELLDB1\\TITLE"},
    {0x4e2863, 0x4e2877, "SHELLDB1\\SINGLE.TIM", "SHELLDB1\\SINGLE"},
    {0x4e2907, 0x4e291e, "SHELLDB1\\LEVELSEL.TIM", "SHELLDB1\\LEVELSEL"},
    {0x4e2946, 0x4e295b, "SHELLDB1\\CARSEL.TIM", "SHELLDB1\\CARSEL"},
    {0x4e29a8, 0x4e29bd, "SHELLDB1\\AISEL.TIM", "SHELLDB1\\AISEL"},
    {0x4e2983, 0x4e2998, "SHELLDB1\\WAIT.TIM", "SHELLDB1\\WAIT"},
    {0x4e2a46, 0x4e2a58, "SHELLDB1\\OPTS.TIM", "SHELLDB1\\OPTIONS"},
    {0x4e2a69, 0x4e2a7e, "SHELLDB1\\HISTORY.TIM", "SHELLDB1\\HISTORY"},
    {0x4e29e3, 0x4e29f6, "SHELLDB1\\GLOBE.TIM", "SHELLDB1\\GLOBE"},
    // The line-up's picture is named after the level by a format of its own.
    {0, 0x4e2a34, "SHELLDB1\\LINEUP1.TIM", "SHELLDB1\\LINEUP"},
};
const int SCREEN_COUNT = int(sizeof SCREENS / sizeof SCREENS[0]);

namespace {

const text_at SHELL_TEXTS[] = {
    // The sound bank, before and after the movie, and the scene files' endings.
    {0x4e21f8, "SHELL.BNK"},
    {0x4e2205, "DPC"},
    {0x4e2209, "%s.%s"},
    {0x4e220f, "TPC"},
    {0x4e2213, "%s.%s"},
    {0x4e2559, "SHELL.BNK"},
    // Cars 0 .. 14 and the unknown car.
    {0x4e249f, "Ironhide"},
    {0x4e24aa, "Scorch"},
    {0x4e24b3, "Viper"},
    {0x4e24bb, "Bulwark"},
    {0x4e24c5, "Thunderjaw"},
    {0x4e24d1, "Wasp"},
    {0x4e24d9, "Rook"},
    {0x4e24e1, "Marauder"},
    {0x4e24ea, "Grinder"},
    {0x4e24f2, "Hex"},
    {0x4e24f7, "Quarrel"},
    {0x4e2500, "Gale"},
    {0x4e2507, "Warden"},
    {0x4e250e, "Nightshade"},
    {0x4e251a, "Vorrhal"},
    {0x4e2525, "?"},
    // Levels 1 .. 12: long names, then short ones.
    {0x4e2308, "The Foundry at Kessel Deep"},
    {0x4e2328, "Saltmarsh Causeway"},
    {0x4e233f, "The Hanging Gardens"},
    {0x4e235a, "Throne of Vorrhal"},
    {0x4e2377, "Glass Canyon"},
    {0x4e238c, "Dockyards of Meer"},
    {0x4e23a8, "Sunken Observatory"},
    {0x4e23c0, "The Ember Vault"},
    {0x4e23db, "Frostline Depot"},
    {0x4e23f3, "Old Quarry Ring"},
    {0x4e240a, "Cathedral Roofs"},
    {0x4e2422, "Proving Yard"},
    {0x4e2430, "Foundry"},
    {0x4e243c, "Marsh"},
    {0x4e2443, "Gardens"},
    {0x4e244e, "Throne"},
    {0x4e2458, "Canyon"},
    {0x4e2461, "Docks"},
    {0x4e2467, "Observe"},
    {0x4e2470, "Vault"},
    {0x4e2478, "Frost"},
    {0x4e247e, "Quarry"},
    {0x4e2487, "Roofs"},
    {0x4e2491, "Yard"},
    // The intro pictures and movie.
    {0x4e27bf, INTRO_PICTURES[0]},
    {0x4e27d3, INTRO_PICTURES[1]},
    {0x4e27e7, INTRO_PICTURES[2]},
    {0x4e27fa, INTRO_MOVIE},
    {0x4e280c, "Taken"},
    {0x4e2819, "Random"},
    // Screen texts.
    {0x4e291d, ""},
    {0x4e2930, "Loading"},
    {0x4e295a, ""},
    {0x4e296b, "That car is taken"},
    {0x4e2997, ""},
    {0x4e29bc, ""},
    {0x4e29cf, "Choose a car"},
    // The engine's two table files, loaded at start-up.
    {0x4e2ec0, "TABLE1.DAT"},
    {0x4e2ecb, "TABLE2.DAT"},
    // The movie device's commands, on the alias m.
    {0x4e3770, "open avivideo"},
    {0x4e377e, "close m"},
    {0x4e3797, "where m source"},
    {0x4e37a8, "put m window at %d %d %d %d"},
    {0x4e37cd, "open %s type avivideo alias m parent %d"},
    {0x4e37f5, "window m state show"},
    {0x4e380b, "status m length"},
    {0x4e3824, "setaudio m volume to %d"},
    {0x4e383e, "play m notify"},
    {0x4e3890, "stop m"},
    // The line-up's picture: folder, name and level.
    {0x4e2a17, "LINEUP"},
    {0x4e2a1f, "SHELLDB1\\"},
    {0x4e2a29, "%s%s%d.TIM"},
    // The quit question and its caption.
    {0x4e2af2, "Vorrhal 2"},
    {0x4e2b02, "Quit Vorrhal 2?"},
};

} // namespace

void shell_names(pe_builder& pe)
{
    for (const text_at& t : SHELL_TEXTS)
        put_text(pe, t.at, t.text);
    for (const screen_files& s : SCREENS) {
        if (s.picture_at)
            put_text(pe, s.picture_at, s.picture);
        put_text(pe, s.scene_at, s.scene);
    }
}

std::vector<uint8_t> virtual_key_table()
{
    std::vector<uint16_t> t(256, 0);
    const char* letters = "ABCDEFGHIJKLMNOPQRSTUVWXYZ";
    const uint16_t letter_keys[26] = {0x1e, 0x30, 0x2e, 0x20, 0x12, 0x21, 0x22, 0x23, 0x17, 0x24, 0x25, 0x26, 0x32,
                                      0x31, 0x18, 0x19, 0x10, 0x13, 0x1f, 0x14, 0x16, 0x2f, 0x11, 0x2d, 0x15, 0x2c};
    for (int i = 0; i < 26; i++)
        t[size_t(letters[i])] = letter_keys[i];
    const uint16_t digit_keys[10] = {0x0b, 0x02, 0x03, 0x04, 0x05, 0x06, 0x07, 0x08, 0x09, 0x0a};
    for (int i = 0; i < 10; i++)
        t[size_t('0' + i)] = digit_keys[i];
    const struct {
        int vk;
        uint16_t key;
    } others[] = {{8, 0x0e},   {9, 0x0f},   {13, 0x1c},  {16, 0x2a},  {17, 0x1d},  {18, 0x38},  {27, 0x01},
                  {32, 0x39},  {33, 0xc9},  {34, 0xd1},  {35, 0xcf},  {36, 0xc7},  {37, 0xcb},  {38, 0xc8},
                  {39, 0xcd},  {40, 0xd0},  {45, 0xd2},  {46, 0xd3},  {112, 0x3b}, {113, 0x3c}, {114, 0x3d},
                  {115, 0x3e}, {116, 0x3f}, {117, 0x40}, {118, 0x41}, {119, 0x42}, {120, 0x43}, {121, 0x44}};
    for (const auto& o : others)
        t[size_t(o.vk)] = o.key;
    std::vector<uint8_t> b;
    for (uint16_t v : t) {
        b.push_back(uint8_t(v));
        b.push_back(uint8_t(v >> 8));
    }
    return b;
}

namespace {

// {action, first key, mouse input, joystick input, second key}.
struct binding {
    uint8_t action, first_key, mouse, joystick, second_key;
};

// The front end's moves, accept, back and skip, and the car's controls.
const binding BINDINGS[] = {
    {0, 0xc8, 0, 45, 0},   // up; on a pad its d-pad (the POV's four inputs)
    {1, 0xd0, 0, 46, 0},   // down
    {2, 0xcb, 0, 47, 0},   // left
    {3, 0xcd, 0, 48, 0},   // right
    {17, 0x1c, 0, 1, 0x9c}, // accept: Return, the keypad's Enter
    {19, 0xd2, 5, 0, 0},   // the mouse button, and Insert: a click on an item presses this key
    {20, 0x01, 0, 2, 0},   // back: Escape
    {22, 0x39, 0, 0, 0},   // skip: Space
    {32, 0x13, 0, 4, 0},   // a random choice: R, a pad's fourth button
    {38, 0x1e, 0, 0, 0},   // the car: accelerate A
    {37, 0x2c, 0, 0, 0},   // brake Z
    {39, 0x2d, 0, 0, 0},   // reverse X
    {34, 0xcd, 0, 0, 0},   // steer right
    {35, 0xcb, 0, 0, 0},   // steer left
    {41, 0x14, 0, 0, 0},   // turbo T
    {42, 0x21, 0, 0, 0},   // machine guns F
    {43, 0x22, 0, 0, 0},   // the chosen weapon G
    {76, 0x22, 0, 0, 0},   // and the same key arms it
    {18, 0x1c, 0, 0, 0},   // the pause menu's select: Return
    {45, 0x10, 0, 0, 0},   // next weapon Q
    {44, 0x11, 0, 0, 0},   // previous weapon W
};

std::vector<uint8_t> table(size_t records)
{
    std::vector<uint8_t> b;
    for (const binding& r : BINDINGS)
        b.insert(b.end(), {r.action, r.first_key, r.mouse, r.joystick, r.second_key});
    // The rest bind action 127, which nothing reads, to nothing.
    while (b.size() < records * 5)
        b.insert(b.end(), {127, 0, 0, 0, 0});
    return b;
}

} // namespace

std::vector<uint8_t> default_bindings()
{
    return table(34);
}

std::vector<uint8_t> default_keys()
{
    return table(51);
}

uint32_t pitch_word(int k)
{
    const float f = float(std::exp2((k - 24) / 12.0));
    uint32_t w;
    memcpy(&w, &f, 4);
    return w;
}

} // namespace mkgame
