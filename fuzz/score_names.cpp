// Players' names as peers send them (any bytes, any length) through the score
// overlay's name table: every print stays within the name it was given room
// for, and the cut never reaches before a name's start.
#include "game/round_view/score_overlay.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <vector>

namespace
{

constexpr uint32_t NAMES = 0x1000, NAME_ROOM = 0x2000, PLAYERS = 4;
std::vector<uint8_t> memory(NAMES + NAME_ROOM * PLAYERS + 16);
uint8_t mode = 1, widths = 1;
uint8_t results[96];
uint32_t player_list;
uint8_t layout[12];

// The game's own texts of the overlay, headers and ellipses among them.
constexpr uint32_t GAME_TEXTS = 0x4e0000;
uint8_t game_texts[0x40] = "\0\0\0\0...\0SCORES\0A\0B\0K\0D\0..\0\0NAME\0\0\0CAR";

void* mem(void*, uint32_t address, uint32_t width)
{
    if (address >= GAME_TEXTS && uint64_t(address) + width <= GAME_TEXTS + sizeof game_texts)
        return game_texts + (address - GAME_TEXTS);
    if (uint64_t(address) + width > memory.size())
        abort();
    return memory.data() + address;
}

uint32_t call(void*, uint32_t function, uint32_t a, uint32_t)
{
    switch (function) {
    case 0x4958d8:
        return 640; // screen width
    case 0x4632b0:
        return 1; // network game
    case 0x4632c8:
        return PLAYERS; // players
    case 0x464cdc:
        return a; // player slot
    case 0x4632e0:
        return NAMES + NAME_ROOM * (a & 3); // player name
    case 0x4986dc:
        return a;
    case 0x474d68:
        return NAMES + NAME_ROOM * 3; // car display name
    default:
        return 0;
    }
}

void draw(void*, int32_t, int32_t, int32_t, const char* text)
{
    if (strlen(text) > SCORE_NAME_MAX + 3)
        abort();
}

int32_t width(void*, int32_t, const char* text) { return int32_t(strlen(text)) * widths; }
int32_t char_width(void*, int32_t, uint8_t) { return widths; }

} // namespace

// Input: a mode byte, a glyph width byte, then the names separated by zero bytes.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size < 2)
        return 0;
    mode = uint8_t(1 + (data[0] & 1));
    widths = data[1];
    std::fill(memory.begin(), memory.end(), 'n');
    size_t at = 2;
    for (uint32_t p = 0; p < PLAYERS && at < size; p++) {
        const size_t n = std::min<size_t>(size - at, NAME_ROOM - 1);
        memcpy(memory.data() + NAMES + NAME_ROOM * p, data + at, n);
        memory[NAMES + NAME_ROOM * p + n] = 0;
        at += n;
    }
    const float f[3] = {0.5f, 0.5f, 0.25f};
    memcpy(layout, f, sizeof f);
    const score_env env{&mode, results, &player_list, layout, mem, call, draw, width, char_width, nullptr};
    score_draw(&env);
    return 0;
}
