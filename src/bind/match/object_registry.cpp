// The match object registry, filled as a level's world objects load.
#include "bind/adapter.h"
#include "bind/match_adapter.h"
#include "game/match/object_registry.h"

namespace {

using namespace bind::match;

// Filled on first use, and again when the guest block is a new one.
const registry_env* env()
{
    static registry_env e{};
    uint8_t* block = bind::car::record(MT_REGISTRY, MT_REGISTRY_SIZE);
    if (e.registry != block)
        e = {block, resolve, nullptr};
    return &e;
}

} // namespace

RT_BIND_TABLE(match_registry)
{
    rt_bind(0x46ff40, bind::call<mt_obj_registry_add, filled<env>>, "objRegistryAdd", 3);
}
