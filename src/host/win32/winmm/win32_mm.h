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

// What the aux, mixer and joystick calls reach; set before main by the layers
// that own them. The volume mixer's lines are 0 speakers, 1 wave, 2 CD, with
// volumes 0..0xFFFF per channel (0 left, 1 right).
struct w32_mm_mixer {
    uint32_t (*volume)(int line, int channel);
    int (*muted)(int line);
    void (*set_volume)(int line, uint32_t left, uint32_t right);
    void (*set_mute)(int line, int on);
};
void w32_mm_set_mixer(const w32_mm_mixer* mixer);
// The CD player's volume, left in the low 16 bits and right in the high 16.
void w32_mm_set_cd_volume(uint32_t (*get)(), void (*set)(uint32_t volume));

// One host joystick as WINMM sees it, in its raw layout.
struct w32_mm_joystick {
    const char* name; // null when the device gives none
    int32_t axes, buttons, hats;
    int16_t axis[6];  // 0 past the device's axes
    uint32_t pressed; // the first 32 buttons, a bit each
    uint8_t hat;      // the first hat's directions: up 1, right 2, down 4, left 8
};
// read fills the joystick at a device index and returns 0, or -1 when none is
// plugged in there; the controller back end sets it.
void w32_mm_set_joysticks(int (*read)(uint32_t index, w32_mm_joystick* out));

// Forgets what was told once.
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
