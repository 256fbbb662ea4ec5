#include "mkgame/game_saves.h"

#include "mkgame/game_art.h"
#include "mkgame/game_data.h"
#include "mkgame/game_net.h"

#include <string>

namespace mkgame {

namespace {

// The six slots' value names and empty labels, 12 bytes apart: the load
// screen's from 0x4e1ccc, the save screen's from 0x4e1d14; the formats that
// name a slot's value when it is written and read give the same names.
constexpr uint32_t LOAD_NAMES = 0x4e1ccc, SAVE_NAMES = 0x4e1d14, NAME_STRIDE = 12, EMPTY_AFTER_NAME = 6;
constexpr uint32_t WRITE_FORMAT = 0x4e1d95, READ_FORMAT = 0x4e207f;
constexpr const char* VALUE_FORMAT = "SAVE%d";
constexpr const char* EMPTY = "EMPTY";

// The slot buttons' texts: the save screen's 7 bytes apart, the load screen's 12.
constexpr uint32_t SAVE_SLOT_TEXTS = 0x4e1d9e, SAVE_SLOT_STRIDE = 7, LOAD_SLOT_TEXTS = 0x4e2101,
                   LOAD_SLOT_STRIDE = 12;

// Per slot, 69 bytes apart: the empty label the slot's text is compared
// with, and the two questions about a used slot (caption, text).
constexpr uint32_t SLOT_TEXTS_STRIDE = 69, SLOT_EMPTY = 0x4e1edf, ASK_CAPTION = 0x4e1ee5, ASK_TEXT = 0x4e1eef,
                   KEPT_CAPTION = 0x4e1f09, KEPT_TEXT = 0x4e1f13;

// Each within the room up to its neighbour; the bottom buttons' texts, the
// message boxes' captions and the name field's first text have one byte of
// room and stay empty.
const text_at SAVE_TEXTS[] = {
    {0x4e1d5e, "A saved game needs a name."},
    {0x4e1dca, "Choose a slot to save the game in."},
    {0x4e1df0, "Escape goes on without saving."},
    {0x4e1e22, "Type a name for the saved game,"},
    {0x4e1e48, "then press Return (Escape keeps the slot)."},
    {0x4e1e78, "The game is saved."},
    {0x4e1ead, "Choose another slot or go on."},
    {0x4e2088, "EMPTY"},
    {0x4e208f, "This saved game is past the arenas of the easy difficulty."},
    {0x4e214b, "Choose a saved game to load."},
    {0x4e2176, "Escape goes back."},
};

// The screens' pictures, PCX files as the network screens' are.
constexpr uint32_t SAVE_PICTURE = 0x4e2887, LOAD_PICTURE = 0x4e289c;
const struct {
    uint32_t at;
    const char *name, *file;
    uint16_t colour;
} PICTURES[] = {{SAVE_PICTURE, "SHELLDB1\\SAVE.PCX", "SHELLDB1/SAVE.PCX", 0x2884},
                {LOAD_PICTURE, "SHELLDB1\\LOAD.PCX", "SHELLDB1/LOAD.PCX", 0x1088}};

// A dark background that darkens towards the bottom, in the screen's colour.
picture background(uint16_t colour)
{
    picture p;
    p.width = 640;
    p.height = 480;
    p.pixels.resize(size_t(p.width * p.height));
    for (int y = 0; y < p.height; y++) {
        const int shade = 4 - y / 120; // four quarters of the colour at the top, one at the bottom
        for (int x = 0; x < p.width; x++) {
            uint16_t px = 0;
            for (int c = 0; c < 3; c++)
                px = uint16_t(px | (((((colour >> (5 * c)) & 31) * shade / 4) & 31) << (5 * c)));
            p.pixels[size_t(y * p.width + x)] = px;
        }
    }
    return p;
}

} // namespace

void save_data(pe_builder& pe)
{
    for (uint32_t k = 0; k < 6; k++) {
        const std::string name = "SAVE" + std::to_string(k + 1);
        for (uint32_t names : {LOAD_NAMES, SAVE_NAMES}) {
            put_text(pe, names + NAME_STRIDE * k, name);
            put_text(pe, names + NAME_STRIDE * k + EMPTY_AFTER_NAME, EMPTY);
        }
        const std::string slot = "SLOT " + std::to_string(k + 1);
        put_text(pe, SAVE_SLOT_TEXTS + SAVE_SLOT_STRIDE * k, slot);
        put_text(pe, LOAD_SLOT_TEXTS + LOAD_SLOT_STRIDE * k, slot);
        const uint32_t d = SLOT_TEXTS_STRIDE * k;
        put_text(pe, SLOT_EMPTY + d, EMPTY);
        put_text(pe, ASK_CAPTION + d, slot);
        put_text(pe, ASK_TEXT + d, "Save over this game?");
        put_text(pe, KEPT_CAPTION + d, slot);
        put_text(pe, KEPT_TEXT + d, "The game stays.");
    }
    put_text(pe, WRITE_FORMAT, VALUE_FORMAT);
    put_text(pe, READ_FORMAT, VALUE_FORMAT);
    for (const text_at& t : SAVE_TEXTS)
        put_text(pe, t.at, t.text);
    for (const auto& p : PICTURES)
        put_text(pe, p.at, p.name);
}

std::vector<game_file> save_files()
{
    std::vector<game_file> files;
    for (const auto& p : PICTURES)
        files.push_back({p.file, pcx_image(background(p.colour))});
    return files;
}

} // namespace mkgame
