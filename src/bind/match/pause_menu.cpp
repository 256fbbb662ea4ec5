// The pause menu, its keys and banner, the detail levels and the settings.
#include "bind/adapter.h"
#include "game/match/pause_menu.h"

namespace {

constexpr rt_host_fn b_pause_init = bind::gen<mt_pause_init>;
constexpr rt_host_fn b_pause_draw_items = bind::gen<mt_pause_draw_items>;
constexpr rt_host_fn b_pause_draw_modes = bind::gen<mt_pause_draw_modes>;
constexpr rt_host_fn b_pause_menu = bind::gen<mt_pause_menu>;
constexpr rt_host_fn b_pause_draw = bind::gen<mt_pause_draw>;
constexpr rt_host_fn b_pause_keys = bind::gen<mt_pause_keys>;
constexpr rt_host_fn b_settings_load = bind::gen<mt_settings_load>;
constexpr rt_host_fn b_settings_save = bind::gen<mt_settings_save>;
constexpr rt_host_fn b_detail_apply = bind::gen<mt_detail_apply>;
constexpr rt_host_fn b_detail_high = bind::gen<mt_pause_detail_high>;
constexpr rt_host_fn b_pause_banner = bind::gen<mt_pause_banner>;

} // namespace

RT_BIND_TABLE(match_pause)
{
    rt_bind(0x46b354, b_pause_init, "pause_menu_init", 0);
    rt_bind(0x46b428, b_pause_draw_items, "pause_menu_draw_items", 2);
    rt_bind(0x46b4d4, b_pause_draw_modes, "pause_menu_draw_modes", 0);
    rt_bind(0x46b604, b_pause_menu, "pause_menu", 0);
    rt_bind(0x46bbec, b_pause_draw, "pause_menu_draw", 0);
    rt_bind(0x46be34, b_pause_keys, "pause_keys", 0);
    rt_bind(0x46c17c, b_settings_load, "settings_load", 0);
    rt_bind(0x46c384, b_settings_save, "settings_save", 0);
    rt_bind(0x46c3f4, b_detail_apply, "detail_apply", 0);
    rt_bind(0x46c5fc, b_detail_high, "detail_set_high", 0);
    rt_bind(0x46cc68, b_pause_banner, "pause_banner", 0);
}
