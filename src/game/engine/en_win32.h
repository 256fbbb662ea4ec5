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
