// The platform library's mouse: presence and buttons from the system, the
// cursor in the game window's client area, four axis values around the centre
// for the controls, and moving the cursor. It works on a host copy of the
// game's mouse state and reaches Windows through a table of operations.
#pragma once
#include "host/runtime/bind.h"
#include "host/runtime/guest_record.h"

#include <cstdint>

// The game's button assignment (virtual keys) and the flag that says the
// swapped-buttons setting is still to be read.
constexpr guest::ref<uint32_t> mouse_key_primary{0xc84810}, mouse_key_secondary{0xc84814},
    mouse_key_middle{0xc84818}, mouse_swap_unread{0x4e86a8};

// A host copy of the game's mouse state, field for field.
struct mouse_state {
    int32_t present, buttons;
    int32_t x, y; // client coordinates, -1 when not converted
    uint32_t bits;
    int32_t primary_down, secondary_down, middle_down;
    int32_t width, height, range, cleared, dead_zone;
};

// The game's 52-byte mouse state record.
struct mouse_record : guest::record<mouse_record, 52> {
    using record::record;
    auto present() const { return field<int32_t, 0>(); }
    auto buttons() const { return field<int32_t, 4>(); }
    auto x() const { return field<int32_t, 8>(); }
    auto y() const { return field<int32_t, 12>(); }
    // 1 primary, 2 secondary, 4 middle.
    auto bits() const { return field<uint32_t, 16>(); }
    auto primary_down() const { return field<int32_t, 20>(); }
    auto secondary_down() const { return field<int32_t, 24>(); }
    auto middle_down() const { return field<int32_t, 28>(); }
    auto width() const { return field<int32_t, 32>(); }
    auto height() const { return field<int32_t, 36>(); }
    auto range() const { return field<int32_t, 40>(); }
    auto cleared() const { return field<int32_t, 44>(); }
    auto dead_zone() const { return field<int32_t, 48>(); }

    mouse_state load() const
    {
        return {present(), buttons(), x(), y(), bits(), primary_down(), secondary_down(), middle_down(),
                width(), height(), range(), cleared(), dead_zone()};
    }
    void store(const mouse_state& s) const
    {
        present() = s.present;
        buttons() = s.buttons;
        x() = s.x;
        y() = s.y;
        bits() = s.bits;
        primary_down() = s.primary_down;
        secondary_down() = s.secondary_down;
        middle_down() = s.middle_down;
        width() = s.width;
        height() = s.height;
        range() = s.range;
        cleared() = s.cleared;
        dead_zone() = s.dead_zone;
    }
};

struct mouse_ctx;

// Points are {x, y}. Each operation keeps the Win32 meaning of its name.
struct mouse_be {
    uint32_t context;
    int32_t (*gsm)(mouse_ctx* c, int32_t index);
    uint32_t (*gaks)(mouse_ctx* c, uint32_t key);
    uint32_t (*gcp)(mouse_ctx* c, int32_t* point);
    uint32_t (*s2c)(mouse_ctx* c, int32_t* point);
    uint32_t (*c2s)(mouse_ctx* c, int32_t* point);
    uint32_t (*scp)(mouse_ctx* c, int32_t x, int32_t y);
    uint32_t (*hwnd)(mouse_ctx* c);
    int32_t (*w)(mouse_ctx* c);
    int32_t (*h)(mouse_ctx* c);
    void (*reg_init)(mouse_ctx* c, const char* path);
    uint32_t (*reg_open)(mouse_ctx* c, uint32_t root);
    uint32_t (*reg_read)(mouse_ctx* c, const char* name, char* buffer, uint32_t* length);
    void (*reg_close)(mouse_ctx* c);
};
extern const mouse_be s_mouse_be;

// One operation's view: the button words, the operations, and what they
// need of the guest (the calls' record, a 256-byte scratch block, the window
// and the registry path of the running read).
struct mouse_ctx {
    uint32_t primary, secondary, middle, unread;
    const mouse_be* be;
    const rt_callbacks* cb;
    uint32_t scratch;
    uint32_t window;
    uint32_t path;
};

// Reads the button words from guest memory, and writes them back.
mouse_ctx pf_mouse_ctx(const rt_callbacks* cb, uint32_t scratch);
void pf_mouse_ctx_store(const mouse_ctx* c);

uint32_t pf_mouse_init(mouse_ctx* c, mouse_state* r);
uint32_t pf_mouse_reread_swap(mouse_ctx* c);
uint32_t pf_mouse_poll(mouse_ctx* c, mouse_state* r);
uint32_t pf_mouse_cursor_client(mouse_ctx* c, const mouse_state* r, int32_t* point);
uint32_t pf_mouse_centered_pos(mouse_ctx* c, const mouse_state* r, int32_t* x, int32_t* y);
int32_t pf_mouse_axis_right(const mouse_state* r);
int32_t pf_mouse_axis_left(const mouse_state* r);
int32_t pf_mouse_axis_down(const mouse_state* r);
int32_t pf_mouse_axis_up(const mouse_state* r);
uint32_t pf_mouse_set_cursor_pt(mouse_ctx* c, const int32_t* point);
uint32_t pf_mouse_set_cursor(mouse_ctx* c, int32_t x, int32_t y);
uint32_t pf_mouse_set_cursor_x(mouse_ctx* c, const mouse_state* r, int32_t x);
uint32_t pf_mouse_set_cursor_y(mouse_ctx* c, const mouse_state* r, int32_t y);
uint32_t pf_mouse_primary_down(mouse_ctx* c);
uint32_t pf_mouse_secondary_down(mouse_ctx* c);
