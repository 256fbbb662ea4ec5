// The key dialog's capture steps, one call per frame while it waits.
#include "bind/adapter.h"
#include "game/match/input_config.h"

RT_BIND_TABLE(match_mt2_icfg_keys)
{
    rt_bind(0x4605b0, bind::gen<icfg_read_keyboard>, "inputcfg_read_keyboard", 1);
    rt_bind(0x460b04, bind::gen<icfg_read_joystick>, "inputcfg_read_dev4", 1);
}
