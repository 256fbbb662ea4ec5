// The match's sound, music and flag services and the load screen's handlers.
#include "bind/adapter.h"
#include "bind/match_adapter.h"
#include "bind/match_sound.h"
#include "game/match/sound_services.h"
#include "game/platform/sound_listener.h"

#include <utility>

namespace {

using namespace bind::match;

// Adapts the game's sound, music, flag and load screen entry points to host functions that work on
// one match_sound_env record. Each adapter that needs the record asks bind_match_sound_env for it
// at the call, so its pointers follow guest memory. Sound requests leave through mt_sound_call or
// mt_sound_table_call, simple getters and setters touch the record's fields directly, and call8 is
// the record's way back into the game.
constexpr uint32_t SPRINTF_FRAME = 128;

uint64_t call8(void*, uint32_t address, const uint32_t* words, int count)
{
    uint32_t w[8] = {};
    // The clamp keeps both the copy and the later rt_call within the eight words of w.
    count = count < 8 ? count : 8;
    for (int i = 0; i < count; i++)
        w[i] = words[i];
    // Only a sprintf whose destination word is 0 needs the detour below; other calls go out
    // unchanged.
    if (address != gf::crt_sprintf || w[0] != 0)
        return rt_call(address, w, count);
    // The zeroed guest frame serves as the destination and lives only until the call returns, so
    // the result is held in r across the pop.
    const uint32_t out = rt_frame_push(SPRINTF_FRAME);
    g_fill(out, 0, SPRINTF_FRAME);
    w[0] = out;
    const uint64_t r = rt_call(address, w, count);
    rt_frame_pop(SPRINTF_FRAME);
    return r;
}

// The sound record, handed first.
using sound_record = filled<bind_match_sound_env>;
// The music's locate call with the position alone and with a value.
constexpr void (*music_locate_at)(const match_sound_env*, uint32_t) = mt_music_locate;
// The pointer's type selects the overload of mt_music_locate; the bare name would be ambiguous as
// a template argument.
constexpr void (*music_locate_with)(const match_sound_env*, uint32_t, uint32_t) = mt_music_locate;

// The slot comes from the template argument, so the word the caller passes is ignored.
template <int N> uint64_t b_load_slot(const uint32_t*, int)
{
    mt_load_slot_pick(bind_match_sound_env(), N);
    return 0;
}
template <bool LEFT> uint64_t b_load_button(const uint32_t* w, int n)
{
    mt_load_button(bind_match_sound_env(), rt_arg(w, n, 0), LEFT);
    return 0;
}

uint64_t b_text_escape_amp(const uint32_t* w, int n)
{
    const uint32_t s = rt_arg(w, n, 0);
    // A null string is answered before g_room and g_span are asked about its address.
    if (s == 0)
        return 0;
    // Callers hand over buffers of the game's rebuild size; the block's end bounds it too.
    const size_t room = g_room(s) < mta::ESCAPE_MAX + 1 ? g_room(s) : mta::ESCAPE_MAX + 1;
    // Only the low byte of the second word counts: 0x126 arrives as 0x26.
    mt_text_escape_amp(reinterpret_cast<char*>(g_span(s, room).data()), room, int(rt_arg(w, n, 1) & 0xff));
    return 0;
}

uint64_t b_nop(const uint32_t*, int) { return 0; }

uint64_t b_clamp_99(const uint32_t* w, int n)
{
    const int32_t x = int32_t(rt_arg(w, n, 0));
    // The comparison is signed and there is no lower bound: 150 gives 99, 99 stays 99, and -5
    // comes back as 0xfffffffb.
    return uint32_t(x < 100 ? x : 99);
}

template <auto F, int N> uint64_t b_sound(const uint32_t* w, int n)
{
    // The sequence expands into one rt_arg for each index: with N of 2 the call gets words 0 and 1
    // after F, and with N of 0 it gets none.
    [&]<int... I>(std::integer_sequence<int, I...>) {
        mt_sound_call(bind_match_sound_env(), F, rt_arg(w, n, I)...);
    }(std::make_integer_sequence<int, N>{});
    return 0;
}

uint64_t b_sound_play(const uint32_t* w, int n)
{
    // Four words come from the caller; the fifth is fixed at 0xffffffff here, whereas
    // b_sound_play_variant takes it from the caller. Both use table entry 0 with six words.
    const uint32_t a[6] = {rt_arg(w, n, 0), rt_arg(w, n, 1), rt_arg(w, n, 2), rt_arg(w, n, 3), 0xffffffffu, 0};
    mt_sound_table_call(bind_match_sound_env(), 0, a, 6);
    return 0;
}
uint64_t b_sound_play_variant(const uint32_t* w, int n)
{
    const uint32_t a[6] = {rt_arg(w, n, 0), rt_arg(w, n, 1), rt_arg(w, n, 2), rt_arg(w, n, 3), rt_arg(w, n, 4), 0};
    mt_sound_table_call(bind_match_sound_env(), 0, a, 6);
    return 0;
}
uint64_t b_sound_stop(const uint32_t* w, int n)
{
    // The second word is fixed at 0xffffffff; the sound_stop_instance row calls the same function
    // with a second word of the caller's.
    mt_sound_call(bind_match_sound_env(), gf::sound_mgr_stop, rt_arg(w, n, 0), 0xffffffffu);
    return 0;
}
uint64_t b_sound_method1(const uint32_t*, int)
{
    mt_sound_table_call(bind_match_sound_env(), 1, nullptr, 0);
    return 0;
}

// P names the field to read. The cast to uint32_t keeps a negative value from being sign-extended
// into the upper half of the result.
template <int32_t* match_sound_env::*P> uint64_t b_get(const uint32_t*, int) { return uint32_t(*(bind_match_sound_env()->*P)); }
template <int32_t* match_sound_env::*P> uint64_t b_set(const uint32_t* w, int n)
{
    *(bind_match_sound_env()->*P) = int32_t(rt_arg(w, n, 0));
    return 0;
}
template <int K> uint64_t b_flag_get(const uint32_t*, int) { return bind_match_sound_env()->flags[K]; }
template <int K> uint64_t b_flag_set(const uint32_t* w, int n)
{
    // Only the low byte is stored, so 0x100 clears the flag. K must stay within 0 to 6, as the
    // record maps seven flag bytes.
    bind_match_sound_env()->flags[K] = uint8_t(rt_arg(w, n, 0));
    return 0;
}
template <int K, uint8_t V> uint64_t b_flag_put(const uint32_t*, int)
{
    bind_match_sound_env()->flags[K] = V;
    return 0;
}

uint64_t b_countdown_start(const uint32_t*, int)
{
    *bind_match_sound_env()->countdown = 6;
    return 0;
}

} // namespace

