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

// A word past the display's blocks that its constructor clears.
constexpr guest::ref<uint32_t> display_spare_word{0xc85000};

// Present modes (display_object::present_mode).
enum : uint8_t { PRESENT_WINDOW = 0, PRESENT_BLIT = 1, PRESENT_NONE = 2, PRESENT_BLIT_FLIP = 3, PRESENT_FLIP = 4 };

constexpr uint32_t PF_E_FAIL = 0x80004005;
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
