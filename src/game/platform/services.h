// The game platform library's operations that the host runtime calls: their
// guest addresses (gf::malloc... in watcom_crt.h), and the host functions it
// reaches through the hooks the platform library sets.
#pragma once
#include "host/gamelib/watcom_crt.h"
#include "host/runtime/bind.h"

#include <cstdint>

// The game's sprintf: formats through the runtime's vformat into buffer from
// the argument words at guest address args, terminates the text and returns
// its length. The platform library sets it as core_rt's sprintf hook.
uint32_t crt_sprintf(const rt_callbacks* cb, uint32_t buffer, uint32_t format, uint32_t args);
