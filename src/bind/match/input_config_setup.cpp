// The input configuration screen's widgets and the key dialog's set-up.
#include "bind/adapter.h"
#include "game/match/input_config.h"

namespace {

constexpr rt_host_fn b_create_widgets = bind::gen<icfg_create_widgets>;
constexpr rt_host_fn b_setup = bind::gen<icfg_setup>;

} // namespace

RT_BIND_TABLE(match_mt2_icfg_setup)
{
    rt_bind(0x45f3b4, b_create_widgets, "inputcfg_create_widgets", 0);
    rt_bind(0x45fc3c, b_setup, "inputcfg_setup", 2);
}
