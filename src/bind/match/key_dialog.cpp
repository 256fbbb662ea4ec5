// The object form of the key dialog, reached through its class tables.
#include "bind/adapter.h"
#include "game/match/input_config.h"

// Every function of the object form takes at least one word, unlike the plain screen's main
// function, which takes none; only the destructor's row has a second.
RT_BIND_TABLE(match_mt2_icfg_dlg)
{
    rt_bind(0x462168, bind::gen<icfg_dlg_ctor>, "keydlg_ctor", 1);
    rt_bind(0x4621f8, bind::gen<icfg_dlg_dtor>, "keydlg_dtor", 2);
    rt_bind(0x4622fc, bind::gen<icfg_dlg_read_keyboard>, "keydlg_read_keyboard", 1);
    rt_bind(0x462500, bind::gen<icfg_dlg_read_joystick>, "keydlg_read_dev4", 1);
    rt_bind(0x4627c4, bind::gen<icfg_dlg_read_mouse>, "keydlg_read_dev2", 1);
    rt_bind(0x462a88, bind::gen<icfg_dlg_build>, "keydlg_build", 1);
    rt_bind(0x462d90, bind::gen<icfg_dlg_ok>, "keydlg_ok", 1);
}
