/*
 * Opens two locked cars and adds the boss as car 14 to the car select, through hooks called at set
 * moments of the game. When the car select's scene loads, matching choice objects are copied into
 * larger blocks with a fifteenth value, and the picture hook later looks for the first of them in
 * the Scene's lists. In a round, the level-load flag lets the model hook put the boss roots'
 * children under scale nodes, while the stats and frame hooks quarter the numbers that go with his
 * size. Guest blocks are made once and reused until the reset.
 */
#include "game/shell/hidden_cars.h"

#include "game/cars/car_record.h"
#include "game/render/models.h"
#include "game/shell/car_select.h"
#include "game/shell/context.h"
#include "game/shell/game_setup.h"
#include "game/shell/hooks.h"
#include "game/shell/scenes.h"
#include "host/runtime/guest_mem.h"
#include "host/runtime/host_path.h"
#include "host/runtime/settings.h"

#include <cstdio>
#include <cstring>
#include <span>
#include <string>
#include <vector>

namespace {

const char* const BOSS_TEXTURES = "CARSDB\\BB.TPC";
const char* const BOSS_MODEL = "CARSDB\\BB.DPC";
const char* const CAR_SELECT_SCENE = "SHELLDB1\\CARSEL";
const char* const BOSS_MODEL_END = "BB.DPC";

int level_loading = 0;
int level_shrunk = 0;
// Guest addresses of the extended choice objects, in the order of QC_ITEM_IDS; 0 until one is
// made.
uint32_t store[3] = {};
uint32_t nodes[QC_LEVEL_NODES + 1] = {}; // the level's, then the car select's
// Set before the read is tried, so the files are read at most once between resets.
bool files_read = false;
int failed = 0;
// The files' bytes as read. Relocation works on the guest copy, so these can fill it again on the
// next visit.
std::vector<uint8_t> textures, model;
uint32_t textures_at = 0, model_at = 0;
// Player slots whose boss the ending replaced, so that only those get him back.
bool swapped[8] = {};

const ShellContext* ctx()
{
    return sh_context();
}

// The cap of 8 bounds the loops over player slots, whatever count the setup holds.
uint32_t players()
{
    const uint8_t n = the_game_setup.player_count();
    return n < 8 ? n : 8;
}

bool a_player_drives_boss()
{
    for (uint32_t i = 0; i < players(); i++)
        if (the_game_setup.player_cars()[i] == QC_BOSS)
            return true;
    return false;
}

// Grows the guest heap on a slot's first call and returns the same address afterwards, whatever
// size is asked, so a slot must keep to one size. When the growth gives 0, the next call tries
// again.
uint32_t heap_block(uint32_t& at, uint32_t bytes)
{
    if (at == 0)
        at = rt_heap_grow(bytes);
    return at;
}

// A file of the game's data read whole; false, with one line on standard
// error, when it cannot be.
bool read_data(const char* name, std::vector<uint8_t>& out)
{
    char path[4096];
    w32_host_path(name, path, sizeof path);
    FILE* f = fopen(path, "rb");
    bool ok = false;
    if (f) {
        uint8_t chunk[65536];
        size_t n;
        while ((n = fread(chunk, 1, sizeof chunk, f)) > 0)
            out.insert(out.end(), chunk, chunk + n);
        // An empty file counts as unreadable, as does a read that broke off.
        ok = !ferror(f) && !out.empty();
        fclose(f);
    }
    if (!ok)
        fprintf(stderr, "pellvane: play_morrowgast: cannot read %s\n", path);
    return ok;
}

// Fills a group node with a model node's children; false when the node is
// not a group of 1 to 12 children.
bool group_node(uint32_t node, uint32_t root)
{
    const dpc_group r{root};
    const uint8_t count = r.count();
    // Tested before the first write, so a refused root leaves the node untouched.
    if (dpc_node{root}.kind() != DK_GROUP || count < 1 || count > GN_MAX_CHILDREN)
        return false;
    const dpc_scale n{node};
    dpc_node{node}.kind() = DK_SCALE;
    dpc_node{node}.mark() = DPC_MARK;
    dpc_node{node}.id() = 0;
    n.shift() = uint16_t(node_id_base + 2);
    n.count() = count;
    for (uint32_t k = 0; k < count; k++)
        n.children()[k] = r.children()[k];
    return true;
}

// Each entry of the Scene's three lists, up to the list's count and room,
// until f says to stop; true when it did.
template <class F> bool each_listed_item(F f)
{
    const scene s = the_shell_scene;
    const auto list = [&](int32_t count, auto entries) {
        // A negative count turns into a huge unsigned one, and the list's room then ends the loop.
        for (uint32_t k = 0; k < uint32_t(count) && k < entries.size(); k++)
            if (f(uint32_t(entries[k])))
                return true;
        return false;
    };
    return list(s.aux_count(), s.aux()) || list(s.decor_count(), s.decor()) || list(s.item_count(), s.items());
}

// The boss model for the car select's turntable: the files copied into guest
// memory afresh, registered and relocated, and its first root's children
// gathered in one group node; 0 when any step fails.
uint32_t car_select_node()
{
    const ShellContext* c = ctx();
    if (failed)
        return 0;
    if (!files_read) {
        files_read = true;
        if (!read_data(BOSS_TEXTURES, textures) || !read_data(BOSS_MODEL, model) ||
            textures.size() > UINT32_MAX || model.size() > UINT32_MAX ||
            !heap_block(textures_at, uint32_t(textures.size())) || !heap_block(model_at, uint32_t(model.size())) ||
            !heap_block(nodes[QC_LEVEL_NODES], GN_BYTES)) {
            failed = 1;
            return 0;
        }
    }
    g_write(textures_at, textures.data(), textures.size());
    g_write(model_at, model.data(), model.size());
    // A negative page base ends this visit only: failed stays clear, so the next visit tries
    // again.
    const int32_t base = int32_t(sh_call(c, gf::tpc_register, textures_at, 1));
    if (base < 0)
        return 0;
    std::span<uint8_t> bytes = g_span(model_at, model.size());
    if (dpc_relocate(bytes.data(), bytes.size(), model_at, uint16_t(int16_t(base))) <= 0)
        return 0;
    dpc_header h;
    if (dpc_read_header(bytes.data(), bytes.size(), &h) != 0)
        return 0;
    // The roots' table: its count, then the roots; the car is the first.
    const guest::array<uint32_t, 2> roots{dpc_reloc(h.roots, h.link_base, model_at)};
    const uint32_t root = roots[1];
    if (dpc_node{root}.kind() != DK_GROUP)
        return 0;
    sh_call(c, gf::dbscan_hierarchy, root, h.shift, F_SCAN_NOTHING);
    return group_node(nodes[QC_LEVEL_NODES], root) ? nodes[QC_LEVEL_NODES] : 0;
}

// Whether an item of the Scene's lists shows the first extended choice object.
bool extended_object_shown()
{
    // With store[0] at 0 an item without a choice object would match, so the caller tests store[0]
    // first.
    return each_listed_item([](uint32_t item) { return item != 0 && scene_item{item}.choice() == store[0]; });
}

} // namespace

