// The shell's binding table: the game flow, its front-end loop and shut-down,
// the game set-up block with its name tables, the sound manager, the menu
// commands of the front-end Scenes, the title screen, the single-player menu,
// the level loader, the session run and the single arena's result page, the
// level, car and opponent selects, and the services of a round: the
// level-object registries, targets and their actors, level events and the
// car-state packet.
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
    struct copy {
        uint32_t w[3];
        operator const uint32_t*() const { return w; }
    };
    static copy get(const uint32_t* w, int n)
    {
        const uint32_t a = rt_arg(w, n, I);
        return {{g_rd32(a), g_rd32(a + 4), g_rd32(a + 8)}};
    }
};

constexpr form math_first = {.math_first = true};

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
constexpr rt_host_fn b_target_register = adapt<sh_target_register, form{}, w32<0>, w32<1>, words3<2>>;
constexpr rt_host_fn b_target_pool = adapt<sh_target_pool, form{}>;
constexpr rt_host_fn b_target_damage =
    adapt<target_damage, form{TG_DEBRIS_FRAME, frame_at::argument, result::low8}, w32<0>, w32<1>, w32<2>>;
constexpr rt_host_fn b_target_actors_reset = adapt<sh_target_actors_reset, form{}>;
constexpr rt_host_fn b_target_actor_spawn = adapt<sh_target_actor_spawn, math_first, w32<0>, i16<1>, w32<2>>;
constexpr rt_host_fn b_target_actor_place = adapt<place_target_actor, form{}, w32<0>>;
constexpr rt_host_fn b_target_actors_update = adapt<target_actors_update, form{TA_FRAME, frame_at::argument}>;
constexpr rt_host_fn b_target_actor_hit = adapt<sh_target_actor_hit, math_first, w32<0>, w32<1>>;
constexpr rt_host_fn b_target_timed_event_init = adapt<sh_target_timed_event_init, math_first, w32<0>>;
constexpr rt_host_fn b_event_destroyed_fx = adapt<event_destroyed_fx, form{}>;
constexpr rt_host_fn b_target_level_event_init = adapt<sh_target_level_event_init, math_first>;
constexpr rt_host_fn b_event_special = adapt<event_special_fx, form{4096, frame_at::slot47}>;
constexpr rt_host_fn b_target_player_event_init = adapt<sh_target_player_event_init, math_first, w32<0>, w32<1>>;
constexpr rt_host_fn b_target_event_nop = adapt<sh_target_event_nop, form{}>;
constexpr rt_host_fn b_target_player_events = adapt<target_player_events, form{}>;
constexpr rt_host_fn b_target_track_pos = adapt<sh_target_track_pos, form{}, w32<0>, words3<1>>;
constexpr rt_host_fn b_players_reset = adapt<sh_players_reset, form{}>;
constexpr rt_host_fn b_players_reset_ex = adapt<sh_players_reset_ex, form{}, u8<0>>;
constexpr rt_host_fn b_car_net_state = adapt<car_net_state, form{}, w32<0>, u8<1>>;
constexpr rt_host_fn b_net_flush = adapt<sh_net_flush, form{}, u8<0>>;
constexpr rt_host_fn b_net_msg_ab = adapt<sh_net_msg_ab, form{}, u8<0>, u8<1>>;
constexpr rt_host_fn b_net_msg_a32 = adapt<sh_net_msg_a32, form{}, u8<0>, w32<1>>;
constexpr rt_host_fn b_net_msg_abc = adapt<sh_net_msg_abc, form{}, u8<0>, u8<1>, u8<2>>;
constexpr rt_host_fn b_net_msg_a16_32 = adapt<sh_net_msg_a16_32, form{}, u8<0>, u16<1>, w32<2>>;
constexpr rt_host_fn b_net_car_state_apply =
    adapt<net_car_apply, form{CS_APPLY_FRAME, frame_at::argument}, w32<0>, w32<1>, w32<2>>;
