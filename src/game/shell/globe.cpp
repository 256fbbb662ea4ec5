// The world globe, which turns to the place of the level about to be played,
// and the line-up, where the computer opponents' cars drop in before a match.
#include "host/runtime/game_functions.h"
#include "game/guest/scene_command.h"
#include "game/shell/engine_screens.h"
#include "game/shell/game_flow.h"
#include "game/shell/game_setup.h"
#include "game/shell/scenes.h"
#include "game/shell/screen_frame.h"
#include "game/shell/services.h"

#include <cstdlib>
#include <cstring>

namespace {

constexpr uint32_t SCR_LINEUP = 0x4813e8, SCR_MATCH_END = 0x485100;
constexpr uint32_t CLS_KEY_WAIT = 0x4e5758, CLS_MOVE_TURN = 0x4e5774, CLS_MARKER = 0x4e57a8;
constexpr uint32_t T_LINEUP_FORMAT = 0x4e2a29, T_LINEUP_A = 0x4e2a1f, T_LINEUP_B = 0x4e2a17,
                   T_LINEUP_FILES = 0x4e2a34, T_GLOBE_PICTURE = 0x4e29e3, T_GLOBE_FILES = 0x4e29f6;
constexpr uint32_t GLOBE_TABLE = 0x4e8064, PLACES = 0x4e808c, SCALE_1 = 0x4e2a07, SCALE_2 = 0x4e2a0f;
constexpr uint32_t SOUND_LAND = 3, SOUND_ACCEPT = 29, SOUND_GLOBE = 27;
constexpr int SLOTS = 9, GLOBE_LEVELS = 8;

// Line-up frame.
constexpr uint16_t CAR_AT[SLOTS] = {1088, 928, 768, 1248, 1168, 608, 1008, 848, 688};
// Frame offsets: car records lie 80 bytes apart and drop commands 40, in shuffled order. What
// counts is the index: DROP_AT[i] moves the car at CAR_AT[i].
constexpr uint16_t DROP_AT[SLOTS] = {1608, 1328, 1408, 1448, 1528, 1368, 1488, 1568, 1648};
// The list's nine words take 36 bytes, from 1688 up to the sound command at 1724.
constexpr uint16_t L_LIST = 1688, L_SOUND = 1724, L_KEY_WAIT = 1756, L_LEAVE = 1788, L_REDRAW = 1808;
constexpr int16_t CAR_ID = 9001;

// World globe frame.
constexpr uint16_t G_NAME = 608, G_GLOBE = 704, G_MARKER = 788, G_SECOND = 868, G_KEY_WAIT = 948, G_SOUND = 980,
                   G_LIST = 1012, G_TURN = 1044, G_LEAVE = 1072, G_REDRAW = 1092;
// Twelve bytes per marker record, again out of order. Index k ties a record to AUX_ID[k] and
// stands for level k + 1.
constexpr uint16_t AUX_AT[8] = {1160, 1136, 1148, 1112, 1184, 1124, 1196, 1172};
constexpr int16_t AUX_ID[8] = {9003, 9006, 9005, 9004, 9010, 9007, 9009, 9008};

// An entry of the globe's table: the level's angle in degrees and its marker's place.
struct globe_entry : guest::record<globe_entry, 4> {
    using record::record;
    auto angle() const { return field<int16_t, 0>(); }
    auto marker() const { return field<int16_t, 2>(); }
};
// A row of the line-up's places, for one count of opponents.
struct lineup_row : guest::record<lineup_row, 36> {
    using record::record;
    // Nine 16-bit x values fill bytes 0 to 17, then nine z values bytes 18 to 35.
    auto x() const { return fields<int16_t, 0, 9>(); }
    auto z() const { return fields<int16_t, 18, 9>(); }
};
// The marker's two scale factors, doubles at odd addresses.
constexpr guest::ref<double> marker_scale_1{SCALE_1}, marker_scale_2{SCALE_2};

// Steps up with the number of opponents: 4 give 80, 5 give 160, 7 give 200. Counts of 0, 1 and
// above 9 give 0.
int32_t drop_speed(uint32_t count)
{
    return count <= 1 ? 0 : count <= 4 ? 80 : count <= 6 ? 160 : count <= 9 ? 200 : 0;
}

void key_wait(const ShellContext* c, uint32_t at, int32_t seconds, uint32_t mode)
{
    screen_put_command(c, at, seconds, CLS_KEY_WAIT, SCENE_SHELL);
    scene_command{at}.operands()[0] = mode;
}

void leave_and_redraw(const ShellContext* c, uint32_t leave, uint32_t redraw)
{
    cmd_plain(c, leave, CLS_LEAVE, SCENE_SHELL);
    scene_ops::select_command{leave}.mode() = LEAVE_TARGET;
    cmd_plain(c, redraw, CLS_REDRAW, SCENE_SHELL);
}

void action(const ShellContext* c, uint8_t event, uint32_t item, uint8_t kind, uint32_t command)
{
    sh_call(c, gf::scene_add_action, SCENE_SHELL, event, item, kind, command);
}

// A full turn is 4096 units: 90 degrees give 1024. The division drops the fraction toward zero, so
// 1 degree gives 11 and -5 give -56.
int32_t degrees_to_turn(int32_t degrees)
{
    return degrees * 4096 / 360;
}

} // namespace

