// The network host and join screens: the session's name, password, game type
// and arena, and the start of the hosted session; the sessions found, their
// players and settings, and the join.
#pragma once
#include "host/runtime/bind.h"
#include "host/runtime/guest_record.h"

#include <cstdint>

// The host screen's results, and the arenas that may be hosted.
constexpr uint32_t ND_BACK_RESULT = 0, ND_TITLE_RESULT = 1, ND_HOSTED_RESULT = 4;
constexpr int32_t ND_ARENAS = 12, ND_PLAIN_ARENAS = 9;
// The join screen's picture table and its result on joining.
constexpr uint32_t JN_PICTURES = 0x4e7b64, JN_JOINED_RESULT = 4;

// The host screen's words in the game's session object (the view starts at
// the object; the words before +0xc0 are the session's own).
struct host_words : guest::record<host_words, 0xf8> {
    using record::record;
    auto done() const { return field<uint32_t, 0xc0>(); }
    // 0 back, 1 title, 4 session hosted.
    auto result() const { return field<uint32_t, 0xc4>(); }
    auto shown_arena() const { return field<int32_t, 0xc8>(); }
    auto name_edit() const { return field<uint32_t, 0xcc>(); }
    auto password_edit() const { return field<uint32_t, 0xd0>(); }
    // Game types 7, 6 and 5.
    auto type_buttons() const { return fields<uint32_t, 0xd4, 3>(); }
    auto arena_next() const { return field<uint32_t, 0xe0>(); }
    auto arena_prev() const { return field<uint32_t, 0xe4>(); }
    auto picture() const { return field<uint32_t, 0xe8>(); }
    auto start_button() const { return field<uint32_t, 0xec>(); }
    auto title_button() const { return field<uint32_t, 0xf0>(); }
    auto back_button() const { return field<uint32_t, 0xf4>(); }
};

// The join screen's words in the game's session object.
struct join_words : guest::record<join_words, 0x12c> {
    using record::record;
    auto done() const { return field<uint32_t, 0xf8>(); }
    // 0 back, 1 title, 4 joined.
    auto result() const { return field<uint32_t, 0xfc>(); }
    // Session entries: the list's selection, and the one the player chose.
    auto selected() const { return field<uint32_t, 0x100>(); }
    auto confirmed() const { return field<uint32_t, 0x104>(); }
    // 0 for the default picture.
    auto shown_arena() const { return field<uint32_t, 0x108>(); }
    auto password_edit() const { return field<uint32_t, 0x10c>(); }
    auto session_list() const { return field<uint32_t, 0x110>(); }
    auto player_list() const { return field<uint32_t, 0x114>(); }
    auto picture() const { return field<uint32_t, 0x118>(); }
    auto info_list() const { return field<uint32_t, 0x11c>(); }
    auto join_button() const { return field<uint32_t, 0x120>(); }
    auto title_button() const { return field<uint32_t, 0x124>(); }
    auto back_button() const { return field<uint32_t, 0x128>(); }
};

uint32_t ui_net_host_run(const rt_callbacks* cb);
uint32_t ui_net_host_build(const rt_callbacks* cb);
uint32_t ui_net_host_destroy(const rt_callbacks* cb);
uint32_t ui_net_host_start(const rt_callbacks* cb);

uint32_t ui_net_join_restore_cancel(const rt_callbacks* cb);
uint32_t ui_net_join_restore(const rt_callbacks* cb);
uint32_t ui_net_join_run(const rt_callbacks* cb);
uint32_t ui_net_join_build(const rt_callbacks* cb);
uint32_t ui_net_join_destroy(const rt_callbacks* cb);
uint32_t ui_net_join_info(const rt_callbacks* cb);
uint32_t ui_net_join_go(const rt_callbacks* cb);
uint32_t ui_net_join_select(const rt_callbacks* cb, uint32_t list);
