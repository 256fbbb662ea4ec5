#include "game/platform/network_session.h"

#include "game/engine/calls.h"
#include "host/runtime/game_functions.h"

#include <string>

namespace {

// The names of the three kinds of provider the game looks for, in this order.
constexpr uint32_t T_KIND_1 = 0x4e35d0, T_KIND_2 = 0x4e35d6, T_KIND_4 = 0x4e35da;
constexpr uint32_t T_MUTEX[3] = {0x4e3550, 0x4e355d, 0x4e356e};
constexpr uint32_t T_WORKER_TEXT[3] = {0x4e357e, 0x4e357f, 0x4e3580};
// The probe's scratch: an error record, then the DirectPlay interface word.
constexpr uint32_t PROBE_DPLAY = 0x84;

void zero(uint32_t object, std::initializer_list<uint32_t> fields)
{
    for (uint32_t at : fields)
        g_wr32(object + at, 0);
}

uint32_t make(const rt_callbacks* cb, uint32_t size, uint32_t (*ctor)(const rt_callbacks*, uint32_t, uint32_t),
              uint32_t guid)
{
    const uint32_t block = en_call(cb, gf::mem_alloc, size);
    return block ? ctor(cb, block, guid) : 0;
}

uint32_t list_ctor(const rt_callbacks* cb, uint32_t l, uint32_t) { return provider_list_init(cb, l); }
uint32_t players_ctor(const rt_callbacks* cb, uint32_t p, uint32_t) { return player_list_ctor(cb, p); }

} // namespace

uint32_t net_session_ctor(const rt_callbacks* cb, uint32_t s, uint32_t guid)
{
    g_wr32(s + NS_DPLAY3, 0);
    g_wr32(s + 0x04, 0);
    g_wr32(s + NS_GUID, guid);
    g_wr32(s + NS_PROVIDERS, make(cb, NS_SIZE_PROVIDERS, list_ctor, 0));
    g_wr32(s + NS_WORKER, make(cb, NS_SIZE_WORKER, net_worker_ctor, g_rd32(s + NS_GUID)));
    g_wr32(s + NS_PLAYERS, make(cb, NS_SIZE_PLAYERS, players_ctor, 0));
    g_wr32(s + 0x38, 0);
    const uint32_t n = provider_list_free(cb, g_rd32(s + NS_PROVIDERS));
    zero(s, {NS_HOSTING, 0x14, NS_NETWORK, NS_GAME_TYPE, NS_OPEN});
    g_wr32(s + NS_PROVIDER_COUNT, n);
    return s;
}

uint32_t net_worker_ctor(const rt_callbacks* cb, uint32_t w, uint32_t guid)
{
    zero(w, {0x00, 0x1e0, 0x1e4, 0x1e8, 0x1ec, 0x214, 0x218, 0x21c, 0x220, 0x1f0});
    g_wr32(w + 0x04, guid);
    g_wr32(w + 0x1f4, en_win(cb, "CreateMutexA", {0, 0, T_MUTEX[0]}));
    g_wr32(w + 0x1f8, en_win(cb, "CreateMutexA", {0, 0, T_MUTEX[1]}));
    const uint32_t third = en_win(cb, "CreateMutexA", {0, 0, T_MUTEX[2]});
    g_wr32(w + 0x200, 0);
    g_wr32(w + 0x20c, 1);
    g_wr32(w + 0x58, 0);
    g_wr32(w + 0x1fc, third);
    g_wr32(w + 0x1dc, 0);
    g_wr32(w + 0x210, 1);
    for (uint32_t i = 0; i < 3; i++)
        en_win(cb, "lstrcpyA", {w + 0x5c + 0x80 * i, T_WORKER_TEXT[i]});
    g_wr32(w + 0x254, 0);
    g_wr32(w + 0x258, 0);
    en_win(cb, "WaitForSingleObject", {g_rd32(w + 0x1f8), 0xffffffff});
    g_wr32(w + 0x208, 0);
    en_win(cb, "ReleaseMutex", {g_rd32(w + 0x1f8)});
    return w;
}

uint32_t player_list_ctor(const rt_callbacks* cb, uint32_t p)
{
    g_wr32(p + 0x28, 0);
    g_wr32(p + 0x2c, 1);
    g_wr32(p + 0x00, 0);
    g_wr32(p + 0x24, 0);
    g_wr32(p + 0x04, p + NPL_FIRST_NODE);
    for (uint32_t i = 2; i <= NPL_NODES; i++)
        g_wr32(p + 4 * i, en_call(cb, gf::mem_alloc, NPL_NODE_SIZE));
    return p;
}