constexpr rt_host_fn b_game_flow_init = adapt<run_game_flow, form{SH_FLOW_FRAME, frame_at::argument}>;
constexpr rt_host_fn b_display_init_once = adapt<sh_display_init_once, form{}>;
constexpr rt_host_fn b_shell_loop = adapt<shell_loop, form{}>;
constexpr rt_host_fn b_render_reset = adapt<sh_render_reset, form{}>;
constexpr rt_host_fn b_sound_init = adapt<sound_init, form{}>;
constexpr rt_host_fn b_sound_play_car =
    adapt<sh_sound_play_car, form{}, w32<0>, w32<1>, w32<2>, w32<3>, w32<4>, w32<5>>;
constexpr rt_host_fn b_sound_stop = adapt<sh_sound_stop, form{}, w32<0>, w32<1>, w32<2>>;
constexpr rt_host_fn b_sound_play_loop =
    adapt<sh_sound_play_loop, form{}, w32<0>, w32<1>, w32<2>, w32<3>, w32<4>, w32<5>>;
constexpr rt_host_fn b_sound_stop_loop = adapt<sh_sound_stop_loop, form{}, w32<0>, w32<1>, w32<2>>;
constexpr rt_host_fn b_sound_play_generic =
    adapt<sh_sound_play_generic, form{}, w32<0>, w32<1>, w32<2>, w32<3>, w32<4>, w32<5>>;
constexpr rt_host_fn b_sound_stop_generic = adapt<sh_sound_stop_generic, form{}, w32<0>, w32<1>, w32<2>>;
constexpr rt_host_fn b_sound_stop_if_on = adapt<sound_stop_if_on, form{}, w32<0>>;
constexpr rt_host_fn b_sound_update = adapt<sound_update, form{}, w32<0>>;
constexpr rt_host_fn b_overlay_draw = adapt<overlay_draw, form{}, w32<0>>;
constexpr rt_host_fn b_cmd_button_events = adapt<sh_cmd_button_events, form{}, w32<0>>;
constexpr rt_host_fn b_cmd_post_when_ready = adapt<sh_cmd_post_when_ready, form{}, w32<0>>;
constexpr rt_host_fn b_net_player_names =
    adapt<net_player_names, form{4096, frame_at::slot47}, w32<0>, w32<1>>;
constexpr rt_host_fn b_net_car_wait = adapt<net_wait, form{SH_NET_WAIT_FRAME, frame_at::argument}>;
constexpr rt_host_fn b_cmd_set_value = adapt<sh_cmd_set_value, form{}, w32<0>>;
constexpr rt_host_fn b_cmd_step_back = adapt<sh_cmd_step_back, form{}, w32<0>>;
constexpr rt_host_fn b_screen_title = adapt<title, form{TITLE_FRAME, frame_at::argument}>;
constexpr rt_host_fn b_screen_single_menu = adapt<single_menu, form{SH_SINGLE_MENU_FRAME, frame_at::argument}>;
constexpr form low8{0, frame_at::none, result::low8};
constexpr rt_host_fn b_game_type = adapt<sh_game_type, low8>;
constexpr rt_host_fn b_game_event_type = adapt<sh_game_event_type, low8>;
constexpr rt_host_fn b_game_mode = adapt<sh_game_mode, low8, w32<0>>;
constexpr rt_host_fn b_level_display_name = adapt<sh_level_display_name, form{}, u8<1>>;
constexpr rt_host_fn b_level_short_name = adapt<sh_level_short_name, form{}, u8<1>>;
constexpr rt_host_fn b_car_display_name = adapt<sh_car_display_name, form{}, u8<1>>;
constexpr rt_host_fn b_tournament_opponents = adapt<sh_tournament_opponents, low8, u8<1>>;
constexpr rt_host_fn b_car_unlocked = adapt<sh_car_unlocked, form{}, w32<0>>;
constexpr rt_host_fn b_menu_car_name_text = adapt<sh_menu_car_name_text, form{}, w32<0>>;
constexpr rt_host_fn b_menu_random_car_text = adapt<sh_menu_random_car_text, form{}>;
constexpr rt_host_fn b_menu_level_name_text = adapt<sh_menu_level_name_text, form{}, u8<0>>;

