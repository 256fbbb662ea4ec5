// The constructors the start-up routines run before WinMain, with the network
// session's provider-list routines and two widget constructors of the
// audio-settings screen.
#include "bind/adapter.h"
#include "game/platform/class_methods.h"
#include "game/platform/network_session.h"
#include "game/platform/startup.h"

namespace {

// Fits a constructor that reads its words from one array to bind::gen, which is given a function
// with separate parameters. F is a template argument, so each constructor gets a function of its
// own to bind.
template <uint32_t (*F)(const rt_callbacks*, const uint32_t*)>
uint32_t four(const rt_callbacks* cb, uint32_t t, uint32_t a, uint32_t b, uint32_t c)
{
    // The order is part of the contract: the object is w[0] and its arguments follow. The array
    // lives only for the call.
    const uint32_t w[4] = {t, a, b, c};
    return F(cb, w);
}

} // namespace

RT_BIND_TABLE(unlisted_boot)
{
    rt_bind(0x496b60, bind::gen<build_loader_text_and_textures>, "unlisted_00496b60");
    rt_bind(0x498498, bind::gen<player_list_ctor>, "unlisted_00498498");
    rt_bind(0x4a4838, bind::gen<four<label_ctor>>, "unlisted_004a4838");
    rt_bind(0x4a5a50, bind::gen<four<combo_ctor>>, "unlisted_004a5a50");
    rt_bind(0x4a7b4c, bind::gen<construct_joystick>, "unlisted_004a7b4c");
    rt_bind(0x4aa3c0, bind::gen<net_session_ctor>, "unlisted_004aa3c0");
    rt_bind(0x4ab73c, bind::gen<net_worker_ctor>, "unlisted_004ab73c");
    rt_bind(0x4ac6a4, bind::gen<construct_application>, "unlisted_004ac6a4");
    // The provider list's remaining routine, provider_list_init, is bound in the table of start-up
    // routines.
    rt_bind(0x4acb70, bind::gen<provider_list_probe>, "unlisted_004acb70");
    rt_bind(0x4acc54, bind::gen<provider_list_add>, "unlisted_004acc54");
    rt_bind(0x4acdb8, bind::gen<provider_list_free>, "unlisted_004acdb8");
    rt_bind(0x4acf14, bind::gen<provider_enum_callback>, "unlisted_004acf14");
    rt_bind(0x4b2f80, bind::gen<construct_text_style>, "unlisted_004b2f80");
    // The builder and the constructor it is paired with have separate guest addresses, 12 bytes
    // apart, and each needs its row so that a direct call to either lands on the host side.
    rt_bind(0x4b3cc0, bind::gen<build_display>, "unlisted_004b3cc0");
    rt_bind(0x4b3ccc, bind::gen<construct_display>, "unlisted_004b3ccc");
    rt_bind(0x4ba410, bind::gen<build_slot_manager>, "unlisted_004ba410");
}
