// The match object registry: loaded world objects filed under their kind code
// for the world effects that look them up later.
#pragma once
#include "game/shell/object_registries.h"
#include "host/runtime/guest_record.h"

#include <cstdint>

void mt_obj_registry_add(uint32_t object, int32_t kind);
