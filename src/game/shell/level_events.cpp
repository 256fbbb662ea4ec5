/*
 * Plays the explosions around a destroyed target, one step per call. The init functions put a
 * guest record back to its start with active at 0, and the per-frame functions pass over it until
 * active has been set. From then on tick counts the calls and throws in random bursts that grow
 * more frequent towards the finale tick, which brings the flash and the object's new step. The
 * timed and player events go on bursting for a while before the closing sound, while the level
 * event closes each stage on its finale tick.
 */
#include "game/shell/level_events.h"

#include "game/shell/object_registries.h"
#include "game/shell/round_services.h"
#include "game/shell/target_pool.h"
#include "host/gamelib/core_rt.h"

namespace {

// How one kind of sequence plays its random bursts.
struct show {
    // Must be at least 2: the rate falls to floor - 1, and tick takes a remainder by it.
    int16_t floor;
    uint32_t dx, dy, dz;
    // Two effects played together at one spot; a random bit picks the pair.
    sh_fx odd[2], even[2];
};
constexpr show TIMED = {2, 12, 12, 41, {sh_fx::explosion24, sh_fx::smoke}, {sh_fx::explosion48, sh_fx::smoke_a8}};
constexpr show LEVEL = {2, 20, 20, 10, {sh_fx::explosion48, sh_fx::smoke_a8}, {sh_fx::explosion24, sh_fx::smoke}};
constexpr show PLAYER = {5, 82, 82, 48, {sh_fx::explosion16, sh_fx::smoke}, {sh_fx::explosion24, sh_fx::smoke_a8}};
// Ticks from the finale to the closing sound: with the finale at 50, the timed event ends at tick
// 110 and a player event at 80.
constexpr int TIMED_END = 60, PLAYER_END = 30;

// A random debris vector value in -4095..4095.
uint16_t random_value()
{
    // Two statements keep the order of the draws fixed. The first gives only the sign: a second
    // draw of 800 makes 100 after an odd first, -100 after an even one.
    const int first = kx5_rand();
    const int second = kx5_rand();
    return uint16_t((first & 1 ? second : -second) / 8);
}

// Counts the rate down to its floor, then it alternates between floor - 1 and floor.
int32_t step_rate(const guest::ref<int16_t>& rate, int16_t floor)
{
    const int16_t v = rate;
    // With floor 2, a rate of 20 runs 19, 18 and so on to 2, then 1, 2, 1, 2.
    const int16_t stored = v < floor ? floor : int16_t(v - 1);
    rate = stored;
    return stored;
}

void end_sound(const ShellContext* c)
{
    // Pan and volume are the listener's current ones, so callers place the sound at the event's
    // position first.
    const uint32_t pan = sh_call(c, gf::listener_pan), volume = sh_call(c, gf::listener_volume);
    sh_call(c, gf::sound_play, 4, volume / 3, pan, 99);
}

void big_explosion(const ShellContext* c, uint32_t pos)
{
    sh_call(c, gf::fx_explosion48, pos, 0);
    sh_call(c, gf::fx_smoke_a8, pos, 0);
}

void finale_flash(const ShellContext* c, uint32_t pos)
{
    sh_call(c, gf::screen_flash_start, 5, 255, 200, 200);
    big_explosion(c, pos);
}

// One more tick with its opening and burst; the tick counter after it.
int16_t tick(const ShellContext* c, const guest::ref<int16_t>& ticks, const guest::ref<int16_t>& rate, uint32_t pos,
             const show& s)
{
    const int16_t n = int16_t(ticks + 1);
    ticks = n;
    if (n == 1)
        big_explosion(c, pos);
    const int32_t r = step_rate(rate, s.floor);
    // One chance in r: about one tick in 19 at the start, and a certain burst when r is 1.
    if (kx5_rand() % r == 0) {
        const uint32_t p = sh_call(c, gf::math_jitter_pos, pos, s.dx, s.dy, s.dz);
        const sh_fx* pair = kx5_rand() & 1 ? s.odd : s.even;
        sh_fx_at(c, pair[0], p);
        sh_fx_at(c, pair[1], p);
    }
    return n;
}

// Sets two of the three components; the init functions fill the third with 4095.
void arm_vectors(event_record r)
{
    r.debris_a()[0] = int16_t(random_value());
    r.debris_a()[1] = int16_t(random_value());
}

void player_ends(uint32_t n, event_record r)
{
    r.active() = 0;
    r.done() = 1;
    (n == 0 ? event_zone_1 : event_zone_2) = 0;
}

// An object index as a guest word.
uint32_t word(int16_t index)
{
    // Sign-extended, so -1 goes on as 0xffffffff and not as 65535.
    return uint32_t(int32_t(index));
}

} // namespace

// Leaves target_index as it was; the finale reads it, so it must be set by then.
void sh_target_timed_event_init(const ShellContext*, uint32_t object)
{
    const event_record r = timed_event;
    r.object() = object;
    r.active() = 0;
    r.effect_rate() = 20;
    r.finale_tick() = 50;
    r.done() = 0;
    r.ticks() = 0;
    r.position()[1] = 13040;
    r.position()[2] = 1840;
    r.position()[0] = -18360;
    arm_vectors(r);
    for (uint32_t i = 0; i < 3; i++)
        r.debris_b()[i] = 0;
    r.debris_a()[2] = 4095;
}

// Leaves both target indexes as they were; each stage reads its own at its finale.
void sh_target_level_event_init(const ShellContext*)
{
    const level_event_record r = level_event;
    r.stage() = 0;
    r.effect_rate() = 20;
    r.finale_tick() = 80;
    r.active() = 0;
    r.ticks() = 0;
    r.position()[1] = 19792;
    r.position()[2] = 5600;
    r.position()[0] = 16376;
}

