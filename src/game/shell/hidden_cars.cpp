#include "game/shell/hidden_cars.h"

#include "game/render/models.h"
#include "game/shell/context.h"
#include "game/shell/game_setup.h"
#include "game/shell/hooks.h"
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
uint32_t store[3] = {};
uint32_t nodes[QC_LEVEL_NODES + 1] = {}; // the level's, then the car select's
bool files_read = false;
int failed = 0;
std::vector<uint8_t> textures, model;
uint32_t textures_at = 0, model_at = 0;
bool swapped[8] = {};

const ShellContext* ctx()
{
    return sh_context();
}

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
    const ShellContext* c = ctx();
    const uint8_t count = sh_rd8(c, root + MN_CHILD_COUNT);
    if (sh_rd8(c, root) != 1 || count < 1 || count > GN_MAX_CHILDREN)
        return false;
    sh_wr32(c, node, GN_KIND_WORD);
    sh_wr16(c, node + GN_ID, uint16_t(sh_rd16(c, QC_NODE_ID_BASE) + 2));
    sh_wr16(c, node + GN_COUNT, count);
    for (uint32_t k = 0; k < count; k++)
        sh_wr32(c, node + GN_CHILDREN + 4 * k, sh_rd32(c, root + MN_FIRST_CHILD + 4 * k));
    return true;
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
    const int32_t base = int32_t(sh_call(c, gf::tpc_register, textures_at, 1));
    if (base < 0)
        return 0;
    std::span<uint8_t> bytes = g_span(model_at, model.size());
    if (dpc_relocate(bytes.data(), bytes.size(), model_at, uint16_t(int16_t(base))) <= 0)
        return 0;
    dpc_header h;
    if (dpc_read_header(bytes.data(), bytes.size(), &h) != 0)
        return 0;
    const uint32_t root = sh_rd32(c, dpc_reloc(h.roots, h.link_base, model_at) + 4);
    if (sh_rd8(c, root) != 1)
        return 0;
    sh_call(c, gf::dbscan_hierarchy, root, h.shift, F_SCAN_NOTHING);
    return group_node(nodes[QC_LEVEL_NODES], root) ? nodes[QC_LEVEL_NODES] : 0;
}

// Whether an item of the Scene's lists shows the first extended choice object.
bool extended_object_shown()
{
    const ShellContext* c = ctx();
    for (const qc_list& l : QC_LISTS) {
        const uint32_t count = sh_rd32(c, QC_SCENE + l.count_at);
        for (uint32_t k = 0; k < count && k < l.capacity; k++) {
            const uint32_t item = sh_rd32(c, QC_SCENE + l.count_at + 4 + 4 * k);
            if (item != 0 && sh_rd32(c, item + 4) == store[0])
                return true;
        }
    }
    return false;
}

} // namespace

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
    const ShellContext* c = ctx();
    if (!qol_play_morrowgast() || name == 0)
        return;
    const size_t n = strlen(CAR_SELECT_SCENE);
    if (g_str(name, n + 1) != CAR_SELECT_SCENE)
        return;
    uint32_t boss_node = 0;
    bool node_made = false;
    for (const qc_list& l : QC_LISTS) {
        const uint32_t count = sh_rd32(c, QC_SCENE + l.count_at);
        for (uint32_t k = 0; k < count && k < l.capacity; k++) {
            const uint32_t item = sh_rd32(c, QC_SCENE + l.count_at + 4 + 4 * k);
            if (item == 0)
                continue;
            const uint32_t h = sh_rd32(c, item + 4);
            if (h == 0 || sh_rd8(c, h + CH_KIND) != CH_KIND_CHOICE || sh_rd8(c, h + CH_VALUES) != CH_CARS)
                continue;
            for (int i = 0; i < 3; i++) {
                if (sh_rd16(c, item) != QC_ITEM_IDS[i])
                    continue;
                uint32_t last;
                if (i == 0) {
                    if (!node_made) {
                        node_made = true;
                        boss_node = car_select_node();
                    }
                    if (boss_node == 0)
                        return;
                    last = boss_node;
                } else {
                    last = sh_rd32(c, h + CH_FIRST_VALUE + 4 * QC_BRINDLEWICK);
                }
                const uint32_t m = heap_block(store[i], CH_EXTENDED_BYTES);
                if (m == 0)
                    continue;
                g_move(m, h, CH_BYTES);
                sh_wr32(c, m + CH_BYTES, last);
                sh_wr8(c, m + CH_VALUES, CH_CARS_WITH_BOSS);
                sh_wr32(c, item + 4, m);
            }
        }
    }
}

