/*
 * Carries out a typed code by its index, changing flag words and, for some codes, the local car.
 * The entry function first checks the input mode and the gate word, reads both masters once, and
 * then hands the index to a master, a car code or a plain flag code. The flag words are the
 * lasting state; a toggle's result picks the message, sound and car values. Switching a master off
 * also resets the car fields.
 */
#include "game/platform/typed_codes.h"

#include "game/engine/calls.h"
#include "host/runtime/game_functions.h"

namespace {

constexpr uint32_t SOUND_ON = 24, SOUND_OFF = 63;
constexpr uint32_t E = 0, F = 31, GROUP = 34;

uint32_t flag(uint32_t i) { return code_flags[i]; }
// Stores exactly 0 or 1; network_master relies on that when it compares with 1.
void set_flag(uint32_t i, bool on) { code_flags[i] = on ? 1 : 0; }

struct handler {
    const rt_callbacks* cb;

    uint32_t car() const { return en_call(cb, gf::carsys_human_get, 0); }
    void message(uint32_t n) const { en_call(cb, gf::hud_msg_post, n, 0); }
    void sound(uint32_t id) const
    {
        // Each sound gets the next sequence number; the stored count is moved on before the call,
        // which receives the old value.
        const uint32_t n = code_sound_count;
        code_sound_count = n + 1;
        en_call(cb, gf::sound_play_variant, id, 0, 0, 0, n);
    }
    // Toggles W(i); true when it is on now.
    bool toggle(uint32_t i) const
    {
        // Any non-zero word counts as on, so it goes to 0 and false is returned.
        const bool on = flag(i) == 0;
        set_flag(i, on);
        return on;
    }
    void toggle_sound(uint32_t i) const { sound(toggle(i) ? SOUND_ON : SOUND_OFF); }
    // Without a car record (address 0) its fields are left alone.
    void car32(uint32_t field, uint32_t v) const
    {
        if (const uint32_t c = car())
            g_wr32(c + field, v);
    }
    void car8(uint32_t field, uint8_t v) const
    {
        if (const uint32_t c = car())
            g_wr8(c + field, v);
    }
    void car_add16(uint32_t field, uint16_t v) const
    {
        // The sum is cut to 16 bits: 65530 plus 10 is stored as 4.
        if (const uint32_t c = car())
            g_wr16(c + field, uint16_t(g_rd16(c + field) + v));
    }
    // Writes the same values as the off branches of the car codes, whichever were on. The tens
    // that codes 6 and 7 add to 16-bit fields are not taken back.
    void reset_car() const
    {
        car32(CAR_CODE_1DC, 1);
        car32(CAR_CODE_SPECIAL, 0);
        car8(CAR_CODE_851, 0);
        car8(CAR_CODE_850, 0);
        en_call(cb, gf::car_turbo_set, car(), 0);
    }
    void clear_single_player() const
    {
        // Covers W(0) itself and stops just short of the network master, W(31).
        for (uint32_t i = 0; i <= 30; i++)
            set_flag(i, false);
    }
    // Only the low byte of the result carries the answer, so the upper bits are masked off.
    bool multiplayer() const { return (en_call(cb, gf::net_is_multiplayer) & 0xff) != 0; }
};

// W(0), the single-player master: on only in a single-player game; off
// clears the other single-player codes and what they gave the car.
void single_player_master(const handler& h)
{
    // In a network game the code counts as a refusal: it never toggles, and any flags and car
    // changes left over are cleared.
    if (h.multiplayer()) {
        h.message(49);
        h.sound(SOUND_OFF);
        h.clear_single_player();
        h.reset_car();
    } else if (h.toggle(E)) {
        h.message(43);
        h.sound(SOUND_ON);
    } else {
        h.message(44);
        h.sound(SOUND_OFF);
        h.clear_single_player();
        h.reset_car();
    }
}

// W(31), the network master: on only in a network game; off clears the
// network block and what the codes gave the car.
void network_master(const handler& h)
{
    // The off case is tested first, so the master can be switched off even after the network game
    // has ended. Typed while off outside a network game, it does nothing.
    if (flag(F) == 1) {
        h.message(46);
        h.sound(SOUND_OFF);
        for (size_t i = 0; i < code_net_block.size(); i++)
            code_net_block[i] = 0;
        h.reset_car();
        set_flag(F, false);
    } else if (h.multiplayer()) {
        h.message(45);
        h.sound(SOUND_ON);
        set_flag(F, true);
    }
}

// Codes 1..8, behind the single-player master: what each gives the local car.
void car_code(const handler& h, uint32_t index)
{
    // Codes 1 and 4 share CAR_CODE_SPECIAL, and codes 1 and 2 share CAR_CODE_1DC, so the last one
    // typed decides the field. With 1 and 2 on, switching 2 off sets CAR_CODE_1DC to 1 while W(1)
    // stays on.
    switch (index) {
    case 1:
        if (h.toggle(1)) {
            h.car32(CAR_CODE_SPECIAL, 1);
            h.car32(CAR_CODE_1DC, 0);
            h.message(23);
            h.sound(SOUND_ON);
        } else {
            h.car32(CAR_CODE_SPECIAL, 0);
            h.car32(CAR_CODE_1DC, 1);
            h.message(27);
            h.sound(SOUND_OFF);
        }
        break;
    case 2:
        if (h.toggle(2)) {
            h.car32(CAR_CODE_1DC, 0);
            h.message(25);
            h.sound(SOUND_ON);
        } else {
            h.car32(CAR_CODE_1DC, 1);
            h.message(29);
            h.sound(SOUND_OFF);
        }
        break;
    case 3:
        // Both directions play the on sound; only the message tells them apart.
        h.message(h.toggle(3) ? 36 : 37);
        h.sound(SOUND_ON);
        break;
    case 4:
        if (h.toggle(4)) {
            h.car32(CAR_CODE_SPECIAL, 1);
            h.message(26);
            h.sound(SOUND_ON);
        } else {
            h.car32(CAR_CODE_SPECIAL, 0);
            h.message(30);
            h.sound(SOUND_OFF);
        }
        break;
    case 5: {
        const bool on = h.toggle(5);
        h.message(on ? 38 : 39);
        h.sound(on ? SOUND_ON : SOUND_OFF);
        en_call(h.cb, gf::car_turbo_set, h.car(), on ? 1u : 0u);
        break;
    }
    case 6:
        // A one-shot: the word is 0 again after every call.
        if (!h.toggle(6))
            break;
        h.message(40);
        h.sound(SOUND_ON);
        // Each typing adds another 10 to all five fields, as the flag is cleared again below.
        for (uint32_t field : CAR_CODE_STATS)
            h.car_add16(field, 10);
        set_flag(6, false);
        break;
    case 7:
        if (h.toggle(7)) {
            h.message(31);
            h.sound(SOUND_ON);
            h.car8(CAR_CODE_851, 1);
            // This field is also among those code 6 raises, so the additions pile up.
            h.car_add16(0x860, 10);
        } else {
            h.sound(SOUND_OFF);
            h.car8(CAR_CODE_851, 0);
        }
        break;
    // Only 8 gets here, because the caller passes 1 to 8.
    default:
        if (h.toggle(8)) {
            h.message(24);
            h.sound(SOUND_ON);
            h.car8(CAR_CODE_850, 1);
        } else {
            h.message(28);
            h.sound(SOUND_OFF);
            h.car8(CAR_CODE_850, 0);
        }
        break;
    }
}

// Codes 18..38: flag words alone, each behind its master (e: single-player,
// f: network) and some behind the gate word too.
void flag_code(const handler& h, uint32_t index, bool e, bool f, bool gate)
{
    switch (index) {
    case 18:
    case 19:
        if ((e || f) && gate)
            h.toggle_sound(index);
        break;
    case 20:
        if (e)
            h.toggle_sound(20);
        break;
    case 21: case 22: case 23: case 24: case 25: case 26: case 27: case 28: case 29: case 30:
        // Set rather than toggled, with no test of masters or gate here; typing one again changes
        // nothing. clear_single_player returns them to 0.
        set_flag(index, true);
        break;
    case 32:
        if (!e && !f)
            break;
        if (h.toggle(32)) {
            h.message(47);
            h.sound(SOUND_ON);
        } else {
            h.message(48);
            h.sound(SOUND_OFF);
        }
        break;
    case 33:
    case 35:
    case 36:
    case 37:
        if (f && gate)
            h.toggle_sound(index);
        break;
    case GROUP:
        if (f && gate) {
            // The group's new state overwrites its members: with W(34) off and W(35) on, typing it
            // turns all three on, and typing it again turns all three off. One sound covers the
            // lot.
            const bool on = h.toggle(GROUP);
            for (uint32_t i = 35; i <= 37; i++)
                set_flag(i, on);
            h.sound(on ? SOUND_ON : SOUND_OFF);
        }
        break;
    case 38:
        if (f)
            h.toggle_sound(38);
        break;
    // Indices 9 to 17 and those above 38 end here, so an out-of-range index never touches
    // code_flags.
    default:
        break;
    }
}

} // namespace

uint32_t typed_code_check(const rt_callbacks* cb, uint32_t index)
{
    const handler h{cb};
    const uint32_t g = code_gate;
    // Codes are ignored only when the input mode and the gate word are both 0.
    if (en_call(cb, gf::input_mode_get) == 0 && g == 0)
        return 0;
    // Read before any handler runs, so the checks use the state from before this code.
    const bool e = flag(E) != 0, f = flag(F) != 0, gate = g != 0;
    if (index == E) {
        single_player_master(h);
    } else if (index == F) {
        network_master(h);
    } else if (index >= 1 && index <= 8) {
        if (e)
            car_code(h, index);
    } else {
        flag_code(h, index, e, f, gate);
    }
    // The mode is asked for again after the handler. The flush runs first, as its result is the
    // argument of the outer call.
    if (en_call(cb, gf::input_mode_get) == 0)
        en_call(cb, gf::sound_method1, en_call(cb, gf::sound_flush));
    return 0;
}
