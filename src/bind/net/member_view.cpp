// The lobby's member list view kept in step with the session's members.
#include "bind/adapter.h"
#include "game/net/member_view.h"

RT_BIND_TABLE(unlisted5)
{
    rt_bind(0x497e34, bind::gen<unlisted_list_sync>, "unlisted_list_sync", 4);
}
