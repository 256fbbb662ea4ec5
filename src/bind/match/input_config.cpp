// The input configuration screen's columns, conflict marks and buttons.
#include "bind/adapter.h"
#include "game/match/input_config.h"

namespace {

constexpr rt_host_fn b_main = bind::gen<mt_inputcfg_main>;
constexpr rt_host_fn b_destroy_widgets = bind::gen<mt_inputcfg_destroy_widgets>;
constexpr rt_host_fn b_destroy_car_panel = bind::gen<mt_inputcfg_destroy_car_panel>;
constexpr rt_host_fn b_device_left = bind::gen<mt_inputcfg_device_left>;
constexpr rt_host_fn b_device_right = bind::gen<mt_inputcfg_device_right>;
constexpr rt_host_fn b_mark_left = bind::gen<mt_inputcfg_mark_left>;
constexpr rt_host_fn b_mark_right = bind::gen<mt_inputcfg_mark_right>;
constexpr rt_host_fn b_accept = bind::gen<mt_inputcfg_accept>;
constexpr rt_host_fn b_defaults_left = bind::gen<mt_inputcfg_defaults_left>;
constexpr rt_host_fn b_defaults_right = bind::gen<mt_inputcfg_defaults_right>;
constexpr rt_host_fn b_device_button = bind::gen<mt_inputcfg_device_button>;
constexpr rt_host_fn b_device_toggle_right = bind::gen<mt_inputcfg_device_toggle_right>;
constexpr rt_host_fn b_rebind_left = bind::gen<mt_inputcfg_rebind_left>;
constexpr rt_host_fn b_rebind_right = bind::gen<mt_inputcfg_rebind_right>;

} // namespace

RT_BIND_TABLE(match_inputcfg)
{
    rt_bind(0x45f2dc, b_main, "inputcfg_main", 0);
    rt_bind(0x4602b0, b_destroy_widgets, "inputcfg_destroy_widgets", 0);
    rt_bind(0x460370, b_destroy_car_panel, "inputcfg_destroy_car_panel", 0);
    rt_bind(0x460438, b_device_left, "inputcfg_device_left", 0);
    rt_bind(0x4604f4, b_device_right, "inputcfg_device_right", 0);
    rt_bind(0x46086c, b_mark_left, "inputcfg_mark_left", 2);
    rt_bind(0x460ea0, b_mark_right, "inputcfg_mark_right", 2);
    rt_bind(0x461924, b_accept, "inputcfg_accept", 1);
    rt_bind(0x4619e4, b_defaults_left, "inputcfg_defaults_left", 1);
    rt_bind(0x461a68, b_defaults_right, "inputcfg_defaults_right", 1);
    rt_bind(0x461ae0, b_device_button, "inputcfg_device_button", 1);
    rt_bind(0x461b48, b_device_toggle_right, "inputcfg_device_toggle_right", 1);
    rt_bind(0x461c10, b_rebind_left, "inputcfg_rebind_left", 1);
    rt_bind(0x461dc0, b_rebind_right, "inputcfg_rebind_right", 1);
}
