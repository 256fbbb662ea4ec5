// The network lobby's words in the game's session object: the lobby screen
// (the network folder) and the class methods of its buttons (the platform)
// both reach them.
#pragma once
#include "host/runtime/guest_record.h"

#include <cstdint>

// The lobby's words in the game's session object (the view starts at the
// object; the words before +0x60 are the session's own).
struct lobby_words : guest::record<lobby_words, 0xc0> {
    using record::record;
    auto started() const { return field<uint32_t, 0x60>(); }
    // Written by the network layer when the host's start arrives.
    auto start_arrived() const { return field<uint32_t, 0x64>(); }
    auto done() const { return field<uint32_t, 0x68>(); }
    // 0 back, 1 title, 5 the match starts.
    auto result() const { return field<uint32_t, 0x6c>(); }
    auto removed() const { return field<uint32_t, 0x70>(); }
    auto ready() const { return field<uint32_t, 0x74>(); }
    auto start_state() const { return field<uint32_t, 0x78>(); }
    auto locked() const { return field<uint32_t, 0x7c>(); }
    auto host_mode() const { return field<uint32_t, 0x80>(); }
    auto images() const { return fields<uint32_t, 0x84, 4>(); }
    auto chat_edit() const { return field<uint32_t, 0x94>(); }
    auto player_view() const { return field<uint32_t, 0x98>(); }
    auto chat_view() const { return field<uint32_t, 0x9c>(); }
    auto remove_button() const { return field<uint32_t, 0xa0>(); }
    auto lock_button() const { return field<uint32_t, 0xa4>(); }
    // Ready or start, title, back, send to chosen, send to all.
    auto buttons() const { return fields<uint32_t, 0xa8, 5>(); }
    auto image_list() const { return field<uint32_t, 0xbc>(); }
};

// The game's one session object holds them.
constexpr lobby_words session_lobby{0x50f9a8};
