// The radar: a 73 x 45 window of the HUD with a mark for every other car in
// its car type's colour, turned so that the watching car's heading points up,
// and an arrow at the edge for each side on which cars lie outside it. Blips
// gather during the frame; a draw paints and empties them.
#pragma once
#include <cstdint>

struct radar_env {
    uint8_t* records; // two radar records
    int32_t* anchor_x;
    int32_t* anchor_y;
    void* user;
    int32_t (*split)(void* user);
    uint32_t (*wide)(void* user);
    uint8_t* arrows;      // arrow sprites
    uint8_t* arrow_rects; // their rectangles
    uint32_t records_guest;
    uint32_t arrows_guest;
    uint32_t (*begin)(void* user);
    void (*prim)(void* user, uint32_t packet);
};

void gp_radar_init(const radar_env* env);
// position: x and z of the car relative to the watching car.
void gp_radar_blip(const radar_env* env, int32_t car_type, const int32_t* position, int32_t heading, int32_t view);
void gp_radar_draw(const radar_env* env, int32_t view);

constexpr uint32_t RADAR_RECORDS = 0x4faa3c, RADAR_SIZE = 880, RADAR_ARROWS = 0x4f696c;
constexpr uint32_t RR_WINDOW = 0, RR_FRAME = 24, RR_MARKS = 48, RR_MARK_SIZE = 16, RR_MARK_LIMIT = 48, RR_CENTRE = 816,
                   RR_FLAGS = 860, RR_COUNT = 864, RR_868 = 868, RR_DIVISOR = 872, RR_SELECTOR = 876;
constexpr uint8_t RADAR_AHEAD = 0, RADAR_BEHIND = 1, RADAR_RIGHT = 2, RADAR_LEFT = 3; // flag bytes from +860
