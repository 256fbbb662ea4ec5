// Players' names as peers send them (any bytes, any length) through the score
// overlay's name table: every print stays within the name it was given room
// for, and the cut never reaches before a name's start.
#include "game/round_view/score_overlay.h"
#include "host/runtime/guest_mem.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <vector>

namespace
{

// The names lie in guest memory, as the peers' names do, each in its room.
constexpr uint32_t NAMES = 0x1001000, NAME_ROOM = 0x2000, PLAYERS = 4;
uint8_t mode = 1, widths = 1;
uint32_t player_list;
uint8_t layout[12];

// The game's own texts of the overlay, headers and ellipses among them.
constexpr uint32_t GAME_TEXTS = 0x4e0000;
const uint8_t game_texts[0x40] = "\0\0\0\0...\0SCORES\0A\0B\0K\0D\0..\0\0NAME\0\0\0CAR";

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
    if (!rt_mem_reserved() && rt_mem_reserve() != 0)
        abort();
    g_write(GAME_TEXTS, game_texts, sizeof game_texts);
    g_fill(NAMES, 'n', NAME_ROOM * PLAYERS);
    size_t at = 2;
    for (uint32_t p = 0; p < PLAYERS && at < size; p++) {
        const size_t n = std::min<size_t>(size - at, NAME_ROOM - 1);
        g_write(NAMES + NAME_ROOM * p, data + at, n);
        g_wr8(uint32_t(NAMES + NAME_ROOM * p + n), 0);
        at += n;
    }
    const float f[3] = {0.5f, 0.5f, 0.25f};
    memcpy(layout, f, sizeof f);
    const score_env env{&mode, &player_list, layout, call, draw, width, char_width, nullptr};
    score_draw(&env);
    return 0;
}
