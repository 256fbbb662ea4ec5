// The human and computer car records, typed: the blocks both layouts hold
// (at different offsets) and the fields of each layout. `car_record` is either
// layout, as every car operation takes it: (record, is_human).
#pragma once
#include "game/cars/car.h"
#include "game/cars/weapon_block.h"
#include "game/terrain/ground_probes.h"
#include "game/terrain/hit_slot.h"
#include "host/runtime/guest_record.h"

#include <cstdint>

// Motion block M: velocity, position, angles and the matrices built from them.
struct motion_block : guest::record<motion_block, 296> {
    using record::record;
    auto steering() const { return field<int16_t, 0>(); }
    auto landing_heading() const { return field<int16_t, 2>(); }
    auto settle_heading() const { return field<int16_t, 4>(); }
    // Sideways, forward (the speed) and vertical; 32 = one world unit a tick.
    auto velocity() const { return fields<int16_t, 8, 3>(); }
    auto speed() const { return field<int16_t, 10>(); }
    // Pitch, roll and heading per frame.
    auto rates() const { return fields<int16_t, 16, 3>(); }
    auto previous_velocity() const { return fields<int16_t, 24, 3>(); }
    // x, y and height.
    auto position() const { return fields<int32_t, 32, 3>(); }
    auto x() const { return field<int32_t, 32>(); }
    auto y() const { return field<int32_t, 36>(); }
    auto height() const { return field<int32_t, 40>(); }
    // Pitch, roll and heading of the body.
    auto body_angles() const { return fields<int32_t, 44, 3>(); }
    auto heading() const { return field<int32_t, 52>(); }
    // The direction the velocity is applied in, and its rates.
    auto travel_angles() const { return fields<int32_t, 56, 3>(); }
    auto travel_heading() const { return field<int32_t, 64>(); }
    auto travel_rates() const { return fields<int32_t, 68, 3>(); }
    auto body_matrix() const { return fields<int32_t, 80, 9>(); }
    auto display_matrix() const { return fields<int32_t, 128, 9>(); }
    auto travel_matrix() const { return fields<int32_t, 176, 9>(); }
    auto previous_position() const { return fields<int32_t, 224, 3>(); }
    auto saved_travel_angles() const { return fields<int32_t, 236, 3>(); }
    auto saved_travel_heading() const { return field<int32_t, 244>(); }
    auto extra_matrix() const { return fields<int32_t, 248, 9>(); }
};

// Control bytes ctl (ctl+39 is also read as an int16 with ctl+40).
struct control_bytes : guest::record<control_bytes, 41> {
    using record::record;
    auto byte(int i) const { return fields<uint8_t, 0, 41>()[size_t(i)]; }
    auto wrecked() const { return field<uint8_t, 0>(); }
    auto heading_free() const { return field<uint8_t, 1>(); }
    auto sliding() const { return field<uint8_t, 2>(); }
    auto throttle() const { return field<uint8_t, 4>(); }
    auto top_speed_pinned() const { return field<uint8_t, 5>(); }
    auto steered() const { return field<uint8_t, 6>(); }
    auto backward() const { return field<uint8_t, 7>(); }
    auto brake_state() const { return field<uint8_t, 8>(); }
    auto human_frame() const { return field<uint8_t, 9>(); }
    auto was_on_ramp() const { return field<uint8_t, 10>(); }
    auto a_wheel_airborne() const { return field<uint8_t, 11>(); }
    auto all_wheels_airborne() const { return field<uint8_t, 12>(); }
    // The timed state; its countdown is the stats' timed_countdown.
    auto timed() const { return field<uint8_t, 13>(); }
    // The no-fire byte: set while the car's shield runs.
    auto shielded() const { return field<uint8_t, 14>(); }
    auto on_floor() const { return field<uint8_t, 15>(); }
    auto wreck_sliding() const { return field<uint8_t, 16>(); }
    auto tumble_back() const { return field<uint8_t, 17>(); }
    auto rolling() const { return field<uint8_t, 18>(); }
    auto rewarded() const { return field<uint8_t, 19>(); }
    auto grabbing() const { return field<uint8_t, 20>(); }
    auto grabbed() const { return field<uint8_t, 21>(); }
    auto in_tornado() const { return field<uint8_t, 22>(); }
    auto replace_request() const { return field<uint8_t, 23>(); }
    auto skid_smoke() const { return field<uint8_t, 24>(); }
    auto heading_snapshot() const { return field<uint8_t, 25>(); }
    auto burning() const { return field<uint8_t, 26>(); }
    auto landed_together() const { return field<uint8_t, 27>(); }
    auto light_on() const { return field<uint8_t, 28>(); }
    auto inputs_blocked() const { return field<uint8_t, 29>(); }
    auto landing_turn() const { return field<uint8_t, 30>(); }
    auto below_floor() const { return field<uint8_t, 31>(); }
    auto pitch_flip() const { return field<uint8_t, 32>(); }
    auto in_water() const { return field<uint8_t, 33>(); }
    auto on_burning_ground() const { return field<uint8_t, 34>(); }
    auto in_event_water() const { return field<uint8_t, 35>(); }
    auto sinking() const { return field<uint8_t, 36>(); }
    auto on_moving_surface() const { return field<uint8_t, 37>(); }
    auto late_blast() const { return field<uint8_t, 38>(); }
    auto floor_latch() const { return field<uint8_t, 39>(); }
    auto floor_latch_word() const { return field<int16_t, 39>(); }
};

