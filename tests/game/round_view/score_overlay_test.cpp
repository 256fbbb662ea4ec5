#include "game/round_view/hud.h"
#include "host/runtime/bind.h"
#include "host/runtime/guest_mem.h"
#include "kit/calls.h"
#include "kit/host.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

void rt_bind_gameplay2();

namespace score_overlay_test {
namespace
{

constexpr uint32_t TEXTS = 0x620000, AI0 = 0x50760c, AI_SIZE = 2176, RESULTS = 0x624db8;
// The player list word the session keeps at 0x50f9dc (a guest address of its table).
constexpr uint32_t PLAYER_LIST_WORD = 0x6a1000;

void text(uint32_t at, const std::string& s) { g_write(at, s.c_str(), s.size() + 1); }

// The score overlay through its binding on a 640-pixel screen; every glyph of
// font 7 is 5 pixels wide. Prints are logged as "font,x,y,text".
struct ScoreOverlay : kit::guest_process {
    kit::call_log log;
    uint32_t multi = 1, game_type = 1, players = 2;
    uint32_t first_slot = 0; // the slot of player 0; player i has slot first_slot + i
    std::vector<std::string> names = {"Ann", "Bartholomew The Great"};
    std::vector<std::string> prints;

    ScoreOverlay()
    {
        bind({rt_bind_gameplay2});
        const std::pair<uint32_t, const char*> doubles[] = {
            {0x4958d8, "en2_screen_get_width"}, {0x4632b0, "net_is_multiplayer"}, {0x45b078, "carsys_ai_count"},
            {0x45b080, "carsys_ai_get"},        {0x45bb20, "car_type_index"},     {0x474500, "game_get_type"},
            {0x4632c8, "session_player_count"}, {0x464cdc, "player_slot"},        {0x4632e0, "session_call_498634"},
            {0x45b9c4, "counter_50e0d4_get"},   {0x45b9cc, "counter_50e0b4_get"}, {0x4986dc, "table_get_11c"},
            {0x474d68, "carDisplayName"},       {0x451a5c, "carsys_fx_451a5c"},   {0x451a9c, "font_string_width"},
            {0x451bf0, "fontCharWidth"}};
        for (auto [address, name] : doubles)
            log.stand_in(address, name);
        log.answer = [this](const std::string& name, const std::vector<uint32_t>& w) { return answer(name, w); };
        text(0x4e0004, "...");
        text(0x4e0008, "SCORES");
        text(0x4e0013, "K");
        text(0x4e0015, "D");
        text(0x4e000f, "A");
        text(0x4e0011, "B");
        text(0x4e0017, "..");
        text(0x4e001b, "NAME");
        text(0x4e0022, "CAR");
        for (size_t i = 0; i < 8; i++)
            g_wr32(0x4e6870 + 4 * uint32_t(i), TEXTS + 0x1000 + 16 * uint32_t(i));
        text(TEXTS + 0x1000 + 32, "Hammer");
        g_wr8(HUD_SCORE_MODE, 1);
        const int32_t results[] = {100, 5, 0, 211, 37, 0};
        g_write(RESULTS, results, sizeof results);
    }

