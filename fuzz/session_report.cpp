// Session reports as other machines send them (instance, player counts, user
// words and a name of any bytes and length, up to one that runs into the end
// of guest memory unterminated), fed to the session browser's enumeration
// callback between sweeps of the sessions marked gone: the list stays linked
// with its last word on its last node, and every node's name stays in its field.
#include "game/engine/session.h"
#include "game/engine/session_browser.h"
#include "host/runtime/guest_mem.h"

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <vector>

namespace {

constexpr uint32_t WORKER = 0x200000, DESC = 0x201000, NAME = 0x202000, FRAME = 0x210000, NODES = 0x300000;
constexpr uint32_t NODE_COUNT = 12;
constexpr uint32_t F_NEW = 0x4a8f48, F_DELETE = 0x4aa39c, F_RECT6_RESET = 0x4979fc, F_LIST_FREE_ALL = 0x497a28;

std::vector<uint32_t> free_nodes;

// The game's operator new and delete over a few node-sized blocks, so that
// a full heap is reached too; the pipeline's list helpers on empty lists.
uint64_t calls(void*, uint32_t address, const uint32_t* w, int n)
{
    const uint32_t a = n > 0 ? w[0] : 0;
    switch (address) {
    case F_NEW:
        if (free_nodes.empty())
            return 0;
        {
            const uint32_t block = free_nodes.back();
            free_nodes.pop_back();
            g_fill(block, 0xcd, session_node::size);
            return block;
        }
    case F_DELETE:
        if (a < NODES || a >= NODES + NODE_COUNT * session_node::size || (a - NODES) % session_node::size)
            abort();
        free_nodes.push_back(a);
        return 0;
    case F_RECT6_RESET:
        for (uint32_t i = 0; i < 6; i++)
            g_wr32(a + 4 * i, i == 5);
        return a;
    case F_LIST_FREE_ALL:
        return a;
    default:
        return 0;
    }
}

void check_list()
{
    uint32_t last = 0, steps = 0;
    for (uint32_t n = game_net_worker{WORKER}.first(); n; n = session_node{n}.next()) {
        const auto name = session_node{n}.name();
        if (++steps > NODE_COUNT || g_strnlen(name.address(), name.size()) >= name.size())
            abort();
        last = n;
    }
    if (game_net_worker{WORKER}.last() != last)
        abort();
}

} // namespace

// Input: steps of one byte each. Below 0xc0: a report of instance (byte & 7),
// timed out when bit 6 is set, followed by two bytes of name length, two of
// player counts and the name's bytes; when bit 3 is set the name ends at the
// end of guest memory without a terminator. From 0xc0: the nodes at the
// positions of the low six bits are marked gone and the list is swept.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static bool ready = [] { return rt_mem_reserve() == 0; }();
    if (!ready)
        abort();
    free_nodes.clear();
    for (uint32_t i = 0; i < NODE_COUNT; i++)
        free_nodes.push_back(guest::element<session_node>(NODES, int32_t(i)).address());
    g_fill(WORKER, 0, game_net_worker::size);
    const rt_callbacks cb = {rt_mem_cb, calls, nullptr, FRAME};
    size_t at = 0;
    while (at < size) {
        const uint8_t op = data[at++];
        if (op >= 0xc0) {
            uint32_t i = 0;
            for (uint32_t n = game_net_worker{WORKER}.first(); n; n = session_node{n}.next(), i++)
                if (i < 6 && (op >> i & 1))
                    session_node{n}.stale() = 1;
            purge_player_list(&cb, WORKER);
            check_list();
            continue;
        }
        if (size - at < 4)
            break;
        const uint32_t length = (uint32_t(data[at]) | uint32_t(data[at + 1]) << 8) % 1200;
        const dp_session_desc desc{DESC};
        g_fill(DESC, 0, dp_session_desc::size);
        guest::ref<uint32_t>(desc.guid_instance().address()) = op & 7;
        desc.max_players() = data[at + 2];
        desc.current_players() = data[at + 3];
        at += 4;
        const uint32_t take = uint32_t(std::min<size_t>(length, size - at));
        const uint32_t name = (op & 8) ? GUEST_SIZE - take : NAME;
        g_write(name, data + at, take);
        if (!(op & 8))
            g_wr8(name + take, 0);
        at += take;
        desc.session_name() = name;
        enum_sessions_cb(&cb, DESC, 0, (op >> 6) & 1, WORKER);
        check_list();
    }
    return 0;
}
