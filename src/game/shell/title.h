// The title screen: three buttons that lead to the single-player menu, the
// network screen and the options, over the title music; after 30 seconds
// without input the attract demo takes over.
#pragma once
#include "host/runtime/guest_record.h"
#include "game/shell/context.h"

#include <cstdint>

constexpr uint32_t TITLE_FRAME = 1448;
// Frame offsets: the three buttons, the decor, the commands and the
// working words of the CD volume before and after the run.
constexpr uint32_t TF_BUTTON_NETWORK = 608, TF_BUTTON_SINGLE = 692, TF_BUTTON_OPTIONS = 776, TF_DECOR = 860,
                   TF_WAIT_INPUT = 940, TF_SOUND_MOVE = 976, TF_SOUND_ACCEPT = 1008, TF_SINGLE_ON = 1040,
                   TF_NETWORK_OFF = 1068, TF_NETWORK_MOVE = 1096, TF_OPTIONS_OFF = 1124, TF_NETWORK_ON = 1152,
                   TF_SINGLE_MOVE = 1180, TF_OPTIONS_ON = 1208, TF_SINGLE_OFF = 1236, TF_OPTIONS_MOVE = 1264,
                   TF_REDRAW_ALL = 1292, TF_LEAVE_TARGET = 1312, TF_REDRAW_RECT = 1332, TF_LEAVE_BACK = 1352,
                   TF_LEAVE_IDLE = 1372, TF_SELECT_PREVIOUS = 1392, TF_SELECT_NEXT = 1408, TF_RECT = 1424,
                   TF_VOLUME_BEFORE = 1440, TF_VOLUME_AFTER = 1444;

// Guest words: the CD-music object's pointer, the CD volume's floor and
// current value (percent), and the CD audio object.
constexpr uint32_t TITLE_CD_MUSIC_PTR = 0x626014, TITLE_CD_FLOOR = 0xc8507c, TITLE_CD_VOLUME = 0xc85098,
                   TITLE_CD_AUDIO = 0xc850bc;

constexpr uint32_t TITLE_TRACK = 11;
// Sounds: the selection moves, accept, and leaving without the attract demo.
constexpr uint32_t TITLE_SOUND_MOVE = 28, TITLE_SOUND_ACCEPT = 29, TITLE_SOUND_LEAVE = 27;

// Runs the title in the frame F; the guest address of the next screen.
uint32_t title(const ShellContext* c, uint32_t frame);
