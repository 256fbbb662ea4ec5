// The display object: the game's one record that owns its DirectDraw
// interfaces, surfaces, mode list and present mode, and the ten operations
// that lock, fill and present its picture on a host snapshot of it.
#pragma once
#include "game/engine/display.h"
#include "game/raster/context.h"
#include "game/render/ordering_table.h"
#include "host/dx/dx_service.h"
#include "host/runtime/bind.h"
#include "host/runtime/game_functions.h"
#include "host/runtime/guest_record.h"

#include <cstdint>

// One entry of the display object's mode table.
struct listed_mode : guest::record<listed_mode, 16> {
    using record::record;
    auto width() const { return field<uint32_t, 0>(); }
    auto height() const { return field<uint32_t, 4>(); }
    auto bits() const { return field<uint32_t, 8>(); }
    auto refresh() const { return field<uint32_t, 12>(); }
};
constexpr uint32_t DISPLAY_MODES_MAX = 30;
// The mode table: its count, then the modes in the order they were listed.
struct mode_list : guest::record<mode_list, 4 + 16 * DISPLAY_MODES_MAX> {
    using record::record;
    auto count() const { return field<uint32_t, 0>(); }
    listed_mode mode(uint32_t i) const { return guest::element<listed_mode>(address() + 4, int32_t(i)); }
    // The count, cut to the table's room.
    uint32_t listed() const { return count() < DISPLAY_MODES_MAX ? count().get() : DISPLAY_MODES_MAX; }
};
// The Direct3D device identifier the display keeps (a GUID).
constexpr uint32_t DEVICE_ID_SIZE = 16;

// The display object (EN_DISPLAY). d3d_flag chooses the road; the engine's
// DISPLAY_TARGET and DISPLAY_PITCH tell the rasterizer where to draw.
struct display_object : guest::record<display_object, 164 + 16 * DISPLAY_MODES_MAX> {
    using record::record;
    // -1 when the mode set last is not listed.
    auto mode_index() const { return field<int32_t, 0>(); }
    // IDirectDraw, released once IDirectDraw2 is had.
    auto ddraw() const { return field<uint32_t, 4>(); }
    auto ddraw2() const { return field<uint32_t, 8>(); }
    auto primary() const { return field<uint32_t, 12>(); }
    auto back() const { return field<uint32_t, 16>(); }
    // The surface the game draws into.
    auto draw() const { return field<uint32_t, 20>(); }
    // Cleared by the constructor, not used after.
    auto spare_24() const { return field<uint32_t, 24>(); }
    auto clipper() const { return field<uint32_t, 32>(); }
    auto d3d() const { return field<uint32_t, 36>(); }
    auto device() const { return field<uint32_t, 40>(); }
    auto viewport() const { return field<uint32_t, 44>(); }
    // A further Direct3D interface.
    auto extra() const { return field<uint32_t, 48>(); }
    auto device_id() const { return fields<uint8_t, 52, DEVICE_ID_SIZE>(); }
    auto background_material() const { return field<uint32_t, 68>(); }
    auto white_material() const { return field<uint32_t, 72>(); }
    auto white_handle() const { return field<uint32_t, 76>(); }
    auto d3d_request() const { return field<uint32_t, 80>(); }
    auto window() const { return field<uint32_t, 84>(); }
    auto width() const { return field<uint32_t, 88>(); }
    auto height() const { return field<uint32_t, 92>(); }
    auto pitch() const { return field<uint32_t, 96>(); }
    auto bits() const { return field<uint32_t, 100>(); }
    auto refresh() const { return field<uint32_t, 104>(); }
    auto flip_enable() const { return field<uint32_t, 108>(); }
    auto full_screen() const { return field<uint32_t, 112>(); }
    auto present_mode() const { return field<uint8_t, 116>(); }
    // {left, top, right, bottom} on the screen.
    auto client() const { return fields<int32_t, 120, 4>(); }
    auto desktop_bits() const { return field<uint32_t, 136>(); }
    // Cleared by the constructor.
    auto spare_140() const { return field<uint32_t, 140>(); }
    auto cursor_shown() const { return field<uint32_t, 144>(); }
    auto modes() const { return block<mode_list, 160>(); }
};
constexpr display_object THE_DISPLAY{EN_DISPLAY};
// A word past the display's blocks that its constructor clears.
constexpr guest::ref<uint32_t> display_spare_word{0xc85000};

