#include "game/match/object_registry.h"

#include "game/shell/object_registries.h"

#include <cstring>

namespace {

constexpr uint32_t LIST = REG_TARGETS - MT_REGISTRY, LIST_COUNT = REG_TARGET_COUNT - MT_REGISTRY;
constexpr uint8_t CHOICE_OBJECT = 9;

struct filing {
    int32_t kind;
    uint32_t slot; // guest address of the slot or array
    uint32_t entries; // 0: a single slot
};
// 514, 516 and 517 share one array of seven.
constexpr filing FILINGS[] = {
    {12, REG_12, 0},          {514, REG_ACTORS, REG_ACTOR_SLOTS}, {516, REG_ACTORS, REG_ACTOR_SLOTS},
    {517, REG_ACTORS, REG_ACTOR_SLOTS}, {669, REG_669, 0},       {684, REG_684, REG_FIVE},
    {686, REG_686, REG_FIVE}, {689, REG_689, 0},                 {691, REG_691, REG_FIVE},
    {2324, REG_2324, 0},      {2325, REG_2325, 0},               {3003, REG_3003, REG_FIVE},
    {3004, REG_3004, 0},      {3005, REG_3005, 0},               {3101, REG_3101, 0},
    {3103, REG_3103, 0},      {3200, REG_3200, 0},               {4000, REG_4000, REG_FIVE},
    {4005, REG_4005, REG_FIVE},
};

bool listed(int32_t k) { return (k >= 500 && k <= 510) || k == 519 || k == 520; }

void put(uint8_t* at, uint32_t v) { memcpy(at, &v, 4); }

} // namespace

void mt_obj_registry_add(const registry_env* e, uint32_t o, int32_t k)
{
    uint8_t* r = e->registry;
    if (k >= 16 && k <= 399) {
        if ((k & 15) == 6)
            put(r + (REG_KIND6 - MT_REGISTRY) + 4 * uint32_t(k >> 4), o);
        else if ((k & 15) == 7)
            put(r + (REG_KIND7 - MT_REGISTRY) + 4 * uint32_t(k >> 4), o);
        return;
    }
    const filing* f = nullptr;
    for (const filing& c : FILINGS)
        if (c.kind == k)
            f = &c;
    if (!f && !listed(k))
        return;
    uint8_t* obj = static_cast<uint8_t*>(e->resolve(e->user, o, 6));
    if (!obj || obj[0] != CHOICE_OBJECT)
        return;
    uint16_t index;
    memcpy(&index, obj + 4, 2);
    if (listed(k)) {
        uint32_t n;
        memcpy(&n, r + LIST_COUNT, 4);
        if (n >= REG_LIST)
            return;
        put(r + LIST + 4 * n, o);
        const uint16_t i = uint16_t(n);
        memcpy(obj + 4, &i, 2);
        put(r + LIST_COUNT, n + 1);
        return;
    }
    if (f->entries == 0) {
        put(r + (f->slot - MT_REGISTRY), o);
        return;
    }
    // The index comes from the level file: an entry past its kind's array is
    // filed nowhere rather than over a neighbouring slot.
    if (index < f->entries)
        put(r + (f->slot - MT_REGISTRY) + 4 * index, o);
}
