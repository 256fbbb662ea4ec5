/*
 * Sets up and takes down the DirectPlay side of the network session object; the functions named
 * for sound work on that object too. dsound_create replaces the DirectPlay objects the session
 * holds with new ones for a provider. free_session_sound and dsound_buffer_release both leave the
 * session, but only the first also releases the DirectPlay objects. An interface or list word of 0
 * means there is nothing to free.
 */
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

void free_joined(const rt_callbacks* cb, game_net_session s)
{
    if (const uint32_t list = s.joined()) {
        free_through(cb, gf::list_free_all, list);
        s.joined() = 0;
    }
}

// Zeroing the word after the release keeps a later call from releasing the same object twice.
void release_word(const rt_callbacks* cb, const guest::ref<uint32_t>& word)
{
    if (const uint32_t object = word) {
        en_method(cb, object, DP_RELEASE);
        word = 0;
    }
}

// Destroys the game's own player and closes the session.
void leave(const rt_callbacks* cb, game_net_session s, uint32_t dp)
{
    // The player has to go while the session is still open, so this comes before Close. The
    // session must hold a player record here, since the local player's id is read from it.
    en_method(cb, dp, DP_DESTROY_PLAYER, {net_player_list{s.players()}.local().id()});
    en_method(cb, dp, DP_CLOSE);
}

} // namespace

uint32_t dsound_create(const rt_callbacks* cb, uint32_t session, uint32_t provider)
{
    const game_net_session s{session};
    const uint32_t record = cb->frame;
    en_call(cb, gf::error_record_init, record);
    if (s.dplay3())
        en_call(cb, gf::session_close, session);
    uint32_t r = 0xffffffff;
    if (provider && s.provider_count() >= 1) {
        // DirectPlayCreate writes its new object over this word, so the old one is released first.
        release_word(cb, s.dplay());
        // DirectPlayCreate takes the provider record's first word.
        if (en_call(cb, gf::directplay_create, guest::ref<uint32_t>{provider}.get(), s.dplay().address(), 0) == 0) {
            if (const uint32_t dp = s.dplay())
                en_method(cb, dp, DP_QUERY_INTERFACE, {EN_IID_DIRECTPLAY3A, s.dplay3().address()});
            s.network() = 1;
            r = 0;
        }
    }
    en_call(cb, gf::error_done, record, 0);
    return r;
}

uint32_t free_session_sound(const rt_callbacks* cb, uint32_t session)
{
    const game_net_session s{session};
    const uint32_t dp = s.dplay3();
    if (!dp)
        return 0;
    leave(cb, s, dp);
    release_word(cb, s.dplay3());
    s.network() = 0;
    s.session_open() = 0;
    free_joined(cb, s);
    release_word(cb, s.dplay());
    return 0;
}

uint32_t dsound_buffer_release(const rt_callbacks* cb, uint32_t session)
{
    const game_net_session s{session};
    const uint32_t dp = s.dplay3();
    if (!dp)
        return 0;
    leave(cb, s, dp);
    s.session_open() = 0;
    free_joined(cb, s);
    return 0;
}

uint32_t sound_object_free(const rt_callbacks* cb, uint32_t session)
{
    const game_net_session s{session};
    if (const uint32_t list = s.joined())
        free_through(cb, gf::list_free_all, list);
    if (const uint32_t slots = s.player_slots())
        free_through(cb, gf::node_list_free, slots);
    // The browser's thread calls the IDirectPlay3A object, so it is stopped here before that
    // object is closed and released below.
    if (const uint32_t worker = s.worker())
        free_through(cb, gf::net_session_destroy, worker);
    if (const uint32_t players = s.players())
        free_through(cb, gf::obj_free_slots, players);
    if (const uint32_t dp = s.dplay3()) {
        en_method(cb, dp, DP_CLOSE);
        release_word(cb, s.dplay3());
    }
    // Outside the test, because this object can exist without an IDirectPlay3A one.
    release_word(cb, s.dplay());
    return session;
}
