// The save and load screens' records, labels and slot clicks.
#include "bind/adapter.h"
#include "game/match/save_screens.h"
#include "game/shell/hooks.h"

namespace {

template <int Load>
uint32_t labels(const rt_callbacks* cb)
{
    return save_labels(cb, Load);
}

template <uint32_t N>
uint32_t slot(const rt_callbacks* cb)
{
    return save_slot(cb, N);
}

template <int Load>
uint32_t widgets(const rt_callbacks* cb)
{
    return save_widgets(cb, Load);
}

template <int Load>
uint32_t destroy(const rt_callbacks* cb)
{
    return save_destroy(cb, Load);
}

// 1 when the record was stored: the slot click shows the new name only then.
uint32_t write_record(const rt_callbacks* cb, uint32_t name)
{
    return save_record_write(cb, name);
}

uint32_t load_record(const rt_callbacks* cb)
{
    save_record_load(cb);
    if (qolc_save_loaded)
        qolc_save_loaded();
    return 0;
}

constexpr rt_host_fn b_labels_load = bind::gen<labels<1>>;
constexpr rt_host_fn b_labels_save = bind::gen<labels<0>>;
constexpr rt_host_fn b_write = bind::gen<write_record>;
constexpr rt_host_fn b_slot1 = bind::gen<slot<1>>;
constexpr rt_host_fn b_slot2 = bind::gen<slot<2>>;
constexpr rt_host_fn b_slot3 = bind::gen<slot<3>>;
constexpr rt_host_fn b_slot4 = bind::gen<slot<4>>;
constexpr rt_host_fn b_slot5 = bind::gen<slot<5>>;
constexpr rt_host_fn b_slot6 = bind::gen<slot<6>>;
constexpr rt_host_fn b_load = bind::gen<load_record>;
constexpr rt_host_fn b_widgets_save = bind::gen<widgets<0>>;
constexpr rt_host_fn b_widgets_load = bind::gen<widgets<1>>;
constexpr rt_host_fn b_destroy_save = bind::gen<destroy<0>>;
constexpr rt_host_fn b_destroy_load = bind::gen<destroy<1>>;
constexpr rt_host_fn b_run_save = bind::gen<save_run>;
constexpr rt_host_fn b_run_load = bind::gen<load_run>;

} // namespace

RT_BIND_TABLE(match_mt2_save)
{
    rt_bind(0x46cd70, b_labels_load, "load_screen_labels", 0);
    rt_bind(0x46d000, b_labels_save, "save_screen_labels", 0);
    rt_bind(0x46d17c, b_write, "save_game_write", 1);
    rt_bind(0x46d290, b_widgets_save, "save_screen_widgets", 0);
    rt_bind(0x46d834, b_destroy_save, "save_screen_destroy", 0);
    rt_bind(0x46d8e4, b_run_save, "save_screen_run", 0);
    rt_bind(0x46da2c, b_slot1, "save_slot1_click", 1);
    rt_bind(0x46dd2c, b_slot2, "save_slot2_click", 1);
    rt_bind(0x46e034, b_slot3, "save_slot3_click", 1);
    rt_bind(0x46e33c, b_slot4, "save_slot4_click", 1);
    rt_bind(0x46e644, b_slot5, "save_slot5_click", 1);
    rt_bind(0x46e94c, b_slot6, "save_slot6_click", 1);
    rt_bind(0x46ecb0, b_load, "load_game_read", 0);
    rt_bind(0x46ee30, b_widgets_load, "load_screen_widgets", 0);
    rt_bind(0x46f3d4, b_destroy_load, "load_screen_destroy", 0);
    rt_bind(0x46f484, b_run_load, "load_screen_run", 0);
}
