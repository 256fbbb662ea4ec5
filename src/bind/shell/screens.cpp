// The shell's binding table: the game flow, its front-end loop and shut-down,
// the game set-up block with its name tables, the sound manager, the menu
// commands of the front-end Scenes, the title screen, the single-player menu,
// the level loader, the session run and the single arena's result page, the
// level, car and opponent selects, and the services of a round: the
// level-object registries, targets and their actors, level events and the
// car-state packet.
#include "bind/adapter.h"
#include "bind/shell_adapter.h"
#include "game/shell/attract_demo.h"
#include "game/shell/audio_volumes.h"
#include "game/shell/car_select.h"
#include "game/shell/car_state_packet.h"
#include "game/shell/game_flow.h"
#include "game/shell/game_setup.h"
#include "game/shell/hooks.h"
#include "game/shell/level_events.h"
#include "game/shell/level_loader.h"
#include "game/shell/level_select.h"
#include "game/shell/match_screens.h"
#include "game/shell/menu_commands.h"
#include "game/shell/network_car_wait.h"
#include "game/shell/object_registries.h"
#include "game/shell/opponent_select.h"
#include "game/shell/results.h"
#include "game/shell/session.h"
#include "game/shell/single_player_menu.h"
#include "game/shell/small_screens.h"
#include "game/shell/sound_manager.h"
#include "game/shell/target_actors.h"
#include "game/shell/target_pool.h"
#include "game/shell/title.h"
#include "game/shell/turntable.h"