uint32_t sh_target_player_event_init(const ShellContext*, uint32_t object, uint32_t player)
{
    // Two records only: any other player number would arm memory behind them.
    if (player != 1 && player != 2)
        return 0;
    const event_record r = player_event(int32_t(player - 1));
    r.active() = 0;
    r.effect_rate() = 20;
    r.finale_tick() = 50;
    r.object() = object;
    r.done() = 0;
    r.ticks() = 0;
    r.target_index() = world_node{object}.number().get();
    const int32_t pos[2][3] = {{3952, -4088, 680}, {3904, 3816, 680}};
    // Player 2 takes the second row: 3904, 3816, 680.
    const int32_t* p = pos[player - 1];
    r.position()[1] = p[1];
    r.position()[2] = p[2];
    r.position()[0] = p[0];
    arm_vectors(r);
    r.debris_a()[2] = 4095;
    for (uint32_t i = 0; i < 3; i++)
        r.debris_b()[i] = 0;
    return 0;
}

uint32_t sh_target_event_nop()
{
    return 0;
}

void event_destroyed_fx(ShellContext52* c52)
{
    const ShellContext* c = &c52->base;
    const event_record r = timed_event;
    const uint32_t pos = r.position().address();
    if (!r.active() || r.done())
        return;
    const int16_t n = tick(c, r.ticks(), r.effect_rate(), pos, TIMED);
    const int32_t finale = r.finale_tick();
    // The count rises by one per call, so an equality test hits the finale once.
    if (n == finale) {
        finale_flash(c, pos);
        sh_call(c, gf::debris_burst_at, r.object().get(), pos, r.debris_a().address(), r.debris_b().address(), 0, 0,
                40, 120, 0);
        sh_call(c, gf::obj_registry_set_step, 508, word(r.target_index()), 1);
    }
    if (n == finale + TIMED_END) {
        sh_sound_place(c, pos);
        end_sound(c);
        r.done() = 1;
    }
}

void event_special_fx(ShellContext52* c52)
{
    const ShellContext* c = &c52->base;
    const level_event_record r = level_event;
    const uint32_t pos = r.position().address();
    const guest::array<uint32_t, 2> scratch{uint32_t(c->frame)};
    // Copied on each call, before the active test, into the frame slot that the first stage's
    // burst is given.
    scratch[0] = event_scratch_data[0];
    scratch[1] = event_scratch_data[1];
    if (!r.active() || int8_t(r.stage()) > 1)
        return;
    const int16_t n = tick(c, r.ticks(), r.effect_rate(), pos, LEVEL);
    if (n != r.finale_tick())
        return;
    finale_flash(c, pos);
    // Stage 1 is the last: its end sets stage 2, which the test above turns away from then on.
    if (r.stage()) {
        sh_call(c, gf::obj_registry_set_step, 509, word(r.second_target()), 1);
        r.stage() = 2;
    } else {
        const uint32_t first = word(r.first_target());
        const uint32_t o = sh_call(c, gf::target_get_level_object, first);
        const dpc_step node{o};
        // The burst is called with step 2 set, and only when count is above 2; either way the step
        // ends at 1.
        if (node.count() > 2) {
            node.step() = 2;
            sh_call(c, gf::debris_burst_at, o, target_entry_at(first).position().address(), scratch.address(), 0, 0,
                    0, 60, 180, 0);
        }
        node.step() = 1;
        sh_call(c, gf::obj_registry_set_step, 519, first, 1);
        // Back to the values of the init function, but with stage at 1; active at 0 makes the
        // second stage wait until it is started.
        r.ticks() = 0;
        r.effect_rate() = 20;
        r.position()[2] = 5600;
        r.active() = 0;
        r.finale_tick() = 80;
        r.position()[1] = 19792;
        r.position()[0] = 16376;
        r.stage() = 1;
    }
    // pos is an address inside the record, so after the first stage the sound is placed by the
    // position just rewritten.
    sh_sound_place(c, pos);
    end_sound(c);
}

void target_player_events(ShellContext52* c52)
{
    const ShellContext* c = &c52->base;
    const bool at_once = sh_call(c, gf::carsys_game_mode) == 2 || sh_call(c, gf::carsys_game_mode) == 4;
    for (uint32_t n = 0; n < 2; n++) {
        const event_record r = player_event(int32_t(n));
        const uint32_t pos = r.position().address();
        if (!r.active() || r.done())
            continue;
        // In modes 2 and 4 the event is over in a single call, without ticks, random bursts or
        // debris.
        if (at_once) {
            finale_flash(c, pos);
            sh_call(c, gf::obj_registry_set_step, 510, word(r.target_index()), 1);
            sh_call(c, gf::listener_locate_with, pos, ~0u);
            end_sound(c);
            player_ends(n, r);
            continue;
        }
        const int16_t t = tick(c, r.ticks(), r.effect_rate(), pos, PLAYER);
        const int32_t finale = r.finale_tick();
        if (t == finale) {
            finale_flash(c, pos);
            sh_call(c, gf::debris_burst_at, r.object().get(), pos, r.debris_a().address(), r.debris_b().address(), 0,
                    0, 40, 120, 0);
            sh_call(c, gf::obj_registry_set_step, 510, word(r.target_index()), 1);
        }
        if (t == finale + PLAYER_END) {
            sh_sound_place(c, pos);
            end_sound(c);
            player_ends(n, r);
        }
    }
}
