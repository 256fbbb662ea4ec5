/*
 * Writes the text table at the right of the screen, in rows 11 pixels apart. score_draw picks the
 * table: the computer's cars in a game that is not multiplayer, otherwise scores in mode 1, names
 * with cars in mode 2 and nothing in other modes. Game data comes through score::call, and guest
 * texts are copied into a local buffer before they are measured, shortened by score_cut and drawn.
 * Numbers go through score_number, which lines them up on their right edge.
 */
#include "game/round_view/score_overlay.h"

#include "game/cars/car_record.h"
#include "game/engine/player_results.h"
#include "game/round_view/hud.h"
#include "game/guest/game_setup_record.h"
#include "host/runtime/game_functions.h"

#include <cstring>

namespace
{

constexpr uint32_t TEXT_ELLIPSIS = 0x4e0004, TEXT_SCORES = 0x4e0008, TEXT_HEAD7_A = 0x4e000f, TEXT_HEAD7_B = 0x4e0011,
                   TEXT_HEAD_A = 0x4e0013, TEXT_HEAD_B = 0x4e0015, TEXT_ELLIPSIS2 = 0x4e0017, TEXT_NAMES = 0x4e001b,
                   TEXT_CARS = 0x4e0022;
constexpr int32_t TITLE_FONT = 2, TABLE_FONT = 7, EVENT_COUNTERS = 7;
constexpr uint32_t RESULTS = 8;

// Borrows the binding for the length of one draw; it owns nothing.
struct score {
    const score_env* env;

    // The overlay's call hands its binding two words; a function taking fewer reads the rest as 0.
    template <uint32_t A, int... C, class... W>
        requires(sizeof...(W) <= 2)
    uint32_t call(game_fn<A, C...> f, W... words) const
    {
        const auto w = game_args(f, words...);
        return env->call(env->user, A, w.count > 0 ? w.w[0] : 0, w.count > 1 ? w.w[1] : 0);
    }
    // A guest text, kept whole up to the overlay's limit, with room for an ellipsis.
    void text(uint32_t address, char* out) const
    {
        // Address 0 gives an empty string. out needs SCORE_NAME_MAX + 1 bytes, and the callers'
        // three more let score_cut put its dots near the end of a full name.
        uint32_t n = 0;
        const guest::array<char, SCORE_NAME_MAX> chars{address};
        if (address)
            for (; n < SCORE_NAME_MAX; n++) {
                const char c = chars[n];
                if (!c)
                    break;
                out[n] = c;
            }
        out[n] = 0;
    }
    void draw(int32_t font, int32_t x, int32_t y, const char* s) const { env->draw(env->user, font, x, y, s); }
    // Measures in TABLE_FONT, so the result does not fit a text drawn in TITLE_FONT.
    int32_t width(const char* s) const { return env->width(env->user, TABLE_FONT, s); }
    void draw_guest(int32_t font, int32_t x, int32_t y, uint32_t address) const
    {
        char s[SCORE_NAME_MAX + 4];
        text(address, s);
        draw(font, x, y, s);
    }
    int32_t width_guest(uint32_t address) const
    {
        char s[SCORE_NAME_MAX + 4];
        text(address, s);
        return width(s);
    }
    void cut_draw(uint32_t address, int32_t max, int32_t e, int32_t x, int32_t y) const
    {
        char s[SCORE_NAME_MAX + 4];
        text(address, s);
        score_cut(env, s, max, e);
        draw(TABLE_FONT, x, y, s);
    }
    void value(int32_t v, int32_t x, int32_t y) const
    {
        // Keeps the last two digits: 123 shows as 23. The remainder of a negative number is
        // negative in C++, so -1 is lifted to 99.
        int32_t r = v % 100;
        r = r < 0 ? r + 100 : r;
        score_number(env, char('0' + r / 10), char('0' + r % 10), x, y);
    }
};

void computer_cars(const score& s, int32_t w)
{
    // Mode 2 exists for multiplayer alone; one left over from such a game goes back to 0.
    if (*s.env->mode > 1)
        *s.env->mode = 0;
    const int32_t cars = int32_t(s.call(gf::carsys_ai_count));
    for (int32_t i = 0; i < cars; i++) {
        const uint32_t car = s.call(gf::carsys_ai_get, uint32_t(i));
        const car_record computer{car, false};
        // The address is tested first, so health is not read from a car that is not there.
        if (!car || computer.stats().health() <= 0)
            continue;
        const uint16_t type = computer.type();
        const uint32_t index = s.call(gf::car_type_index, type);
        const uint32_t name = hud_car_names[index];
        // The row follows the car's number, not the count drawn, so a destroyed car leaves a gap
        // and the others keep their places: car 2 stays at y 37.
        s.draw_guest(TITLE_FONT, w - 100, 15 + 11 * i, name);
    }
}

void scores(const score& s, int32_t w)
{
    const int32_t e = s.width_guest(TEXT_ELLIPSIS);
    // Scales with the screen: a width of 640 puts the names at 432 with 100 pixels for each, a
    // width of 320 at 212 with 50.
    const int32_t x0 = w + (w * 100) / -320 - 8, column = w * 100 / 640;
    s.draw_guest(TITLE_FONT, x0, 15, TEXT_SCORES);
    const bool counters = s.call(gf::game_get_type) == EVENT_COUNTERS;
    s.draw_guest(TITLE_FONT, w - 46, 15, counters ? TEXT_HEAD7_A : TEXT_HEAD_A);
    s.draw_guest(TITLE_FONT, w - 24, 15, counters ? TEXT_HEAD7_B : TEXT_HEAD_B);
    const int32_t players = int32_t(s.call(gf::session_player_count));
    for (int32_t i = 0; i < players; i++) {
        const int32_t y = 26 + 11 * i;
        // Scores are looked up by slot but the name by player number; the two need not be equal.
        const uint32_t slot = s.call(gf::player_slot, uint32_t(i));
        int32_t first = 0, second = 0;
        if (counters) {
            first = int32_t(s.call(gf::destroyed_count_get, slot));
            second = int32_t(s.call(gf::kills_get, slot));
        } else if (slot < RESULTS) {
            // A slot beyond the results table has no scores.
            const player_result result = gn::result_of(int32_t(slot));
            first = int32_t(result.times_destroyed().get());
            second = int32_t(result.rounds_won().get());
        }
        // The first value goes in the right-hand column, under the second heading, and the second
        // value to its left.
        s.value(first, w - 16, y);
        s.value(second, w - 36, y);
        s.cut_draw(s.call(gf::player_name, uint32_t(i)), column, e, x0, y);
    }
}

void names_and_cars(const score& s, int32_t w)
{
    float f[3];
    memcpy(f, s.env->layout, sizeof f);
    const double a = f[0], b = f[1], c = f[2];
    // The layout holds a share of the screen width, then the table's and the right margin's parts
    // of that share. With 640 and 0.5, 0.75, 0.125 the table is 240 wide, the margin 40 and x0
    // 360.
    int32_t length = int32_t(b * (w * a));
    const int32_t x0 = int32_t(w - length - w * a * c);
    const int32_t e = s.width_guest(TEXT_ELLIPSIS2);
    s.draw_guest(TITLE_FONT, x0, 15, TEXT_NAMES);
    // Halved after x0 is found, since x0 needs the full length; from here on it is the width of
    // one column.
    length /= 2;
    s.draw_guest(TITLE_FONT, x0 + length, 15, TEXT_CARS);
    const int32_t players = int32_t(s.call(gf::session_player_count));
    for (int32_t i = 0; i < players; i++) {
        const int32_t y = 26 + 11 * i;
        s.cut_draw(s.call(gf::player_name, uint32_t(i)), length, e, x0, y);
        // The low byte alone is the car; the rest of the returned word is dropped.
        const uint32_t car = uint8_t(s.call(gf::player_car_get, *s.env->player_list, uint32_t(i)));
        s.cut_draw(s.call(gf::car_display_name, the_game_setup.address(), car), length, e, x0 + length, y);
    }
}

} // namespace

