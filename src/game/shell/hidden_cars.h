// The hidden-car and playable-boss settings: both hidden cars open on the car
// select, and the boss as a fifteenth car there, shrunk to a car's size in a
// round, with Brindlewick's pictures and ending where he has none.
#pragma once
#include "host/runtime/game_functions.h"
#include "host/runtime/guest_record.h"
#include <cstdint>

constexpr uint8_t QC_BRINDLEWICK = 12, QC_BOSS = 14;
constexpr uint16_t QC_BOSS_TYPE_ID = 240;
// The shell Scene and its three lists: offset of the count and capacity.
constexpr uint32_t QC_SCENE = 0x50fad8;
struct qc_list {
    uint32_t count_at, capacity;
};
constexpr qc_list QC_LISTS[] = {{80, 8}, {116, 16}, {184, 32}};
// The car select's choice objects: kind 9 with 14 values; an extended one holds 15.
constexpr uint32_t CH_KIND = 0, CH_VALUES = 6, CH_CURRENT = 7, CH_FIRST_VALUE = 16;
constexpr uint8_t CH_KIND_CHOICE = 9, CH_CARS = 14, CH_CARS_WITH_BOSS = 15;
constexpr uint32_t CH_BYTES = 72, CH_EXTENDED_BYTES = 76;
constexpr uint16_t QC_ITEM_IDS[] = {9005, 9006, 9007};
// Per-car info picture arguments, and the byte naming the car whose picture shows.
constexpr uint32_t QC_INFO_PICTURES = 0x4e8024, QC_INFO_CAR = 0x4e8021;
// The word an id of a new group node is made from.
constexpr uint32_t QC_NODE_ID_BASE = 0x4e8448;
constexpr guest::ref<uint16_t> node_id_base{QC_NODE_ID_BASE};
// A group node: kind 12 with the relocated mark, id, child count, children.
constexpr uint32_t GN_BYTES = 64, GN_KIND_WORD = 0xfe0c, GN_ID = 4, GN_COUNT = 6, GN_CHILDREN = 8;
constexpr uint8_t GN_MAX_CHILDREN = 12;
// A model node of kind 1: its child count and first child.
constexpr uint32_t MN_CHILD_COUNT = 20, MN_FIRST_CHILD = 24;
constexpr uint32_t QC_LEVEL_NODES = 8;
// A loaded model file's container as the model hook reads it: the roots'
// table lies at the distance of its roots word from its link base.
struct model_container : guest::record<model_container, 24> {
    using record::record;
    auto link_base() const { return field<uint32_t, 12>(); }
    auto roots() const { return field<uint32_t, 20>(); }
};
// The path of the file the model loader read last.
constexpr uint32_t QC_LOADED_PATH = 0x9f6920;
// Human car record words the boss hooks change.
constexpr uint32_t HC_TYPE_ID = 144, HC_STATS = 312, HC_BOSS_WORD = 1428;
constexpr uint32_t QC_BOSS_WORD_FROM = 160, QC_BOSS_WORD_TO = 40;
// Stats words divided by four for a playable boss.
constexpr uint32_t QC_SCALED_STATS[] = {62, 66, 68, 70, 72, 74, 78, 80, 212, 214, 216, 220};
constexpr uint32_t F_SCAN_NOTHING = 0x452d28;

// Forgets the read files, the guest blocks and every flag, as at start-up.
void qol_cars_reset();
