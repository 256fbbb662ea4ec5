// The free-standing primitive records the game fills each frame, their ten
// templates, the render configuration block and the render-mode word.
#pragma once
#include <cstdint>

// prim_record fields.
constexpr uint32_t PR_ENTRIES = 0x00, PR_COLOURS = 0x01, PR_WORDS = 0x02, PR_PACKET_WORDS = 0x03, PR_CORNERS = 0x04,
                   PR_W = 0x34, PR_KIND_WORD = 0x36, PR_F = 0x38, PR_COLOUR0 = 0x3c;
constexpr uint32_t PR_KINDS = 10;

struct prim_template {
    uint8_t words, packet_words, colours, command;
    uint16_t kind_word;
    uint8_t entries, extra_colours;
};
extern const prim_template PR_TEMPLATES[PR_KINDS];

// render_config and the mode word.
constexpr uint32_t RC_BASE = 0x4e829c;
constexpr uint32_t RC_29C = 0x00, RC_DRAW_VIEWER = 0x14, RC_FAR = 0x18, RC_TEX_LIMIT_ON = 0x1c, RC_TEX_LIMIT = 0x20,
                   RC_TEX_SCALE = 0x24, RC_TEX_SHIFT = 0x28, RC_DRAW_700 = 0x30;
constexpr uint32_t RC_MODE = 0x4e8434;

void en_prim_init(uint32_t record, uint32_t kind);
void en_prim_set_semi_transparent(uint32_t record, uint32_t on);
void en_prim_nop(uint32_t record);
void en_prim_set_fixed_depth(uint32_t record, uint32_t a, uint32_t b);
void en_prim_set_corner_kind(uint32_t record, uint8_t mode);
void en_prim_set_mode36b(uint32_t record, uint8_t mode);
void en_prim_set_word(uint32_t record, uint32_t value);
void en_prim_set_rgb(uint32_t record, uint32_t k, uint32_t c0, uint32_t c1, uint32_t c2);
void en_prim_set_rgb24(uint32_t record, uint32_t k, uint32_t colour);
void en_prim_set_vec(uint32_t record, uint32_t i, uint32_t x, uint32_t y, uint32_t z);
void en_prim_set_vecp(uint32_t record, uint32_t i, uint32_t vector);
void en_prim_set_s16x3(uint32_t record, uint32_t i, uint32_t vector);
void en_prim_set_pair(uint32_t record, uint32_t i, uint32_t u, uint32_t v);
void en_prim_set_uv_rect(uint32_t record, uint32_t u, uint32_t v, uint32_t width, uint32_t height);

void en_cfg_store(uint32_t offset, uint32_t value);
void en_cfg_set_tex_shift(uint32_t n);
void en_cfg_set_depth_scale(uint32_t n);
uint32_t en_cfg_get_depth_scale();
uint32_t en_render_mode_get();
void en_render_mode_set(uint32_t mode);

void en_named_set32(uint32_t record, uint32_t value);
void en_named_set_str(uint32_t record, uint32_t text);
uint32_t en_magic();
uint32_t en_check_f170(uint32_t a, uint32_t b);
uint32_t en_named_addr(uint32_t base, uint32_t offset);
uint32_t en_named_get32(uint32_t base, uint32_t offset);
