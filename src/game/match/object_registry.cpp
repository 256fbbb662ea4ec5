#include "game/match/object_registry.h"

namespace {

constexpr uint8_t CHOICE_OBJECT = 9;

bool listed(int32_t k) { return (k >= 500 && k <= 510) || k == 519 || k == 520; }

// The first slot of a kind that the registry keeps, and the entries of its
// array (0: a single slot); no slot for a kind it does not keep.
struct filing {
    uint32_t slot, entries;
};

filing filing_of(int32_t k)
{
    const object_registry& r = mt_registry;
    switch (k) {
    case 12: return {r.kind_12().address(), 0};
    // 514, 516 and 517 share one array of seven.
    case 514:
    case 516:
    case 517: return {r.actors().address(), uint32_t(r.actors().size())};
    case 669: return {r.kind_669().address(), 0};
    case 684: return {r.kind_684().address(), uint32_t(r.kind_684().size())};
    case 686: return {r.kind_686().address(), uint32_t(r.kind_686().size())};
    case 689: return {r.kind_689().address(), 0};
    case 691: return {r.kind_691().address(), uint32_t(r.kind_691().size())};
    case 2324: return {r.kind_2324().address(), 0};
    case 2325: return {r.kind_2325().address(), 0};
    case 3003: return {r.kind_3003().address(), uint32_t(r.kind_3003().size())};
    case 3004: return {r.kind_3004().address(), 0};
    case 3005: return {r.kind_3005().address(), 0};
    case 3101: return {r.kind_3101().address(), 0};
    case 3103: return {r.kind_3103().address(), 0};
    case 3200: return {r.kind_3200().address(), 0};
    case 4000: return {r.kind_4000().address(), uint32_t(r.kind_4000().size())};
    case 4005: return {r.kind_4005().address(), uint32_t(r.kind_4005().size())};
    default: return {0, 0};
    }
}

} // namespace

void mt_obj_registry_add(uint32_t o, int32_t k)
{
    const object_registry& r = mt_registry;
    if (k >= 16 && k <= 399) {
        if ((k & 15) == 6)
            r.nibble_6()[uint32_t(k >> 4)] = o;
        else if ((k & 15) == 7)
            r.nibble_7()[uint32_t(k >> 4)] = o;
        return;
    }
    const filing f = filing_of(k);
    if (!f.slot && !listed(k))
        return;
    const world_node obj{o};
    if (obj.kind() != CHOICE_OBJECT)
        return;
    const uint16_t index = obj.index();
    if (listed(k)) {
        const uint32_t n = r.list_count();
        if (n >= r.list().size())
            return;
        r.list()[n] = o;
        obj.index() = uint16_t(n);
        r.list_count() = n + 1;
        return;
    }
    const guest::array<uint32_t, 7> slots{f.slot};
    if (f.entries == 0) {
        slots[0] = o;
        return;
    }
    // The index comes from the level file: an entry past its kind's array is
    // filed nowhere rather than over a neighbouring slot.
    if (index < f.entries)
        slots[index] = o;
}
