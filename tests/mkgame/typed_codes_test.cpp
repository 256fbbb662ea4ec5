// The synthetic game's typed codes, read as the game reads them: the key
// sequence list in the executable built into the key-sequence tree and fed
// the keyboard's key codes, and the level select's flag numbers beside it.
#include "game/engine/key_sequences.h"
#include "host/runtime/bind.h"
#include "host/runtime/guest_mem.h"
#include "kit/input.h"
#include "mkgame/game_round.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

namespace typed_codes_test {
namespace {

constexpr uint32_t BUILD = 0x49de80, FEED = 0x49dfac, HANDLER = 0x41e000;

std::vector<uint32_t> fired;
uint64_t handler(const uint32_t* w, int n)
{
    fired.push_back(rt_arg(w, n, 0));
    return 0;
}

struct LevelCodes : en_test::input_process {
    void SetUp() override
    {
        fired.clear();
        // The engine's input image with the round's data of the synthetic
        // game's executable, which holds the codes.
        mkgame::pe_builder pe = en_test::input_image();
        mkgame::round_data(pe);
        ASSERT_NO_FATAL_FAILURE(start(pe));
        rt_bind(HANDLER, handler, "test code handler");
    }
};

// S W A M P, C Y B and S K Y (the keyboard's codes), a tenth of a second a
// key, fire flags 22, 23 and 24, the level select's three (levels 10, 11,
// 12); the network screens watch 35, 36 and 37. A code cut short fires none.
TEST_F(LevelCodes, TheThreeCodesFireTheLevelSelectsFlags)
{
    call(BUILD, {0x4e6a84, 349, HANDLER});
    const struct {
        std::vector<uint32_t> keys;
        std::vector<uint32_t> fired;
    } cases[] = {
        {{0x1f, 0x11, 0x1e, 0x32, 0x19}, {22}},
        {{0x2e, 0x15, 0x30}, {23}},
        {{0x1f, 0x25, 0x15}, {24}},
        {{0x1f, 0x11, 0x1e, 0x32, 0x10}, {}},
    };
    uint32_t ms = 1000;
    for (const auto& c : cases) {
        fired.clear();
        for (uint32_t k : c.keys) {
            en_test::clock_ms = ms += 100;
            call(FEED, {k});
        }
        EXPECT_EQ(fired, c.fired);
    }
    const uint8_t level[3] = {22, 23, 24}, network[3] = {35, 36, 37};
    for (uint32_t i = 0; i < 3; i++) {
        EXPECT_EQ(g_rd8(0x4e8060 + i), level[i]);
        EXPECT_EQ(g_rd8(0x4e805c + i), network[i]);
    }
    EXPECT_EQ(g_rd32(0x4e6be4), 1u); // the handler acts on a code
}

// N I G H T and W A T C H fire flags 25 and 26, the car select's first two
// (cars 12 and 13, Nightshade and Warden); its third, 27, has no code. R, the menus' random choice,
// is in neither code, and a code typed with a key between fires nothing.
TEST_F(LevelCodes, TheCarCodesFireTheCarSelectsFlags)
{
    call(BUILD, {0x4e6a84, 349, HANDLER});
    const struct {
        std::vector<uint32_t> keys;
        std::vector<uint32_t> fired;
    } cases[] = {
        {{0x31, 0x17, 0x22, 0x23, 0x14}, {25}},
        {{0x11, 0x1e, 0x14, 0x2e, 0x23}, {26}},
        {{0x11, 0x1e, 0x14, 0x13, 0x2e, 0x23}, {}},
        {{0x31, 0x17, 0x22, 0x23}, {}},
    };
    uint32_t ms = 1000;
    for (const auto& c : cases) {
        fired.clear();
        for (uint32_t k : c.keys) {
            en_test::clock_ms = ms += 100;
            call(FEED, {k});
        }
        EXPECT_EQ(fired, c.fired);
    }
    const uint8_t cars[3] = {25, 26, 27};
    for (uint32_t i = 0; i < 3; i++)
        EXPECT_EQ(g_rd8(0x4e8064 + i), cars[i]);
}

// The keyboard's key code of a capital letter (its row's first key and the
// place in the row).
std::vector<uint32_t> keys_of(const std::string& word)
{
    const std::string rows[3] = {"QWERTYUIOP", "ASDFGHJKL", "ZXCVBNM"};
    const uint32_t first[3] = {0x10, 0x1e, 0x2c};
    std::vector<uint32_t> keys;
    for (char c : word)
        for (int r = 0; r < 3; r++)
            if (rows[r].find(c) != std::string::npos)
                keys.push_back(first[r] + uint32_t(rows[r].find(c)));
    return keys;
}

// Every number the typed-code handler acts on has its word, and each word
// fires its number alone; a word typed with its last letter changed fires
// nothing.
TEST_F(LevelCodes, EveryCodeTheHandlerKnowsFiresItsNumber)
{
    call(BUILD, {0x4e6a84, 349, HANDLER});
    const struct {
        const char* word;
        uint32_t number;
    } codes[] = {
        {"MAYHEM", 0}, {"PHANTOM", 1}, {"STEEL", 2}, {"PAINT", 3},  {"SPECIAL", 4}, {"BOOST", 5},  {"AMMO", 6},
        {"MISSILE", 7}, {"BULLETS", 8}, {"JUMP", 18}, {"DUCK", 19},  {"CLOCK", 20},  {"FPS", 21},   {"SWAMP", 22},
        {"CYB", 23},   {"SKY", 24},  {"NIGHT", 25}, {"WATCH", 26}, {"LINK", 31},   {"ECHO", 32},  {"BELL", 33},
        {"ATLAS", 34}, {"BOG", 35},  {"NET", 36},   {"CLOUD", 37}, {"KING", 38},
    };
    uint32_t ms = 1000;
    for (const auto& c : codes) {
        for (const std::string& word : {std::string(c.word), std::string(c.word).substr(0, strlen(c.word) - 1) + "Q"}) {
            fired.clear();
            for (uint32_t k : keys_of(word)) {
                en_test::clock_ms = ms += 100;
                call(FEED, {k});
            }
            EXPECT_EQ(fired, word == c.word ? std::vector<uint32_t>{c.number} : std::vector<uint32_t>{}) << word;
        }
    }
}

} // namespace
} // namespace typed_codes_test