constexpr rt_host_fn b_session_cars = adapt<session_cars, form{0, frame_at::none, result::zero}, w32<0>>;
constexpr rt_host_fn b_screen_level_select =
    adapt<level_select, form{SH_LEVEL_SELECT_FRAME, frame_at::argument}, w32<0>>;
constexpr rt_host_fn b_challenge_result = adapt<show_challenge_result, form{}, w32<0>, u8<1>, u16<2>, u16<3>>;
constexpr rt_host_fn b_session_run = adapt<session_run, form{SH_SESSION_FRAME, frame_at::argument}, w32<0>>;
constexpr rt_host_fn b_round_start_music = adapt<sh_round_start_music, form{}, u8<0>>;
constexpr rt_host_fn b_message_pages = adapt<message_pages, form{}, w32<0>, w32<1>, w32<2>, w32<3>, w32<4>, w32<5>,
                                             w32<6>, w32<7>, w32<8>, w32<9>, w32<10>, w32<11>, w32<12>>;
constexpr rt_host_fn b_results_clear = adapt<results_clear, form{}>;
constexpr rt_host_fn b_model_display_update =
    adapt<sh_model_display_update, form{.res = result::zero, .math_first = true}, w32<0>, w32<1>>;
constexpr rt_host_fn b_attract_demo = adapt<attract_demo, form{}, w32<0>>;
constexpr rt_host_fn b_match_tournament_start = adapt<sh_match_tournament_start, form{}>;
constexpr rt_host_fn b_screen_match_end = adapt<sh_screen_match_end, form{4096, frame_at::slot47}>;

uint64_t b_screen_ending(const uint32_t* w, int n)
{
    if (qolc_ending)
        qolc_ending(1);
    const uint64_t r = adapt<sh_screen_ending, form{4096, frame_at::slot47}>(w, n);
    if (qolc_ending)
        qolc_ending(0);
    return r;
}

uint64_t b_level_files_load(const uint32_t* w, int n)
{
    adapt<level_files_load, form{4096, frame_at::slot47, result::zero}, w32<0>>(w, n);
    if (qolc_scene_loaded)
        qolc_scene_loaded(rt_arg(w, n, 0));
    return 0;
}

uint64_t b_level_load_assets(const uint32_t* w, int n)
{
    if (qolc_level_load)
        qolc_level_load(1);
    adapt<level_load, form{SH_LEVEL_FRAME, frame_at::argument, result::zero}, w32<0>>(w, n);
    if (qolc_level_load)
        qolc_level_load(0);
    return 0;
}

// The screen's first result is the title, which a run that never starts returns.
uint32_t ai_select_from_title(const ShellContext* c, uint32_t frame)
{
    return ai_select(c, frame, SH_SCREEN_TITLE);
}
constexpr rt_host_fn b_screen_ai_select = adapt<ai_select_from_title, form{SH_AI_SELECT_FRAME, frame_at::argument}>;

uint64_t b_screen_car_select(const uint32_t* w, int n)
{
    if (qolc_car_select_enter)
        qolc_car_select_enter();
    return adapt<run_car_select, form{SH_CAR_SELECT_FRAME, frame_at::argument}>(w, n);
}

constexpr form none_zero{0, frame_at::none, result::zero}, frame_zero{4096, frame_at::slot47, result::zero};
constexpr rt_host_fn b_audio_cfg_destroy = adapt<audio_cfg_destroy, form{}, w32<0>, u8<1>>;
constexpr rt_host_fn b_audio_init_user_volume = adapt<sh_audio_init_user_volume, none_zero, w32<0>>;
constexpr rt_host_fn b_audio_commit = adapt<sh_audio_commit, none_zero, w32<0>>;
constexpr rt_host_fn b_audio_read_registry = adapt<audio_read_settings, frame_zero, w32<0>>;
constexpr rt_host_fn b_audio_defaults = adapt<sh_audio_defaults, none_zero, w32<0>>;
constexpr rt_host_fn b_audio_apply_volume = adapt<apply_audio_volume, frame_zero, w32<0>, w32<1>>;

