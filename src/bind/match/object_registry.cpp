// The match object registry, filled as a level's world objects load.
#include "bind/match_adapter.h"
#include "game/match/object_registry.h"

namespace {

using namespace bind::match;

uint64_t b_obj_registry_add(const uint32_t* w, int n)
{
    static registry_env e{};
    uint8_t* block = bind::car::record(MT_REGISTRY, MT_REGISTRY_SIZE);
    if (e.registry != block)
        e = {block, resolve, nullptr};
    mt_obj_registry_add(&e, rt_arg(w, n, 0), int32_t(rt_arg(w, n, 1)));
    return 0;
}

} // namespace

RT_BIND_TABLE(match_registry)
{
    rt_bind(0x46ff40, b_obj_registry_add, "objRegistryAdd", 3);
}
