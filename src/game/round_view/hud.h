// The head-up display of one view: radar, message line, nearest target, own
// health, energy, weapons, special count, speed, score overlay and frame rate,
// each a packet of the view's panel block handed to AddPrim, which paints at
// once: the order of the AddPrim calls is the order on screen.
#pragma once
#include "game/guest/bridge_calls.h"

#include <cstdint>

struct hud_env {
    void* (*mem)(void* user, uint32_t address, uint32_t width);
    bridge_fn call;
    void* user;
};

void hud_draw(const hud_env* env, uint32_t view);
void target_name(const hud_env* env, uint32_t view, uint16_t car_type, uint32_t text_a, uint32_t text_b);

// Guest records the HUD shares with its panels, radar and score overlay.
constexpr uint32_t HUD_ANCHORS = 0x4e66fc, HUD_ANCHOR_COUNT = 12, HUD_ANCHOR_SIZE = 24;
constexpr uint32_t HUD_SCREEN_W = 0x4f6a2c, HUD_SCREEN_H = 0x4f6a30, HUD_PRINT_WORD = 0x4f6a34,
                   HUD_SCORE_MODE = 0x4f6a38, HUD_SCORE_LATCH = 0x4f6a3a;
constexpr uint32_t HUD_FLAGS = 0x4e685c, HUD_RADAR_TOGGLES = 0x4e685e, HUD_WEAPON_TOGGLES = 0x4e6860;
constexpr uint32_t HUD_PANELS = 0x4f6a40, HUD_PANEL_SIZE = 2048;
constexpr uint32_t HUD_MESSAGE = 0x4fb15c, HUD_MESSAGE_TEXTS = 0x4e68ac, HUD_CAR_NAMES = 0x4e6870;
// Message record fields.
constexpr uint32_t MSG_SHOWN = 0, MSG_QUEUED = 4, MSG_SHOWN_PRIORITY = 8, MSG_QUEUED_PRIORITY = 12, MSG_TIMER = 16;

// Packets of a view's panel block.
constexpr uint32_t HP_HEALTH_BAR = 0x20, HP_HEALTH_FRAME = 0x38, HP_TARGET_BAR = 0x5c, HP_TARGET_BOX = 0x74,
                   HP_ENERGY_BAR = 0x98, HP_ENERGY_FRAME = 0xb0, HP_ROWS = 0xd4, HP_ROW_ICONS = 0xd8,
                   HP_LARGE_ICONS = 0x240, HP_ROW_DIGITS = 0x3a8, HP_WEAPON_BOX = 0x600, HP_WEAPON_FRAME = 0x618,
                   HP_DIGIT_GLYPHS = 0x698, HP_SPEED_B = 0x6e8, HP_SPEED_A = 0x730, HP_SPECIAL_ICON = 0x73c,
                   HP_SPECIAL_DIGITS = 0x760;
constexpr uint32_t HUD_MAX_ROWS = 10;