// Refilled when guest memory moves.
const match_sound_env* bind_match_sound_env()
{
    // One static record serves all callers, so a refill also changes what earlier returned
    // pointers see.
    static match_sound_env e{};
    int32_t* sound = at<int32_t>(mta::SOUND_OBJECT);
    // The sound object's host pointer stands for the whole record: if it differs from the cached
    // one, as on the first call, every field is resolved again. The initialisers are positional
    // and must keep the field order of match_sound_env.
    if (e.sound_object != sound)
        e = {sound,
             at<int32_t>(mta::MUSIC_OBJECT),
             at<int32_t>(mta::CD_TRACK),
             at<int32_t>(mta::MUSIC_VOLUME),
             at<int32_t>(mta::CD_FLOOR),
             at<int32_t>(mta::CD_VOLUME),
             at<int32_t>(THE_LISTENER.distance().address()),
             at<int32_t>(THE_LISTENER.lateral().address()),
             at<int32_t>(mta::LOAD_DONE),
             at<int32_t>(mta::LOAD_RESULT),
             at<int32_t>(mta::LOAD_SLOT),
             at<int32_t>(mta::SOUND_ARENA),
             at<int32_t>(mta::COUNTDOWN),
             array<uint8_t>(mta::FLAGS, 7),
             resolve,
             call8,
             nullptr};
    return &e;
}

