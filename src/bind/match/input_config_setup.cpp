// The input configuration screen's widgets and the key dialog's set-up.
#include "bind/adapter.h"
#include "game/match/input_config.h"

RT_BIND_TABLE(match_mt2_icfg_setup)
{
    rt_bind(0x45f3b4, bind::gen<icfg_create_widgets>, "inputcfg_create_widgets", 0);
    rt_bind(0x45fc3c, bind::gen<icfg_setup>, "inputcfg_setup", 2);
}
