// The shell's binding table: the game flow, its front-end loop and shut-down.
#include "bind/shell_adapter.h"
#include "game/shell/shell_actor.h"
#include "game/shell/shell_carstate.h"
#include "game/shell/shell_events.h"
#include "game/shell/shell_flow.h"
#include "game/shell/shell_registry.h"
#include "game/shell/shell_target.h"

namespace {

using namespace bind::shell;

// Three guest words at the address in guest word I, copied for the call:
// the module reads the copy, not guest memory.
template <int I> struct words3 {
    // Holds the words by value and converts to the pointer the module's parameter expects. The
    // pointer leads into this object, so a module must not keep it after the call.
    struct copy {
        uint32_t w[3];
        operator const uint32_t*() const { return w; }
    };
    static copy get(const uint32_t* w, int n)
    {
        const uint32_t a = rt_arg(w, n, I);
        // Reads all three words before the module runs: an address of 0x1000 gives those at
        // 0x1000, 0x1004 and 0x1008. If the module changes those guest words during the call, its
        // copy keeps the old values.
        return {{g_rd32(a), g_rd32(a + 4), g_rd32(a + 8)}};
    }
};

// Sets only the math_first option and leaves the rest of the form at its defaults. The actor
// spawn, actor hit and the timed, level and player event initialisers use it.
constexpr form math_first = {.math_first = true};

// Each constant here is a host function pointer built by adapt from the target, its calling form
// and one converter per parameter. The converters stand in parameter order, and the number in each
// is the position of the guest word it reads. When a target gains, loses or reorders parameters,
// this list must change with it, because the game's side of the call stays fixed.
constexpr rt_host_fn b_reg_set_step = adapt<sh_registry_set_step, form{}, w32<0>, w32<1>, w32<2>>;
constexpr rt_host_fn b_reg_choice_register = adapt<sh_registry_choice_register, form{}, w32<0>, w32<1>>;
constexpr rt_host_fn b_reg_choice_state = adapt<sh_registry_choice_state, form{}, w32<0>, w32<1>>;
constexpr rt_host_fn b_reg_scene_choice_add = adapt<sh_registry_scene_choice_add, form{}, w32<0>>;
constexpr rt_host_fn b_reg_pickup_add = adapt<sh_registry_pickup_add, form{}, w32<0>, w32<1>>;
constexpr rt_host_fn b_registries_reset = adapt<sh_registries_reset, form{}>;
constexpr rt_host_fn b_reg_set_car_template = adapt<sh_registry_set_car_template, form{}, w32<0>>;
constexpr rt_host_fn b_car_choice_build = adapt<sh_car_choice_build, form{}, w32<0>, w32<1>>;
constexpr rt_host_fn b_target_object = adapt<sh_target_object, form{}, w32<0>>;
constexpr rt_host_fn b_target_pool_reset = adapt<sh_target_pool_reset, form{}>;
// The third guest word is an address here, not a value. The module receives a pointer to three
// copied words.
constexpr rt_host_fn b_target_register = adapt<sh_target_register, form{}, w32<0>, w32<1>, words3<2>>;
constexpr rt_host_fn b_target_pool = adapt<sh_target_pool, form{}>;
// This form goes beyond the defaults: it gives a frame size, passes the frame to the target as an
// argument, and selects the low8 result. The size must cover what the target uses of the frame.
constexpr rt_host_fn b_target_damage =
    adapt<sh5_target_damage, form{TG_DEBRIS_FRAME, frame_at::argument, result::low8}, w32<0>, w32<1>, w32<2>>;
constexpr rt_host_fn b_target_actors_reset = adapt<sh_target_actors_reset, form{}>;
// The second word goes through i16 while its neighbours go through w32. Widening it would let
// upper bits of the game's word reach the module.
constexpr rt_host_fn b_target_actor_spawn = adapt<sh_target_actor_spawn, math_first, w32<0>, i16<1>, w32<2>>;
constexpr rt_host_fn b_target_actor_place = adapt<sh2_target_actor_place, form{}, w32<0>>;
// No game words are read, yet the target still has a parameter: the frame supplied through
// frame_at::argument.
constexpr rt_host_fn b_target_actors_update = adapt<sh4_target_actors_update, form{TA_FRAME, frame_at::argument}>;
constexpr rt_host_fn b_target_actor_hit = adapt<sh_target_actor_hit, math_first, w32<0>, w32<1>>;
constexpr rt_host_fn b_target_timed_event_init = adapt<sh_target_timed_event_init, math_first, w32<0>>;
constexpr rt_host_fn b_event_destroyed_fx = adapt<sh2_event_destroyed_fx, form{}>;
constexpr rt_host_fn b_target_level_event_init = adapt<sh_target_level_event_init, math_first>;
// The one entry in this table that uses frame_at::slot47. Its target takes no frame argument,
// unlike the entries with frame_at::argument, so the two placements cannot be swapped without
// changing the target.
constexpr rt_host_fn b_event_special = adapt<sh2_event_special_fx, form{4096, frame_at::slot47}>;
constexpr rt_host_fn b_target_player_event_init = adapt<sh_target_player_event_init, math_first, w32<0>, w32<1>>;
constexpr rt_host_fn b_target_event_nop = adapt<sh_target_event_nop, form{}>;
constexpr rt_host_fn b_target_player_events = adapt<sh2_target_player_events, form{}>;
// Word 1 is the address of a position that is copied before the call, as for word 2 of the target
// registration.
constexpr rt_host_fn b_target_track_pos = adapt<sh_target_track_pos, form{}, w32<0>, words3<1>>;
constexpr rt_host_fn b_players_reset = adapt<sh_players_reset, form{}>;
// The plain reset above takes no words. This variant reads one, through u8.
constexpr rt_host_fn b_players_reset_ex = adapt<sh_players_reset_ex, form{}, u8<0>>;
constexpr rt_host_fn b_car_net_state = adapt<sh2_car_net_state, form{}, w32<0>, u8<1>>;
constexpr rt_host_fn b_net_flush = adapt<sh_net_flush, form{}, u8<0>>;
constexpr rt_host_fn b_net_msg_ab = adapt<sh_net_msg_ab, form{}, u8<0>, u8<1>>;
constexpr rt_host_fn b_net_msg_a32 = adapt<sh_net_msg_a32, form{}, u8<0>, w32<1>>;
constexpr rt_host_fn b_net_msg_abc = adapt<sh_net_msg_abc, form{}, u8<0>, u8<1>, u8<2>>;
// The widths differ by field: u8, then u16, then a full word. The other message entries also
// choose a converter for each field, so match them to the target's parameters when adding one.
constexpr rt_host_fn b_net_msg_a16_32 = adapt<sh_net_msg_a16_32, form{}, u8<0>, u16<1>, w32<2>>;
// Three game words plus a frame of CS_APPLY_FRAME handed to the target as an argument.
constexpr rt_host_fn b_net_car_state_apply =
    adapt<sh4_net_car_apply, form{CS_APPLY_FRAME, frame_at::argument}, w32<0>, w32<1>, w32<2>>;
// The game flow entry reads no game words and gets only its frame, sized by SH_FLOW_FRAME.
constexpr rt_host_fn b_game_flow_init = adapt<sh5_game_main, form{SH_FLOW_FRAME, frame_at::argument}>;
constexpr rt_host_fn b_display_init_once = adapt<sh_display_init_once, form{}>;
constexpr rt_host_fn b_shell_loop = adapt<sh2_shell_loop, form{}>;
constexpr rt_host_fn b_render_reset = adapt<sh_render_reset, form{}>;

} // namespace