// Lays out cars, commands and their list in the adapter's frame and hands their addresses to the
// scene, so the frame must hold until scene_run returns. The order of drops is not coded as a loop
// over time but as actions that fire when a command ends.
uint32_t screen_lineup(const rt_callbacks* cb)
{
    const ShellContext ctx = context(cb);
    const ShellContext* c = &ctx;
    const uint32_t f = cb->frame;
    if (the_game_setup.game_type() > 2)
        return SCR_MATCH_END;
    sh_call(c, gf::crt_sprintf, f + SF_PATH, T_LINEUP_FORMAT, T_LINEUP_A, T_LINEUP_B,
                           uint32_t(int32_t(int8_t(the_game_setup.level()))));
    sh_call(c, gf::file_path_in_place, f + SF_PATH, 1);
    sh_call(c, gf::scene_init, SCENE_SHELL, SCR_TITLE, SCR_TITLE, SCR_ATTRACT_DEMO, 0);
    sh_call(c, gf::scene_image_init, f + SF_IMAGE, f + SF_PATH, SF_IMAGE_VALUE);

    // The placement table and the slots end at nine opponents; more are shown as nine.
    const uint32_t count = the_game_setup.opponent_count();
    // With ten opponents count stays 10 and shown becomes 9. shown limits the table and the slots,
    // while count still sets the speed and the chain below.
    const uint32_t shown = count < SLOTS ? count : SLOTS;
    const guest::array<uint32_t, SLOTS> list{f + L_LIST};
    for (uint32_t i = 0; i < SLOTS; i++) {
        const uint32_t car = f + CAR_AT[i];
        // All nine slots are initialised, since every drop command below points at one; those
        // without an opponent are marked as not shown.
        obj_init(c, car, CAR_ID, CLS_AREA, i < count ? 1 : 0, 1, -1, 0, 0);
        scene_item{car}.hot_flag() = 0;
        list[i] = car;
    }
    for (uint32_t i = 0; i < shown; i++) {
        const scene_item car{f + CAR_AT[i]};
        // Rows are chosen by the number shown, so three cars use row 2. With none shown the loop
        // does not run and index -1 is never formed.
        const lineup_row row = guest::element<lineup_row>(PLACES, int32_t(shown - 1));
        car.position()[1] = 0;
        car.position()[2] = row.z()[i] * 8;
        car.position()[0] = row.x()[i] * 8;
        car.angles()[0] = 0;
        car.angles()[1] = 0;
        const int32_t r = int32_t(sh_call(c, gf::crt_rand));
        // For a non-negative random number this is -5 to 4 degrees, or -56 to 45 units, so the
        // cars do not stand in perfect line.
        car.angles()[2] = degrees_to_turn(r % 10 - 5);
        // The id carries the car number: car 3 gives 9004.
        car.id() = int16_t(CAR_ID + the_game_setup.opponent_cars()[i]);
    }

    key_wait(c, f + L_KEY_WAIT, 30, 0);
    leave_and_redraw(c, f + L_LEAVE, f + L_REDRAW);
    for (uint32_t i = 0; i < SLOTS; i++) {
        screen_put_command(c, f + DROP_AT[i], 15, CLS_MOVE_TURN, f + CAR_AT[i]);
        scene_command{f + DROP_AT[i]}.operands()[1] = uint32_t(drop_speed(count));
    }
    cmd_text(c, f + L_SOUND, SOUND_LAND, shell_sound_bank.get());

    for (uint32_t i = 0; i < shown; i++)
        sh_call(c, gf::scene_add_decor, SCENE_SHELL, list[i]);
    the_shell_scene.image() = f;

    // Each drop's end starts the next; after the last car the screen leaves.
    action(c, EV_DONE, 0, SA_RUN, f + L_SOUND);
    action(c, EV_START, 0, SA_ADD, f + L_REDRAW);
    action(c, EV_START, 0, SA_ADD, f + L_KEY_WAIT);
    action(c, EV_START, 0, SA_ADD, f + DROP_AT[0]);
    // With three opponents, the end of drop 0 starts drop 1, that starts drop 2, and the end of
    // drop 2 leaves; later drops are never started, so their actions stay idle. With nine or more,
    // the pass at i = 9 makes drop 8 leave. With none, drop 0 still runs and its end leaves, so
    // the screen cannot hang on an empty line-up.
    for (uint32_t i = 1; i <= SLOTS; i++) {
        const uint32_t previous = f + DROP_AT[i - 1];
        if (i < count && i < SLOTS) {
            action(c, EV_DONE, previous, SA_ADD, f + DROP_AT[i]);
        } else if (i < SLOTS || count >= SLOTS) {
            action(c, EV_DONE, previous, SA_REMOVE, f + L_KEY_WAIT);
            action(c, EV_DONE, previous, SA_ADD, f + L_LEAVE);
        }
    }
    // Accepting cuts the drops short, and the wait is withdrawn so that its end cannot ask to
    // leave a second time.
    action(c, EV_ACCEPT, 0, SA_REMOVE, f + L_KEY_WAIT);
    action(c, EV_ACCEPT, 0, SA_ADD, f + L_LEAVE);
    action(c, EV_DONE, f + L_KEY_WAIT, SA_ADD, f + L_LEAVE);

    sh_call(c, gf::scene_load_resources, SCENE_SHELL, T_LINEUP_FILES);
    sh_call(c, gf::scene_image_load, f + SF_IMAGE);
    sh_call(c, gf::scene_run, SCENE_SHELL);
    // The scene's own result is dropped: however the line-up ends, the same function comes next.
    return SCR_MATCH_END;
}

