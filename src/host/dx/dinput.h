// DirectInput: DirectInputCreateA, the IDirectInputA object and the
// keyboard and joystick devices (IDirectInputDeviceA / Device2A) over the
// host keyboard state and the controller back end.
#pragma once
#include <cstdint>

constexpr uint32_t DI_E_NOTFOUND = 0x80070002;
constexpr uint32_t DI_E_NOTBUFFERED = 0x80070001;
constexpr uint32_t DI_E_NOTACQUIRED = 0x8007000C;
constexpr uint32_t DI_E_ACQUIRED = 0x800700AA;
constexpr uint32_t DI_E_DEVICENOTREG = 0x80040154;
constexpr uint32_t DI_BUFFEROVERFLOW = 1;
constexpr uint32_t DI_NOEFFECT = 1;

// Property numbers (DirectInput's small property identifiers).
constexpr uint32_t DIPROP_BUFFERSIZE = 1;
constexpr uint32_t DIPROP_AXISMODE = 2;
constexpr uint32_t DIPROP_GRANULARITY = 3;
constexpr uint32_t DIPROP_RANGE = 4;
constexpr uint32_t DIPROP_DEADZONE = 5;
constexpr uint32_t DIPROP_SATURATION = 6;

// Guest records (DirectInput's published layouts).
constexpr uint32_t DIDC_dwSize = 0, DIDC_dwFlags = 4, DIDC_dwDevType = 8, DIDC_dwAxes = 12,
                   DIDC_dwButtons = 16, DIDC_dwPOVs = 20, DIDC_MAX = 44;
constexpr uint32_t DIDI_dwSize = 0, DIDI_guidInstance = 4, DIDI_guidProduct = 20, DIDI_dwDevType = 36,
                   DIDI_tszInstanceName = 40, DIDI_tszProductName = 300, DIDI_guidFFDriver = 560,
                   DIDI_wUsagePage = 576, DIDI_wUsage = 578, DIDI_SIZE = 580, DIDI_SIZE_OLD = 560;
constexpr uint32_t DIDOI_dwSize = 0, DIDOI_guidType = 4, DIDOI_dwOfs = 20, DIDOI_dwType = 24,
                   DIDOI_dwFlags = 28, DIDOI_tszName = 32, DIDOI_wUsagePage = 304, DIDOI_wUsage = 306,
                   DIDOI_SIZE = 316, DIDOI_SIZE_OLD = 292;
constexpr uint32_t DIPH_dwSize = 0, DIPH_dwHeaderSize = 4, DIPH_dwObj = 8, DIPH_dwHow = 12,
                   DIPD_dwData = 16, DIPR_lMin = 16, DIPR_lMax = 20;
constexpr uint32_t DIDF_dwSize = 0, DIDF_dwObjSize = 4, DIDF_dwFlags = 8, DIDF_dwDataSize = 12,
                   DIDF_dwNumObjs = 16, DIDF_rgodf = 20;
constexpr uint32_t DIODF_pguid = 0, DIODF_dwOfs = 4, DIODF_dwType = 8, DIODF_dwFlags = 12;

constexpr int DI_MAX_OBJECTS = 41;
constexpr int DI_QUEUE = 256;
constexpr int DI_KEYS = 105;

struct di_object {
    int32_t kind; // 0 axis, 1 button, 2 POV
    int32_t instance;
    int32_t index; // axis number 0-7, or button / POV number
    int32_t offset; // in the game's data format; -1 unused
    int32_t min, max;
    int32_t dead, sat;
    int32_t last;
};

struct di_event {
    uint32_t ofs, data, time, seq;
};

struct di_device {
    int32_t joy; // -1 for the keyboard
    di_object objs[DI_MAX_OBJECTS];
    int32_t nobjs;
    int32_t data_size;
    int32_t pov_extra[4];
    int32_t npov_extra;
    int32_t acquired;
    int32_t buffer_size;
    uint8_t last_keys[256];
    di_event queue[DI_QUEUE];
    int32_t nqueued;
    uint32_t seq;
    int32_t overflow;
};

// The SDL scancode and DirectInput key code pairs.
struct di_key {
    uint16_t sdl;
    uint8_t dik;
};
extern const di_key KEYS[DI_KEYS];

// The import DirectInputCreateA(instance, version, out, outer).
uint64_t di_direct_input_create(const uint32_t* w, int n);
// The device record behind a live IDirectInputDevice, or null.
di_device* di_device_at(uint32_t address);
