// The pause menu, its keys and banner, the detail levels and the settings.
#include "bind/adapter.h"
#include "game/match/pause_menu.h"

// Drawing the items is the only row with argument words, two of them; the other functions are
// called with none.
RT_BIND_TABLE(match_pause)
{
    rt_bind(0x46b354, bind::gen<mt_pause_init>, "pause_menu_init", 0);
    rt_bind(0x46b428, bind::gen<mt_pause_draw_items>, "pause_menu_draw_items", 2);
    rt_bind(0x46b4d4, bind::gen<mt_pause_draw_modes>, "pause_menu_draw_modes", 0);
    rt_bind(0x46b604, bind::gen<mt_pause_menu>, "pause_menu", 0);
    rt_bind(0x46bbec, bind::gen<mt_pause_draw>, "pause_menu_draw", 0);
    rt_bind(0x46be34, bind::gen<mt_pause_keys>, "pause_keys", 0);
    // Loading and saving the settings are separate from applying the detail level, which has its
    // own row below.
    rt_bind(0x46c17c, bind::gen<mt_settings_load>, "settings_load", 0);
    rt_bind(0x46c384, bind::gen<mt_settings_save>, "settings_save", 0);
    rt_bind(0x46c3f4, bind::gen<mt_detail_apply>, "detail_apply", 0);
    rt_bind(0x46c5fc, bind::gen<mt_pause_detail_high>, "detail_set_high", 0);
    rt_bind(0x46cc68, bind::gen<mt_pause_banner>, "pause_banner", 0);
}
