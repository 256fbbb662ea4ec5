#include "game/engine/session.h"

#include "game/engine/calls.h"
#include "game/engine/player_lists.h"
#include "host/runtime/game_functions.h"

namespace {

// Frees a block through the list function that empties it, then the block
// that function returns.
template <class F>
void free_through(const rt_callbacks* cb, F fn, uint32_t block)
{
    en_call(cb, gf::object_delete, en_call(cb, fn, block, 0));
}

void free_joined(const rt_callbacks* cb, uint32_t s)
{
    if (const uint32_t list = g_rd32(s + NS_JOINED)) {
        free_through(cb, gf::list_free_all, list);
        g_wr32(s + NS_JOINED, 0);
    }
}

void release_word(const rt_callbacks* cb, uint32_t at)
{
    if (const uint32_t object = g_rd32(at)) {
        en_method(cb, object, DP_RELEASE);
        g_wr32(at, 0);
    }
}

// Destroys the game's own player and closes the session.
void leave(const rt_callbacks* cb, uint32_t s, uint32_t dp)
{
    en_method(cb, dp, DP_DESTROY_PLAYER, {g_rd32(g_rd32(s + NS_PLAYERS) + NPL_LOCAL)});
    en_method(cb, dp, DP_CLOSE);
}

} // namespace

uint32_t dsound_create(const rt_callbacks* cb, uint32_t s, uint32_t provider)
{
    const uint32_t record = cb->frame;
    en_call(cb, gf::error_record_init, record);
    if (g_rd32(s + NS_DPLAY3))
        en_call(cb, gf::session_close, s);
    uint32_t r = 0xffffffff;
    if (provider && int32_t(g_rd32(s + NS_PROVIDER_COUNT)) >= 1) {
        release_word(cb, s + NS_DPLAY);
        if (en_call(cb, gf::directplay_create, g_rd32(provider), s + NS_DPLAY, 0) == 0) {
            if (const uint32_t dp = g_rd32(s + NS_DPLAY))
                en_method(cb, dp, DP_QUERY_INTERFACE, {EN_IID_DIRECTPLAY3A, s + NS_DPLAY3});
            g_wr32(s + NS_NETWORK, 1);
            r = 0;
        }
    }
    en_call(cb, gf::error_done, record, 0);
    return r;
}

uint32_t free_session_sound(const rt_callbacks* cb, uint32_t s)
{
    const uint32_t dp = g_rd32(s + NS_DPLAY3);
    if (!dp)
        return 0;
    leave(cb, s, dp);
    release_word(cb, s + NS_DPLAY3);
    g_wr32(s + NS_NETWORK, 0);
    g_wr32(s + NS_OPEN, 0);
    free_joined(cb, s);
    release_word(cb, s + NS_DPLAY);
    return 0;
}

uint32_t dsound_buffer_release(const rt_callbacks* cb, uint32_t s)
{
    const uint32_t dp = g_rd32(s + NS_DPLAY3);
    if (!dp)
        return 0;
    leave(cb, s, dp);
    g_wr32(s + NS_OPEN, 0);
    free_joined(cb, s);
    return 0;
}

uint32_t sound_object_free(const rt_callbacks* cb, uint32_t s)
{
    if (const uint32_t list = g_rd32(s + NS_JOINED))
        free_through(cb, gf::list_free_all, list);
    if (const uint32_t slots = g_rd32(s + NS_PROVIDERS))
        free_through(cb, gf::node_list_free, slots);
    if (const uint32_t worker = g_rd32(s + NS_WORKER))
        free_through(cb, gf::net_session_destroy, worker);
    if (const uint32_t players = g_rd32(s + NS_PLAYERS))
        free_through(cb, gf::obj_free_slots, players);
    if (const uint32_t dp = g_rd32(s + NS_DPLAY3)) {
        en_method(cb, dp, DP_CLOSE);
        release_word(cb, s + NS_DPLAY3);
    }
    release_word(cb, s + NS_DPLAY);
    return s;
}
