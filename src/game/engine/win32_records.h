// The Win32 records that the engine builds in its frames or reads from a
// message's parameters, laid out as the game was compiled against them.
#pragma once
#include <cstdint>

// RECT and POINT.
constexpr uint32_t RC_LEFT = 0, RC_TOP = 4, RC_RIGHT = 8, RC_BOTTOM = 12, RC_BYTES = 16;
constexpr uint32_t PT_X = 0, PT_Y = 4;

// MSG.
constexpr uint32_t MS_HWND = 0, MS_MESSAGE = 4, MS_WPARAM = 8;

// WNDCLASSA.
constexpr uint32_t WC_STYLE = 0, WC_PROC = 4, WC_INSTANCE = 16, WC_ICON = 20, WC_CURSOR = 24, WC_BRUSH = 28,
                   WC_CLASS_NAME = 36, WC_BYTES = 40;

// MENUITEMINFOA: its size word, the mask of the fields asked for and the item's data.
constexpr uint32_t MII_SIZE = 0, MII_MASK = 4, MII_DATA = 32, MII_BYTES = 44;
constexpr uint32_t MIIM_DATA = 0x20;

// PAINTSTRUCT: the rectangle to paint.
constexpr uint32_t PS_PAINT_RECT = 8;

// MINMAXINFO: the smallest and largest tracking sizes, each a POINT.
constexpr uint32_t MMI_MIN_TRACK = 24, MMI_MAX_TRACK = 32;

// The handles at the head of DRAWITEMSTRUCT (the control's window at +20)
// and of NMHDR (the sender's window at +0).
constexpr uint32_t DIS_HWND_ITEM = 20, NMHDR_HWND_FROM = 0;

// LARGE_INTEGER and TIMECAPS.
constexpr uint32_t LI_LOW = 0, LI_HIGH = 4;
constexpr uint32_t TC_PERIOD_MIN = 0, TC_PERIOD_MAX = 4, TC_BYTES = 8;

// DirectInput's method slots: IDirectInputA, then IDirectInputDeviceA and
// its Device2A extension.
constexpr uint32_t DI_QUERY_INTERFACE = 0, DI_RELEASE = 8, DI_CREATE_DEVICE = 12, DI_ENUM_DEVICES = 16;
constexpr uint32_t DID_GET_CAPS = 12, DID_ENUM_OBJECTS = 16, DID_SET_PROPERTY = 24, DID_ACQUIRE = 28,
                   DID_UNACQUIRE = 32, DID_GET_STATE = 36, DID_GET_DATA = 40, DID_SET_FORMAT = 44,
                   DID_SET_COOP = 52, DID_POLL = 100;
constexpr uint32_t DI_VERSION = 0x500, DIERR_INPUTLOST = 0x8007001e, DI_E_OUTOFMEMORY = 0x8007000e;
constexpr uint32_t DI_BUFFEROVERFLOW = 1;
constexpr uint32_t DIPROP_BUFFERSIZE = 1, DIPROP_RANGE = 4, DIPROP_DEADZONE = 5;
constexpr uint32_t DIPH_DEVICE = 0, DIPH_BYOFFSET = 1;
constexpr uint32_t DIDEVTYPE_JOYSTICK = 4, DIEDFL_ATTACHEDONLY = 1, DIDFT_ALL = 0;
constexpr uint32_t DISCL_NONEXCLUSIVE_FOREGROUND = 6;

// DIPROPDWORD and DIPROPRANGE: the header, then the value or the range.
constexpr uint32_t DIP_SIZE = 0, DIP_HEADER_SIZE = 4, DIP_OBJ = 8, DIP_HOW = 12, DIP_DATA = 16, DIP_MIN = 16,
                   DIP_MAX = 20, DIP_HEADER_BYTES = 16, DIPROPDWORD_BYTES = 20, DIPROPRANGE_BYTES = 24;
// DIDEVCAPS.
constexpr uint32_t DC_SIZE = 0, DC_FLAGS = 4, DC_DEV_TYPE = 8, DC_AXES = 12, DC_BUTTONS = 16, DC_POVS = 20,
                   DC_BYTES = 44;
constexpr uint32_t DIDC_ATTACHED = 1, DEVTYPE_GAMEPAD = 4;
// DIDEVICEOBJECTDATA: the key code, the data (bit 7: down), time, sequence.
constexpr uint32_t DOD_OFS = 0, DOD_DATA = 4, DOD_BYTES = 16;
// DIDEVICEINSTANCEA: the instance GUID and the two names.
constexpr uint32_t DDI_GUID_INSTANCE = 4, DDI_INSTANCE_NAME = 40, DDI_PRODUCT_NAME = 300;
// DIDEVICEOBJECTINSTANCEA: its type GUID, offset and type, up to wUsage.
constexpr uint32_t DOI_GUID_TYPE = 4, DOI_OFS = 20, DOI_TYPE = 24, DOI_BYTES = 308;
constexpr uint32_t GUID_BYTES = 16;

// JOYCAPSA: the fields that identify a joystick, and its size.
constexpr uint32_t JC_MID = 0, JC_PID = 2, JC_NAME = 4, JC_BUTTONS = 60, JC_CAPS = 96, JC_AXES = 104,
                   JC_BYTES = 404;
