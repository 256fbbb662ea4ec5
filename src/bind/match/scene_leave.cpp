// The Scene's leave command.
#include "bind/adapter.h"
#include "game/match/scene_operations.h"

RT_BIND_TABLE(unlisted8)
{
    rt_bind(0x46ac4c, bind::gen<scene_select>, "unlisted_scene_select");
}
