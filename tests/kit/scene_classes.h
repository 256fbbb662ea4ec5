// The front-end Scene's class tables as the game image holds them: word +0 the
// entry's run function, word +4 its draw function. Only the slots whose
// functions are known are filled; the rest stay 0 and stop the program there.
#pragma once
#include "mkgame/pe_builder.h"

#include <cstdint>

namespace kit {

struct scene_class_slot {
    uint32_t table, slot, fn;
};

// Button and area items hold the screen's models; a label prints its text;
// each command class runs its one function.
constexpr scene_class_slot SCENE_CLASS_SLOTS[] = {
    {0x4e5798, 1, 0x469d14}, // button item: scene_model_item
    {0x4e57a0, 1, 0x469d14}, // area item: scene_model_item
    {0x4e5740, 1, 0x4854c0}, // label: unlisted_scene_draw
    {0x4e5738, 0, 0x485440}, // label text
    {0x4e573c, 0, 0x485480}, // copy choice: unlisted_scene_flag
    {0x4e5748, 0, 0x477aa0}, // button events: menuCmdButtonEvents
    {0x4e5754, 0, 0x485610}, // set byte
    {0x4e5758, 0, 0x46b15c}, // key wait: scene_cmd_wait_timeout
    {0x4e575c, 0, 0x46ace8}, // wait input: scene_cmd_wait_input
    {0x4e5760, 0, 0x46ac4c}, // leave: unlisted_scene_select
    {0x4e5764, 0, 0x485880}, // set selection: menuCmdSetValue
    {0x4e5768, 0, 0x4858a0}, // select previous: menuCmdStepBack
    {0x4e576c, 0, 0x4858d0}, // select next: unlisted_scene_next
    {0x4e5770, 0, 0x485900}, // redraw: scene_request_redraw of its rectangle
    {0x4e5774, 0, 0x46a9c0}, // move and turn: scene_cmd_move_turn
    {0x4e5778, 0, 0x46a878}, // turn: scene_cmd_turn
    {0x4e577c, 0, 0x46a760}, // move: scene_cmd_move
    {0x4e5780, 0, 0x46a744}, // orient: scene_cmd_orient
    {0x4e5784, 0, 0x46a728}, // place: scene_cmd_place
    {0x4e5788, 0, 0x485a50}, // hide
    {0x4e578c, 0, 0x485a80}, // show
    {0x4e5790, 0, 0x46ab34}, // choice step: scene_cmd_choice
    {0x4e5794, 0, 0x485af0}, // sound: unlisted_sound_play
};

inline void scene_classes(pe_builder& pe)
{
    for (const scene_class_slot& s : SCENE_CLASS_SLOTS)
        pe.poke32(s.table + 4 * s.slot, s.fn);
}

} // namespace kit