// Input bytes inp, written each frame by the player's controls or the driver.
struct input_bytes : guest::record<input_bytes, 37> {
    using record::record;
    auto byte(int i) const { return fields<uint8_t, 0, 37>()[size_t(i)]; }
    // 40 while the sharp-turn action is held with steer right or left.
    auto sharp_right() const { return field<uint8_t, 0>(); }
    auto sharp_left() const { return field<uint8_t, 1>(); }
    auto steering_boost() const { return field<uint8_t, 2>(); }
    auto turbo() const { return field<uint8_t, 3>(); }
    // The turbo byte as the hit code reads it: with it set, a car whose
    // weapon reserve is above 49 does not catch fire.
    auto burn_limit_switch() const { return field<uint8_t, 3>(); }
    auto fast_turn() const { return field<uint8_t, 6>(); }
    auto view_step() const { return field<uint8_t, 7>(); }
    auto view_direct() const { return field<uint8_t, 8>(); }
    auto display_toggle_a() const { return field<uint8_t, 10>(); }
    auto display_toggle_b() const { return field<uint8_t, 11>(); }
    // Signed speed cap in percent.
    // Set while a watch switch is held, until all its actions are let go.
    auto watch_latch() const { return field<uint8_t, 12>(); }
    auto speed_cap() const { return field<int8_t, 13>(); }
    // Reverse and steering are signed: an analog control writes its
    // deflection, outside -1..1.
    auto reverse() const { return field<int8_t, 14>(); }
    auto steer_left() const { return field<int8_t, 15>(); }
    auto steer_right() const { return field<int8_t, 16>(); }
    auto accelerator_held() const { return field<uint8_t, 17>(); }
    auto accelerate() const { return field<uint8_t, 18>(); }
    auto brake() const { return field<uint8_t, 19>(); }
    auto grip() const { return field<uint8_t, 20>(); }
    auto display_cycle() const { return field<uint8_t, 22>(); }
    auto slot_fire() const { return field<uint8_t, 27>(); }
    auto gun_trigger() const { return field<uint8_t, 28>(); }
    auto special_trigger() const { return field<uint8_t, 29>(); }
    auto fire() const { return field<uint8_t, 30>(); }
    auto slam_fire() const { return field<uint8_t, 31>(); }
};

