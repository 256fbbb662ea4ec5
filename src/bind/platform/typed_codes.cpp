// The handler of the typed key sequences. The network dialog's set-up joins
// this table with the network screens.
#include "bind/adapter.h"
#include "game/platform/typed_codes.h"

RT_BIND_TABLE(unlisted2)
{
    rt_bind(0x44e1cc, bind::gen<typed_code_check>, "unlisted_cheat_codes");
}
