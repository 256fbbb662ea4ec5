// Adapters of the engine's small accessors of widgets, input-device objects
// and global words. The functions only touch guest memory, so the adapters
// push no frame and offer no call callback.
#include "game/engine/en_widget.h"
#include "host/runtime/bind.h"
#include "host/runtime/guest_mem.h"

namespace {

// Unpacks the argument words of a guest call, passes them with the shared constant W to the
// matching en_wg function, and returns the result widened to 64 bits. Where an adapter has no
// result to hand on, it returns 0. The table at the end ties guest addresses to these adapters,
// and one adapter may serve several addresses. W carries only the memory callback and the adapters
// keep no state between calls, so an en_wg function that starts to need another callback can't be
// bound through W as it stands.
const rt_callbacks W = {rt_mem_cb, nullptr, nullptr, 0};

// Indexes count from 0. The word count travels along with the pointer, so rt_arg alone decides
// what an index at or past n yields.
uint32_t a(const uint32_t* w, int n, int i)
{
    return rt_arg(w, n, i);
}

// Word 0 is the object, so the member starts at word 1: a call with words (obj, p, q, r, s) gives
// {p, q, r, s}. The braces fill en_wg_member by position, so reordering its fields changes what
// the three callers store.
en_wg_member member(const uint32_t* w, int n)
{
    return {a(w, n, 1), a(w, n, 2), a(w, n, 3), a(w, n, 4)};
}

uint64_t b_field4_addr(const uint32_t* w, int n) { return en_wg_field4_addr(&W, a(w, n, 0)); }
uint64_t b_entry(const uint32_t* w, int n) { return en_wg_entry(&W, a(w, n, 0), a(w, n, 1)); }
uint64_t b_set_c8b9f0(const uint32_t*, int)
{
    en_wg_set_c8b9f0(&W);
    return 0;
}
uint64_t b_list_push(const uint32_t* w, int n)
{
    en_wg_list_push(&W, a(w, n, 0));
    return 0;
}
uint64_t b_reset_a(const uint32_t* w, int n) { return en_wg_reset_a(&W, a(w, n, 0)); }
uint64_t b_zero(const uint32_t*, int) { return en_wg_zero(&W); }
// The guest passes only the object; the index is fixed here, which is why each word needs its own
// adapter.
uint64_t b_word0(const uint32_t* w, int n) { return en_wg_word(&W, a(w, n, 0), 0); }
uint64_t b_word1(const uint32_t* w, int n) { return en_wg_word(&W, a(w, n, 0), 1); }
uint64_t b_word3(const uint32_t* w, int n) { return en_wg_word(&W, a(w, n, 0), 3); }
uint64_t b_reset_b(const uint32_t* w, int n) { return en_wg_reset_b(&W, a(w, n, 0)); }
uint64_t b_clear_2a4(const uint32_t* w, int n)
{
    en_wg_clear_2a4(&W, a(w, n, 0));
    return 0;
}
uint64_t b_find_80(const uint32_t* w, int n) { return en_wg_find_80(&W, a(w, n, 0)); }
uint64_t b_set_3c(const uint32_t* w, int n) { return en_wg_set_field(&W, a(w, n, 0), WG_TEXT_COLOUR, a(w, n, 1)); }
uint64_t b_set_40(const uint32_t* w, int n) { return en_wg_set_field(&W, a(w, n, 0), WG_FACE_COLOUR, a(w, n, 1)); }
uint64_t b_set_44(const uint32_t* w, int n) { return en_wg_set_field(&W, a(w, n, 0), WG_BRUSH, a(w, n, 1)); }
// Goes through its own setter, unlike the three field setters above, so a change to
// en_wg_set_field doesn't reach it.
uint64_t b_set_48(const uint32_t* w, int n) { return en_wg_set_bk_mode(&W, a(w, n, 0), a(w, n, 1)); }
uint64_t b_set_54_5c(const uint32_t* w, int n)
{
    return en_wg_set_member(&W, a(w, n, 0), WG_BUTTON_HANDLER, member(w, n));
}
uint64_t b_set_54z_58(const uint32_t* w, int n)
{
    // Targets the same WG_BUTTON_HANDLER as b_set_54_5c, but takes a single word after the object
    // instead of a four-word member.
    en_wg_set_plain(&W, a(w, n, 0), WG_BUTTON_HANDLER, a(w, n, 1));
    return 0;
}
uint64_t b_get_c4(const uint32_t* w, int n) { return en_wg_get_c4(&W, a(w, n, 0)); }
uint64_t b_set_colors(const uint32_t* w, int n)
{
    en_wg_set_colors(&W, a(w, n, 0), a(w, n, 1), a(w, n, 2));
    return 0;
}
uint64_t b_set_64_58(const uint32_t* w, int n)
{
    return en_wg_set_member(&W, a(w, n, 0), WG_LIST_EVENT1, member(w, n));
}
uint64_t b_set_64z_54(const uint32_t* w, int n)
{
    en_wg_set_plain(&W, a(w, n, 0), WG_LIST_EVENT1, a(w, n, 1));
    return 0;
}
uint64_t b_set_78_6c(const uint32_t* w, int n)
{
    return en_wg_set_member(&W, a(w, n, 0), WG_LIST_EVENT2, member(w, n));
}
uint64_t b_set_78z_68(const uint32_t* w, int n)
{
    en_wg_set_plain(&W, a(w, n, 0), WG_LIST_EVENT2, a(w, n, 1));
    return 0;
}
uint64_t b_store_instance(const uint32_t* w, int n)
{
    en_wg_store_instance(&W, a(w, n, 0));
    return 0;
}
uint64_t b_set_nav_links(const uint32_t* w, int n)
{
    // Filled by position from words 1 to 6, so the order must match the fields of en_wg_links;
    // with the widget in word 0 the call uses seven words.
    const en_wg_links links = {a(w, n, 1), a(w, n, 2), a(w, n, 3), a(w, n, 4), a(w, n, 5), a(w, n, 6)};
    return en_wg_set_nav_links(&W, a(w, n, 0), links);
}
uint64_t b_nav_link(const uint32_t* w, int n) { return en_wg_nav_link(&W, a(w, n, 0), a(w, n, 1)); }
uint64_t b_set_bdfaec(const uint32_t* w, int n)
{
    en_wg_set_bdfaec(&W, a(w, n, 0));
    return 0;
}
uint64_t b_get_bdfb24(const uint32_t*, int) { return en_wg_get_bdfb24(&W); }
uint64_t b_get_focus(const uint32_t* w, int n) { return en_wg_get_focus(&W, a(w, n, 0), a(w, n, 1)); }

} // namespace

