#include "game/cars/car_record.h"
#include "game/cars/player_input.h"
#include "game/guest/fields.h"
#include "host/gamelib/kx5math.h"
#include "kit/calls.h"
#include "kit/cars.h"
#include "kit/host.h"
#include "kit/signed_fields.h"

#include <gtest/gtest.h>

#include <iterator>
#include <set>
#include <string>
#include <utility>
#include <vector>

void rt_bind_game();
void rt_bind_helpers();

namespace player_input_test {
namespace {

constexpr uint32_t READ_INPUT = 0x417734;

// A human car's frames through the game's entry, with the control actions
// pressed as a script says.
struct CarInput : kit::guest_process {
    kit::call_log log;
    std::set<uint32_t> pressed;
    const uint32_t car = car_human_at(0);
    const car_record c{car_human_at(0), true};

    CarInput()
    {
        write_data(kit::car_stats_image());
        bind({rt_bind_game, rt_bind_helpers});
        log.stand_in(0x4936ac, "input_check");
        log.stand_in(0x4225a0, "car_set_view_mode");
        log.stand_in(0x436040, "hud_msg_post");
        log.stand_in(0x46f8b0, "sound_play");
        log.stand_in(0x470320, "objRegistrySetStep");
        log.answer = [this](const std::string& name, const std::vector<uint32_t>& w) -> uint32_t {
            return name == "input_check" && pressed.count(w[0]) ? 0x101 : 0;
        };
        g_put16(GAME_TICKS60, 1);
        g_put32(GAME_FPS, 60);
        c.stats().health() = 100;
        human_car_count = 1;
        watch_switching = 1;
    }
    void frame(std::initializer_list<uint32_t> actions = {})
    {
        pressed = actions;
        rt_call(READ_INPUT, &car, 1);
    }
    uint8_t in(int byte) const { return c.inputs().byte(byte); }
    int32_t taps() const { return human_car(car).combo().tap_count(); }
    uint8_t move() const { return c.weapons().special_kind(); }
};

// The words of watching another car, pinned whole.
TEST(CarInputLayout, TheWatchWordsWhole)
{
    const std::pair<int64_t, int64_t> fields[] = {
        {watched_human_index.address(), 0x502f8c}, {watching_computer_car.address(), 0x502f88},
        {watched_computer_index.address(), 0x502f90}, {watch_switching.address(), 0x4fff5c},
    };
    for (size_t i = 0; i < std::size(fields); i++)
        EXPECT_EQ(fields[i].first, fields[i].second) << i;
}

// A running shield puts out the car's fire and ends its flame sprite: the
// sprite's int16 +12 is cleared, its neighbour kept.
TEST_F(CarInput, AShieldPutsOutTheFireAndEndsItsFlame)
{
    constexpr uint32_t SPRITE = 0x1100000;
    g_wr16(SPRITE + 12, 5);
    g_wr16(SPRITE + 14, 0x7777);
    c.controls().shielded() = 1;
    c.controls().burning() = 1;
    c.weapons().burn_sprite() = SPRITE;
    const uint32_t w[2] = {car, 1};
    rt_call(0x4168e4, w, 2);
    EXPECT_EQ(c.controls().burning().get(), 0);
    EXPECT_EQ(g_rd16(SPRITE + 12), 0);
    EXPECT_EQ(g_rd16(SPRITE + 14), 0x7777);
}

TEST_F(CarInput, ControlActionsFillTheInputBytes)
{
    struct row {
        std::vector<uint32_t> actions;
        std::vector<std::pair<uint32_t, uint8_t>> bytes;
    };
    const std::vector<row> rows = {
        {{38}, {{20, 1}, {18, 1}, {19, 0}}},               // accelerate
        {{37}, {{19, 1}, {18, 0}}},                        // brake
        {{34, 40}, {{16, 1}, {0, 40}, {1, 0}, {2, 1}}},    // a sharp turn one way
        {{35}, {{15, 1}, {0, 0}, {2, 0}}},
        {{41}, {{3, 1}}},                                  // turbo
        {{39}, {{14, 1}, {20, 1}}},                        // reverse
        {{48, 50}, {{25, 102}}},                           // the lowest weapon pick
        {{60, 62}, {{7, 1}}},
        {{61}, {{7, 2}}},
        {{65, 67}, {{8, 4}}},
        {{}, {{18, 0}, {20, 0}, {3, 0}, {25, 0}, {8, 0}}},
    };
    for (const row& r : rows) {
        pressed = std::set<uint32_t>(r.actions.begin(), r.actions.end());
        rt_call(READ_INPUT, &car, 1);
        for (const auto& [byte, value] : r.bytes)
            EXPECT_EQ(in(byte), value) << "byte " << byte << " after " << r.actions.size() << " actions";
    }
    // A car that cannot drive reads no controls.
    c.stats().health() = 0;
    frame({38, 41});
    EXPECT_EQ(in(18), 0);
    EXPECT_EQ(in(3), 0);
    EXPECT_EQ(in(26), 1);
}

TEST_F(CarInput, QuickTapsRequestAMoveAndAHeldTapCancels)
{
    // Directions 2, 3, 0 (actions 83, 84, 81), each a tick with pauses under 21 ticks.
    for (uint32_t a : {83u, 84u, 81u}) {
        frame({a});
        for (int k = 0; k < 10; k++)
            frame();
    }
    EXPECT_EQ(move(), 100);
    EXPECT_EQ(in(29), 1);
    EXPECT_EQ(taps(), 0);
    EXPECT_EQ(human_car(car).combo().taps()[0].get(), -1);

    c.weapons().special_kind() = 0;
    frame({83});
    frame();
    for (int k = 0; k < 20; k++)
        frame({84}); // held for 20 ticks: the sequence is gone
    EXPECT_EQ(taps(), 0);
    frame();
    frame({81});
    EXPECT_EQ(taps(), 1);
    EXPECT_EQ(move(), 0);
    // A pause of more than 20 ticks ends a sequence too.
    for (int k = 0; k < 21; k++)
        frame();
    EXPECT_EQ(taps(), 0);
}

TEST_F(CarInput, NineTapsKeepTheFirstEight)
{
    const uint32_t script[9] = {82, 82, 82, 82, 82, 82, 82, 82, 82};
    for (uint32_t a : script) {
        frame({a});
        frame();
    }
    EXPECT_EQ(taps(), 8);
    EXPECT_EQ(human_car(car).combo().taps()[8].get(), -1);
}

TEST_F(CarInput, TheWatchedCarStepsOncePerPress)
{
    computer_car_count = 3;
    g_put32(0x502fa4, 0);
    frame({71, 72});
    EXPECT_EQ(watching_computer_car.get(), 1);
    EXPECT_EQ(watched_computer_index.get(), 1); // 71 alone acts
    frame({71});
    EXPECT_EQ(watched_computer_index.get(), 1); // held: once until released
    frame();
    frame({72});
    frame();
    frame({72});
    EXPECT_EQ(watched_computer_index.get(), 2); // wrapped below 0
    // In a network game the human cars are stepped, wrapping to the local car.
    g_put32(0x502fa4, 5);
    human_car_count = 2;
    human_car(car).view_mode_return() = 3;
    frame();
    frame({71});
    EXPECT_EQ(watching_computer_car.get(), 0);
    EXPECT_EQ(watched_human_index.get(), 1);
    frame();
    log.lines.clear();
    frame({71});
    EXPECT_EQ(watched_human_index.get(), 0);
    EXPECT_EQ(log.starting("car_set_view_mode"),
              std::vector<std::string>{kit::call_line("car_set_view_mode", {car, 3})});
}

// Back to the own car (70) acts once per press: held, the latch stays.
TEST_F(CarInput, HoldingTheOwnCarKeyActsOnce)
{
    computer_car_count = 3;
    g_put32(0x502fa4, 0);
    frame({71});
    frame();
    log.lines.clear();
    for (int k = 0; k < 3; k++)
        frame({70});
    EXPECT_EQ(watching_computer_car.get(), 0);
    EXPECT_EQ(log.starting("car_set_view_mode").size(), 2u) << "off the computer car and back to its own view, once";
}

// Braking above the car's acceleration turns sharply (inp+6); steering then
// lets go of the accelerator-held and brake bytes.
TEST_F(CarInput, BrakingAtSpeedTurnsSharply)
{
    const struct {
        int16_t speed;
        std::vector<uint32_t> actions;
        uint8_t sharp, brake;
    } rows[] = {{2000, {37}, 1, 1}, {2000, {37, 34}, 1, 0}, {-2000, {37, 35}, 1, 0}, {0, {37}, 0, 1}, {2000, {}, 0, 0}};
    for (const auto& r : rows) {
        c.motion().speed() = r.speed;
        pressed = std::set<uint32_t>(r.actions.begin(), r.actions.end());
        rt_call(READ_INPUT, &car, 1);
        EXPECT_EQ(in(6), r.sharp) << r.speed << " " << r.actions.size();
        EXPECT_EQ(in(19), r.brake) << r.speed << " " << r.actions.size();
    }
}

// The combo reset: not active, no taps, the first tap slot -1.
TEST_F(CarInput, TheComboResetClearsTheTaps)
{
    const combo_record combo = human_car(car).combo();
    g_fill(combo.address(), 0xa5, combo_record::size);
    const uint32_t at = combo.address();
    rt_call(0x44f100, &at, 1);
    EXPECT_EQ(combo.active().get(), 0);
    EXPECT_EQ(combo.tap_count().get(), 0);
    EXPECT_EQ(combo.taps()[0].get(), -1);
}

TEST_F(CarInput, SpectatingChoosesTheWatchedCarDirectly)
{
    human_car_count = 3;
    computer_car_count = 4;
    struct row {
        uint32_t address;
        int32_t index;
        uint32_t watched_at;
        uint32_t watched;
    };
    const uint32_t ai = watched_computer_index.address(), human = watched_human_index.address();
    const std::vector<row> rows = {{0x45b564, 2, ai, 2},     {0x45b564, 9, ai, 0},     {0x45b564, -1, ai, 3},
                                   {0x45b5a8, 1, human, 1}, {0x45b5a8, -5, human, 2}, {0x45b5a8, 3, human, 0}};
    for (const row& r : rows) {
        const uint32_t w = uint32_t(r.index);
        rt_call(r.address, &w, 1);
        EXPECT_EQ(g_rd32(r.watched_at), r.watched) << std::hex << r.address << " " << std::dec << r.index;
    }
    EXPECT_EQ(watching_computer_car.get(), 0);
}

} // namespace
} // namespace player_input_test
