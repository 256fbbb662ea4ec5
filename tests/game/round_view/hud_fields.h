// The HUD's panel block packets and message record fields, as the HUD's
// records give them: the numbers both HUD tests set and check.
#pragma once
#include <cstdint>

namespace hud_fields {
// The panel block's packets and the message record's fields.
constexpr uint32_t HP_HEALTH_BAR = 0x20, HP_HEALTH_FRAME = 0x38, HP_TARGET_BAR = 0x5c, HP_TARGET_BOX = 0x74,
                   HP_ENERGY_BAR = 0x98, HP_ENERGY_FRAME = 0xb0, HP_ROWS = 0xd4, HP_ROW_ICONS = 0xd8,
                   HP_LARGE_ICONS = 0x240, HP_ROW_DIGITS = 0x3a8, HP_WEAPON_BOX = 0x600, HP_WEAPON_FRAME = 0x618,
                   HP_DIGIT_GLYPHS = 0x698, HP_SPEED_B = 0x6e8, HP_SPEED_A = 0x730, HP_SPECIAL_ICON = 0x73c,
                   HP_SPECIAL_DIGITS = 0x760;
constexpr uint32_t MSG_SHOWN = 0, MSG_QUEUED = 4, MSG_SHOWN_PRIORITY = 8, MSG_QUEUED_PRIORITY = 12, MSG_TIMER = 16;
} // namespace hud_fields
