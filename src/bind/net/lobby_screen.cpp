// The lobby screen and the lobby lists' list-view class.
#include "bind/adapter.h"
#include "game/net/lobby_screen.h"

namespace {

template <auto F> void row(uint32_t address, const char* name)
{
    rt_bind(address, bind::gen<F>, name, int(bind::engine_arity(F)));
}

} // namespace

RT_BIND_TABLE(unlisted15)
{
    row<pf8_0047a308>(0x47a308, "unlisted_screen_network");
    row<pf8_004a616c>(0x4a616c, "unlisted_listview_ctor");
    row<pf8_004a6390>(0x4a6390, "unlisted_listview_item_data");
    row<pf8_004a641c>(0x4a641c, "unlisted_listview_item_text");
    row<pf8_004a6480>(0x4a6480, "unlisted_listview_insert_column");
}
