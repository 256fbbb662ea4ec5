// The object form of the key dialog, reached through its class tables.
#include "bind/adapter.h"
#include "game/match/input_config.h"

namespace {

constexpr rt_host_fn b_ctor = bind::gen<icfg_dlg_ctor>;
constexpr rt_host_fn b_dtor = bind::gen<icfg_dlg_dtor>;
constexpr rt_host_fn b_read_keyboard = bind::gen<icfg_dlg_read_keyboard>;
constexpr rt_host_fn b_read_joystick = bind::gen<icfg_dlg_read_joystick>;
constexpr rt_host_fn b_read_mouse = bind::gen<icfg_dlg_read_mouse>;
constexpr rt_host_fn b_build = bind::gen<icfg_dlg_build>;
constexpr rt_host_fn b_ok = bind::gen<icfg_dlg_ok>;

} // namespace

RT_BIND_TABLE(match_mt2_icfg_dlg)
{
    rt_bind(0x462168, b_ctor, "keydlg_ctor", 1);
    rt_bind(0x4621f8, b_dtor, "keydlg_dtor", 2);
    rt_bind(0x4622fc, b_read_keyboard, "keydlg_read_keyboard", 1);
    rt_bind(0x462500, b_read_joystick, "keydlg_read_dev4", 1);
    rt_bind(0x4627c4, b_read_mouse, "keydlg_read_dev2", 1);
    rt_bind(0x462a88, b_build, "keydlg_build", 1);
    rt_bind(0x462d90, b_ok, "keydlg_ok", 1);
}
