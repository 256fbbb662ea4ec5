// WINMM: the multimedia clock, joysticks, the mixer API over the volume
// mixer and the aux device that is the CD player's volume.
#pragma once
#include <cstdint>

constexpr uint32_t MMSYSERR_BADDEVICEID = 2;
constexpr uint32_t MMSYSERR_INVALPARAM = 11;
constexpr uint32_t JOYERR_UNPLUGGED = 167;
constexpr uint32_t MIXERR_INVALLINE = 1024;
constexpr uint32_t MIXERR_INVALCONTROL = 1025;

constexpr uint32_t MIXERCONTROL_VOLUME = 0x50030001;
constexpr uint32_t MIXERCONTROL_MUTE = 0x20010002;

// Closes the joysticks opened and forgets what was told once.
void w32_mm_reset();

uint64_t t_timeGetTime(const uint32_t* w, int n);
uint64_t t_timePeriod(const uint32_t* w, int n);
uint64_t t_timeGetDevCaps(const uint32_t* w, int n);
uint64_t j_joyGetNumDevs(const uint32_t* w, int n);
uint64_t j_joyGetDevCapsA(const uint32_t* w, int n);
uint64_t j_joyGetPosEx(const uint32_t* w, int n);
uint64_t x_auxGetNumDevs(const uint32_t* w, int n);
uint64_t x_auxGetDevCapsA(const uint32_t* w, int n);
uint64_t x_auxGetVolume(const uint32_t* w, int n);
uint64_t x_auxSetVolume(const uint32_t* w, int n);
uint64_t mx_GetNumDevs(const uint32_t* w, int n);
uint64_t mx_GetDevCapsA(const uint32_t* w, int n);
uint64_t mx_GetLineInfoA(const uint32_t* w, int n);
uint64_t mx_GetLineControlsA(const uint32_t* w, int n);
uint64_t mx_GetControlDetailsA(const uint32_t* w, int n);
uint64_t mx_SetControlDetails(const uint32_t* w, int n);
