// The game's typed codes as the synthetic game defines them: the key
// sequences the typed-code handler is registered with, the flag numbers the
// level, car and network screens watch, and the words behind them.
#include "mkgame/game_round.h"

#include <cstring>
#include <stdexcept>
#include <string>
#include <vector>

namespace mkgame {

// The typed codes that open the further levels: the level select watches the
// one-shot flags 22, 23 and 24 (levels 10, 11, 12), the network screens the
// flags 35, 36 and 37 that the hidden-arena setting also answers; the codes
// are the keys of SWAMP, CYB and SKY as the keyboard reports them.
constexpr uint32_t LEVEL_COUNTERS = 0x4e8060, NET_LEVEL_COUNTERS = 0x4e805c;
constexpr uint32_t KEY_SEQUENCES = 0x4e6a84, KEY_SEQUENCES_SIZE = 349, CODES_ON = 0x4e6be4;
// The car select watches the flags 25 and 26 (cars 12 and 13, Nightshade
// and Warden by the game's name table) and 27, which no code sets; the codes
// are words for the two cars, the first half of Nightshade and a warden's
// watch, without R, the menus' random choice.
constexpr uint32_t CAR_COUNTERS = 0x4e8064;

namespace {

// The keyboard's key code of a capital letter.
uint8_t key_code(char c)
{
    static const char* const ROWS[] = {"QWERTYUIOP", "ASDFGHJKL", "ZXCVBNM"};
    static const uint8_t FIRST[] = {0x10, 0x1e, 0x2c};
    for (int r = 0; r < 3; r++)
        if (const char* at = strchr(ROWS[r], c))
            return uint8_t(FIRST[r] + (at - ROWS[r]));
    return 0;
}

} // namespace

const std::vector<typed_code>& typed_code_words()
{
    // Every code the handler acts on, as words; no word begins another and
    // none holds R, the menus' random choice.
    static const std::vector<typed_code> CODES = {
        {"SWAMP", 22}, {"CYB", 23},     {"SKY", 24},   {"WATCH", 26}, {"NIGHT", 25},   {"MAYHEM", 0},
        {"PHANTOM", 1},  {"STEEL", 2},    {"PAINT", 3},  {"SPECIAL", 4}, {"BOOST", 5},   {"AMMO", 6},
        {"MISSILE", 7}, {"BULLETS", 8},    {"JUMP", 18},  {"DUCK", 19},  {"CLOCK", 20},   {"FPS", 21},
        {"LINK", 31},  {"ECHO", 32},    {"BELL", 33},  {"ATLAS", 34}, {"BOG", 35},     {"NET", 36},
        {"CLOUD", 37}, {"KING", 38},
    };
    return CODES;
}

std::vector<uint8_t> typed_code_keys(const std::string& word)
{
    std::vector<uint8_t> keys;
    for (char c : word)
        keys.push_back(key_code(c));
    return keys;
}

void typed_codes(pe_builder& pe)
{
    pe.poke(LEVEL_COUNTERS, {22, 23, 24});
    pe.poke(NET_LEVEL_COUNTERS, {35, 36, 37});
    pe.poke(CAR_COUNTERS, {25, 26, 27});
    pe.poke32(CODES_ON, 1);
    // Each code: its key codes, a 0, its flag's number.
    std::vector<uint8_t> list;
    for (const typed_code& c : typed_code_words()) {
        const std::vector<uint8_t> keys = typed_code_keys(c.word);
        list.insert(list.end(), keys.begin(), keys.end());
        list.insert(list.end(), {0, c.number});
    }
    if (list.size() > KEY_SEQUENCES_SIZE)
        throw std::runtime_error("the typed codes do not fit their list");
    pe.poke(KEY_SEQUENCES, list);
}

} // namespace mkgame
