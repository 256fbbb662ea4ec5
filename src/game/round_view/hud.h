// The head-up display of one view: radar, message line, nearest target, own
// health, energy, weapons, special count, speed, score overlay and frame rate,
// each a packet of the view's panel block handed to AddPrim, which paints at
// once: the order of the AddPrim calls is the order on screen.
#pragma once
#include "game/guest/bridge_calls.h"
#include "game/raster/packets.h"
#include "host/runtime/guest_record.h"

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
constexpr uint32_t HUD_MAX_ROWS = 10;

// An entry of the anchor table: where an element sits on a screen of any
// size. The factors (-1, 0 or 1) and offsets are the game's data; the HUD
// computes the results when the screen size changes.
struct hud_anchor : guest::record<hud_anchor, 24> {
    using record::record;
    auto h_factor() const { return field<int32_t, 0>(); }
    auto v_factor() const { return field<int32_t, 4>(); }
    auto x_offset() const { return field<int32_t, 8>(); }
    auto y_offset() const { return field<int32_t, 12>(); }
    auto x() const { return field<int32_t, 16>(); }
    auto y() const { return field<int32_t, 20>(); }
};
inline hud_anchor hud_anchor_at(uint32_t k) { return guest::element<hud_anchor>(HUD_ANCHORS, int32_t(k)); }

// The message line: the message shown and the one queued, each with its
// priority (a lower number wins), and the frames the shown one stays.
struct hud_message : guest::record<hud_message, 20> {
    using record::record;
    auto shown() const { return field<int32_t, 0>(); }
    auto queued() const { return field<int32_t, 4>(); }
    auto shown_priority() const { return field<int32_t, 8>(); }
    auto queued_priority() const { return field<int32_t, 12>(); }
    auto timer() const { return field<int32_t, 16>(); }
};
constexpr hud_message the_hud_message{HUD_MESSAGE};

// A flat quad packet: the head, then its corners as (x, y) pairs of 16 bits:
// top left, top right, bottom left, bottom right.
struct flat_quad : guest::record<flat_quad, 24> {
    using record::record;
    auto head() const { return block<prim_packet, 0>(); }
    auto points() const { return fields<int16_t, 8, 8>(); }
};

// A view's panel block: the packets its HUD draws.
struct hud_panel : guest::record<hud_panel, 2048> {
    using record::record;
    // A packet whose colour and command bytes are the block's first four:
    // the panel set-up paints it dark.
    flat_quad lead() const { return block_at<flat_quad>(uint32_t(-4)); }
    auto health_bar() const { return block<flat_quad, 0x20>(); }
    auto health_frame() const { return block<flat_quad, 0x38>(); }
    auto target_bar() const { return block<flat_quad, 0x5c>(); }
    auto target_box() const { return block<flat_quad, 0x74>(); }
    auto energy_bar() const { return block<flat_quad, 0x98>(); }
    auto energy_frame() const { return block<flat_quad, 0xb0>(); }
    // The number of weapon rows the level's HUD images hold.
    auto rows() const { return field<uint16_t, 0xd4>(); }
    sprite_packet row_icon(uint32_t i) const { return guest::element<sprite_packet>(address() + 0xd8, int32_t(i)); }
    sprite_packet large_icon(uint32_t i) const
    {
        return guest::element<sprite_packet>(address() + 0x240, int32_t(i));
    }
    // Row i's first digit sprite; its second follows.
    sprite_packet row_digits(uint32_t i) const
    {
        return guest::element<sprite_packet>(address() + 0x3a8, 2 * int32_t(i));
    }
    auto weapon_box() const { return block<flat_quad, 0x600>(); }
    auto weapon_frame() const { return block<flat_quad, 0x618>(); }
    // Guest addresses handed to the printers: the digit glyph rectangles and
    // the speed text's two buffers.
    uint32_t digit_glyphs() const { return address() + 0x698; }
    uint32_t speed_text_b() const { return address() + 0x6e8; }
    uint32_t speed_text_a() const { return address() + 0x730; }
    auto special_icon() const { return block<sprite_packet, 0x73c>(); }
    // The special count's first digit sprite; its second follows.
    auto special_digits() const { return block<sprite_packet, 0x760>(); }
    // View 0's mirror frame: top, bottom, left and right sides.
    flat_quad mirror_side(uint32_t i) const { return guest::element<flat_quad>(address() + 0x79c, int32_t(i)); }
};
inline hud_panel hud_panel_of(uint32_t view) { return guest::element<hud_panel>(HUD_PANELS, int32_t(view)); }

constexpr guest::ref<int32_t> hud_screen_width{HUD_SCREEN_W}, hud_screen_height{HUD_SCREEN_H};
// The last word of every text print and the radar's first word.
constexpr guest::ref<uint32_t> hud_print_word{HUD_PRINT_WORD};
constexpr guest::ref<uint8_t> hud_score_mode{HUD_SCORE_MODE}, hud_score_latch{HUD_SCORE_LATCH};
// The cycle bytes by view; byte 0 is the score-overlay mode.
constexpr guest::array<uint8_t, 2> hud_cycle_bytes{HUD_SCORE_MODE};
// A byte per view.
constexpr guest::array<uint8_t, 2> hud_flags{HUD_FLAGS}, hud_radar_toggles{HUD_RADAR_TOGGLES},
    hud_weapon_toggles{HUD_WEAPON_TOGGLES};
// Guest addresses of the texts, by car-type index (0..14) and by message id
// (the ids the game posts reach 59).
constexpr guest::array<uint32_t, 15> hud_car_names{HUD_CAR_NAMES};
constexpr guest::array<uint32_t, 60> hud_message_texts{HUD_MESSAGE_TEXTS};