uint32_t qolc_info_tim(uint32_t name)
{
    const ShellContext* c = ctx();
    if (!qol_play_morrowgast() || store[0] == 0 || !extended_object_shown())
        return name;
    for (uint32_t car = 0; car < 15; car++)
        if (sh_rd32(c, QC_INFO_PICTURES + 4 * car) == name) {
            sh_wr8(c, QC_INFO_CAR, uint8_t((sh_rd8(c, store[0] + CH_CURRENT) + 14) % 15));
            if (car == QC_BOSS)
                return sh_rd32(c, QC_INFO_PICTURES + 4 * QC_BRINDLEWICK);
            return name;
        }
    return name;
}

void qolc_level_load(int flag)
{
    level_shrunk = 0;
    level_loading = flag;
    if (flag == 1 && qol_play_morrowgast() && the_game_setup.game_type() == 1 &&
        the_game_setup.level() == 8 && a_player_drives_boss())
        the_game_setup.boss_game() = 1;
}

void qolc_model_loaded(uint32_t container)
{
    const ShellContext* c = ctx();
    if (!level_loading || level_shrunk || !qol_play_morrowgast() || !a_player_drives_boss())
        return;
    const std::string path = g_str(QC_LOADED_PATH, 4096);
    const size_t end = strlen(BOSS_MODEL_END);
    if (path.size() < end || path.compare(path.size() - end, end, BOSS_MODEL_END) != 0)
        return;
    level_shrunk = 1;
    const int32_t d = int32_t(sh_rd32(c, container + 20) - sh_rd32(c, container + 12));
    const uint32_t table = container + uint32_t(d - d % 4);
    const uint32_t n = sh_rd32(c, table);
    for (uint32_t j = 0; j < n && j < QC_LEVEL_NODES; j++) {
        const uint32_t root = sh_rd32(c, table + 4 + 4 * j);
        if (root == 0)
            break;
        const uint8_t count = sh_rd8(c, root + MN_CHILD_COUNT);
        if (sh_rd8(c, root) != 1 || count < 1 || count > GN_MAX_CHILDREN)
            continue;
        const uint32_t node = heap_block(nodes[j], GN_BYTES);
        if (node == 0)
            return;
        group_node(node, root);
        sh_wr8(c, root + MN_CHILD_COUNT, 1);
        sh_wr32(c, root + MN_FIRST_CHILD, node);
    }
}

void qolc_stats_done(uint32_t stats, uint32_t type_id)
{
    const ShellContext* c = ctx();
    if (type_id != QC_BOSS_TYPE_ID || !qol_play_morrowgast() || !a_player_drives_boss())
        return;
    bool found = false;
    for (uint32_t j = 0; j < players() && !found; j++)
        found = sh_call(c, gf::carsys_human_get, j) + HC_STATS == stats;
    if (!found)
        return;
    for (uint32_t at : QC_SCALED_STATS)
        sh_wr16(c, stats + at, uint16_t(int16_t(sh_rd16(c, stats + at)) / 4));
}

void qolc_player_frame(uint32_t car)
{
    const ShellContext* c = ctx();
    if (car != 0 && qol_play_morrowgast() && sh_rd16(c, car + HC_TYPE_ID) == QC_BOSS_TYPE_ID &&
        sh_rd32(c, car + HC_BOSS_WORD) == QC_BOSS_WORD_FROM)
        sh_wr32(c, car + HC_BOSS_WORD, QC_BOSS_WORD_TO);
}

void qolc_ending(int flag)
{
    if (!qol_play_morrowgast())
        return;
    for (uint32_t i = 0; i < 8; i++) {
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
    if (!qol_play_morrowgast() && the_game_setup.player_cars()[0] == QC_BOSS)
        the_game_setup.player_cars()[0] = QC_BRINDLEWICK;
}
