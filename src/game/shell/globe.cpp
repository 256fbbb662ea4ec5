// The world globe, which turns to the place of the level about to be played,
// and the line-up, where the computer opponents' cars drop in before a match.
#include "host/runtime/game_functions.h"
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
constexpr uint32_t GLOBE_TABLE = 0x4e8064, PLACES = 0x4e808c, PLACE_ROW = 36, SCALE_1 = 0x4e2a07,
                   SCALE_2 = 0x4e2a0f;
constexpr uint32_t SOUND_LAND = 3, SOUND_ACCEPT = 29, SOUND_GLOBE = 27;
constexpr int SLOTS = 9, GLOBE_LEVELS = 8;

// Line-up frame.
constexpr uint16_t CAR_AT[SLOTS] = {1088, 928, 768, 1248, 1168, 608, 1008, 848, 688};
constexpr uint16_t DROP_AT[SLOTS] = {1608, 1328, 1408, 1448, 1528, 1368, 1488, 1568, 1648};
constexpr uint16_t L_LIST = 1688, L_SOUND = 1724, L_KEY_WAIT = 1756, L_LEAVE = 1788, L_REDRAW = 1808;
constexpr int16_t CAR_ID = 9001;

// World globe frame.
constexpr uint16_t G_NAME = 608, G_GLOBE = 704, G_MARKER = 788, G_SECOND = 868, G_KEY_WAIT = 948, G_SOUND = 980,
                   G_LIST = 1012, G_TURN = 1044, G_LEAVE = 1072, G_REDRAW = 1092;
constexpr uint16_t AUX_AT[8] = {1160, 1136, 1148, 1112, 1184, 1124, 1196, 1172};
constexpr int16_t AUX_ID[8] = {9003, 9006, 9005, 9004, 9010, 9007, 9009, 9008};

int32_t drop_speed(uint32_t count)
{
    return count <= 1 ? 0 : count <= 4 ? 80 : count <= 6 ? 160 : count <= 9 ? 200 : 0;
}

void key_wait(const ShellContext* c, uint32_t at, int32_t seconds, uint32_t mode)
{
    screen_put_command(c, at, seconds, CLS_KEY_WAIT, SCENE_SHELL);
    sh_wr32(c, at + CM_OPERANDS, mode);
}

void leave_and_redraw(const ShellContext* c, uint32_t leave, uint32_t redraw)
{
    cmd_plain(c, leave, CLS_LEAVE, SCENE_SHELL);
    sh_wr8(c, leave + CM_OPERANDS, LEAVE_TARGET);
    cmd_plain(c, redraw, CLS_REDRAW, SCENE_SHELL);
}

void action(const ShellContext* c, uint8_t event, uint32_t item, uint8_t kind, uint32_t command)
{
    sh_call(c, gf::scene_add_action, SCENE_SHELL, event, item, kind, command);
}

double read_double(const ShellContext* c, uint32_t at)
{
    uint64_t bits = uint64_t(sh_rd32(c, at)) | uint64_t(sh_rd32(c, at + 4)) << 32;
    double d;
    memcpy(&d, &bits, sizeof d);
    return d;
}

