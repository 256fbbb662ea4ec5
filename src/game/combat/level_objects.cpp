/*
 * Loads the level's object trees from the image in guest memory, and creates, hides and forgets
 * the scene objects of weapons and warps. cb_level_init_weapons publishes the image address, base
 * and shift, works out how far the file can reach, then lets cb_level_objects_load rebase the list
 * and walk it. The two create functions go through creator, which files a new object's guest
 * address in a guest word, and those words are the state shared with the other functions.
 * cb_weapon_objects_reset zeroes words without touching the objects, so cb_weapon_objects_detach
 * can hide an object only while its word still holds the address.
 */
#include "game/combat/level_objects.h"

#include "game/combat/dropped_weapons.h"
#include "game/combat/rolling_weapon.h"
#include "game/combat/shadow_strike.h"
#include "game/combat/special_trigger.h"
#include "game/combat/tornado.h"
#include "game/combat/world_objects.h"
#include "game/guest/calls.h"
#include "game/render/models.h"
#include "game/render/scene_objects.h"
#include "host/runtime/bind.h"
#include "host/runtime/game_files.h"
#include "host/runtime/guest_mem.h"

#include <algorithm>
#include <cstdio>
#include <initializer_list>

namespace {

// The engine's pool hands out 0 once its 128 objects are taken; the game
// wrote through it regardless, here creation stops and says so once.
bool pool_empty_said = false;

// Serves one bind call. After the first empty answer, out makes further make calls return 0
// without asking the pool again, while last keeps the newest object that was created. A failed
// make leaves its entry word as it was.
struct creator {
    const cb_env* e;
    uint32_t model;
    uint32_t last = 0;
    bool out = false;

    // A fresh scene object filed at entry, drawn, with the model; 0 when the pool is empty.
    uint32_t make(guest::ref<uint32_t> entry)
    {
        if (out)
            return 0;
        const uint32_t o = cb_call(e, gf::cs_alloc);
        if (o == 0) {
            out = true;
            if (!pool_empty_said) {
                pool_empty_said = true;
                fprintf(stderr, "kx5: weapon objects: the scene object pool is empty; no more are created\n");
            }
            return 0;
        }
        // entry is passed by value but refers to guest memory, so this stores the address in the
        // table word the caller chose.
        entry = o;
        cb_call(e, gf::cs_list_add, o);
        scene_object(o).model() = model;
        last = o;
        return o;
    }
};

// The tree's words are addresses as the file was built: rebased on the image.
uint32_t rebase(uint32_t image, uint32_t file_base, uint32_t word)
{
    // The offset is signed and cut to whole words toward zero. With file_base 0x1000, a word of
    // 0x1016 is 22 bytes in, becomes 20, and gives image + 0x14.
    return image + uint32_t((int32_t(word - file_base) / 4) * 4);
}

} // namespace

void cb_level_init_weapons(const cb_env* e)
{
    const uint32_t b = cb_call(e, gf::dpc_get_base);
    const rt_file_reader reading(b);
    // Told once the objects are loaded, which the game goes on with, whatever lies there.
    const bool whole = dpc_file_whole(b);
    cbw::level_image = b;
    const level_tree_head head{b};
    const uint32_t f = head.file_base();
    cbw::level_base = f;
    const uint32_t w = head.shift();
    cbw::level_shift = w;
    cb_call(e, gf::scene_set_shift, w);
    // Both counts are cleared before the trees are walked; clearing them later would wipe anything
    // counted during the walk.
    world_pickups = 0u;
    world_targets = 0u;
    // The list is the file's: it cannot reach past the buffer the loader read
    // the file into, however large its count, nor past the bytes that were
    // read of it. Behind a file cut short lie the bytes of an earlier file.
    uint64_t end = b >= LEVEL_MODEL_BUFFER && b < LEVEL_MODEL_END ? LEVEL_MODEL_END : GUEST_SIZE;
    // The block counts only if it starts exactly at b. For 0x8000 bytes read, end drops to b +
    // 0x8000 at most, added in 64 bits so that it cannot wrap.
    if (rt_file_block file; rt_file_block_at(b, &file) && file.at == b && file.bytes != 0)
        end = std::min<uint64_t>(end, uint64_t(b) + file.bytes);
    uint64_t beyond = 0;
    if (!cb_level_objects_load(e, b, f, w, end, &beyond))
        rt_stop("level object list beyond the image", uint32_t(beyond));
    if (!whole)
        rt_file_unread_at(b, RT_FILE_DAMAGED);
}

bool cb_level_objects_load(const cb_env* e, uint32_t b, uint32_t f, uint32_t w, uint64_t end, uint64_t* beyond)
{
    // Stores the reach on every test, passed or failed, so *beyond tells the caller something only
    // when the function returns false.
    const auto outside = [beyond](uint64_t reach, uint64_t limit) {
        *beyond = reach;
        return reach > limit;
    };
    const uint32_t list = rebase(b, f, level_tree_head(b).object_list());
    if (outside(uint64_t(list) + 4, end))
        return false;
    // The count is read only after its own four bytes are known to lie inside the limit. Zero or a
    // negative count is an empty list and succeeds.
    const int32_t n = guest::ref<int32_t>{list};
    if (n <= 0)
        return true;
    // The count word plus n entries must fit: n = 3 needs 16 bytes from list. The 64-bit sum keeps
    // a huge n from wrapping round to a small address.
    if (outside(uint64_t(list) + 4 + 4 * uint64_t(n), end))
        return false;
    for (int32_t i = 0; i < n; i++) {
        const guest::ref<uint32_t> at = guest::array<uint32_t, 1>{list + 4}[size_t(i)];
        const uint32_t entry = rebase(b, f, at);
        // The rebased address replaces the file's word, so a second run over the same image would
        // shift it again whenever b and f differ.
        at = entry;
        if (entry == 0)
            return true;
        if (outside(uint64_t(entry) + 1, GUEST_SIZE))
            return false;
        cb_call(e, gf::dpc_relocate_tree, entry, f, 0);
        cb_call(e, gf::dbscan_hierarchy, entry, w, cbw::F_LOAD_OBJECT);
    }
    return true;
}