// Guest addresses are dropped, not freed, so the next use grows new blocks.
void qol_cars_reset()
{
    level_loading = level_shrunk = failed = 0;
    files_read = false;
    textures.clear();
    model.clear();
    textures_at = model_at = 0;
    for (uint32_t& s : store)
        s = 0;
    for (uint32_t& n : nodes)
        n = 0;
    for (bool& s : swapped)
        s = false;
}

void qolc_car_select_enter()
{
    if (qol_unlock_hidden_cars()) {
        car12_unlocked = 1;
        car13_unlocked = 1;
    }
}

void qolc_scene_loaded(uint32_t name)
{
    if (!qol_play_morrowgast() || name == 0)
        return;
    const size_t n = strlen(CAR_SELECT_SCENE);
    if (g_str(name, n + 1) != CAR_SELECT_SCENE)
        return;
    uint32_t boss_node = 0;
    bool node_made = false;
    each_listed_item([&](uint32_t at) {
        if (at == 0)
            return false;
        const scene_item item{at};
        const choice_object h{item.choice()};
        // An extended object holds 15 values and fails this test, so none is extended twice.
        if (!h || h.kind() != CH_KIND_CHOICE || h.count() != CH_CARS)
            return false;
        for (int i = 0; i < 3; i++) {
            if (uint16_t(item.id()) != QC_ITEM_IDS[i])
                continue;
            uint32_t last;
            if (i == 0) {
                if (!node_made) {
                    // Set before the attempt, so the model is prepared once per scene load even
                    // when that fails.
                    node_made = true;
                    boss_node = car_select_node();
                }
                // Returning true ends the walk over all three lists.
                if (boss_node == 0)
                    return true;
                last = boss_node;
            } else {
                // The other two objects repeat for the boss the value Brindlewick has at index 12.
                last = h.values()[QC_BRINDLEWICK];
            }
            const uint32_t m = heap_block(store[i], CH_EXTENDED_BYTES);
            // Without a block the item keeps its own object and its fourteen values.
            if (m == 0)
                continue;
            // The block is refilled on each load: first the 72 bytes of the scene's own object,
            // then value 14 in the added room. The item is pointed at it last, when it is
            // complete.
            g_move(m, h.address(), CH_BYTES);
            choice_object{m}.values()[CH_CARS] = last;
            choice_object{m}.count() = CH_CARS_WITH_BOSS;
            item.choice() = m;
        }
        return false;
    });
}

