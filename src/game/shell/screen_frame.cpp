#include "game/shell/screen_frame.h"

#include "game/shell/game_flow.h"
#include "game/shell/scenes.h"

void screen_put_item(const ShellContext* c, uint32_t frame, const screen_item& item)
{
    const uint32_t at = frame + item.at;
    sh_wr16(c, at + IT_ID, uint16_t(item.id));
    sh_wr32(c, at + IT_CLASS, item.cls);
    sh_wr16(c, at + IT_SHOWN, uint16_t(item.shown));
    sh_wr16(c, at + IT_DRAW_A, uint16_t(item.draw_a));
    sh_wr16(c, at + IT_DRAW_B, uint16_t(item.draw_b));
    sh_wr32(c, at + IT_ONE, 1);
    for (uint32_t k = 0; k < 3; k++) {
        sh_wr32(c, at + IT_POS + 4 * k, uint32_t(item.pos[k]));
        sh_wr32(c, at + IT_ANGLES + 4 * k, uint32_t(item.angles[k]));
    }
    if (item.has_hot) {
        for (uint32_t k = 0; k < 4; k++)
            sh_wr32(c, at + IT_HOT + 4 * k, uint32_t(item.hot[k]));
        sh_wr32(c, at + IT_HOT_FLAG, 1);
    }
    if (item.cls == CLS_BUTTON)
        sh_wr32(c, at + IT_TARGET, item.target);
}

void screen_put_items(const ShellContext* c, uint32_t frame, std::span<const screen_item> items)
{
    for (const screen_item& item : items)
        screen_put_item(c, frame, item);
}

void screen_put_command(const ShellContext* c, uint32_t at, int32_t frames, uint32_t cls, uint32_t target)
{
    sh_wr32(c, at + CM_FRAMES, uint32_t(frames));
    sh_wr32(c, at + CM_LEFT, uint32_t(frames));
    sh_wr32(c, at + CM_CLASS, cls);
    sh_wr32(c, at + CM_TARGET, target);
}

void screen_put_commands(const ShellContext* c, uint32_t frame, std::span<const screen_command> commands)
{
    for (const screen_command& r : commands) {
        auto word = [&](uint32_t k) { return r.words[k] + ((r.in_frame >> k) & 1 ? frame : 0); };
        screen_put_command(c, frame + r.at, r.frames, r.cls, word(0));
        for (uint32_t k = 1; k < 4; k++)
            if (word(k) != 0)
                sh_wr32(c, frame + r.at + CM_TARGET + 4 * k, word(k));
    }
}

void screen_put_sound(const ShellContext* c, uint32_t at, uint32_t sound, uint32_t bank)
{
    sh_wr32(c, at + CM_CLASS, CLS_SOUND);
    sh_wr32(c, at + CM_OPERANDS, sound);
    sh_wr32(c, at + CM_OPERANDS + 12, bank);
}

void screen_put_label(const ShellContext* c, uint32_t label, uint8_t slot, uint32_t text, int16_t x, int16_t y)
{
    sh_wr8(c, label + LB_FONT_SLOT, slot);
    sh_wr32(c, label + LB_TEXT, text);
    sh_wr8(c, label + LB_CENTRED, 1);
    sh_wr16(c, label + LB_X, uint16_t(x));
    sh_wr16(c, label + LB_Y, uint16_t(y));
}

void screen_copy_counters(const ShellContext* c, uint32_t to, uint32_t from)
{
    for (uint32_t k = 0; k < 3; k++)
        sh_wr8(c, to + k, sh_rd8(c, from + k));
}

void screen_label_teardown(const ShellContext* c, uint32_t label)
{
    sh_wr32(c, label + IT_CLASS, CLS_LABEL);
    sh_call(c, gf::font_color_byte_set, sh_rd8(c, label + LB_FONT_SLOT));
}

void screen_register(const ShellContext* c, uint32_t frame, std::span<const uint16_t> items,
                     std::span<const uint16_t> decor, std::span<const screen_action> actions)
{
    for (uint16_t at : items)
        sh_call(c, gf::scene_add_item, SCENE_SHELL, frame + at);
    for (uint16_t at : decor)
        sh_call(c, gf::scene_add_decor, SCENE_SHELL, frame + at);
    for (const screen_action& a : actions)
        sh_call(c, gf::scene_add_action, SCENE_SHELL, uint8_t(a.event), a.item ? frame + a.item : 0,
                                        uint8_t(a.kind), frame + a.command);
}

void screen_begin(const ShellContext* c, uint32_t back, uint32_t idle, const int32_t (&view)[3],
                  const int16_t (&angles)[3])
{
    sh_call(c, gf::scene_init, SCENE_SHELL, SCR_TITLE, back, idle, 0);
    for (uint32_t k = 0; k < 3; k++) {
        sh_wr32(c, SCENE_SHELL + SC_VIEW_POS + 4 * k, uint32_t(view[k]));
        sh_wr16(c, SCENE_SHELL + SC_VIEW_ANGLES + 2 * k, uint16_t(angles[k]));
    }
}

void screen_background(const ShellContext* c, uint32_t frame, uint32_t name)
{
    sh_call(c, gf::file_build_path, frame + SF_PATH, name, 1);
    sh_call(c, gf::scene_image_init, frame + SF_IMAGE, frame + SF_PATH, SF_IMAGE_VALUE);
}