// The last number of each row is its argument count; for the b_sound rows it must agree with the
// template's N.
RT_BIND_TABLE(match_audio)
{
    rt_bind(0x46f51c, b_load_slot<1>, "display_mode1", 1);
    rt_bind(0x46f544, b_load_slot<2>, "display_mode2", 1);
    rt_bind(0x46f570, b_load_slot<3>, "display_mode3", 1);
    rt_bind(0x46f59c, b_load_slot<4>, "display_mode4", 1);
    rt_bind(0x46f5c8, b_load_slot<5>, "display_mode5", 1);
    rt_bind(0x46f5f4, b_load_slot<6>, "display_mode6", 1);
    rt_bind(0x46f620, b_load_button<false>, "display_text_off", 1);
    rt_bind(0x46f644, b_load_button<true>, "display_text_on", 1);
    rt_bind(0x46f66c, b_text_escape_amp, "text_escape_amp", 2);
    rt_bind(0x46f780, b_nop, "nop_46f780", 0);
    rt_bind(0x46f828, b_nop, "nop_46f828", 0);
    rt_bind(0x46f830, b_clamp_99, "clamp_99", 1);
    rt_bind(0x46f840, b_sound<gf::sound_play_loop, 5>, "rumble_play", 5);
    rt_bind(0x46f860, b_sound<gf::sound_stop_loop, 2>, "rumble_stop", 2);
    rt_bind(0x46f878, b_sound<gf::sound_play_generic, 5>, "sound_loop", 5);
    rt_bind(0x46f898, b_sound<gf::sound_mgr_stop_generic, 2>, "sound_loop_stop", 2);
    rt_bind(0x46f8b0, b_sound_play, "sound_play", 4);
    rt_bind(0x46f8cc, b_sound_play_variant, "sound_play_variant", 5);
    rt_bind(0x46f918, b_sound_stop, "sound_stop", 1);
    rt_bind(0x46f934, b_sound<gf::sound_mgr_stop, 2>, "sound_stop_instance", 2);
    rt_bind(0x46f94c, b_sound<gf::sound_manager_update_thunk, 0>, "sound_flush", 0);
    rt_bind(0x46f958, b_sound_method1, "sound_method1", 0);
    rt_bind(0x46f974, bind::call<music_locate_at, sound_record>, "music_call0", 1);
    rt_bind(0x46f980, bind::call<music_locate_with, sound_record>, "music_call", 2);
    rt_bind(0x46f988, b_get<&match_sound_env::listener_volume>, "get_c8500c", 0);
    rt_bind(0x46f990, b_get<&match_sound_env::listener_pan>, "get_c85058", 0);
    rt_bind(0x46f9dc, b_get<&match_sound_env::music_volume>, "get_music_volume", 0);
    rt_bind(0x46fc0c, b_flag_put<1, 1>, "flag81_set", 0);
    rt_bind(0x46fc14, b_flag_put<1, 0>, "flag81_clear", 0);
    rt_bind(0x46fc30, b_flag_get<4>, "flag84_get", 0);
    rt_bind(0x46fc38, b_flag_get<5>, "flag85_get", 0);
    rt_bind(0x46fc58, b_flag_set<2>, "flag82_set", 1);
    rt_bind(0x46fc68, b_flag_set<4>, "flag84_set", 1);
    rt_bind(0x46fc78, b_flag_set<6>, "flag86_set", 1);
    rt_bind(0x46fc90, b_set<&match_sound_env::sound_arena>, "set_621168", 1);
    rt_bind(0x46fca0, b_flag_set<0>, "flag80_set", 1);
    rt_bind(0x46fca8, b_flag_get<0>, "flag80_get", 0);
    rt_bind(0x46fcb0, bind::call<mt_music_set_end, sound_record>, "music_set_20", 1);
    rt_bind(0x46fcc0, bind::call<mt_alternate_music_track, sound_record>, "audioAlternateMusicTrack", 0);
    rt_bind(0x46fdf8, bind::call<mt_fade_out_music, sound_record>, "audioFadeOutMusic", 1);
    rt_bind(0x46fea4, b_countdown_start, "countdown_start", 0);
    rt_bind(0x46feb0, bind::call<mt_countdown_step, sound_record>, "countdown_step", 0);
}