void score_number(const score_env* env, char tens, char units, int32_t x, int32_t y)
{
    // A leading zero turns into a space, so 7 shows without a 0 in front.
    if (tens == '0')
        tens = ' ';
    const int32_t ct = tens == '1', cu = units == '1';
    const char t[2] = {tens, 0}, u[2] = {units, 0};
    // x is the right edge. With digits 6 wide, 11 at x 100 puts the units at 93 and the tens at
    // 86: a units '1' shifts both digits.
    const int32_t wt = env->width(env->user, TABLE_FONT, t), wu = env->width(env->user, TABLE_FONT, u);
    // A '1' sits a pixel further left.
    env->draw(env->user, TABLE_FONT, x - wt - wu - ct - cu, y, t);
    env->draw(env->user, TABLE_FONT, x - wu - cu, y, u);
}

void score_cut(const score_env* env, char* text, int32_t max, int32_t e)
{
    const int32_t w = env->width(env->user, TABLE_FONT, text);
    if (w <= max)
        return;
    // Makes room for the dots as well as the overflow. Width 60, limit 50 and dots of 6 give 16 to
    // remove: three letters of 6, leaving 42 + 6 = 48.
    int32_t excess = e + w - max;
    size_t end = strlen(text);
    while (excess > 0 && end > 0) {
        end--;
        excess -= env->char_width(env->user, TABLE_FONT, uint8_t(text[end]));
    }
    // Four bytes, to include the closing zero. When the limit is narrower than the dots, the whole
    // text goes and the dots are still written.
    memcpy(text + end, "...", 4);
}

void score_draw(const score_env* env)
{
    const score s{env};
    const int32_t w = int32_t(s.call(gf::screen_get_width));
    if (s.call(gf::net_is_multiplayer) == 0)
        computer_cars(s, w);
    else if (*env->mode == 1)
        scores(s, w);
    else if (*env->mode == 2)
        names_and_cars(s, w);
}