// Present modes (display_object::present_mode).
enum : uint8_t { PRESENT_WINDOW = 0, PRESENT_BLIT = 1, PRESENT_NONE = 2, PRESENT_BLIT_FLIP = 3, PRESENT_FLIP = 4 };

constexpr uint32_t PF_E_FAIL = 0x80004005;
constexpr uint32_t DDERR_SURFACELOST = 0x887601c2;
constexpr uint32_t DDBLT_WAIT = 0x1000000;
constexpr uint32_t DDBLT_COLOURFILL = 0x400;
constexpr uint32_t DDBLT_COLOURFILL_WAIT = 0x1000400;
constexpr uint32_t DDFLIP_WAIT = 1;


// A host copy of the display object's fields for one operation.
struct display_snapshot {
    int32_t mode_index;
    uint32_t primary, back, draw;
    int32_t width, height;
    uint32_t pitch;
    uint32_t flip_enable;
    uint32_t full_screen;
    uint8_t present_mode;
    int32_t client[4];
    uint32_t mode_count;
    uint32_t modes[DISPLAY_MODES_MAX][4]; // only the set-mode adapter fills them
    uint32_t lock_ptr;
    uint32_t lock_pitch;
    uint32_t d3d_flag;
    const struct disp_be* be;
};

// What one operation's back end works on: its snapshot and the guest record.
struct disp_ctx {
    display_snapshot* snap;
    uint32_t display;
};

// What a successful lock hands out.
struct disp_lock {
    uint32_t pointer, pitch;
    int32_t width, height;
};

// The display's back end: each operation forwards to one DirectDraw method or
// game function, with the running operation's context first.
struct disp_be {
    disp_ctx* ctx;
    uint32_t (*lock)(disp_ctx* c, uint32_t surface, uint32_t rect, disp_lock* out);
    uint32_t (*unlock)(disp_ctx* c, uint32_t surface, uint32_t pointer);
    uint32_t (*is_lost)(disp_ctx* c, uint32_t surface);
    uint32_t (*restore)(disp_ctx* c, uint32_t surface);
    // rect: null for the whole surface, or the snapshot's client rectangle.
    uint32_t (*blt)(disp_ctx* c, uint32_t dest, const int32_t* rect, uint32_t source, uint32_t source_rect,
                    uint32_t flags, uint32_t colour);
    uint32_t (*flip)(disp_ctx* c, uint32_t surface, uint32_t override, uint32_t flags);
    uint32_t (*set_pixels)(disp_ctx* c, uint32_t pointer);
    uint32_t (*set_pitch)(disp_ctx* c, uint32_t pitch);
    uint32_t (*reload)(disp_ctx* c);
    uint32_t (*create)(disp_ctx* c, uint32_t width, uint32_t height, uint32_t bits, uint32_t refresh);
};
extern disp_be s_disp_be;

// The operations; a surface selector is 0 for the draw surface, 1 for the
// primary, else a surface's guest address. Out-values are host words (null:
// not asked for).
uint32_t pf_display_lock(display_snapshot* s, uint32_t selector, uint32_t* pointer_out, uint32_t* pitch_out,
                         uint32_t rect);
uint32_t pf_display_unlock(display_snapshot* s, uint32_t selector, uint32_t pointer);
uint32_t pf_display_restore(display_snapshot* s);
uint32_t pf_display_fill(display_snapshot* s, uint32_t colour, uint32_t surface);
uint32_t pf_display_present(display_snapshot* s);
uint32_t pf_display_set_mode_index(display_snapshot* s, int32_t n);
uint32_t pf_display_mode_count(const display_snapshot* s);
uint32_t pf_display_field0(const display_snapshot* s);
uint32_t pf_display_width(const display_snapshot* s);
uint32_t pf_display_height(const display_snapshot* s);

// The mode at a listed index; with widescreen, an index past the widened
// modes picks the largest.
uint32_t pf_display_set_listed_mode(display_snapshot* s, int32_t index);

// A snapshot of the display object at `display` (the mode table only when
// asked for), and the fields an operation changes written back to guest
// memory, before a game function that may reach the display again.
void pf_display_snapshot(display_snapshot* s, uint32_t display, bool with_modes);
void pf_display_write_back(const disp_ctx* c);
