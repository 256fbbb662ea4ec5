// The network layer's functions that serve the lobby: the member list's
// refresh and the copy of the members' data into the player list.
#include "bind/adapter.h"
#include "game/net/member_view.h"
#include "game/net/players.h"

RT_BIND_TABLE(unlisted12)
{
    rt_bind(0x4aa900, bind::gen<unlisted_session_refresh>, "unlisted_session_refresh", 3);
    rt_bind(0x4aa974, bind::gen<unlisted_session_copy_players>, "unlisted_session_copy_players", 1);
}