    uint32_t answer(const std::string& name, const std::vector<uint32_t>& w)
    {
        if (name == "en2_screen_get_width")
            return 640;
        if (name == "net_is_multiplayer")
            return multi;
        if (name == "game_get_type")
            return game_type;
        if (name == "session_player_count")
            return players;
        if (name == "player_slot")
            return first_slot + w[0];
        if (name == "session_call_498634") {
            text(TEXTS + 0x400 * w[0], names[w[0]]);
            return TEXTS + 0x400 * w[0];
        }
        if (name == "counter_50e0d4_get")
            return 40 + w[0];
        if (name == "counter_50e0b4_get")
            return 1 + w[0];
        if (name == "table_get_11c") // the low byte is the car; a list other than the session's gives car 0xff
            return w[0] == PLAYER_LIST_WORD ? 0x300 + w[1] : 0x3ff;
        if (name == "carDisplayName") {
            text(TEXTS + 0x3000 + 64 * w[1], "Car" + std::to_string(w[1]));
            return TEXTS + 0x3000 + 64 * w[1];
        }
        if (name == "font_string_width")
            return 5 * uint32_t(g_str(w[1], 4096).size());
        if (name == "fontCharWidth")
            return 5;
        if (name == "carsys_fx_451a5c")
            prints.push_back(std::to_string(int32_t(w[0])) + "," + std::to_string(int32_t(w[1])) + "," +
                             std::to_string(int32_t(w[2])) + "," + g_str(w[3], 4096));
        if (name == "carsys_ai_count")
            return 3;
        if (name == "carsys_ai_get")
            return w[0] == 1 ? 0 : AI0 + AI_SIZE * w[0];
        if (name == "car_type_index")
            return w[0] / 16;
        return 0;
    }
    void draw()
    {
        prints.clear();
        rt_call(0x437134, nullptr, 0);
    }
};

TEST_F(ScoreOverlay, ScoresAreTwoDigitsWithABlankTens)
{
    draw();
    EXPECT_EQ(prints, (std::vector<std::string>{"2,432,15,SCORES", "2,594,15,K", "2,616,15,D",
                                                // slot 0: 5 and 100 (as 0), a blank tens digit each
                                                "7,614,26, ", "7,619,26,5", "7,594,26, ", "7,599,26,0", "7,432,26,Ann",
                                                // slot 1: 37 and 211 (as 11), each '1' a pixel further left
                                                "7,614,37,3", "7,619,37,7", "7,592,37,1", "7,598,37,1",
                                                "7,432,37,Bartholomew The G..."}));
    // The player's own name in guest memory is not cut.
    EXPECT_EQ(g_str(TEXTS + 0x400, 64), "Bartholomew The Great");
}

// The results table has eight slots of 12 bytes: a player in slot 8 shows two zero scores whatever lies
// beyond the table, one in slot 7 its own.
TEST_F(ScoreOverlay, APlayerBeyondTheEightResultsShowsZeroes)
{
    const int32_t slots_7_and_8[] = {42, 23, 0, 66, 55, 0};
    g_write(RESULTS + 12 * 7, slots_7_and_8, sizeof slots_7_and_8);
    players = 1;
    first_slot = 7;
    draw();
    EXPECT_EQ(std::vector<std::string>(prints.begin() + 3, prints.begin() + 7),
              (std::vector<std::string>{"7,614,26,2", "7,619,26,3", "7,594,26,4", "7,599,26,2"}));
    first_slot = 8;
    draw();
    EXPECT_EQ(std::vector<std::string>(prints.begin() + 3, prints.begin() + 7),
              (std::vector<std::string>{"7,614,26, ", "7,619,26,0", "7,594,26, ", "7,599,26,0"}));
}

TEST_F(ScoreOverlay, EventCountersAndTheirHeads)
{
    game_type = 7;
    players = 1;
    draw();
    EXPECT_EQ(prints, (std::vector<std::string>{"2,432,15,SCORES", "2,594,15,A", "2,616,15,B", "7,614,26,4",
                                                "7,619,26,0", "7,593,26, ", "7,598,26,1", "7,432,26,Ann"}));
}

TEST_F(ScoreOverlay, NamesOfAnyLengthAreCutWithinThemselves)
{
    const struct {
        std::string name, ellipsis, shown;
    } cases[] = {
        {"", "...", ""},
        {std::string(16, 'w'), "...", std::string(16, 'w')}, // fills its frame: the terminator goes too
        {std::string(20, 'w'), "...", std::string(20, 'w')},
        {std::string(21, 'w'), "...", std::string(17, 'w') + "..."},
        {std::string(5000, 'w'), "...", std::string(17, 'w') + "..."},
        {std::string(30, 'w'), std::string(200, '.'), "..."},
    };
    players = 1;
    // The caller's own frame lies right past the overlay's, full of its bytes.
    const uint32_t caller = rt_frame_push(64);
    g_fill(caller, 'w', 64);
    for (const auto& c : cases) {
        names = {c.name};
        text(0x4e0004, c.ellipsis);
        draw();
        ASSERT_EQ(prints.size(), 8u);
        EXPECT_EQ(prints[7], "7,432,26," + c.shown) << c.name.size();
    }
    rt_frame_pop(64);
}

TEST_F(ScoreOverlay, NamesAndCars)
{
    g_wr8(HUD_SCORE_MODE, 2);
    // a, b, c all differ, so that no two can be swapped unseen: len = 0.25 x
    // 640 x 0.5 = 80, x0 = 640 - 80 - 640 x 0.5 x 0.375 = 440, columns of 40.
    const float layout[3] = {0.5f, 0.25f, 0.375f};
    g_write(0x4e002a, layout, sizeof layout);
    g_wr32(0x50f9dc, PLAYER_LIST_WORD); // the session's player list
    draw();
    EXPECT_EQ(prints, (std::vector<std::string>{"2,440,15,NAME", "2,480,15,CAR", "7,440,26,Ann", "7,480,26,Car0",
                                                "7,440,37,Bartho...", "7,480,37,Car1"}));
}

TEST_F(ScoreOverlay, SingleMachineListsTheRunningComputerCars)
{
    multi = 0;
    g_wr8(HUD_SCORE_MODE, 2);
    for (uint32_t i : {0u, 2u}) {
        g_wr16(AI0 + AI_SIZE * i + 48, 32);
        g_wr32(AI0 + AI_SIZE * i + 1420, i == 0 ? 10 : 0);
    }
    draw();
    EXPECT_EQ(g_rd8(HUD_SCORE_MODE), 0);
    EXPECT_EQ(prints, (std::vector<std::string>{"2,540,15,Hammer"}));
    g_wr32(AI0 + AI_SIZE * 2 + 1420, 1);
    draw();
    EXPECT_EQ(prints, (std::vector<std::string>{"2,540,15,Hammer", "2,540,37,Hammer"}));
}

} // namespace
} // namespace score_overlay_test
