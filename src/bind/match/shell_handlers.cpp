// Shell screen handlers that live among the match functions: a key dialog
// step, the lobby flag, the join screen's list and the save screen's buttons.
#include "bind/adapter.h"
#include "bind/match_adapter.h"
#include "game/match/car_slots.h"
#include "host/runtime/game_functions.h"

#include <cstring>

namespace {

using namespace bind::match;

// The list's text goes through a guest frame lent for the call.
void list_text(void*, uint32_t list, int32_t row, char* out)
{
    const uint32_t frame = rt_frame_push(128);
    g_fill(frame, 0, 128);
    game_call(gf::list_text, list, uint32_t(row), frame);
    g_read(frame, out, 128);
    rt_frame_pop(128);
}

const shell_extra_env* env()
{
    static shell_extra_env e{};
    int32_t* editing = at<int32_t>(mts::SAVE_EDITING);
    if (e.save_editing != editing)
        e = {editing,   at<int32_t>(mts::SAVE_DONE), at<int32_t>(mts::SAVE_RESULT), at<int32_t>(mts::LOBBY_FLAG),
             resolve,   call,                        list_text,                     nullptr};
    return &e;
}

} // namespace

RT_BIND_TABLE(match_extra)
{
    rt_bind(0x462d34, bind::call<mt_page_dispatch, filled<env>>, "page_dispatch", 1);
    rt_bind(0x4671e8, bind::call<mt_net_set_flag, filled<env>>, "net_set_flag", 1);
    rt_bind(0x469b34, bind::call<mt_list_read_selected, filled<env>>, "list_read_selected", 1);
    rt_bind(0x46ec54, bind::call<mt_display_text2_off, filled<env>>, "display_text2_off", 1);
    rt_bind(0x46ec80, bind::call<mt_display_text2_on, filled<env>>, "display_text2_on", 1);
}
