// Light terms of a polygon: the nearest point light and the shimmer of its
// first three corners.
#pragma once
#include "game/render/clip.h"

#include <cstdint>

constexpr uint32_t PL_LIGHT_TABLE = 0xc85c00;
constexpr uint32_t PL_LIGHT_COUNT = 16;
constexpr uint32_t PL_LIGHT_SIZE = 120;
// Light record fields.
constexpr uint32_t LT_KIND = 0x00, LT_ON_A = 0x04, LT_ON_B = 0x08, LT_LIGHTS = 0x0c, LT_POS = 0x50,
                   LT_INTENSITY = 0x6c;

// Polygon flags the terms set.
constexpr uint32_t PF_LIT = 0x80, PF_POINT_LIGHT = 0x4000;

struct light_terms_ctx {
    const uint8_t* lights; // the 16 records
    const poly_list* poly;
    uint32_t record;   // guest address of the polygon record
    uint32_t vertices; // guest address of the mesh's vertex array
    uint32_t phase1, phase2;
    uint32_t flags;
    uint32_t light;
    float term[3];
};

void en_light_terms(light_terms_ctx* c);
void shimmer(uint32_t record, uint32_t vertices, int corner, int32_t a, int32_t b, float intensity, float* term);
