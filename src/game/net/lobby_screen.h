// The lobby screen that leads into the match or back to the other network
// screens, and the list-view control class of the lobby's lists.
#pragma once
#include "host/runtime/bind.h"

#include <cstdint>

constexpr uint32_t LS_CONNECTION = 0x47a18c, LS_TITLE = 0x4780fc, LS_JOIN = 0x47a1f8, LS_HOST = 0x47a274,
                   LS_CAR_SELECT = 0x47baa0;
constexpr uint32_t LV_CLASS = 0x4e5a38;

// The next screen's function for a result of the lobby.
uint32_t lobby_next_screen(uint32_t result);

uint32_t lobby_screen(const rt_callbacks* cb);
uint32_t listview_ctor(const rt_callbacks* cb, uint32_t object, uint32_t parent, uint32_t id, uint32_t style,
                      uint32_t x, uint32_t y, uint32_t width, uint32_t height);
uint32_t listview_item_data(const rt_callbacks* cb, uint32_t view, uint32_t item);
uint32_t listview_item_text(const rt_callbacks* cb, uint32_t view, uint32_t item, uint32_t sub_item, uint32_t buffer,
                      uint32_t capacity);
uint32_t listview_insert_column(const rt_callbacks* cb, uint32_t view, uint32_t format, uint32_t width, uint32_t title,
                      uint32_t column);
