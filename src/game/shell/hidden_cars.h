// The hidden-car and playable-boss settings: both hidden cars open on the car
// select, and the boss as a fifteenth car there, shrunk to a car's size in a
// round, with Brindlewick's pictures and ending where he has none.
#pragma once
#include "host/runtime/game_functions.h"
#include "host/runtime/guest_record.h"
#include <cstdint>

constexpr uint8_t QC_BRINDLEWICK = 12, QC_BOSS = 14;
constexpr uint16_t QC_BOSS_TYPE_ID = 240;
// The car select's choice objects: kind 9 with 14 values; an extended one holds 15.
constexpr uint8_t CH_KIND_CHOICE = 9, CH_CARS = 14, CH_CARS_WITH_BOSS = 15;
constexpr uint32_t CH_BYTES = 72, CH_EXTENDED_BYTES = 76;
constexpr uint16_t QC_ITEM_IDS[] = {9005, 9006, 9007};
// The word an id of a new group node is made from.
constexpr uint32_t QC_NODE_ID_BASE = 0x4e8448;
constexpr guest::ref<uint16_t> node_id_base{QC_NODE_ID_BASE};
// A group node (a model node of kind 12, render's dpc_scale): its bytes and most children.
constexpr uint32_t GN_BYTES = 64;
constexpr uint8_t GN_MAX_CHILDREN = 12;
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
constexpr uint32_t QC_BOSS_WORD_FROM = 160, QC_BOSS_WORD_TO = 40;
constexpr uint32_t F_SCAN_NOTHING = 0x452d28;

// Forgets the read files, the guest blocks and every flag, as at start-up.
void qol_cars_reset();
