// The car select: a car on a turntable turned with two arrows, a random car,
// each car's information picture, and the car taken (claimed from the network
// session in a network game) into the game set-up.
#pragma once
#include "game/shell/context.h"
#include "game/shell/menu_commands.h"
#include "game/shell/scenes.h"
#include "game/shell/screen_frame.h"
#include "host/runtime/game_functions.h"
#include "host/runtime/guest_record.h"

#include <cstdint>

constexpr uint32_t SH_CAR_SELECT_FRAME = 2672;
// The screen's frame: the records its own work touches.
struct car_select_frame : guest::record<car_select_frame, SH_CAR_SELECT_FRAME> {
    using record::record;
    auto label() const { return block<label_item, 608>(); }
    auto accept() const { return block<scene_item, 788>(); }
    auto info() const { return block<scene_item, 872>(); }
    auto hidden_car() const { return block<scene_item, 956>(); }
    auto shown_car() const { return block<scene_item, 1036>(); }
    // The cars' choice object.
    auto car() const { return block<choice_object, 1196>(); }
    auto events() const { return block<button_events, 1596>(); }
    auto counters() const { return fields<int8_t, 2668, 3>(); }
};
// The counter numbers, the car the first run steps on from, and the
// information pictures' names, one word per car.
constexpr uint32_t SH_CAR_COUNTERS = 0x4e8064, SH_CAR_BEFORE_FIRST = 0x4e8021, SH_CAR_PICTURES = 0x4e8024;
constexpr guest::ref<uint8_t> car_before_first{SH_CAR_BEFORE_FIRST};
constexpr guest::array<uint32_t, 15> car_pictures{SH_CAR_PICTURES};
// The network point every player reaches at the car select.
constexpr uint32_t SH_SYNC_CAR_SELECT = 19;

// net_join's answer for a car granted, and for one another player holds.
constexpr uint32_t SH_CAR_GRANTED = 2, SH_CAR_HELD = 1;

// Runs the car select; the next screen.
uint32_t run_car_select(const ShellContext* c, uint32_t frame);
