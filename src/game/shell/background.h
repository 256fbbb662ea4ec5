// The full-screen background picture: a TIM of 16-bit pixels loaded into a
// fixed buffer, converted to the display's pixel format and copied onto the
// display surface.
#pragma once
#include <cstdint>

// The picture buffer: a TIM header and 640 x 480 pixels.
constexpr uint32_t BG_BUFFER = 0x58a998, BG_BUFFER_BYTES = 614420;

// Where a picture is drawn. lock fills pixels (null when it fails), pitch
// and bytes, the room behind pixels; unlock gives its result back.
struct bg_target {
    uint8_t* pixels;
    uint32_t pitch;
    uint64_t bytes;
    int32_t width, height;
    bool (*lock)(bg_target* t);
    uint32_t (*unlock)(bg_target* t);
    void* user;
};

// Converts the picture's pixels in place to RGB565 (to565) or RGB555: 0, or
// -1 when the bytes are too short for its headers or pixels.
int32_t bg_tim_load(uint8_t* buffer, uint64_t length, int to565);
// Copies the picture to the target's top-left corner, cut to the target and
// to the bytes given; the unlock's result, or 0 when the headers are unusable.
uint32_t bg_tim_draw(const uint8_t* buffer, uint64_t length, bg_target* target);
