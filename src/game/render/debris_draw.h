// Drawing of debris bursts: every captured mesh of an active burst turns with
// the burst and each of its polygons moves with the particle it belongs to.
#pragma once
#include "game/render/polygons.h"

#include <cstdint>

constexpr uint32_t DB_ROOT_OBJECT = 0x9f7e38; // word holding the root scene object
constexpr guest::ref<uint32_t> debris_root{DB_ROOT_OBJECT};

// Draws the four bursts from `bursts` with the context filled by poly_in;
// always as software packets, whatever the road.
void en_poly_debris(poly_ctx* c, uint32_t bursts, uint32_t root);
