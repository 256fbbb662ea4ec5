// The game library's DirectInput mouse object and the teardown of its
// Direct3D holder, re-implemented at the game's addresses. They reach
// DirectInput and Direct3D only through the game's COM method tables.
#pragma once
#include "host/runtime/game_functions.h"
#include <cstdint>

// The mouse object M (guest offsets).
constexpr uint32_t MOUSE_DI = 0;
constexpr uint32_t MOUSE_DEVICE = 4;
constexpr uint32_t MOUSE_CAPS = 588; // 44-byte DIDEVCAPS
constexpr uint32_t MOUSE_CAPS_SIZE = 44;
constexpr uint32_t MOUSE_BUTTONS = 604; // dwButtons within the capabilities
constexpr uint32_t MOUSE_ACQUIRED = 632;
constexpr uint32_t MOUSE_OPEN = 636;
constexpr uint32_t MOUSE_640 = 640;
constexpr uint32_t MOUSE_STATE_BUTTONS = 644; // four bytes, bit 7 while pressed
constexpr uint32_t MOUSE_X = 648;
constexpr uint32_t MOUSE_Y = 652;
constexpr uint32_t MOUSE_Z = 656;
constexpr uint32_t MOUSE_660 = 660;

// The Direct3D holder D (guest offsets).
constexpr uint32_t D3D_HOLDER_WORD = 0;
constexpr uint32_t D3D_HOLDER_A = 8;
constexpr uint32_t D3D_HOLDER_B = 12;
constexpr uint32_t D3D_HOLDER_C = 16;

// Guest data and functions of the game the routines use.
constexpr uint32_t MOUSE_GUID_AT = 0x4e53c4;
constexpr uint32_t MOUSE_FORMAT_AT = 0x4d1410;
constexpr uint32_t D3D_IID_AT = 0x4e55d4;

uint64_t l_mouse_ctor(const uint32_t* w, int n);
uint64_t l_mouse_open(const uint32_t* w, int n);
uint64_t l_mouse_close(const uint32_t* w, int n);
uint64_t l_mouse_poll(const uint32_t* w, int n);
uint64_t l_mouse_x(const uint32_t* w, int n);
uint64_t l_mouse_y(const uint32_t* w, int n);
uint64_t l_mouse_z(const uint32_t* w, int n);
uint64_t l_mouse_b0(const uint32_t* w, int n);
uint64_t l_mouse_b1(const uint32_t* w, int n);
uint64_t l_mouse_b2(const uint32_t* w, int n);
uint64_t l_d3d_release(const uint32_t* w, int n);
uint64_t l_d3d_close(const uint32_t* w, int n);
