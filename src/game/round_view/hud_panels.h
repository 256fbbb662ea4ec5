// What the HUD draws is set up here: the panel packets of both views, the
// weapon and digit sprites cut from the level's HUD images, the radar's edge
// arrows and the mirror frame; and the HUD's small services: the message
// line, bar colours, per-view toggles, the score-overlay cycle, the screen
// flash and the clearing of bullets and projectiles.
#pragma once
#include <cstdint>

struct hud_panel_env {
    uint8_t* panels; // view 0's panel block; view 1's follows
    int32_t* anchor2_x;
    int32_t* anchor2_y;
    void* user;
    int32_t (*split)(void* user);
    uint32_t (*image_load)(void* user, uint32_t image, uint32_t rects, int32_t count);
    uint32_t (*images)(void* user, uint32_t image, uint8_t* buffer, uint32_t rects, int32_t count);
};

// The per-view toggles and cycle bytes are reached by their index.
struct misc_env {
    int32_t* flash_counter;
    uint8_t* flash_colour;
    uint8_t* message;
    void* user;
    int32_t (*owner)(void* user);
    uint32_t (*multi)(void* user);
};

void gp_hud_mirror_init(const hud_panel_env* env);
void gp_hud_panels_init(const hud_panel_env* env);
void gp_hud_radar_arrows(const hud_panel_env* env, int32_t key, uint32_t image);
void gp_hud_dash_icons(const hud_panel_env* env, const uint8_t* descriptor);
void gp_hud_nullsub();

void gp_effects_reset(const misc_env* env);
void gp_effects_reset_all(const misc_env* env);
void gp_flash_fade(const misc_env* env);
void gp_hud_msg_reset(const misc_env* env);
void gp_hud_msg_post(const misc_env* env, int32_t message, int32_t priority);
void gp_hud_color(const misc_env* env, uint32_t index, uint8_t* packet);
void gp_toggle_a(const misc_env* env, int32_t index);
void gp_toggle_b(const misc_env* env, int32_t index);
void gp_cycle(const misc_env* env, int32_t index);

constexpr uint32_t HUD_ARROWS = 0x4fb11c, HUD_DIGIT_GLYPHS = 0x4f70d8;
constexpr uint32_t FLASH_COLOUR = 0x4f5dc4, FLASH_COLOUR_2 = 0x4f5ddc, FLASH_COUNTER = 0x4f5df0;