int32_t degrees_to_turn(int32_t degrees)
{
    return degrees * 4096 / 360;
}

} // namespace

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
    const uint32_t shown = count < SLOTS ? count : SLOTS;
    for (uint32_t i = 0; i < SLOTS; i++) {
        const uint32_t car = f + CAR_AT[i];
        obj_init(c, car, CAR_ID, CLS_AREA, i < count ? 1 : 0, 1, -1, 0, 0);
        sh_wr32(c, car + IT_HOT_FLAG, 0);
        sh_wr32(c, f + L_LIST + 4 * i, car);
    }
    for (uint32_t i = 0; i < shown; i++) {
        const uint32_t car = f + CAR_AT[i], row = PLACES + PLACE_ROW * (shown - 1);
        sh_wr32(c, car + IT_POS + 4, 0);
        sh_wr32(c, car + IT_POS + 8, uint32_t(int32_t(int16_t(sh_rd16(c, row + 18 + 2 * i))) * 8));
        sh_wr32(c, car + IT_POS, uint32_t(int32_t(int16_t(sh_rd16(c, row + 2 * i))) * 8));
        sh_wr32(c, car + IT_ANGLES, 0);
        sh_wr32(c, car + IT_ANGLES + 4, 0);
        const int32_t r = int32_t(sh_call(c, gf::crt_rand));
        sh_wr32(c, car + IT_ANGLES + 8, uint32_t(degrees_to_turn(r % 10 - 5)));
        sh_wr16(c, car + IT_ID, uint16_t(CAR_ID + the_game_setup.opponent_cars()[i]));
    }

    key_wait(c, f + L_KEY_WAIT, 30, 0);
    leave_and_redraw(c, f + L_LEAVE, f + L_REDRAW);
    for (uint32_t i = 0; i < SLOTS; i++) {
        screen_put_command(c, f + DROP_AT[i], 15, CLS_MOVE_TURN, f + CAR_AT[i]);
        sh_wr32(c, f + DROP_AT[i] + CM_OPERANDS + 4, uint32_t(drop_speed(count)));
    }
    cmd_text(c, f + L_SOUND, SOUND_LAND, shell_sound_bank.get());

    for (uint32_t i = 0; i < shown; i++)
        sh_call(c, gf::scene_add_decor, SCENE_SHELL, sh_rd32(c, f + L_LIST + 4 * i));
    the_shell_scene.image() = f;

    // Each drop's end starts the next; after the last car the screen leaves.
    action(c, EV_DONE, 0, SA_RUN, f + L_SOUND);
    action(c, EV_START, 0, SA_ADD, f + L_REDRAW);
    action(c, EV_START, 0, SA_ADD, f + L_KEY_WAIT);
    action(c, EV_START, 0, SA_ADD, f + DROP_AT[0]);
    for (uint32_t i = 1; i <= SLOTS; i++) {
        const uint32_t previous = f + DROP_AT[i - 1];
        if (i < count && i < SLOTS) {
            action(c, EV_DONE, previous, SA_ADD, f + DROP_AT[i]);
        } else if (i < SLOTS || count >= SLOTS) {
            action(c, EV_DONE, previous, SA_REMOVE, f + L_KEY_WAIT);
            action(c, EV_DONE, previous, SA_ADD, f + L_LEAVE);
        }
    }
    action(c, EV_ACCEPT, 0, SA_REMOVE, f + L_KEY_WAIT);
    action(c, EV_ACCEPT, 0, SA_ADD, f + L_LEAVE);
    action(c, EV_DONE, f + L_KEY_WAIT, SA_ADD, f + L_LEAVE);

    sh_call(c, gf::scene_load_resources, SCENE_SHELL, T_LINEUP_FILES);
    sh_call(c, gf::scene_image_load, f + SF_IMAGE);
    sh_call(c, gf::scene_run, SCENE_SHELL);
    return SCR_MATCH_END;
}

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

    const uint32_t from = GLOBE_TABLE + 4 * uint32_t(level), to = from + 4;
    const int32_t a0 = int16_t(sh_rd16(c, from)), a1 = int16_t(sh_rd16(c, to)), b1 = int16_t(sh_rd16(c, to + 2));
    const double s1 = read_double(c, SCALE_1), s2 = read_double(c, SCALE_2);
    obj_init(c, f + G_GLOBE, 9000, CLS_BUTTON, 1, 1, -1, 0, 0);
    sh_wr32(c, f + G_GLOBE + IT_POS + 4, 32000);
    sh_wr32(c, f + G_GLOBE + IT_ANGLES, uint32_t(degrees_to_turn(a0)));
    sh_wr32(c, f + G_GLOBE + IT_HOT_FLAG, 0);
    sh_wr32(c, f + G_GLOBE + IT_TARGET, SCR_LINEUP);
    obj_init(c, f + G_SECOND, 9001, CLS_AREA, 1, 1, -1, 0, 0);
    sh_wr32(c, f + G_SECOND + IT_POS + 4, 32000);
    sh_wr32(c, f + G_SECOND + IT_HOT_FLAG, 0);
    obj_init(c, f + G_MARKER, 9002, CLS_AREA, 1, 0, 0, 0, int32_t(b1 * s1 * s2));
    sh_wr32(c, f + G_MARKER + IT_HOT_FLAG, 0);

    const uint32_t name = sh_call(c, gf::level_display_name, the_game_setup.address(), uint32_t(level));
    obj_init(c, f + G_NAME, 0, CLS_LABEL, 1, 1, -1, 0, 0);
    sh_wr32(c, f + G_NAME + IT_HOT_FLAG, 0);
    screen_put_label(c, f + G_NAME, 6, name, 320, 450);
    sh_call(c, gf::game_set_palette_mode, 6, 255, 161, 0);
    for (uint32_t k = 0; k < 8; k++) {
        sh_wr16(c, f + AUX_AT[k], uint16_t(AUX_ID[k]));
        sh_wr32(c, f + AUX_AT[k] + 4, 0);
        sh_wr32(c, f + AUX_AT[k] + 8, CLS_MARKER);
        sh_wr32(c, f + G_LIST + 4 * k, f + AUX_AT[k]);
    }

    const uint8_t type = the_game_setup.game_type();
    key_wait(c, f + G_KEY_WAIT, -1, type == 2 || type == 4 ? 2 : 0);
    leave_and_redraw(c, f + G_LEAVE, f + G_REDRAW);
    screen_put_command(c, f + G_TURN, std::abs(a1 - a0), CLS_TURN, f + G_GLOBE);
    sh_wr32(c, f + G_TURN + CM_OPERANDS, uint32_t(a1 - a0 >= 1 ? 11 : -11));
    cmd_text(c, f + G_SOUND, SOUND_ACCEPT, shell_sound_bank.get());
    the_shell_scene.image() = f;

    sh_call(c, gf::scene_add_item, SCENE_SHELL, f + G_GLOBE);
    for (uint16_t at : {G_SECOND, G_MARKER, G_NAME})
        sh_call(c, gf::scene_add_decor, SCENE_SHELL, f + at);
    for (uint32_t k = 0; k < 8; k++)
        sh_call(c, gf::scene_add_aux, SCENE_SHELL, sh_rd32(c, f + G_LIST + 4 * k));
    action(c, EV_START, 0, SA_ADD, f + G_REDRAW);
    action(c, EV_START, 0, SA_ADD, f + G_KEY_WAIT);
    action(c, EV_START, 0, SA_ADD, f + G_TURN);
    action(c, EV_ACCEPT, 0, SA_RUN, f + G_SOUND);
    action(c, EV_ACCEPT, 0, SA_REMOVE, f + G_KEY_WAIT);
    action(c, EV_ACCEPT, 0, SA_ADD, f + G_LEAVE);
    action(c, EV_DONE, f + G_TURN, SA_ADD, f + G_LEAVE);
    sh_call(c, gf::scene_load_resources, SCENE_SHELL, T_GLOBE_FILES);
    sh_call(c, gf::scene_image_load, f + SF_IMAGE);
    if (type == 1 || type == 2)
        for (int32_t k = 0; k + 2 <= level; k++)
            sh_call(c, gf::carsys_scene_choice_set, sh_rd32(c, f + G_LIST + 4 * uint32_t(k)), 1);

    const uint32_t bank = shell_sound_bank.get(), methods = sh_rd32(c, bank + 28);
    sh_call_at(c, sh_rd32(c, methods), {bank, SOUND_GLOBE, 0, 0, 99, 0xffffffff, 0});
    sh_call(c, gf::sound_manager_update_thunk, bank);
    sh_call_at(c, sh_rd32(c, methods + 4), {bank});
    const uint32_t result = sh_call(c, gf::scene_run, SCENE_SHELL);
    screen_label_teardown(c, f + G_NAME);
    return result;
}