// The shake block: offsets added to the body's pitch and roll for display.
// The pairs at 14 and 40 are set by the shake, sway and hit modules.
struct shake_block : guest::record<shake_block, 48> {
    using record::record;
    auto base_kind() const { return field<uint8_t, 0>(); }
    auto kind() const { return field<uint8_t, 1>(); }
    auto mode() const { return field<uint8_t, 2>(); }
    auto cycles() const { return field<int16_t, 4>(); }
    auto phase() const { return field<int16_t, 6>(); }
    auto phase_steps() const { return fields<int16_t, 10, 2>(); }
    auto shake_offset() const { return fields<int16_t, 14, 2>(); }
    auto suspension_tilt() const { return fields<int16_t, 20, 2>(); }
    auto start_amplitudes() const { return fields<int16_t, 24, 2>(); }
    auto amplitudes() const { return fields<int16_t, 32, 2>(); }
    auto sway_offset() const { return fields<int16_t, 40, 2>(); }
    auto aim_yaw() const { return field<int16_t, 44>(); }
};

// The car stats block: base values, the values derived from them, health.
struct stats_block : guest::record<stats_block, 228> {
    using record::record;
    // A byte or an int16 by offset, for the set-up tables of (offset, value)
    // pairs: the defaults, the generic values and the car types' entries.
    auto byte_at(uint32_t offset) const { return fields<uint8_t, 0, 228>()[offset]; }
    auto word_at(uint32_t offset) const { return guest::ref<int16_t>(address() + offset); }
    auto player_car() const { return field<uint8_t, 0>(); }
    auto heal_used() const { return field<uint8_t, 1>(); }
    auto grab_capable() const { return field<uint8_t, 2>(); }
    auto choice() const { return field<int8_t, 4>(); }
    // 4 keeps the wreck callback from running.
    auto state() const { return field<uint8_t, 5>(); }
    auto surface_counter() const { return field<uint8_t, 6>(); }
    auto killer() const { return field<uint8_t, 7>(); }
    auto last_attacker() const { return field<uint8_t, 8>(); }
    auto fps() const { return field<int16_t, 20>(); }
    auto wreck_blasts() const { return field<int16_t, 22>(); }
    auto timed_countdown() const { return field<int16_t, 26>(); }
    auto pending_state() const { return field<int16_t, 28>(); }
    auto roll_count() const { return field<int16_t, 32>(); }
    auto burn_time() const { return field<int16_t, 34>(); }
    auto wreck_timer() const { return field<int16_t, 38>(); }
    // A car that grabs another holds it within this radius, lifted by the lift.
    auto crush_radius() const { return field<int16_t, 48>(); }
    auto crush_lift() const { return field<int16_t, 50>(); }
    auto bounce_limit() const { return field<uint8_t, 52>(); }
    auto health_base() const { return field<int16_t, 58>(); }
    auto turbo_on() const { return field<int16_t, 60>(); }
    auto climb_limit() const { return field<int16_t, 62>(); }
    auto ride_height() const { return field<int16_t, 66>(); }
    auto launch_height() const { return field<int16_t, 68>(); }
    auto roof_height() const { return field<int16_t, 70>(); }
    auto track_width() const { return field<int16_t, 72>(); }
    auto wheel_base() const { return field<int16_t, 74>(); }
    auto turn_speed() const { return field<int16_t, 76>(); }
    auto front_axle() const { return field<int16_t, 78>(); }
    auto rear_axle() const { return field<int16_t, 80>(); }
    auto top_speed() const { return field<int16_t, 82>(); }
    auto three_quarter_speed() const { return field<int16_t, 84>(); }
    auto speed_steps() const { return fields<int16_t, 86, 2>(); }
    auto two_thirds_speed() const { return field<int16_t, 90>(); }
    auto acceleration_factor() const { return field<int16_t, 92>(); }
    auto turn_factor() const { return field<int16_t, 94>(); }
    auto turn_rate() const { return field<int16_t, 96>(); }
    auto turn_rate_scaled() const { return field<int16_t, 98>(); }
    auto lock() const { return field<int16_t, 100>(); }
    auto lock_half() const { return field<int16_t, 102>(); }
    auto lock_factor() const { return field<int16_t, 104>(); }
    auto steering_multiplier() const { return field<int16_t, 110>(); }
    auto turn_rate_5() const { return field<int16_t, 112>(); }
    auto turn_rate_2() const { return field<int16_t, 114>(); }
    auto sway_roll_limit() const { return field<int16_t, 116>(); }
    auto speed_percent() const { return field<int16_t, 118>(); }
    // Heading-follow damping in 1/200; the hit code takes it as the weight.
    auto follow_damping() const { return field<int16_t, 122>(); }
    auto behaviour_rank() const { return field<int16_t, 132>(); }
    auto state_lengths() const { return fields<int16_t, 136, 2>(); }
    auto scaled_health() const { return field<int16_t, 140>(); }
    auto health_scale() const { return field<int16_t, 142>(); }
    auto reward_timer() const { return field<int16_t, 146>(); }
    auto reward_count() const { return field<int16_t, 148>(); }
    // The car ridden on (a grab stores the grabbed car's type).
    auto ridden_owner() const { return field<int16_t, 150>(); }
    // Not zero: the frame update sets the car up again.
    auto setup_request() const { return field<uint32_t, 152>(); }
    // 1 at spawn.
    auto spawn_flag() const { return field<int32_t, 156>(); }
    auto health() const { return field<int32_t, 160>(); }
    auto health_top_up() const { return field<int32_t, 164>(); }
    auto speed_class() const { return field<int32_t, 168>(); }
    auto drag() const { return field<int32_t, 172>(); }
    auto acceleration() const { return field<int32_t, 176>(); }
    auto top_speed_tick() const { return field<int32_t, 180>(); }
    auto acceleration_10() const { return field<int32_t, 184>(); }
    // Per tick, from speed_steps and two_thirds_speed.
    auto speed_step_ticks() const { return fields<int32_t, 188, 2>(); }
    auto reverse_limit_tick() const { return field<int32_t, 196>(); }
    auto braking() const { return field<int32_t, 200>(); }
    auto two_thirds_tick() const { return field<int32_t, 204>(); }
    // Side, forward and height offsets of a special's side shots, in the car's own frame.
    auto launch_offsets() const { return fields<int16_t, 212, 3>(); }
    // Forward offset of a special's nose shot.
    auto nose_offset() const { return field<int16_t, 220>(); }
};

