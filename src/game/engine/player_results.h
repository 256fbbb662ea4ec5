// The players' results rows (rounds won, times destroyed, kills) by slot,
// which the network keeps and the results screens and the score show.
#pragma once
#include "host/runtime/guest_record.h"

#include <cstdint>

constexpr uint32_t GN_RESULTS = 0x624db8;

// A player's row of the results, by slot.
struct player_result : guest::record<player_result, 12> {
    using record::record;
    auto rounds_won() const { return field<uint32_t, 0>(); }
    auto times_destroyed() const { return field<uint32_t, 4>(); }
    auto kills() const { return field<uint32_t, 8>(); }
};

namespace gn {
inline player_result result_of(int32_t slot) { return guest::element<player_result>(GN_RESULTS, slot); }
}