constexpr form small_screen{4096, frame_at::slot47};
constexpr rt_host_fn b_timer_wait = adapt<sh_timer_wait, form{}, w32<0>, w32<1>>;
constexpr rt_host_fn b_movie_skip_check = adapt<sh_movie_skip_check, form{}, w32<0>>;
constexpr rt_host_fn b_play_movie = adapt<sh_play_movie, small_screen, w32<1>>;
constexpr rt_host_fn b_skip_check = adapt<sh_skip_check, form{}>;
constexpr rt_host_fn b_screen_save = adapt<sh_screen_save, small_screen>;
constexpr rt_host_fn b_screen_password = adapt<sh_screen_password, small_screen>;
constexpr rt_host_fn b_screen_network = adapt<sh_screen_network, small_screen>;
constexpr rt_host_fn b_screen_network_a = adapt<sh_screen_network_a, small_screen>;
constexpr rt_host_fn b_screen_network_b = adapt<sh_screen_network_b, small_screen>;
constexpr rt_host_fn b_screen_input_cfg = adapt<sh_screen_input_cfg, small_screen, w32<0>, w32<1>>;
constexpr rt_host_fn b_screen_audio_cfg = adapt<sh_screen_audio_cfg, small_screen>;
constexpr rt_host_fn b_screen_history_movie = adapt<sh_screen_history_movie, small_screen>;
constexpr rt_host_fn b_screen_credits = adapt<sh_screen_credits, small_screen, w32<0>>;

} // namespace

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
    rt_bind(0x472ec0, b_sound_init, "sound_init");
    rt_bind(0x472ed0, b_sound_play_car, "soundPlayCar");
    rt_bind(0x472f74, b_sound_stop, "soundMgrStop");
    rt_bind(0x472f8c, b_sound_play_loop, "soundPlayLoop");
    rt_bind(0x47304c, b_sound_stop_loop, "soundStopLoop");
    rt_bind(0x4730c8, b_sound_play_generic, "soundPlayGeneric");
    rt_bind(0x473104, b_sound_stop_generic, "soundMgrStopGeneric");
    rt_bind(0x47312c, b_sound_stop_if_on, "sound_stop_if_on");
    rt_bind(0x47314c, b_sound_update, "sound_manager_update_thunk");
    rt_bind(0x473160, b_players_reset, "playersReset");
    rt_bind(0x473168, b_players_reset_ex, "playersResetEx");
    rt_bind(0x473254, b_car_net_state, "car_net_state_snapshot");
    rt_bind(0x473534, b_net_flush, "netFlush");
    rt_bind(0x473568, b_net_msg_ab, "netMsgAB");
    rt_bind(0x4735b4, b_net_msg_a32, "netMsgA32");
    rt_bind(0x4735fc, b_net_msg_abc, "netMsgABC");
    rt_bind(0x473650, b_net_msg_a16_32, "netMsgA16_32");
    rt_bind(0x473714, b_net_car_state_apply, "net_car_state_apply");
    rt_bind(0x473f60, b_round_start_music, "roundStartMusic");
    rt_bind(0x4740a8, b_level_files_load, "level_files_load");
    rt_bind(0x474154, b_timer_wait, "timer_wait");
    rt_bind(0x474500, b_game_type, "game_get_type");
    rt_bind(0x474508, b_game_event_type, "game_get_event_type");
    rt_bind(0x474510, b_game_mode, "game_get_mode");
    rt_bind(0x474b8c, b_level_display_name, "levelDisplayName");
    rt_bind(0x474c1c, b_level_short_name, "levelShortName");
    rt_bind(0x474d68, b_car_display_name, "carDisplayName");
    rt_bind(0x474e0c, b_tournament_opponents, "tournamentOpponentCount");
    rt_bind(0x474ee4, b_challenge_result, "screenChallengeResult");
    rt_bind(0x47506c, b_message_pages, "hud_show_message");
    rt_bind(0x4751a4, b_movie_skip_check, "movieSkipCheckDelayed");
    rt_bind(0x4751dc, b_play_movie, "screenClearScreen");
    rt_bind(0x4753a4, b_level_load_assets, "level_load_assets");
    rt_bind(0x475af8, b_session_cars, "car_models_load");
    rt_bind(0x475d34, b_session_run, "sessionRun");
    rt_bind(0x477124, b_game_flow_init, "game_flow_init");
    rt_bind(0x4775a8, b_display_init_once, "displayInitOnce");
    rt_bind(0x4775f8, b_results_clear, "clear624db8");
    rt_bind(0x47770c, b_car_unlocked, "shellSetUnlockFlagInit");
    rt_bind(0x4777f4, b_skip_check, "skipCheck");
    rt_bind(0x47791c, b_model_display_update, "modelDisplayUpdate");
    rt_bind(0x477aa0, b_cmd_button_events, "menuCmdButtonEvents");
    rt_bind(0x477b2c, b_menu_car_name_text, "menuCarNameText");
    rt_bind(0x477b64, b_menu_random_car_text, "menuRandomCarText");
    rt_bind(0x477b74, b_menu_level_name_text, "menuLevelNameText");
    rt_bind(0x477b90, b_attract_demo, "attract_demo");
    rt_bind(0x4780fc, b_screen_title, "screenTitle");
    rt_bind(0x478edc, b_screen_single_menu, "screenSinglePlayerMenu");
    rt_bind(0x47a03c, b_screen_save, "screenSave");
    rt_bind(0x47a0a4, b_screen_password, "screen_password_entry");
    rt_bind(0x47a18c, b_screen_network, "screen_network");
    rt_bind(0x47a1f8, b_screen_network_a, "screen_network_sub_a");
    rt_bind(0x47a274, b_screen_network_b, "screen_network_sub_b");
    rt_bind(0x47a388, b_screen_level_select, "screen_level_select");
    rt_bind(0x47b934, b_net_player_names, "net_player_names_draw");
    rt_bind(0x47baa0, b_screen_car_select, "screen_car_select");
    rt_bind(0x47dfec, b_cmd_post_when_ready, "menuCmdPostWhenReady");
    rt_bind(0x47e010, b_net_car_wait, "net_car_wait_screen");
    rt_bind(0x47e624, b_screen_ai_select, "screenAiSelect");
    rt_bind(0x480c08, b_match_tournament_start, "match_tournament_start");
    rt_bind(0x484230, b_screen_input_cfg, "screen_options_input_cfg");
    rt_bind(0x484250, b_screen_audio_cfg, "screen_options_audio");
    rt_bind(0x484260, b_overlay_draw, "overlay_draw");
    rt_bind(0x484fbc, b_screen_history_movie, "screenHistoryMovie");
    rt_bind(0x485040, b_screen_credits, "screenCredits");
    rt_bind(0x485100, b_screen_match_end, "screenMatchEnd");
    rt_bind(0x485290, b_screen_ending, "screenEnding");
    rt_bind(0x485338, b_shell_loop, "game_flow_loop");
    rt_bind(0x485398, b_render_reset, "renderReset");
    rt_bind(0x485880, b_cmd_set_value, "menuCmdSetValue");
    rt_bind(0x4858a0, b_cmd_step_back, "menuCmdStepBack");
    rt_bind(0x48620c, b_audio_cfg_destroy, "audio_cfg_destroy");
    rt_bind(0x486870, b_audio_init_user_volume, "audio_init_user_volume");
    rt_bind(0x4868c0, b_audio_commit, "audio_commit_volume");
    rt_bind(0x4868cc, b_audio_read_registry, "audio_read_registry");
    rt_bind(0x486b44, b_audio_defaults, "audioDefaults");
    rt_bind(0x486bb4, b_audio_apply_volume, "audio_apply_volume");
}