// The result is the last object created, or 0 if none was. Kind 2214 and kinds not listed create
// nothing and return the kind number itself, so the result is not always an object address.
uint32_t cb_weapon_asset_bind(const cb_env* e, uint32_t m, int32_t kind)
{
    creator c{e, m};
    const auto hidden = [&](int first, int count) {
        for (int k = first; k < first + count; k++)
            if (uint32_t o = c.make(cbd::drop_objects[size_t(k)]))
                scene_object(o).draw() = 0u;
    };
    switch (kind) {
    case 160:
        if (uint32_t o = c.make(tornado_state(cbw::TORNADO).funnel())) {
            scene_object(o).draw() = 0u;
            scene_object(o).solid() = 0;
        }
        break;
    case 249:
        if (uint32_t o = c.make(cbw::target_marker))
            scene_object(o).draw() = 1u;
        break;
    case 2209:
        hidden(cbd::REMOTE_A, 2);
        break;
    case 2210:
        for (int k = 0; k < cbw::ROLLER_COUNT; k++) {
            const uint32_t o = c.make(cbw::roller_objects[size_t(k)]);
            if (!o)
                break;
            const scene_object so{o};
            so.draw() = 0u;
            so.kind() = 2210;
            so.solid() = 1;
            so.contact_count() = 1;
            so.contact_point(0).xyz()[0] = 0;
            so.contact_point(0).xyz()[1] = 0;
            // Stored inside the loop, so the model is recorded only once at least one roller
            // object exists.
            cbw::roller_model = m;
            so.contact_point(0).xyz()[2] = 40;
        }
        break;
    case 2212:
        hidden(0, cbw::MINE_COUNT);
        break;
    case 2214:
        cbw::boss_roller_model = m;
        return uint32_t(kind);
    case 2217:
        for (size_t k = 0; k < size_t(cbw::SHIELD_COUNT); k++)
            if (uint32_t o = c.make(cb_trigger::shield_records[k]))
                scene_object(o).draw() = 0u;
        break;
    case 2325:
        if (uint32_t o = c.make(cbw::strike_object)) {
            const scene_object so{o};
            // The strike's corners: (0, 40, 0), (0, -40, 0), (-40, 0, 0), (40, 0, 0).
            const auto corners = strike_state(cbs::RECORD).corners();
            // The twelve words are four x, y, z triples, indexed 3 * corner + axis. Index 4 is
            // thus the second corner's y and index 9 the fourth corner's x; this loop zeroes the
            // eight words not set below.
            for (size_t k : {0u, 2u, 3u, 5u, 7u, 8u, 10u, 11u})
                corners[k] = 0;
            corners[4] = -40;
            corners[6] = -40;
            corners[1] = 40;
            corners[9] = 40;
            so.draw() = 0u;
            // The strike object carries the same kind as the rollers, not its asset kind 2325, so
            // the two cannot be told apart by kind. Its contact point sits at 80 instead of 40.
            so.kind() = 2210;
            so.solid() = 1;
            so.contact_count() = 1;
            so.contact_point(0).xyz()[0] = 0;
            so.contact_point(0).xyz()[1] = 0;
            so.contact_point(0).xyz()[2] = 80;
        }
        break;
    default:
        return uint32_t(kind);
    }
    return c.last;
}

uint32_t cb_warp_objects_create(const cb_env* e, uint32_t m)
{
    creator c{e, m};
    for (uint32_t entry : cbw::WARP_OBJECTS)
        if (uint32_t o = c.make(guest::ref<uint32_t>{entry}))
            scene_object(o).draw() = 0u;
    return c.last;
}

// Forgets objects without hiding or releasing them; one still drawn stays drawn.
void cb_weapon_objects_reset()
{
    for (int k = 0; k < cbw::ROLLER_COUNT; k++)
        guest::element<roller_record>(roller::RECORDS, k).object() = 0;
    for (int k = 0; k < cbw::SHIELD_COUNT; k++) {
        const shield_entry s = guest::element<shield_entry>(cb_trigger::SHIELD_ENTRIES, k);
        s.shield() = 0;
        s.object() = 0;
    }
    const tornado_state tornado{cbw::TORNADO};
    tornado.funnel() = 0;
    tornado.owner_object() = 0;
    cbw::strike_object = 0u;
    cbw::target_marker = 0u;
    cbw::word_before_tornado = 0u;
    for (int k = 0; k < cbd::COUNT; k++) {
        guest::element<drop_slot>(cbd::SLOTS, k).object() = 0;
        cbd::drop_objects[size_t(k)] = 0;
    }
}

// Ends the drops but keeps drop_objects filled, so the hidden objects can be used again. Only the
// slots lose their object address, and each is hidden before its address is cleared.
void cb_weapon_objects_detach()
{
    for (int k = 0; k < cbd::COUNT; k++) {
        const drop_slot s = guest::element<drop_slot>(cbd::SLOTS, k);
        s.life() = 0;
        s.kind() = 0;
        s.armed() = 0;
        if (const uint32_t o = s.object()) {
            scene_object(o).draw() = 0u;
            s.object() = 0;
        }
    }
    for (size_t k = 0; k < size_t(cbd::COUNT); k++)
        if (const uint32_t o = cbd::drop_objects[k])
            scene_object(o).draw() = 0u;
}
