// The lobby's member list view: a list-view control kept in step with the
// session's member list, one item per member with its names and state.
#pragma once
#include "host/runtime/bind.h"
#include "host/runtime/guest_record.h"

#include <cstdint>

constexpr uint32_t MV_STATE_NAMES = 0x4e8404, MV_EMPTY_TEXT = 0x4e2f5d;
constexpr uint32_t MV_TEXT_SIZE = 256;
// The texts of the six member states, by a node's kind.
constexpr guest::array<uint32_t, 6> mv_state_names{MV_STATE_NAMES};

uint32_t unlisted_list_sync(const rt_callbacks* cb, uint32_t list, uint32_t control, uint32_t long_names,
                            uint32_t passed_on);
uint32_t unlisted_session_refresh(const rt_callbacks* cb, uint32_t session, uint32_t control, uint32_t unused);