// Combo record of a human car: the taps of a move being entered.
struct combo_record : guest::record<combo_record, 88> {
    using record::record;
    auto player() const { return field<int32_t, 0>(); }
    auto hold_timers() const { return fields<int32_t, 4, 4>(); }
    auto release_timers() const { return fields<int32_t, 20, 4>(); }
    auto pressed() const { return fields<uint8_t, 36, 4>(); }
    auto latched() const { return fields<uint8_t, 40, 4>(); }
    auto tap_count() const { return field<int32_t, 44>(); }
    // Up to eight 4-byte entries; the one after the last holds -1.
    auto taps() const { return fields<int32_t, 48, 9>(); }
    auto active() const { return field<uint8_t, 84>(); }
};

// The probe block: the header, then wheels 0 front left, 1 front right,
// 2 rear left, 3 rear right.
struct probe_block : guest::record<probe_block, 312> {
    using record::record;
    auto header() const { return block<probe_motion_block, 0>(); }
    wheel_probe wheel(int i) const { return guest::element<wheel_probe>(address() + 24, i); }
};

// A hit record; the contact records and the merged hit share its layout.
struct hit_record : guest::record<hit_record, 36> {
    using record::record;
    auto valid() const { return field<uint8_t, 0>(); }
    // 1: the car bounces off; 0: a soft hit with a new speed and heading.
    auto solid() const { return field<uint8_t, 1>(); }
    auto handled_elsewhere() const { return field<uint8_t, 2>(); }
    // Collision point 0..5 (5 the roof); -1 (the byte 255) in contact records.
    auto point() const { return field<int8_t, 3>(); }
    auto force() const { return field<int16_t, 4>(); }
    auto speed() const { return field<int16_t, 6>(); }
    auto heading() const { return field<int16_t, 8>(); }
    auto direction() const { return field<int16_t, 10>(); }
    auto turn() const { return field<int16_t, 12>(); }
    auto depth() const { return field<int16_t, 14>(); }
    auto heading_offset() const { return field<int16_t, 16>(); }
    auto knock_force() const { return field<int16_t, 18>(); }
    auto other_slot() const { return field<int16_t, 20>(); }
    // x, y and z (vertical).
    auto push() const { return fields<int32_t, 24, 3>(); }
};