namespace {

using namespace bind::shell;

// Three guest words at the address in guest word I, copied for the call:
// the module reads the copy, not guest memory.
template <int I> struct words3 {
    // The three words live in this struct, which get returns by value. The temporary lasts until
    // the end of the full expression that holds the module call, so the pointer made from it is
    // valid during the call and must not be kept afterwards.
    struct copy {
        uint32_t w[3];
        // adapt writes each argument as a bare A::get(w, n) with no cast, so this implicit
        // conversion is what lets the copy fit a const uint32_t* parameter.
        operator const uint32_t*() const { return w; }
    };
    static copy get(const uint32_t* w, int n)
    {
        // The guest word is an address here, not a value. A word the guest did not pass reads as 0
        // and would be used as that address, so the caller has to supply it.
        const uint32_t a = rt_arg(w, n, I);
        const guest::array<uint32_t, 3> v{a};
        // All three reads are done before the module starts, so a later write to the same guest
        // memory cannot change the argument under it.
        return {{v[0], v[1], v[2]}};
    }
};

// Guest words 0 and 1 go over as values, word 2 as a pointer to three copied words. The default
// form takes no guest frame and keeps the whole 32-bit result.
constexpr rt_host_fn b_target_register = adapt<sh_target_register, form{}, w32<0>, w32<1>, words3<2>>;
// The module is called as (context copy, frame address, word 0, word 1, word 2). Its result is
// masked with 0xff, so a returned 0x1234 reaches the guest as 0x34.
constexpr rt_host_fn b_target_damage =
    adapt<target_damage, form{debris_block::size, frame_at::argument, result::low8}, w32<0>, w32<1>, w32<2>>;
// No guest words are unpacked: the module gets only the context copy and its frame.
constexpr rt_host_fn b_target_actors_update = adapt<target_actors_update, form{target_update_frame::size, frame_at::argument}>;
// The point comes from the address in guest word 1; word 0 is passed as it stands.
constexpr rt_host_fn b_target_track_pos = adapt<sh_target_track_pos, form{}, w32<0>, words3<1>>;
constexpr rt_host_fn b_net_car_state_apply =
    adapt<net_car_apply, form{CS_APPLY_FRAME, frame_at::argument}, w32<0>, w32<1>, w32<2>>;
// rt_frame_pop runs only after the module has returned, so this frame stays taken for as long as
// the flow runs. The rows below with a frame argument follow the same rule.
constexpr rt_host_fn b_game_flow_init = adapt<run_game_flow, form{SH_FLOW_FRAME, frame_at::argument}>;
constexpr rt_host_fn b_net_car_wait = adapt<net_wait, form{SH_NET_WAIT_FRAME, frame_at::argument}>;
constexpr rt_host_fn b_screen_title = adapt<title, form{TITLE_FRAME, frame_at::argument}>;
constexpr rt_host_fn b_screen_single_menu = adapt<single_menu, form{SH_SINGLE_MENU_FRAME, frame_at::argument}>;
// Shared by the rows whose guest result is a single byte: a module result of 0x1ff comes back as
// 0xff. A frame size of 0 has to go with frame_at::none, or the static_assert in adapt stops the
// build.
constexpr form low8{0, frame_at::none, result::low8};
constexpr rt_host_fn b_game_type = adapt<sh_game_type, low8>;
constexpr rt_host_fn b_game_event_type = adapt<sh_game_event_type, low8>;
constexpr rt_host_fn b_game_mode = adapt<sh_game_mode, low8, w32<0>>;
// The index is taken from guest word 1 and cut to its low byte, so 0x105 selects 5; word 0 is not
// read. Unlike the getters above, the result stays whole.
constexpr rt_host_fn b_level_display_name = adapt<sh_level_display_name, form{}, u8<1>>;
constexpr rt_host_fn b_level_short_name = adapt<sh_level_short_name, form{}, u8<1>>;
constexpr rt_host_fn b_car_display_name = adapt<sh_car_display_name, form{}, u8<1>>;
// Both ends are narrowed here: the index is the low byte of guest word 1, and the count returned
// is the low byte of the module's result.
constexpr rt_host_fn b_tournament_opponents = adapt<sh_tournament_opponents, low8, u8<1>>;

// Guest word 0 follows the context and the frame, so it is the module's third parameter.
constexpr rt_host_fn b_screen_level_select =
    adapt<level_select, form{SH_LEVEL_SELECT_FRAME, frame_at::argument}, w32<0>>;
constexpr rt_host_fn b_session_run = adapt<session_run, form{SH_SESSION_FRAME, frame_at::argument}, w32<0>>;

uint64_t b_screen_ending(const uint32_t* w, int n)
{
    // The hook is optional and is tested before each use. It gets 1 before the screen starts and 0
    // after it returns, so the pair brackets the screen's whole run.
    if (qolc_ending)
        qolc_ending(1);
    // The result is held in r because the closing hook call must come after the screen and before
    // the return. The scope pushes a 4096-byte guest frame and puts its address in the context
    // copy.
    const uint64_t r = bind::call<sh_screen_ending, screen_context48>(w, n);
    if (qolc_ending)
        qolc_ending(0);
    return r;
}

uint64_t b_level_files_load(const uint32_t* w, int n)
{
    // The module's own result is dropped; the guest gets 0 from this entry.
    bind::call<level_files_load, screen_context52>(w, n);
    // This has to follow the load, since the hook is told of a scene whose files have already been
    // through the loader. It receives the same guest word 0, unnarrowed.
    if (qolc_scene_loaded)
        qolc_scene_loaded(rt_arg(w, n, 0));
    return 0;
}

uint64_t b_level_load_assets(const uint32_t* w, int n)
{
    // The 1 goes out before the context is copied and the frame taken; the matching 0 follows once
    // the frame has been given back.
    if (qolc_level_load)
        qolc_level_load(1);
    // adapt yields an ordinary function of (w, n), so it can be called in place instead of being
    // bound as a row. That leaves room for the hook calls on both sides.
    adapt<level_load, form{SH_LEVEL_FRAME, frame_at::argument, result::zero}, w32<0>>(w, n);
    if (qolc_level_load)
        qolc_level_load(0);
    return 0;
}

// The screen's first result is the title, which a run that never starts returns.
uint32_t ai_select_from_title(const ShellContext* c, uint32_t frame)
{
    // adapt fills parameters only from the context, the frame and guest words, so a fixed argument
    // such as this one needs a function of its own.
    return ai_select(c, frame, SH_SCREEN_TITLE);
}
// adapt looks at the first parameter of the wrapper, const ShellContext*, and therefore copies the
// plain context without scratch words.
constexpr rt_host_fn b_screen_ai_select = adapt<ai_select_from_title, form{SH_AI_SELECT_FRAME, frame_at::argument}>;

uint64_t b_screen_car_select(const uint32_t* w, int n)
{
    // Called once on entry, before the context copy and the frame exist. There is no matching call
    // when the screen ends.
    if (qolc_car_select_enter)
        qolc_car_select_enter();
    // The result is returned whole, as the default result form does not mask it.
    return adapt<run_car_select, form{SH_CAR_SELECT_FRAME, frame_at::argument}>(w, n);
}

// Word 0 of the game's call never reaches the movie.
constexpr rt_host_fn b_play_movie = adapt<sh_play_movie, form{4096, frame_at::in_context}, w32<1>>;

} // namespace

