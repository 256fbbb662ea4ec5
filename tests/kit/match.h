// The match loop's callees as recording stand-ins, answered so that a round
// runs frame by frame until its event falls due.
#pragma once
#include "kit/calls.h"
#include "mkgame/pe_builder.h"

#include <array>
#include <cstdint>
#include <initializer_list>
#include <string>
#include <utility>
#include <vector>

namespace kit {

struct match_frames {
    uint32_t ticks = 3, refresh = 60, event_type = 0, multiplayer = 0, hw3d = 0, clock = 0;
    std::vector<uint32_t> rates; // the frame rates the timer reports, in turn; then 1

    // Binds a stand-in, logged in log, at each game function the loop calls
    // that nothing is bound at yet.
    void stand_in_callees(call_log& log) const;
    // Stand-ins at every callee, bound or not, but those at the addresses in real.
    void stand_in_callees_but(call_log& log, std::initializer_list<uint32_t> real) const;
    // The result of a call of one of those stand-ins by its name; 0 for any other.
    uint32_t reply(const std::string& name);
};

// The world step's callees as recording stand-ins under their game names
// ("car_player_update", "rtScheduleEvent"...), bound where nothing is yet.
void stand_in_world_callees(call_log& log);
// Stand-ins at every world callee, bound or not, but those named in real.
void stand_in_world_callees_but(call_log& log, std::initializer_list<std::string> real);
// The game name of world callee k.
const char* world_callee_name(int k);

// Stand-ins over the later subsystems a driven car reaches: crush, slam,
// wreck, weapons, parts, body pose, skid smoke, sparks and sounds, view
// modes, messages, spins and freezes.
void stand_in_driving_later(call_log& log);
// The keyboard set up for play with each action on its key, in both sets.
void bind_play_keys(std::initializer_list<std::pair<uint32_t, uint32_t>> action_keys);
// A fresh flat arena with the one human car at its start point facing +y,
// the match's buffers and events reset and the pause menu closed, as the
// menu's set-up leaves it.
void human_on_flat_arena();
// The human car's x, y, height, heading and speed words.
using car_pose = std::array<int32_t, 5>;
car_pose human_pose();

} // namespace kit