uint32_t qolc_info_tim(uint32_t name)
{
    if (!qol_play_morrowgast() || store[0] == 0 || !extended_object_shown())
        return name;
    // Matches the name's guest word, not its text; the first car with that word wins.
    for (uint32_t car = 0; car < 15; car++)
        if (car_pictures[car] == name) {
            // The car before the current one on a ring of 15: 0 gives 14, and 5 gives 4.
            car_before_first = uint8_t((choice_object{store[0]}.current() + 14) % 15);
            if (car == QC_BOSS)
                return car_pictures[QC_BRINDLEWICK];
            return name;
        }
    return name;
}

void qolc_level_load(int flag)
{
    // Cleared on both calls, so each level load can shrink the model once.
    level_shrunk = 0;
    level_loading = flag;
    if (flag == 1 && qol_play_morrowgast() && the_game_setup.game_type() == 1 &&
        the_game_setup.level() == 8 && a_player_drives_boss())
        the_game_setup.boss_game() = 1;
}

void qolc_model_loaded(uint32_t container)
{
    if (!level_loading || level_shrunk || !qol_play_morrowgast() || !a_player_drives_boss())
        return;
    const std::string path = g_str(QC_LOADED_PATH, 4096);
    const size_t end = strlen(BOSS_MODEL_END);
    if (path.size() < end || path.compare(path.size() - end, end, BOSS_MODEL_END) != 0)
        return;
    // Set before the work, so a later load of this model within the same level load is passed
    // over.
    level_shrunk = 1;
    const model_container box{container};
    // Byte distance of the roots' table from the container's start, cut to a multiple of 4 below:
    // 18 becomes 16.
    const int32_t d = int32_t(box.roots() - box.link_base());
    // The root count, then the roots.
    const guest::array<uint32_t, 1 + QC_LEVEL_NODES> table{container + uint32_t(d - d % 4)};
    const uint32_t n = table[0];
    for (uint32_t j = 0; j < n && j < QC_LEVEL_NODES; j++) {
        const uint32_t root = table[1 + j];
        if (root == 0)
            break;
        const dpc_group r{root};
        const uint8_t count = r.count();
        if (dpc_node{root}.kind() != DK_GROUP || count < 1 || count > GN_MAX_CHILDREN)
            continue;
        const uint32_t node = heap_block(nodes[j], GN_BYTES);
        if (node == 0)
            return;
        // The node must take the root's children before the root's own list is cut to one entry. A
        // root over A, B and C ends up over the node alone, and the node over A, B and C.
        group_node(node, root);
        r.count() = 1;
        r.children()[0] = node;
    }
}

void qolc_stats_done(uint32_t stats, uint32_t type_id)
{
    const ShellContext* c = ctx();
    if (type_id != QC_BOSS_TYPE_ID || !qol_play_morrowgast() || !a_player_drives_boss())
        return;
    // A stats block that belongs to no human car keeps its numbers, even when its type is the
    // boss's.
    bool found = false;
    for (uint32_t j = 0; j < players() && !found; j++)
        found = car_record{sh_call(c, gf::carsys_human_get, j), true}.stats().address() == stats;
    if (!found)
        return;
    // Divided in place and cut toward zero: 1000 becomes 250, -7 becomes -1. A second call on the
    // same block would quarter it again, so this needs freshly made stats.
    const stats_block s{stats};
    for (const guest::ref<int16_t>& w : {s.climb_limit(), s.ride_height(), s.launch_height(), s.roof_height(),
                                        s.track_width(), s.wheel_base(), s.front_axle(), s.rear_axle(),
                                        s.launch_offsets()[0], s.launch_offsets()[1], s.launch_offsets()[2],
                                        s.nose_offset()})
        w = int16_t(w / 4);
}

void qolc_player_frame(uint32_t car)
{
    const human_car h{car};
    // Only 160 is replaced. The 40 written here fails the test on later frames, so the change is
    // not repeated.
    if (car != 0 && qol_play_morrowgast() && h.type() == QC_BOSS_TYPE_ID && h.boss_hook_word() == QC_BOSS_WORD_FROM)
        h.boss_hook_word() = QC_BOSS_WORD_TO;
}

void qolc_ending(int flag)
{
    if (!qol_play_morrowgast())
        return;
    // All 8 slots are walked, so the way back does not depend on the player count; a player who
    // chose Brindlewick is not marked and keeps him.
    for (uint32_t i = 0; i < 8; i++) {
        // Refers to the guest slot, so assigning to it changes the setup itself.
        const auto car = the_game_setup.player_cars()[i];
        if (flag == 1 && i < players() && car == QC_BOSS) {
            car = QC_BRINDLEWICK;
            swapped[i] = true;
        } else if (flag == 0 && swapped[i]) {
            car = QC_BOSS;
            swapped[i] = false;
        }
    }
}

void qolc_save_loaded()
{
    // With the setting off the choice objects keep values 0 to 13, and a saved 14 would lie past
    // them.
    if (!qol_play_morrowgast() && the_game_setup.player_cars()[0] == QC_BOSS)
        the_game_setup.player_cars()[0] = QC_BRINDLEWICK;
}