// Each row ties a guest address to a host function and a label, in ascending address order. Rows
// built on bind::call use a scope type for what comes before the guest words. A row with a b_
// function needs something more: narrowed words or result, a copied point, a frame passed as an
// argument, a hook call, or a guest word left out.
RT_BIND_TABLE(shell)
{
    // The context48 scope copies the built context for this one call, so whatever the module
    // writes into its context is gone when the row returns.
    rt_bind(0x470320, bind::call<sh_registry_set_step, context48>, "objRegistrySetStep");
    rt_bind(0x470650, bind::call<sh_registry_choice_register, context48>, "objRegistryChoiceRegister");
    rt_bind(0x47068c, bind::call<sh_registry_choice_state, context48>, "objRegistryChoiceState");
    rt_bind(0x4706c4, bind::call<sh_registry_scene_choice_add, context48>, "objRegistrySceneChoiceAdd");
    rt_bind(0x470770, bind::call<sh_registry_pickup_add, context48>, "objRegistryPickupAdd");
    rt_bind(0x4707f8, bind::call<sh_registries_reset, context48>, "objRegistriesReset");
    rt_bind(0x470938, bind::call<sh_registry_set_car_template, context48>, "objRegistrySetCarTemplate");
    rt_bind(0x470964, bind::call<sh_car_choice_build, context48>, "carChoiceBuild");
    rt_bind(0x470b14, bind::call<sh_target_object, context48>, "targetGetLevelObject");
    rt_bind(0x470b20, bind::call<sh_target_pool_reset, context48>, "targetPoolReset");
    rt_bind(0x470bc0, b_target_register, "targetRegister");
    // With no scope named, no context is copied and the module sees only its guest words.
    rt_bind(0x470d08, bind::call<sh_target_pool>, "targetPoolGet");
    rt_bind(0x470d3c, b_target_damage, "targetDamage");
    rt_bind(0x47129c, bind::call<sh_target_actors_reset, context48>, "targetActorsReset");
    // The math scope loads the math library's tables in its constructor, ahead of the context copy
    // and so ahead of the module. Changing the row to context48 would lose that step.
    rt_bind(0x4712c8, bind::call<sh_target_actor_spawn, math_context48>, "targetActorSpawn");
    rt_bind(0x4713f0, bind::call<place_target_actor, context52>, "targetActorPlace");
    rt_bind(0x471b14, b_target_actors_update, "targetActorsUpdate");
    rt_bind(0x4723bc, bind::call<sh_target_actor_hit, math_context48>, "targetActorHit");
    rt_bind(0x4724c4, bind::call<sh_target_timed_event_init, math_context48>, "targetTimedEventInit");
    rt_bind(0x47259c, bind::call<event_destroyed_fx, context52>, "event_vehicle_destroyed_fx");
    rt_bind(0x47274c, bind::call<sh_target_level_event_init, math_context48>, "targetLevelEventInit");
    // This scope has both extras: the zeroed scratch words and a 4096-byte guest frame, whose
    // address sits in the context's frame word and which after() gives back.
    rt_bind(0x4727a8, bind::call<event_special_fx, screen_context52>, "event_special");
    rt_bind(0x472a14, bind::call<sh_target_player_event_init, math_context48>, "targetPlayerEventInit");
    rt_bind(0x472b70, bind::call<sh_target_event_nop>, "targetEventNop");
    rt_bind(0x472b74, bind::call<target_player_events, context52>, "targetPlayerEventsUpdate");
    rt_bind(0x472e50, b_target_track_pos, "targetSetTrackVehiclePos");
    rt_bind(0x472ec0, bind::call<sound_init, context52>, "sound_init");
    rt_bind(0x472ed0, bind::call<sh_sound_play_car, context48>, "soundPlayCar");
    rt_bind(0x472f74, bind::call<sh_sound_stop, context48>, "soundMgrStop");
    rt_bind(0x472f8c, bind::call<sh_sound_play_loop, context48>, "soundPlayLoop");
    rt_bind(0x47304c, bind::call<sh_sound_stop_loop, context48>, "soundStopLoop");
    rt_bind(0x4730c8, bind::call<sh_sound_play_generic, context48>, "soundPlayGeneric");
    rt_bind(0x473104, bind::call<sh_sound_stop_generic, context48>, "soundMgrStopGeneric");
    rt_bind(0x47312c, bind::call<sound_stop_if_on, context52>, "sound_stop_if_on");
    rt_bind(0x47314c, bind::call<sound_update, context52>, "sound_manager_update_thunk");
    rt_bind(0x473160, bind::call<sh_players_reset, context48>, "playersReset");
    rt_bind(0x473168, bind::call<sh_players_reset_ex, context48>, "playersResetEx");
    rt_bind(0x473254, bind::call<car_net_state, context52>, "car_net_state_snapshot");
    rt_bind(0x473534, bind::call<sh_net_flush, context48>, "netFlush");
    rt_bind(0x473568, bind::call<sh_net_msg_ab, context48>, "netMsgAB");
    rt_bind(0x4735b4, bind::call<sh_net_msg_a32, context48>, "netMsgA32");
    rt_bind(0x4735fc, bind::call<sh_net_msg_abc, context48>, "netMsgABC");
    rt_bind(0x473650, bind::call<sh_net_msg_a16_32, context48>, "netMsgA16_32");
    rt_bind(0x473714, b_net_car_state_apply, "net_car_state_apply");
    rt_bind(0x473f60, bind::call<sh_round_start_music, context48>, "roundStartMusic");
    rt_bind(0x4740a8, b_level_files_load, "level_files_load");
    rt_bind(0x474154, bind::call<sh_timer_wait, context48>, "timer_wait");
    rt_bind(0x474500, b_game_type, "game_get_type");
    rt_bind(0x474508, b_game_event_type, "game_get_event_type");
    rt_bind(0x474510, b_game_mode, "game_get_mode");
    rt_bind(0x474b8c, b_level_display_name, "levelDisplayName");
    rt_bind(0x474c1c, b_level_short_name, "levelShortName");
    rt_bind(0x474d68, b_car_display_name, "carDisplayName");
    rt_bind(0x474e0c, b_tournament_opponents, "tournamentOpponentCount");
    rt_bind(0x474ee4, bind::call<show_challenge_result, context48>, "screenChallengeResult");
    rt_bind(0x47506c, bind::call<message_pages, context48>, "hud_show_message");
    rt_bind(0x4751a4, bind::call<sh_movie_skip_check, context48>, "movieSkipCheckDelayed");
    // The label speaks of clearing the screen, but the row runs sh_play_movie, with guest word 1
    // as its only guest argument.
    rt_bind(0x4751dc, b_play_movie, "screenClearScreen");
    rt_bind(0x4753a4, b_level_load_assets, "level_load_assets");
    rt_bind(0x475af8, bind::call<session_cars, context52>, "car_models_load");
    rt_bind(0x475d34, b_session_run, "sessionRun");
    rt_bind(0x477124, b_game_flow_init, "game_flow_init");
    rt_bind(0x4775a8, bind::call<sh_display_init_once, context48>, "displayInitOnce");
    rt_bind(0x4775f8, bind::call<results_clear, context48>, "clear624db8");
    rt_bind(0x47770c, bind::call<sh_car_unlocked, context48>, "shellSetUnlockFlagInit");
    rt_bind(0x4777f4, bind::call<sh_skip_check, context48>, "skipCheck");
    rt_bind(0x47791c, bind::call<sh_model_display_update, math_context48>, "modelDisplayUpdate");
    rt_bind(0x477aa0, bind::call<sh_cmd_button_events, context48>, "menuCmdButtonEvents");
    rt_bind(0x477b2c, bind::call<sh_menu_car_name_text, context48>, "menuCarNameText");
    rt_bind(0x477b64, bind::call<sh_menu_random_car_text>, "menuRandomCarText");
    rt_bind(0x477b74, bind::call<sh_menu_level_name_text>, "menuLevelNameText");
    rt_bind(0x477b90, bind::call<attract_demo, context52>, "attract_demo");
    // The title and the single-player menu take frames of their own sizes as an argument, while
    // the screen_context48 rows below find a 4096-byte frame in the context instead. The module's
    // signature decides which kind of row fits.
    rt_bind(0x4780fc, b_screen_title, "screenTitle");
    rt_bind(0x478edc, b_screen_single_menu, "screenSinglePlayerMenu");
    rt_bind(0x47a03c, bind::call<sh_screen_save, screen_context48>, "screenSave");
    rt_bind(0x47a0a4, bind::call<sh_screen_password, screen_context48>, "screen_password_entry");
    rt_bind(0x47a18c, bind::call<sh_screen_network, screen_context48>, "screen_network");
    rt_bind(0x47a1f8, bind::call<sh_screen_network_a, screen_context48>, "screen_network_sub_a");
    rt_bind(0x47a274, bind::call<sh_screen_network_b, screen_context48>, "screen_network_sub_b");
    rt_bind(0x47a388, b_screen_level_select, "screen_level_select");
    rt_bind(0x47b934, bind::call<net_player_names, screen_context52>, "net_player_names_draw");
    rt_bind(0x47baa0, b_screen_car_select, "screen_car_select");
    rt_bind(0x47dfec, bind::call<sh_cmd_post_when_ready, context48>, "menuCmdPostWhenReady");
    rt_bind(0x47e010, b_net_car_wait, "net_car_wait_screen");
    rt_bind(0x47e624, b_screen_ai_select, "screenAiSelect");
    rt_bind(0x480c08, bind::call<sh_match_tournament_start, context48>, "match_tournament_start");
    rt_bind(0x484230, bind::call<sh_screen_input_cfg, screen_context48>, "screen_options_input_cfg");
    rt_bind(0x484250, bind::call<sh_screen_audio_cfg, screen_context48>, "screen_options_audio");
    rt_bind(0x484260, bind::call<overlay_draw, context52>, "overlay_draw");
    rt_bind(0x484fbc, bind::call<sh_screen_history_movie, screen_context48>, "screenHistoryMovie");
    rt_bind(0x485040, bind::call<sh_screen_credits, screen_context48>, "screenCredits");
    rt_bind(0x485100, bind::call<sh_screen_match_end, screen_context48>, "screenMatchEnd");
    rt_bind(0x485290, b_screen_ending, "screenEnding");
    rt_bind(0x485338, bind::call<shell_loop, context52>, "game_flow_loop");
    rt_bind(0x485398, bind::call<sh_render_reset, context48>, "renderReset");
    rt_bind(0x485880, bind::call<sh_cmd_set_value, context48>, "menuCmdSetValue");
    rt_bind(0x4858a0, bind::call<sh_cmd_step_back, context48>, "menuCmdStepBack");
    rt_bind(0x48620c, bind::call<audio_cfg_destroy, context52>, "audio_cfg_destroy");
    rt_bind(0x486870, bind::call<sh_audio_init_user_volume, context48>, "audio_init_user_volume");
    rt_bind(0x4868c0, bind::call<sh_audio_commit, context48>, "audio_commit_volume");
    rt_bind(0x4868cc, bind::call<audio_read_settings, screen_context52>, "audio_read_registry");
    rt_bind(0x486b44, bind::call<sh_audio_defaults, context48>, "audioDefaults");
    rt_bind(0x486bb4, bind::call<apply_audio_volume, screen_context52>, "audio_apply_volume");
}
