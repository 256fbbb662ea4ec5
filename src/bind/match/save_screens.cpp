// The save and load screens' records, labels and slot clicks.
#include "bind/adapter.h"
#include "game/match/save_screens.h"
#include "game/shell/hooks.h"

namespace {

// A row can pass no constant of its own, so the screen is fixed as a template argument: 1 is the
// load screen, 0 the save screen.
template <int Load>
uint32_t labels(const rt_callbacks* cb)
{
    return save_labels(cb, Load);
}

// The slot number comes from the row's template argument, 1 to 6, and not from the word that the
// click hands over.
template <uint32_t N>
uint32_t slot(const rt_callbacks* cb)
{
    return save_slot(cb, N);
}

// Load chooses the screen as in labels, and must match the one given to destroy for the same
// screen.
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

// Wraps the plain load so that the hook can run after it.
uint32_t load_record(const rt_callbacks* cb)
{
    // The record is read first, so the hook runs with the load already done.
    save_record_load(cb);
    // The hook is optional and is skipped when none is set.
    if (qolc_save_loaded)
        qolc_save_loaded();
    // The answer is 0 whatever the load or the hook did.
    return 0;
}

} // namespace

RT_BIND_TABLE(match_mt2_save)
{
    rt_bind(0x46cd70, bind::gen<labels<1>>, "load_screen_labels", 0);
    rt_bind(0x46d000, bind::gen<labels<0>>, "save_screen_labels", 0);
    // 1 when the record was stored: the slot click shows the new name only then.
    rt_bind(0x46d17c, bind::gen<save_record_write>, "save_game_write", 1);
    rt_bind(0x46d290, bind::gen<widgets<0>>, "save_screen_widgets", 0);
    rt_bind(0x46d834, bind::gen<destroy<0>>, "save_screen_destroy", 0);
    rt_bind(0x46d8e4, bind::gen<save_run>, "save_screen_run", 0);
    rt_bind(0x46da2c, bind::gen<slot<1>>, "save_slot1_click", 1);
    rt_bind(0x46dd2c, bind::gen<slot<2>>, "save_slot2_click", 1);
    rt_bind(0x46e034, bind::gen<slot<3>>, "save_slot3_click", 1);
    rt_bind(0x46e33c, bind::gen<slot<4>>, "save_slot4_click", 1);
    rt_bind(0x46e644, bind::gen<slot<5>>, "save_slot5_click", 1);
    rt_bind(0x46e94c, bind::gen<slot<6>>, "save_slot6_click", 1);
    // Binds the wrapper and not save_record_load itself, which would leave the hook uncalled.
    rt_bind(0x46ecb0, bind::gen<load_record>, "load_game_read", 0);
    rt_bind(0x46ee30, bind::gen<widgets<1>>, "load_screen_widgets", 0);
    rt_bind(0x46f3d4, bind::gen<destroy<1>>, "load_screen_destroy", 0);
    rt_bind(0x46f484, bind::gen<load_run>, "load_screen_run", 0);
}
