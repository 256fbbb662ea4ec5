/*
 * Picks what a computer car fires next and hands the car to the weapon handler. A weighted draw
 * over the table for the target's side, front or rear, ends in one of slots 0..7 or in slot 8 with
 * a letter. The handler is called even when nothing was drawn, and then goes on with the earlier
 * choice.
 */
#include "game/ai/weapon_choice.h"

#include "game/cars/ai_car.h"
#include "game/ai/driver_env.h"
#include "host/gamelib/core_rt.h"

namespace
{

constexpr uint8_t LETTER_NONE = 107, LETTER_D = 100, LETTER_E = 101;
constexpr int16_t TYPE_160 = 160;

// A weight table wholly inside guest memory; any other gives weights 0.
bool table_ok(uint32_t a, uint32_t n) { return uint64_t(a) + n <= GUEST_SIZE; }

} // namespace

void gp_ai_weapon_fire_decide(const ai_fire_record* rec, uint32_t car)
{
    const ai_car ai{car};
    const weapon_block wb = car_record(ai).weapons();
    const uint16_t type = ai.type();
    if (ai.in_range() == 0 && type != AI_BOSS_TYPE)
        return;
    const uint8_t quadrant = ai.target_quadrant();
    if (wb.special_cooldown() <= 1 && quadrant <= 1) {
        const bool front = quadrant == 0;
        const uint32_t table = front ? wb.front_weights() : wb.rear_weights();
        const uint32_t count = front ? 9 : 10;
        uint8_t w[10] = {};
        if (table_ok(table, count))
            for (uint32_t i = 0; i < count; i++)
                w[i] = guest::array<uint8_t, 10>(table)[i];
        // Weights act as shares of 100 while the draw stays within 0..32767: with weights 30 and
        // 20, r = 35 passes 30 and falls under 50, so slot 1 is chosen.
        const int32_t r = kx5_rand() / 328;
        int32_t s = 0;
        int choice = 8;
        for (int i = 0; i < 8 && choice == 8; i++) {
            s += w[i];
            if (r < s)
                choice = i;
        }
        if (choice < 8) {
            // Reads the old slot before it is overwritten, so type 160 does not take slot 0 twice
            // running from the front table.
            if (type == TYPE_160 && choice == 0 && front)
                choice = wb.selected_slot() == 0 ? 1 : 0;
            wb.special_kind() = LETTER_NONE;
            wb.selected_slot() = uint8_t(choice);
        } else {
            wb.selected_slot() = 8;
            uint8_t letter = LETTER_NONE;
            if (r < s + w[8])
                letter = LETTER_D;
            else if (!front && r < s + w[8] + w[9])
                letter = LETTER_E;
            wb.special_kind() = letter;
        }
    }
    rec->act(rec->user, car, 0);
}
