// A textured 3D scene as the game's frames hold it, for golden pictures and
// the benchmarks: a ground of 3D triangles in perspective with depth-cued
// colour rows, objects standing on it (keyed, lit, plain and overlay-marking
// polygons among them), sky sprites, textured 2D packets, flat shapes, lines
// and a HUD.
#pragma once
#include "kit/raster.h"

#include <cstdint>
#include <string>
#include <vector>

namespace raster_test {

struct scene_item {
    bytes packet;
    uint32_t depth; // the ordering-table entry: 0 nearest
};

// The scene's texture pages (0..5) with 32 shade rows each, a point light,
// and the depth-cue flag on.
void scene_setup();

// A frame of about count packets for a surface of width x height, most of
// them textured 3D triangles.
std::vector<scene_item> textured_scene(int count, uint32_t seed, int width = SW, int height = SH);

// The packets nearest first, as the ordering table's flush hands them over.
std::vector<bytes> in_draw_order(const std::vector<scene_item>& items);

// Writes RGB565 pixels (pitch in bytes) as a 24-bit BMP file, for a golden
// picture that no longer matches.
bool write_bmp(const std::string& path, const uint8_t* pixels, int width, int height, int pitch);

} // namespace raster_test
