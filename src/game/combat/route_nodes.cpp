/*
 * Fills an arena's route graph and start table in guest memory. cb_pts_load takes the counts and
 * starts from a built-in row, reads the nodes through the caller's callbacks into a scratch
 * buffer, copies them over and then drops links that lead outside the arena. The other two entry
 * points touch only the start table: one refills it, the other just frees the starts already
 * taken.
 */
#include "game/combat/route_nodes.h"

#include "game/terrain/route_node.h"
#include "host/runtime/guest_mem.h"
#include "host/runtime/game_files.h"

#include <algorithm>
#include <string>

// The arena index selects the row, so the order matters. The starts are node indices below the
// row's node count, and no count exceeds the 140 nodes that PTS_NODES_BYTES holds.
const pts_preset PTS_PRESET[PTS_PRESETS] = {
    {"TERRAIN\\FWY.PTS", 79, 10, {6, 10, 15, 21, 24, 28, 39, 50, 55, 64}},
    {"TERRAIN\\DISH.PTS", 33, 10, {5, 6, 7, 12, 17, 19, 21, 23, 25, 27}},
    {"TERRAIN\\ICE.PTS", 79, 15, {65, 63, 61, 59, 57, 54, 52, 51, 49, 40, 36, 31, 19, 14, 8}},
    {"TERRAIN\\LAVA.PTS", 94, 11, {2, 4, 6, 9, 11, 14, 37, 44, 55, 57, 82}},
    {"TERRAIN\\PARIS.PTS", 118, 11, {0, 13, 15, 31, 36, 44, 58, 62, 72, 91, 96}},
    {"TERRAIN\\HKONG.PTS", 140, 14, {2, 4, 9, 11, 14, 20, 22, 28, 36, 49, 53, 13, 23, 48}},
    {"TERRAIN\\ROOF.PTS", 101, 10, {1, 17, 27, 37, 45, 55, 63, 67, 72, 78}},
    {"TERRAIN\\DEN.PTS", 58, 15, {0, 2, 13, 15, 17, 19, 21, 25, 27, 30, 34, 43, 45, 46, 47}},
    {"TERRAIN\\SWAMP.PTS", 8, 8, {0, 1, 2, 3, 4, 5, 6, 7}},
    {"TERRAIN\\CYB.PTS", 10, 10, {0, 1, 2, 3, 4, 5, 6, 7, 8, 9}},
    {"TERRAIN\\SROOF.PTS", 9, 9, {0, 1, 2, 3, 4, 5, 6, 7, 8}},
};

namespace {

// Entries past the count keep what an earlier arena left there.
void clear_taken(spawn_table_record spawn)
{
    for (size_t k = 0; k < spawn.taken().size(); k++)
        spawn.taken()[k] = 0;
}

void fill_starts(const pts_preset& row, spawn_table_record spawn)
{
    clear_taken(spawn);
    spawn.count() = int8_t(row.start_count);
    for (size_t k = 0; k < row.start_count; k++)
        spawn.nodes()[k] = row.starts[k];
}

// At most four links, each to a node of the arena; the rest dropped, the
// others kept in their order with their speed classes.
void sanitise_links(uint32_t nodes, int32_t node_count)
{
    // Runs over the whole table, not just the arena's nodes; the zero-filled ones have no links
    // and stay that way.
    for (int32_t n = 0; n < route_node_record::count; n++) {
        const route_node_record node = guest::element<route_node_record>(nodes, n);
        const int32_t count = std::clamp<int32_t>(node.link_count(), 0, 4);
        size_t kept = 0;
        for (size_t k = 0; k < size_t(count); k++) {
            // With 33 nodes, links {5, 40, -1, 12} become {5, 12} and the count 2. Compacting in
            // place works because kept never runs ahead of k.
            const int16_t link = node.links()[k];
            if (link < 0 || link >= node_count)
                continue;
            const int8_t speed = node.link_speeds()[k];
            node.links()[kept] = link;
            node.link_speeds()[kept] = speed;
            kept++;
        }
        node.link_count() = int8_t(kept);
    }
}

} // namespace

int32_t cb_pts_load(int32_t index, const pts_load_ctx* ctx)
{
    // The unsigned compare also rejects negative indices, and it comes before the first write, so
    // a bad index changes nothing. It is the only case that returns -1.
    if (uint32_t(index) >= uint32_t(PTS_PRESETS))
        return -1;
    const pts_preset& row = PTS_PRESET[index];
    guest::ref<int32_t>{ctx->node_count} = row.node_count;
    fill_starts(row, spawn_table_record(ctx->spawn));
    char path[300] = "";
    if (ctx->build)
        ctx->build(ctx->user, path, row.file, 2);
    path[sizeof path - 1] = 0;
    uint32_t got = 0;
    if (ctx->scratch && ctx->load)
        got = ctx->load(ctx->user, ctx->scratch, path);
    // What was read, and zeros for the rest: never an earlier file's bytes.
    const uint32_t copied = std::min(got, PTS_NODES_BYTES);
    // A file of 3000 bytes gives 3000 copied and 360 zeroed; a longer one is cut at 3360. Without
    // a scratch buffer or loader got stays 0 and the whole table is zeroed.
    g_move(ctx->nodes, ctx->scratch, copied);
    g_fill(ctx->nodes + copied, 0, PTS_NODES_BYTES - copied);
    if (copied < PTS_NODES_BYTES)
        rt_file_unread(path, ("it holds " + std::to_string(copied) + " of its " + std::to_string(PTS_NODES_BYTES) +
                              " bytes of route nodes").c_str());
    sanitise_links(ctx->nodes, row.node_count);
    return 0;
}

int32_t cb_pts_sections_setup(int32_t index, const pts_load_ctx* ctx)
{
    if (uint32_t(index) >= uint32_t(PTS_PRESETS))
        return -1;
    fill_starts(PTS_PRESET[index], spawn_table_record(ctx->spawn));
    return 0;
}

void cb_pts_used_clear(const pts_load_ctx* ctx)
{
    clear_taken(spawn_table_record(ctx->spawn));
}
