// The game's network players and slots, the car claims' queries and resets,
// the per-player flags, the screens' state words and the current
// synchronisation point.
#include "bind/adapter.h"
#include "game/net/messages.h"
#include "game/net/players.h"

namespace {

// Binds the player, slot and session functions along with the small OK and cancel handlers of
// several screens. No logic lives here: row builds the adapter for the function given as its
// template argument and registers it under an address and a name.
template <auto F> void row(uint32_t address, const char* name)
{
    // engine_arity gives the count for this very function, which keeps the registered count in
    // step with the adapter made by bind::gen.
    rt_bind(address, bind::gen<F>, name, int(bind::engine_arity(F)));
}

} // namespace

RT_BIND_TABLE(match_session)
{
    row<input_screen_cancel>(0x4618f8, "screen_4618f8");
    row<key_dialog_ok>(0x461f6c, "screen_461f6c");
    row<key_dialog_cancel>(0x461f84, "screen_461f84");
    row<obj_call_c8>(0x462d80, "obj_call_c8");
    row<const_2>(0x462fe0, "const_2");
    row<session_bind_ids>(0x463268, "session_bind_ids");
    row<net_reset>(0x46329c, "net_reset");
    row<net_is_multiplayer>(0x4632b0, "net_is_multiplayer");
    row<session_player_count>(0x4632c8, "session_player_count");
    // The registered name is a separate string and need not match the function: net_hosting is
    // listed as net_flag_0c, so a search for one will not find the other.
    row<net_hosting>(0x4632d4, "net_flag_0c");
    row<session_player_name>(0x4632e0, "session_call_498634");
    row<session_set_current>(0x463514, "session_set_current");
    row<session_player_bytes>(0x463bdc, "session_player_bytes");
    row<session_slot_value>(0x463c9c, "session_slot_value");
    row<session_slots_reset>(0x463cc8, "session_slots_reset");
    row<player_slot>(0x464cdc, "player_slot");
    row<player_name_slot>(0x464cf0, "player_name_slot");
    row<session_renumber>(0x464d68, "session_renumber");
    row<net_flags_reset>(0x464dcc, "flags_50f8e0_reset");
    row<player_id_by_slot>(0x464e84, "player_id_by_slot");
    row<session_copy_names>(0x464ef4, "session_copy_names");
    row<net_flags_clear>(0x464ff8, "flags_50f8e8_clear");
    row<connection_screen_cancel>(0x465cbc, "screen_465cbc");
    row<lobby_removed>(0x4671c8, "screen_4671c8");
    row<lobby_start>(0x467224, "screen_467224");
    row<host_screen_cancel>(0x4684c0, "screen_4684c0");
    row<host_screen_ok>(0x4684d8, "screen_4684d8");
    row<join_screen_ok>(0x469a60, "screen_469a60");
    row<join_screen_cancel>(0x469a74, "screen_469a74");
}
