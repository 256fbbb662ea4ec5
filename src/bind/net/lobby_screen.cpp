// The lobby screen and the lobby lists' list-view class.
#include "bind/adapter.h"
#include "game/net/lobby_screen.h"

namespace {

// Binds the lobby screen and four list-view functions through row. Since row reads the argument
// count from each function, the table needs to state only the function, its address and its name.
template <auto F> void row(uint32_t address, const char* name)
{
    rt_bind(address, bind::gen<F>, name, int(bind::engine_arity(F)));
}

} // namespace

RT_BIND_TABLE(unlisted15)
{
    row<lobby_screen>(0x47a308, "unlisted_screen_network");
    row<listview_ctor>(0x4a616c, "unlisted_listview_ctor");
    row<listview_item_data>(0x4a6390, "unlisted_listview_item_data");
    row<listview_item_text>(0x4a641c, "unlisted_listview_item_text");
    row<listview_insert_column>(0x4a6480, "unlisted_listview_insert_column");
}