uint32_t provider_list_init(const rt_callbacks*, uint32_t l)
{
    zero(l, {0x0c, SPL_KINDS});
    for (uint32_t at : {SPL_INDEX_2, SPL_INDEX_4, SPL_INDEX_1})
        g_wr32(l + at, 0xffffffff);
    zero(l, {SPL_FIRST, SPL_CURSOR, SPL_LAST, SPL_COUNT});
    return l;
}

uint32_t provider_list_free(const rt_callbacks* cb, uint32_t l)
{
    // A list whose allocation failed stays empty rather than being built at address 0.
    if (!l)
        return 0;
    for (uint32_t node = g_rd32(l + SPL_FIRST); node;) {
        const uint32_t next = g_rd32(node + SPN_NEXT);
        en_call(cb, gf::object_delete, node);
        node = next;
    }
    g_wr32(l + SPL_FIRST, 0);
    g_wr32(l + SPL_LAST, 0);
    en_call(cb, gf::thunk_dp_enumerate, PF_NET_ENUM_CALLBACK, l);
    provider_list_probe(cb, l);
    return g_rd32(l + SPL_COUNT);
}

uint32_t provider_list_add(const rt_callbacks* cb, uint32_t l)
{
    if (int32_t(g_rd32(l + SPL_COUNT)) >= int32_t(SPL_MAX))
        return 0;
    const uint32_t n = en_call(cb, gf::mem_alloc, SPN_SIZE);
    if (!n)
        return 0;
    if (g_rd32(l + SPL_FIRST) == 0) {
        g_wr32(l + SPL_FIRST, n);
        g_wr32(n + SPN_NEXT, 0);
        g_wr32(l + SPL_LAST, n);
        g_wr32(l + SPL_CURSOR, n);
        g_wr32(l + SPL_COUNT, 0);
    } else {
        g_wr32(g_rd32(l + SPL_LAST) + SPN_NEXT, n);
        g_wr32(l + SPL_LAST, n);
        g_wr32(n + SPN_NEXT, 0);
    }
    g_wr32(l + SPL_COUNT, g_rd32(l + SPL_COUNT) + 1);
    return n;
}

uint32_t provider_enum_callback(const rt_callbacks* cb, uint32_t guid, uint32_t name, uint32_t major, uint32_t minor,
                      uint32_t l)
{
    const uint32_t n = provider_list_add(cb, l);
    if (!n)
        return 0;
    // The name comes from DirectPlay: cut to the node's room.
    g_strput(n + SPN_NAME, g_str(name, SPN_NAME_ROOM - 1).c_str(), SPN_NAME_ROOM);
    g_wr32(n + SPN_USABLE, 0);
    g_wr32(n + SPN_GUID, guid);
    g_wr32(n + SPN_MAJOR, major);
    g_wr32(n + SPN_MINOR, minor);
    const uint32_t count = g_rd32(l + SPL_COUNT);
    g_wr32(n + SPN_ORDINAL, count);
    const struct {
        uint32_t text, bit, index;
    } kinds[] = {{T_KIND_1, 1, SPL_INDEX_1}, {T_KIND_2, 2, SPL_INDEX_2}, {T_KIND_4, 4, SPL_INDEX_4}};
    for (const auto& k : kinds)
        if (en_call(cb, gf::strstr, n + SPN_NAME, k.text)) {
            g_wr32(l + k.index, count - 1);
            g_wr32(l + SPL_KINDS, g_rd32(l + SPL_KINDS) | k.bit);
            break;
        }
    return 1;
}

uint32_t provider_list_probe(const rt_callbacks* cb, uint32_t l)
{
    const uint32_t f = cb->frame, dplay = f + PROBE_DPLAY;
    g_wr32(dplay, 0);
    en_call(cb, gf::error_record_init, f);
    const int32_t count = int32_t(g_rd32(l + SPL_COUNT));
    if (g_rd32(l + SPL_KINDS) != 0 && count > 0) {
        uint32_t node = g_rd32(l + SPL_FIRST);
        for (int32_t i = 0; i < count; i++) {
            if (!node)
                continue;
            const uint32_t r = en_call(cb, gf::thunk_dp_create, g_rd32(node + SPN_GUID), dplay, 0);
            if (r != 0)
                en_call(cb, gf::dperr_name, f, r);
            g_wr32(node + SPN_USABLE, r == 0 ? 1 : 0);
            if (const uint32_t dp = g_rd32(dplay)) {
                en_call(cb, gf::IUnknown_slot_0x10__by_object_, dp);
                en_call(cb, gf::IUnknown__Release, dp);
                g_wr32(dplay, 0);
            }
            node = g_rd32(node + SPN_NEXT);
        }
    }
    en_call(cb, gf::error_done, f);
    return 0;
}
