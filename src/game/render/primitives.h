// The free-standing primitive records the game fills each frame, their ten
// templates, the render configuration block and the render-mode word.
#pragma once
#include "game/render/models.h"
#include "host/runtime/guest_record.h"

#include <cstdint>

// A colour word of a primitive record: the colour in bits 0..23, the packet
// command code in the top byte (its bit 1 the semi-transparent bit).
struct prim_colour : guest::record<prim_colour, 4> {
    using record::record;
    auto word() const { return field<uint32_t, 0>(); }
    auto command() const { return field<uint8_t, 3>(); }
};

// A texture-coordinate pair, as a model polygon's.
using prim_pair = dpc_pair;

// A free-standing polygon the game builds each frame, laid out like a model
// polygon with its corners inline: the fixed head up to colour word 0; the
// further colour words, the texture pairs and the texture word follow.
struct prim_record : guest::record<prim_record, 0x40> {
    using record::record;
    // Bits 0..6: the texture-corner count.
    auto entries() const { return field<uint8_t, 0x00>(); }
    auto colour_count() const { return field<uint8_t, 0x01>(); }
    // Lengths in 32-bit words.
    auto words() const { return field<uint8_t, 0x02>(); }
    auto packet_words() const { return field<uint8_t, 0x03>(); }
    // Corner i's x, y, z at 3i .. 3i + 2.
    auto corners() const { return fields<int32_t, 0x04, 12>(); }
    // The sizes of a billboard or line quad, over the corners it does not use.
    auto size_a() const { return field<int32_t, 16>(); }
    auto size_b() const { return field<int32_t, 20>(); }
    auto size_c() const { return field<int32_t, 28>(); }
    // W: bits 16..18 corner kind, 19..21, 24..27, and 28..30 the colour-word count.
    auto flags() const { return field<uint32_t, 0x34>(); }
    // W's high half: the template's kind word.
    auto kind_word() const { return field<uint16_t, 0x36>(); }
    // F: bit 0 a two-corner line quad, bit 6 fixed depth, bits 7..12 depth bias.
    auto draw_word() const { return field<uint32_t, 0x38>(); }
    static constexpr uint32_t colours_offset = 0x3c;
    auto colour0() const { return block<prim_colour, colours_offset>(); }
    prim_colour colour(uint32_t k) const { return colour0().next(int32_t(k)); }
    // Texture pair i, after as many colour words as the flags word counts.
    prim_pair pair(uint32_t i) const
    {
        return guest::element<prim_pair>(colour(flags() >> 28 & 7).address(), int32_t(i));
    }
    // The texture word (bits 0..8 page, 12..13 blend), after the pairs.
    guest::ref<uint16_t> texture_word() const { return pair(entries() & 0x7fu).u(); }
};

constexpr uint32_t PR_KINDS = 10;

struct prim_template {
    uint8_t words, packet_words, colours, command;
    uint16_t kind_word;
    uint8_t entries, extra_colours;
};
extern const prim_template PR_TEMPLATES[PR_KINDS];

// The render configuration: the words of it the game sets through the
// bindings and the polygon renderer reads.
struct render_config : guest::record<render_config, 0x34> {
    using record::record;
    // Set by the game; no reader here.
    constexpr auto word_0() const { return field<uint32_t, 0x00>(); }
    // Draw the viewer's own object.
    constexpr auto draw_viewer() const { return field<uint32_t, 0x14>(); }
    // The far-plane depth (the bindings' depth scale).
    constexpr auto far_depth() const { return field<float, 0x18>(); }
    constexpr auto tex_limit_on() const { return field<uint32_t, 0x1c>(); }
    // The texture distance limit: the game hands a float's bits.
    constexpr auto tex_limit() const { return field<float, 0x20>(); }
    constexpr auto tex_limit_bits() const { return field<uint32_t, 0x20>(); }
    // 1 / 2^shift.
    constexpr auto tex_scale() const { return field<float, 0x24>(); }
    constexpr auto tex_shift() const { return field<uint32_t, 0x28>(); }
    // Draw the meshes of object id 700.
    constexpr auto draw_700() const { return field<uint32_t, 0x30>(); }
};
constexpr render_config RENDER_CONFIG{0x4e829c};
// The render mode, 0..3.
constexpr guest::ref<uint32_t> RENDER_MODE{0x4e8434};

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

void en_cfg_store(guest::ref<uint32_t> word, uint32_t value);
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
