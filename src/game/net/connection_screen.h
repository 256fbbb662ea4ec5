// The network connection screen: the list of connections, the player's name
// and callsign, and the choice to join, host or leave.
#pragma once
#include "host/runtime/bind.h"
#include "host/runtime/guest_record.h"

#include <cstdint>

// The screen's widgets, in their order in the session object.
enum nu_widget : uint32_t { NU_LIST, NU_NAME, NU_CALLSIGN, NU_JOIN, NU_HOST, NU_LEAVE, NU_WIDGET_COUNT };
constexpr uint32_t NU_FIRST_PASS = 0x4e7ae4, NU_DEFAULT_NAME = 0x4e7ae8, NU_DEFAULT_CALLSIGN = 0x4e7aec;

// The screen's words in the game's session object (the view starts at the
// object; the words before +0x2c are the session's own).
struct connection_words : guest::record<connection_words, 0x60> {
    using record::record;
    // The engine's connection list.
    auto connections() const { return field<uint32_t, 0x2c>(); }
    auto done() const { return field<int32_t, 0x3c>(); }
    auto result() const { return field<int32_t, 0x40>(); }
    // The chosen connection entry, 0 for none.
    auto chosen() const { return field<uint32_t, 0x44>(); }
    auto widgets() const { return fields<uint32_t, 0x48, NU_WIDGET_COUNT>(); }
};
namespace nu {
constexpr guest::ref<uint32_t> first_pass{NU_FIRST_PASS};
// The guest addresses of the default name and callsign texts.
constexpr guest::ref<uint32_t> default_name{NU_DEFAULT_NAME}, default_callsign{NU_DEFAULT_CALLSIGN};
} // namespace nu
// Results: the screen the shell goes to next.
constexpr uint32_t NU_LEAVE_RESULT = 0, NU_CANCEL_RESULT = 1, NU_JOIN_RESULT = 2, NU_HOST_RESULT = 3;
// A connection entry of the engine's list is a player slot (engine/dplay.h):
// its name, and its usable flag.

uint32_t netui_run(const rt_callbacks* cb);
uint32_t build_connection_screen(const rt_callbacks* cb);
uint32_t free_connection_screen(const rt_callbacks* cb);
uint32_t netui_connect(const rt_callbacks* cb, uint32_t code);
uint32_t netui_connect_join(const rt_callbacks* cb);
uint32_t netui_connect_host(const rt_callbacks* cb);
uint32_t select_connection(const rt_callbacks* cb, uint32_t list);