// The contact block: the hits the car takes.
struct contact_block : guest::record<contact_block, 880> {
    using record::record;
    // Set 1 at round set-up.
    auto round_flag() const { return field<uint8_t, 1>(); }
    auto hit() const { return field<uint8_t, 2>(); }
    auto turn_set() const { return field<uint8_t, 3>(); }
    auto slow_turn() const { return field<uint8_t, 4>(); }
    auto soft_push() const { return field<uint8_t, 5>(); }
    // 60 Hz ticks.
    auto timer() const { return field<int16_t, 6>(); }
    auto turn_target() const { return field<int16_t, 8>(); }
    auto push_age() const { return field<int16_t, 10>(); }
    auto last_met() const { return field<int16_t, 12>(); }
    auto impact() const { return field<int16_t, 14>(); }
    // The car physics' ground event of the frame, in the impact's word: 14
    // on settling onto a ramp tile, 39 on leaving one.
    auto ground_event() const { return field<int16_t, 14>(); }
    auto frames_since_hit() const { return field<int16_t, 16>(); }
    auto knock_force() const { return field<int16_t, 18>(); }
    auto knock_slot() const { return field<int16_t, 20>(); }
    hit_slot slot(int i) const { return hit_slot(address() + 24 + hit_slot::stride * uint32_t(i)); }
    hit_record slot_record(int i) const { return guest::element<hit_record>(address() + 412, i); }
    // A list ended by a record whose first byte is 0.
    hit_record contact_record(int i) const { return guest::element<hit_record>(address() + 628, i); }
    auto merged() const { return block<hit_record, 844>(); }
};

// A car record of either layout.
struct car_record {
    uint32_t at = 0;
    bool human = false;

    constexpr uint32_t address() const { return at; }
    constexpr motion_block motion() const { return motion_block(car_block_at(at, human, CAR_MOTION)); }
    constexpr control_bytes controls() const { return control_bytes(car_block_at(at, human, CAR_CONTROLS)); }
    constexpr stats_block stats() const { return stats_block(car_block_at(at, human, CAR_STATS)); }
    constexpr probe_block probes() const { return probe_block(car_block_at(at, human, CAR_PROBES)); }
    wheel_probe wheel(int i) const { return probes().wheel(i); }
    constexpr guest::ref<int16_t> floor_bias() const { return guest::ref<int16_t>(car_block_at(at, human, CAR_FLOOR_BIAS)); }
    constexpr guest::ref<int32_t> spin_word() const { return guest::ref<int32_t>(car_block_at(at, human, CAR_FLOOR_BIAS)); }
    constexpr guest::ref<uint8_t> free_heading() const
    {
        return guest::ref<uint8_t>(car_block_at(at, human, CAR_FREE_HEADING));
    }
    constexpr input_bytes inputs() const { return input_bytes(car_block_at(at, human, CAR_INPUTS)); }
    constexpr contact_block contact() const { return contact_block(car_block_at(at, human, CAR_CONTACT)); }
    constexpr shake_block shake() const { return shake_block(at + car_shake_at(human)); }
    constexpr weapon_block weapons() const { return weapon_block(at + weapon_block_offset(human)); }
    // Guest address of the car's slam-move state record, 0 for none.
    constexpr guest::ref<uint32_t> slam_state() const { return guest::ref<uint32_t>(at + weapon_block_offset(human) + 72); }
    // Byte +50 of either layout (a computer car's target is in range): the
    // car is heard.
    constexpr guest::ref<uint8_t> heard() const { return guest::ref<uint8_t>(at + 50); }
    // Guest address of the splash or fire object riding with the car, 0 none.
    constexpr guest::ref<uint32_t> surface_object() const { return guest::ref<uint32_t>(at + (human ? 200 : 148)); }
    constexpr guest::array<int8_t, 2> last_hitters() const { return guest::array<int8_t, 2>(at + 319); }
    constexpr guest::ref<uint16_t> type() const { return guest::ref<uint16_t>(at + car_type_at(human)); }
    // The human slot or the computer index.
    constexpr guest::ref<int16_t> number() const { return guest::ref<int16_t>(at + (human ? 0 : 4)); }
    constexpr guest::ref<int16_t> object_slot() const { return guest::ref<int16_t>(at + (human ? 2 : 6)); }
};

