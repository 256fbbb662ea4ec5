// The player enumeration that fills the game's player list.
#include "bind/adapter.h"
#include "game/net/players.h"

RT_BIND_TABLE(unlisted4)
{
    rt_bind(0x498508, bind::gen<unlisted_enum_players>, "unlisted_enum_players", 2);
    rt_bind(0x4989d0, bind::gen<unlisted_enum_players_cb>, "unlisted_enum_players_cb", 5);
}
