// Adapters of the engine functions that compute in floating point: the sound
// device's destructor and close with their volume scale.
#include "bind/adapter.h"
#include "game/engine/sound.h"

namespace {

constexpr rt_host_fn b_dsound_device_dtor = bind::gen<dsound_device_dtor>;
constexpr rt_host_fn b_dsound_close = bind::gen<dsound_close>;

} // namespace

RT_BIND_TABLE(x87)
{
    rt_bind(0x4b93cc, b_dsound_device_dtor, "dsound_device_dtor");
    rt_bind(0x4b9674, b_dsound_close, "dsound_close");
}
