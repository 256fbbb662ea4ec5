// The match object registry, filled as a level's world objects load.
#include "bind/adapter.h"
#include "game/match/object_registry.h"

RT_BIND_TABLE(match_registry)
{
    rt_bind(0x46ff40, bind::call<mt_obj_registry_add>, "objRegistryAdd", 3);
}