// Fields of the human layout outside the blocks.
struct human_car : guest::record<human_car, CAR_HUMAN_SIZE> {
    using record::record;
    auto slot() const { return field<int16_t, 0>(); }
    auto object_slot() const { return field<int16_t, 2>(); }
    // The chase camera's block: at spawn its state, heading and position.
    auto camera_smoothing() const { return field<int16_t, 4>(); }
    auto camera_state() const { return field<int32_t, 12>(); }
    auto camera_angles() const { return fields<int16_t, 12, 3>(); }
    auto camera_pitch() const { return field<int16_t, 12>(); }
    auto camera_roll() const { return field<int16_t, 14>(); }
    auto camera_heading() const { return field<int16_t, 16>(); }
    auto camera_position() const { return fields<int32_t, 20, 3>(); }
    auto camera_target() const { return fields<int32_t, 44, 3>(); }
    auto camera_look_at() const { return fields<int32_t, 56, 3>(); }
    auto camera_offsets() const { return fields<int32_t, 68, 18>(); }
    auto camera_offset_modes_2_7() const { return fields<int32_t, 68, 3>(); }
    auto camera_offset_mode_3() const { return fields<int32_t, 80, 3>(); }
    auto camera_offset_modes_1_4() const { return fields<int32_t, 92, 3>(); }
    auto camera_offset_variant_1() const { return fields<int32_t, 104, 3>(); }
    auto camera_offset_variant_2() const { return fields<int32_t, 116, 3>(); }
    auto camera_look_offset() const { return fields<int32_t, 128, 3>(); }
    auto speed_change() const { return field<int32_t, 140>(); }
    auto type() const { return field<uint16_t, 144>(); }
    // Cleared at spawn.
    auto spawn_cleared() const { return field<int16_t, 146>(); }
    auto setup_cleared() const { return fields<uint8_t, 148, 6>(); }
    auto nearest_node() const { return field<int16_t, 196>(); }
    // The zone all four wheels share, written when they do.
    auto shared_zone() const { return field<int16_t, 198>(); }
    auto view_mode() const { return field<uint8_t, 262>(); }
    auto view_mode_return() const { return field<uint8_t, 263>(); }
    auto spawn_point() const { return field<int32_t, 520>(); }
    auto boss_hook_word() const { return field<uint32_t, 1428>(); }
    auto combo() const { return block<combo_record, 2032>(); }
    auto net_player() const { return field<int32_t, 2196>(); }
    constexpr operator car_record() const { return {address(), true}; }
};

constexpr guest::ref<int32_t> human_car_count{CAR_HUMAN_COUNT}, computer_car_count{CAR_AI_COUNT};

// Per human slot, the guest address of the car's scene object (0: none).
constexpr guest::array<uint32_t, CAR_HUMANS_MAX> car_human_objects{CAR_HUMAN_OBJECTS};

constexpr human_car human_car_at(int slot) { return guest::element<human_car>(CAR_HUMANS, slot); }
