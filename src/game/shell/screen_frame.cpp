/*
 * Writes a screen's items, commands and labels from host tables into a guest frame and registers
 * them with the shell's Scene. Table offsets are relative to the frame, and adding the frame
 * address turns them into the guest addresses that records and game functions receive. Fields that
 * a row doesn't use are skipped, so the frame has to be zeroed before the records are written.
 */
#include "game/shell/screen_frame.h"

#include "game/shell/game_flow.h"
#include "game/shell/scenes.h"

void screen_put_item(const ShellContext*, uint32_t frame, const screen_item& item)
{
    const scene_item it{frame + item.at};
    it.id() = item.id;
    it.class_word() = item.cls;
    it.shown() = item.shown;
    it.draw_a() = item.draw_a;
    it.draw_b() = item.draw_b;
    it.one() = 1;
    for (uint32_t k = 0; k < 3; k++) {
        it.position()[k] = item.pos[k];
        it.angles()[k] = item.angles[k];
    }
    if (item.has_hot) {
        for (uint32_t k = 0; k < 4; k++)
            it.hot()[k] = item.hot[k];
        it.hot_flag() = 1;
    }
    // Only a button has a target. In a label the same offset, 80, holds the font slot, which a
    // target written here would overwrite.
    if (item.cls == CLS_BUTTON)
        it.target() = item.target;
}

void screen_put_items(const ShellContext* c, uint32_t frame, std::span<const screen_item> items)
{
    for (const screen_item& item : items)
        screen_put_item(c, frame, item);
}

void screen_put_command(const ShellContext*, uint32_t at, int32_t frames, uint32_t cls, uint32_t target)
{
    const command_head cm{at};
    cm.frames() = frames;
    // The count of frames left starts at the full duration.
    cm.left() = frames;
    cm.scene_class() = cls;
    cm.target() = target;
}

void screen_put_commands(const ShellContext* c, uint32_t frame, std::span<const screen_command> commands)
{
    for (const screen_command& r : commands) {
        // Bit k of in_frame decides whether word k is an offset or a plain value. With in_frame 5,
        // words 0 and 2 get the frame address added, while words 1 and 3 are stored as given.
        auto word = [&](uint32_t k) { return r.words[k] + ((r.in_frame >> k) & 1 ? frame : 0); };
        screen_put_command(c, frame + r.at, r.frames, r.cls, word(0));
        // The test for zero comes after the frame is added, so an operand marked as frame offset 0
        // is still written, as the frame's own address. Word 0 is the target and has already been
        // stored.
        for (uint32_t k = 1; k < 4; k++)
            if (word(k) != 0)
                scene_command{frame + r.at}.operands()[k - 1] = word(k);
    }
}

void screen_put_sound(const ShellContext*, uint32_t at, uint32_t sound, uint32_t bank)
{
    const scene_command cm{at};
    cm.head().scene_class() = CLS_SOUND;
    cm.operands()[0] = sound;
    cm.operands()[3] = bank;
}

// Fills only the fields from offset 80 on; position, class and the other shared item fields come
// from screen_put_item.
void screen_put_label(const ShellContext*, uint32_t at, uint8_t slot, uint32_t text, int16_t x, int16_t y)
{
    const label_item label{at};
    label.font_slot() = slot;
    label.text() = text;
    label.centred() = 1;
    label.x() = x;
    label.y() = y;
}

void screen_copy_counters(const ShellContext*, uint32_t to, uint32_t from)
{
    // Three counter numbers, wherever the screen keeps them.
    const guest::array<uint8_t, 3> into{to}, numbers{from};
    for (uint32_t k = 0; k < 3; k++)
        into[k] = numbers[k];
}

void screen_label_teardown(const ShellContext* c, uint32_t at)
{
    const label_item label{at};
    label.class_word() = CLS_LABEL;
    sh_call(c, gf::font_color_byte_set, label.font_slot().get());
}

void screen_register(const ShellContext* c, uint32_t frame, std::span<const uint16_t> items,
                     std::span<const uint16_t> decor, std::span<const screen_action> actions)
{
    for (uint16_t at : items)
        sh_call(c, gf::scene_add_item, SCENE_SHELL, frame + at);
    for (uint16_t at : decor)
        sh_call(c, gf::scene_add_decor, SCENE_SHELL, frame + at);
    // Item 0 is passed on as 0, not as the frame address, because 0 in the table means any event
    // value. An item at offset 0 therefore can't be named in an action.
    for (const screen_action& a : actions)
        sh_call(c, gf::scene_add_action, SCENE_SHELL, uint8_t(a.event), a.item ? frame + a.item : 0,
                                        uint8_t(a.kind), frame + a.command);
}

void screen_begin(const ShellContext* c, uint32_t back, uint32_t idle, const int32_t (&view)[3],
                  const int16_t (&angles)[3])
{
    sh_call(c, gf::scene_init, SCENE_SHELL, SCR_TITLE, back, idle, 0);
    // The view is set after scene_init, so nothing the init stores there can replace it.
    for (uint32_t k = 0; k < 3; k++) {
        the_shell_scene.view_position()[k] = view[k];
        the_shell_scene.view_angles()[k] = angles[k];
    }
}

void screen_background(const ShellContext* c, uint32_t frame, uint32_t name)
{
    // The path is built directly behind the 308-byte image record and must be complete before the
    // next call, which takes it as its source.
    sh_call(c, gf::file_build_path, frame + SF_PATH, name, 1);
    sh_call(c, gf::scene_image_init, frame + SF_IMAGE, frame + SF_PATH, SF_IMAGE_VALUE);
}
