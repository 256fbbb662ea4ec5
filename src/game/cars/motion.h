// A car's two sets of angles: the body's, and the travel direction its
// velocity carries it in; they are integrated, turned into matrices, aligned
// by snapshots and let drift apart while the car slides.
#pragma once
#include <cstdint>

void car_orient(uint32_t car, bool human);
void car_move(uint32_t car, bool human);
void car_snapshot(uint32_t motion, uint32_t controls);
void car_heading_follow(uint32_t car, bool human);
void car_slide_check(uint32_t car, bool human);
void wrap32x3_at(uint32_t motion, uint32_t offset);
