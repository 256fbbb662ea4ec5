// Light terms of a polygon: the nearest point light and the shimmer of its
// first three corners.
#pragma once
#include "game/raster/polygons_3d.h"
#include "game/render/clip.h"

#include <cstdint>

// The light table: PL_LIGHT_COUNT records (light_record) one after another.
constexpr uint32_t PL_LIGHT_TABLE = 0xc85c00;
constexpr uint32_t PL_LIGHT_COUNT = 16;
constexpr uint32_t PL_LIGHT_SIZE = light_record::size;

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