// Ties each adapter to the guest address it serves. The text is a label that can differ from the
// constant's name: b_shell_loop is listed as "game_flow_loop" and b_render_reset as "renderReset".
// The entries run in ascending address order, which makes a duplicate or misplaced address easy to
// spot, so insert new ones in sequence.
RT_BIND_TABLE(shell)
{
    rt_bind(0x470320, b_reg_set_step, "objRegistrySetStep");
    rt_bind(0x470650, b_reg_choice_register, "objRegistryChoiceRegister");
    rt_bind(0x47068c, b_reg_choice_state, "objRegistryChoiceState");
    rt_bind(0x4706c4, b_reg_scene_choice_add, "objRegistrySceneChoiceAdd");
    rt_bind(0x470770, b_reg_pickup_add, "objRegistryPickupAdd");
    rt_bind(0x4707f8, b_registries_reset, "objRegistriesReset");
    rt_bind(0x470938, b_reg_set_car_template, "objRegistrySetCarTemplate");
    rt_bind(0x470964, b_car_choice_build, "carChoiceBuild");
    rt_bind(0x470b14, b_target_object, "targetGetLevelObject");
    rt_bind(0x470b20, b_target_pool_reset, "targetPoolReset");
    rt_bind(0x470bc0, b_target_register, "targetRegister");
    rt_bind(0x470d08, b_target_pool, "targetPoolGet");
    rt_bind(0x470d3c, b_target_damage, "targetDamage");
    rt_bind(0x47129c, b_target_actors_reset, "targetActorsReset");
    rt_bind(0x4712c8, b_target_actor_spawn, "targetActorSpawn");
    rt_bind(0x4713f0, b_target_actor_place, "targetActorPlace");
    rt_bind(0x471b14, b_target_actors_update, "targetActorsUpdate");
    rt_bind(0x4723bc, b_target_actor_hit, "targetActorHit");
    rt_bind(0x4724c4, b_target_timed_event_init, "targetTimedEventInit");
    rt_bind(0x47259c, b_event_destroyed_fx, "event_vehicle_destroyed_fx");
    rt_bind(0x47274c, b_target_level_event_init, "targetLevelEventInit");
    rt_bind(0x4727a8, b_event_special, "event_special");
    rt_bind(0x472a14, b_target_player_event_init, "targetPlayerEventInit");
    rt_bind(0x472b70, b_target_event_nop, "targetEventNop");
    rt_bind(0x472b74, b_target_player_events, "targetPlayerEventsUpdate");
    rt_bind(0x472e50, b_target_track_pos, "targetSetTrackVehiclePos");
    rt_bind(0x473160, b_players_reset, "playersReset");
    rt_bind(0x473168, b_players_reset_ex, "playersResetEx");
    rt_bind(0x473254, b_car_net_state, "car_net_state_snapshot");
    rt_bind(0x473534, b_net_flush, "netFlush");
    rt_bind(0x473568, b_net_msg_ab, "netMsgAB");
    rt_bind(0x4735b4, b_net_msg_a32, "netMsgA32");
    rt_bind(0x4735fc, b_net_msg_abc, "netMsgABC");
    rt_bind(0x473650, b_net_msg_a16_32, "netMsgA16_32");
    rt_bind(0x473714, b_net_car_state_apply, "net_car_state_apply");
    rt_bind(0x477124, b_game_flow_init, "game_flow_init");
    rt_bind(0x4775a8, b_display_init_once, "displayInitOnce");
    rt_bind(0x485338, b_shell_loop, "game_flow_loop");
    rt_bind(0x485398, b_render_reset, "renderReset");
}