RT_BIND_TABLE(engine_widget)
{
    // Rows run in ascending address order, which makes a missing or doubled address easy to spot.
    rt_bind(0x4a2e28, b_field4_addr, "obj_field4_addr");
    rt_bind(0x4a2e2c, b_entry, "obj_entry");
    rt_bind(0x4a2e38, b_set_c8b9f0, "set_c8b9f0");
    rt_bind(0x4a2e43, b_list_push, "list_push_4e91e8");
    rt_bind(0x4a2e60, b_reset_a, "obj_reset_a");
    rt_bind(0x4a2ff0, b_zero, "return_zero");
    rt_bind(0x4a2ff4, b_word0, "obj_word0");
    rt_bind(0x4a2ff8, b_word1, "obj_word1");
    rt_bind(0x4a3620, b_reset_b, "obj_reset_b");
    rt_bind(0x4a3d88, b_clear_2a4, "obj_clear_2a4");
    rt_bind(0x4a3e24, b_find_80, "obj_find_80");
    rt_bind(0x4a4168, b_set_3c, "obj_set_3c");
    rt_bind(0x4a4174, b_set_40, "obj_set_40");
    rt_bind(0x4a41ac, b_set_44, "obj_set_44");
    rt_bind(0x4a41b8, b_set_48, "obj_set_48");
    rt_bind(0x4a4458, b_set_54_5c, "obj_set_54_5c");
    rt_bind(0x4a4478, b_set_54z_58, "obj_set_58");
    rt_bind(0x4a4a78, b_get_c4, "obj_get_c4");
    rt_bind(0x4a4de0, b_set_colors, "widget_set_colors");
    rt_bind(0x4a593c, b_set_64_58, "obj_set_64_58");
    rt_bind(0x4a595c, b_set_64z_54, "obj_set_54");
    rt_bind(0x4a5968, b_set_78_6c, "obj_set_78_6c");
    rt_bind(0x4a5988, b_set_78z_68, "obj_set_68");
    rt_bind(0x4a6b78, b_store_instance, "win32_store_instance");
    // Shares b_word0 with 0x4a2ff4, since both calls return word 0 of the object they are given;
    // changing that adapter affects both addresses.
    rt_bind(0x4a6dcc, b_word0, "ddraw_get_hwnd");
    rt_bind(0x4a6dd4, b_word3, "ddraw_get_accel");
    rt_bind(0x4a70ac, b_set_nav_links, "widget_set_nav_links");
    rt_bind(0x4a70fc, b_nav_link, "widget_get_nav_link");
    rt_bind(0x4a7110, b_set_bdfaec, "set_bdfaec");
    rt_bind(0x4a8f40, b_get_bdfb24, "get_bdfb24");
    rt_bind(0x4a8fe8, b_get_focus, "widget_mgr_get_focus");
}