// Starts the globe at the current level's angle, turns it to the next entry's angle and returns
// what the scene returns. When the globe is off or the level has no entry, the line-up follows
// directly.
uint32_t screen_world_globe(const rt_callbacks* cb)
{
    const ShellContext ctx = context(cb);
    const ShellContext* c = &ctx;
    const uint32_t f = cb->frame;
    const int32_t level = int8_t(the_game_setup.level());
    // The globe's table covers levels 1 to 8; any other level goes on to the line-up.
    if (the_game_setup.globe_shown() == 0 || level > GLOBE_LEVELS || level < 1)
        return SCR_LINEUP;
    sh_call(c, gf::scene_init, SCENE_SHELL, SCR_TITLE, SCR_TITLE, SCR_ATTRACT_DEMO, 0);
    sh_call(c, gf::file_build_path, f + SF_PATH, T_GLOBE_PICTURE, 1);
    sh_call(c, gf::scene_image_init, f + SF_IMAGE, f + SF_PATH, SF_IMAGE_VALUE);

    // Indexed by the level itself, not level - 1, and the entry after it is the destination. Level
    // 8 therefore reads entry 9, the last four bytes before PLACES.
    const globe_entry from = guest::element<globe_entry>(GLOBE_TABLE, level), to = from.next();
    const int32_t a0 = from.angle(), a1 = to.angle(), b1 = to.marker();
    const double s1 = marker_scale_1, s2 = marker_scale_2;
    const scene_item globe{f + G_GLOBE}, second{f + G_SECOND};
    obj_init(c, globe.address(), 9000, CLS_BUTTON, 1, 1, -1, 0, 0);
    // Must follow obj_init, which sets this coordinate to 0.
    globe.position()[1] = 32000;
    globe.angles()[0] = degrees_to_turn(a0);
    globe.hot_flag() = 0;
    globe.target() = SCR_LINEUP;
    obj_init(c, second.address(), 9001, CLS_AREA, 1, 1, -1, 0, 0);
    second.position()[1] = 32000;
    second.hot_flag() = 0;
    // The marker is placed from the destination entry; the scaled product loses its fraction in
    // the cast.
    obj_init(c, f + G_MARKER, 9002, CLS_AREA, 1, 0, 0, 0, int32_t(b1 * s1 * s2));
    scene_item{f + G_MARKER}.hot_flag() = 0;

    const uint32_t name = sh_call(c, gf::level_display_name, the_game_setup.address(), uint32_t(level));
    obj_init(c, f + G_NAME, 0, CLS_LABEL, 1, 1, -1, 0, 0);
    scene_item{f + G_NAME}.hot_flag() = 0;
    screen_put_label(c, f + G_NAME, 6, name, 320, 450);
    sh_call(c, gf::game_set_palette_mode, 6, 255, 161, 0);
    const guest::array<uint32_t, 8> markers{f + G_LIST};
    for (uint32_t k = 0; k < 8; k++) {
        const scene_item m{f + AUX_AT[k]};
        m.id() = AUX_ID[k];
        m.choice() = 0;
        m.class_word() = CLS_MARKER;
        markers[k] = m.address();
    }

    const uint8_t type = the_game_setup.game_type();
    key_wait(c, f + G_KEY_WAIT, -1, type == 2 || type == 4 ? 2 : 0);
    leave_and_redraw(c, f + G_LEAVE, f + G_REDRAW);
    // The angle difference in degrees is the command's timing and its sign picks the direction.
    // From 30 to 75 this gives 45 and a step of 11, which is one degree in turn units; from 75 to
    // 30 it gives 45 and -11.
    screen_put_command(c, f + G_TURN, std::abs(a1 - a0), CLS_TURN, f + G_GLOBE);
    scene_command{f + G_TURN}.operands()[0] = uint32_t(a1 - a0 >= 1 ? 11 : -11);
    cmd_text(c, f + G_SOUND, SOUND_ACCEPT, shell_sound_bank.get());
    the_shell_scene.image() = f;

    sh_call(c, gf::scene_add_item, SCENE_SHELL, f + G_GLOBE);
    for (uint16_t at : {G_SECOND, G_MARKER, G_NAME})
        sh_call(c, gf::scene_add_decor, SCENE_SHELL, f + at);
    for (uint32_t k = 0; k < 8; k++)
        sh_call(c, gf::scene_add_aux, SCENE_SHELL, markers[k]);
    action(c, EV_START, 0, SA_ADD, f + G_REDRAW);
    action(c, EV_START, 0, SA_ADD, f + G_KEY_WAIT);
    action(c, EV_START, 0, SA_ADD, f + G_TURN);
    action(c, EV_ACCEPT, 0, SA_RUN, f + G_SOUND);
    action(c, EV_ACCEPT, 0, SA_REMOVE, f + G_KEY_WAIT);
    action(c, EV_ACCEPT, 0, SA_ADD, f + G_LEAVE);
    // The end of the turn leaves the screen, so the key wait above needs no time limit of its own
    // and gets -1.
    action(c, EV_DONE, f + G_TURN, SA_ADD, f + G_LEAVE);
    sh_call(c, gf::scene_load_resources, SCENE_SHELL, T_GLOBE_FILES);
    sh_call(c, gf::scene_image_load, f + SF_IMAGE);
    // Marks the levels before the current one: level 4 sets markers 0 to 2, level 1 sets none, and
    // level 8 stops at marker 6.
    if (type == 1 || type == 2)
        for (int32_t k = 0; k + 2 <= level; k++)
            sh_call(c, gf::carsys_scene_choice_set, markers[uint32_t(k)], 1);

    const uint32_t bank = shell_sound_bank.get();
    const method_table methods{sound_bank_object{bank}.methods()};
    // Goes through the bank's method table, with the bank as the first word. The sound is
    // requested before scene_run, which does not return until the screen is over.
    sh_call_at(c, methods[0], {bank, SOUND_GLOBE, 0, 0, 99, 0xffffffff, 0});
    sh_call(c, gf::sound_manager_update_thunk, bank);
    sh_call_at(c, methods[1], {bank});
    const uint32_t result = sh_call(c, gf::scene_run, SCENE_SHELL);
    // Only after the scene has ended, since the label is part of it until then.
    screen_label_teardown(c, f + G_NAME);
    return result;
}
