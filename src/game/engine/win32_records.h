// The Win32 records that the engine builds in its frames or reads from a
// message's parameters, laid out as the game was compiled against them.
#pragma once
#include "host/runtime/guest_record.h"

#include <cstdint>

namespace win32 {

// Both coordinates are signed, since a client position left of or above the window's origin is
// negative. ScreenToClient rewrites the record in place.
struct point : guest::record<point, 8> {
    using record::record;
    auto x() const { return field<int32_t, 0>(); }
    auto y() const { return field<int32_t, 4>(); }
};

// By the Win32 convention right and bottom lie just outside the area, so the width is right -
// left: 0 to 640 covers 640 pixels.
struct rect : guest::record<rect, 16> {
    using record::record;
    auto left() const { return field<int32_t, 0>(); }
    auto top() const { return field<int32_t, 4>(); }
    auto right() const { return field<int32_t, 8>(); }
    auto bottom() const { return field<int32_t, 12>(); }
};

// Five words and a nested point: 5 * 4 + 8 = 28 bytes. PeekMessageA writes the whole record, so
// the frame must have room for all of it.
struct msg : guest::record<msg, 28> {
    using record::record;
    auto hwnd() const { return field<uint32_t, 0>(); }
    auto message() const { return field<uint32_t, 4>(); }
    auto wparam() const { return field<uint32_t, 8>(); }
    auto lparam() const { return field<uint32_t, 12>(); }
    auto time() const { return field<uint32_t, 16>(); }
    auto pt() const { return block<point, 20>(); }
};

// WNDCLASSA.
struct wndclass : guest::record<wndclass, 40> {
    using record::record;
    auto style() const { return field<uint32_t, 0>(); }
    // Guest address of the procedure that windows of the class start with, before any subclassing
    // replaces it.
    auto wnd_proc() const { return field<uint32_t, 4>(); }
    auto cls_extra() const { return field<int32_t, 8>(); }
    auto wnd_extra() const { return field<int32_t, 12>(); }
    auto instance() const { return field<uint32_t, 16>(); }
    auto icon() const { return field<uint32_t, 20>(); }
    auto cursor() const { return field<uint32_t, 24>(); }
    auto background() const { return field<uint32_t, 28>(); }
    auto menu_name() const { return field<uint32_t, 32>(); }
    auto class_name() const { return field<uint32_t, 36>(); }
};

// MENUITEMINFOA as the game was compiled against it (44 bytes).
struct menuiteminfo : guest::record<menuiteminfo, 44> {
    using record::record;
    // Must hold 44 before the call, because the system reads it to learn which layout the caller
    // uses. Later Win32 headers append a bitmap handle, which makes the record 48 bytes.
    auto struct_size() const { return field<uint32_t, 0>(); }
    // Selects the members that a query fills or a set call reads. Members outside the mask keep
    // what they held, so the record is zeroed first.
    auto mask() const { return field<uint32_t, 4>(); }
    auto type() const { return field<uint32_t, 8>(); }
    auto state() const { return field<uint32_t, 12>(); }
    auto id() const { return field<uint32_t, 16>(); }
    auto sub_menu() const { return field<uint32_t, 20>(); }
    auto bmp_checked() const { return field<uint32_t, 24>(); }
    auto bmp_unchecked() const { return field<uint32_t, 28>(); }
    // An application-defined word. The WM_COMMAND path in windows.cpp reads it as a function
    // address, with 0 meaning that the item has no function of its own.
    auto item_data() const { return field<uint32_t, 32>(); }
    auto type_data() const { return field<uint32_t, 36>(); }
    auto cch() const { return field<uint32_t, 40>(); }
};

// The accessors reach only byte 23. The other 40 bytes are system state that BeginPaint writes and
// EndPaint expects back, so the full 64 bytes must be reserved and left alone between the two
// calls.
struct paintstruct : guest::record<paintstruct, 64> {
    using record::record;
    auto hdc() const { return field<uint32_t, 0>(); }
    auto erase() const { return field<int32_t, 4>(); }
    auto paint() const { return block<rect, 8>(); }
};

// Five points of 8 bytes each. WM_GETMINMAXINFO passes the record already filled with defaults, so
// a handler needs to write only the limits it changes.
struct minmaxinfo : guest::record<minmaxinfo, 40> {
    using record::record;
    auto reserved() const { return block<point, 0>(); }
    auto max_size() const { return block<point, 8>(); }
    auto max_position() const { return block<point, 16>(); }
    auto min_track_size() const { return block<point, 24>(); }
    auto max_track_size() const { return block<point, 32>(); }
};

struct drawitemstruct : guest::record<drawitemstruct, 48> {
    using record::record;
    auto ctl_type() const { return field<uint32_t, 0>(); }
    auto ctl_id() const { return field<uint32_t, 4>(); }
    auto item_id() const { return field<uint32_t, 8>(); }
    auto item_action() const { return field<uint32_t, 12>(); }
    auto item_state() const { return field<uint32_t, 16>(); }
    // The control's window for an owner-drawn control, which the WM_DRAWITEM dispatch uses to find
    // the control's object. For a menu item Win32 puts a menu handle here instead.
    auto hwnd_item() const { return field<uint32_t, 20>(); }
    auto hdc() const { return field<uint32_t, 24>(); }
    auto rc_item() const { return block<rect, 28>(); }
    auto item_data() const { return field<uint32_t, 44>(); }
};

// The common head of the WM_NOTIFY records. A control may append its own members after these 12
// bytes, and the code tells which longer record it is.
struct nmhdr : guest::record<nmhdr, 12> {
    using record::record;
    auto hwnd_from() const { return field<uint32_t, 0>(); }
    auto id_from() const { return field<uint32_t, 4>(); }
    auto code() const { return field<uint32_t, 8>(); }
};

struct large_integer : guest::record<large_integer, 8> {
    using record::record;
    auto low_part() const { return field<uint32_t, 0>(); }
    auto high_part() const { return field<int32_t, 4>(); }
    // Overlays the two halves, low word first. With low_part 2 and high_part 1 it reads
    // 0x100000002, and writing it changes both halves.
    auto quad_part() const { return field<int64_t, 0>(); }
};

// The range of timer resolutions in milliseconds, as timeGetDevCaps reports it.
struct timecaps : guest::record<timecaps, 8> {
    using record::record;
    auto period_min() const { return field<uint32_t, 0>(); }
    auto period_max() const { return field<uint32_t, 4>(); }
};

// DIPROPHEADER, and DIPROPDWORD and DIPROPRANGE after it.
struct diprop_header : guest::record<diprop_header, 16> {
    using record::record;
    // The size of the whole property record, not of this header: 20 for a dipropdword and 24 for a
    // diproprange, while header_size is 16 for both.
    auto struct_size() const { return field<uint32_t, 0>(); }
    auto header_size() const { return field<uint32_t, 4>(); }
    // Read according to how(): 0 with DIPH_DEVICE, or the object's offset in the data format with
    // DIPH_BYOFFSET.
    auto obj() const { return field<uint32_t, 8>(); }
    auto how() const { return field<uint32_t, 12>(); }
};
struct dipropdword : guest::record<dipropdword, 20> {
    using record::record;
    auto header() const { return block<diprop_header, 0>(); }
    auto data() const { return field<uint32_t, 16>(); }
};
struct diproprange : guest::record<diproprange, 24> {
    using record::record;
    auto header() const { return block<diprop_header, 0>(); }
    // Both ends are signed, so an axis range can be centred on zero, such as -1000 to 1000.
    auto min() const { return field<int32_t, 16>(); }
    auto max() const { return field<int32_t, 20>(); }
};

// DIDEVCAPS as the game was compiled against it (44 bytes).
struct didevcaps : guest::record<didevcaps, 44> {
    using record::record;
    // Set to 44 before the call. The accessors end at byte 24, and the 20 bytes after them hold
    // force-feedback and revision words that GetCapabilities still writes.
    auto struct_size() const { return field<uint32_t, 0>(); }
    auto flags() const { return field<uint32_t, 4>(); }
    auto dev_type() const { return field<uint32_t, 8>(); }
    auto axes() const { return field<uint32_t, 12>(); }
    auto buttons() const { return field<uint32_t, 16>(); }
    auto povs() const { return field<uint32_t, 20>(); }
};

// One buffered input event. GetDeviceData takes the record size as an argument, so a caller
// stepping through its buffer must use the same 16 bytes.
struct dideviceobjectdata : guest::record<dideviceobjectdata, 16> {
    using record::record;
    auto ofs() const { return field<uint32_t, 0>(); }
    auto data() const { return field<uint32_t, 4>(); }
    auto time_stamp() const { return field<uint32_t, 8>(); }
    // Orders events across objects of a device. Events that share a number happened together, such
    // as the two axes of one diagonal movement.
    auto sequence() const { return field<uint32_t, 12>(); }
};

// DIDEVICEINSTANCEA.
struct dideviceinstance : guest::record<dideviceinstance, 580> {
    using record::record;
    // Set to 580 before the call. The accessors cover 560 bytes, and the last 20 hold the
    // force-feedback driver's GUID and the usage words.
    auto struct_size() const { return field<uint32_t, 0>(); }
    auto guid_instance() const { return fields<uint8_t, 4, 16>(); }
    auto guid_product() const { return fields<uint8_t, 20, 16>(); }
    auto dev_type() const { return field<uint32_t, 36>(); }
    // The 260 bytes include the terminating zero, so the longest name has 259 characters.
    auto instance_name() const { return fields<char, 40, 260>(); }
    auto product_name() const { return fields<char, 300, 260>(); }
};

// DIDEVICEOBJECTINSTANCEA.
struct dideviceobjectinstance : guest::record<dideviceobjectinstance, 308> {
    using record::record;
    // The name ends at byte 292. The 16 bytes after it have no accessor but still count in the
    // 308.
    auto struct_size() const { return field<uint32_t, 0>(); }
    auto guid_type() const { return fields<uint8_t, 4, 16>(); }
    auto ofs() const { return field<uint32_t, 20>(); }
    auto type() const { return field<uint32_t, 24>(); }
    auto flags() const { return field<uint32_t, 28>(); }
    auto name() const { return fields<char, 32, 260>(); }
};

// JOYCAPSA.
struct joycaps : guest::record<joycaps, 404> {
    using record::record;
    auto mid() const { return field<uint16_t, 0>(); }
    auto pid() const { return field<uint16_t, 2>(); }
    auto pname() const { return fields<char, 4, 32>(); }
    auto num_buttons() const { return field<uint32_t, 60>(); }
    auto caps() const { return field<uint32_t, 96>(); }
    // Offset 104 is the number of axes in use. The word before it, at 100, is the largest number
    // the driver supports and must not be read in its place.
    auto num_axes() const { return field<uint32_t, 104>(); }
};

struct bitmapinfoheader : guest::record<bitmapinfoheader, 40> {
    using record::record;
    auto struct_size() const { return field<uint32_t, 0>(); }
    auto width() const { return field<int32_t, 4>(); }
    // Positive for rows stored bottom-up, negative for rows stored top-down, so take the absolute
    // value before computing a size.
    auto height() const { return field<int32_t, 8>(); }
    auto planes() const { return field<uint16_t, 12>(); }
    auto bit_count() const { return field<uint16_t, 14>(); }
    auto compression() const { return field<uint32_t, 16>(); }
    // Zero stands for the full table of the bit depth: with 8 bits per pixel it means 256 colours.
    auto clr_used() const { return field<uint32_t, 32>(); }
};

// RGBQUAD and PALETTEENTRY.
struct rgbquad : guest::record<rgbquad, 4> {
    using record::record;
    // Blue comes first here but red comes first in a paletteentry, so converting between them must
    // go member by member. Copying the four bytes as a word would swap red and blue.
    auto blue() const { return field<uint8_t, 0>(); }
    auto green() const { return field<uint8_t, 1>(); }
    auto red() const { return field<uint8_t, 2>(); }
};
struct paletteentry : guest::record<paletteentry, 4> {
    using record::record;
    auto red() const { return field<uint8_t, 0>(); }
    auto green() const { return field<uint8_t, 1>(); }
    auto blue() const { return field<uint8_t, 2>(); }
    auto flags() const { return field<uint8_t, 3>(); }
};

// LOGPALETTE with its first entry; the others follow it.
struct logpalette : guest::record<logpalette, 8> {
    using record::record;
    auto version() const { return field<uint16_t, 0>(); }
    auto num_entries() const { return field<uint16_t, 2>(); }
    // Entry 3 starts at 4 + 3 * 4 = 16. The index is not checked against num_entries(), and a
    // 256-entry palette needs 4 + 256 * 4 = 1028 bytes, far more than this record's size.
    paletteentry entry(uint32_t i) const { return guest::element<paletteentry>(address() + 4, int32_t(i)); }
};

// IMAGE_RESOURCE_DATA_ENTRY, which FindResourceA and LoadResource hand out.
struct resource_data_entry : guest::record<resource_data_entry, 16> {
    using record::record;
    // Relative to the module's base address, not to this entry or to the resource section.
    auto offset_to_data() const { return field<uint32_t, 0>(); }
    auto data_size() const { return field<uint32_t, 4>(); }
};

// LVITEMA as the game was compiled against it.
struct lvitem : guest::record<lvitem, 36> {
    using record::record;
    // Tells the list view which members are valid, or which to fill in when an item is queried.
    auto mask() const { return field<uint32_t, 0>(); }
    auto item() const { return field<int32_t, 4>(); }
    auto sub_item() const { return field<int32_t, 8>(); }
    auto state() const { return field<uint32_t, 12>(); }
    auto state_mask() const { return field<uint32_t, 16>(); }
    auto text() const { return field<uint32_t, 20>(); }
    // The capacity of the buffer at text(), used when the list view returns text and ignored when
    // text is set.
    auto text_max() const { return field<int32_t, 24>(); }
    auto image() const { return field<int32_t, 28>(); }
    auto lparam() const { return field<uint32_t, 32>(); }
};

// LVCOLUMNA.
struct lvcolumn : guest::record<lvcolumn, 24> {
    using record::record;
    auto mask() const { return field<uint32_t, 0>(); }
    auto format() const { return field<int32_t, 4>(); }
    auto width() const { return field<int32_t, 8>(); }
    auto text() const { return field<uint32_t, 12>(); }
    auto text_max() const { return field<int32_t, 16>(); }
    auto sub_item() const { return field<int32_t, 20>(); }
};


} // namespace win32

// DirectInput's method slots: IDirectInputA, then IDirectInputDeviceA and
// its Device2A extension.
constexpr uint32_t DI_QUERY_INTERFACE = 0, DI_RELEASE = 8, DI_CREATE_DEVICE = 12, DI_ENUM_DEVICES = 16;
// Byte offsets into the table of methods, four bytes a slot: DID_POLL at 100 is slot 25. Polling
// belongs to the Device2 extension, so that slot must not be called through a plain device
// interface.
constexpr uint32_t DID_GET_CAPS = 12, DID_ENUM_OBJECTS = 16, DID_SET_PROPERTY = 24, DID_ACQUIRE = 28,
                   DID_UNACQUIRE = 32, DID_GET_STATE = 36, DID_GET_DATA = 40, DID_SET_FORMAT = 44,
                   DID_SET_COOP = 52, DID_POLL = 100;
// DIERR_INPUTLOST means that the device has to be acquired again before it can be read.
constexpr uint32_t DI_VERSION = 0x500, DIERR_INPUTLOST = 0x8007001e, DI_E_OUTOFMEMORY = 0x8007000e;
// A success code, not an error: the events returned are valid, but earlier ones were lost because
// the buffer filled.
constexpr uint32_t DI_BUFFEROVERFLOW = 1;
// DirectInput takes these small numbers where a pointer to a property GUID would otherwise stand.
constexpr uint32_t DIPROP_BUFFERSIZE = 1, DIPROP_RANGE = 4, DIPROP_DEADZONE = 5;
constexpr uint32_t DIPH_DEVICE = 0, DIPH_BYOFFSET = 1;
constexpr uint32_t DIDEVTYPE_JOYSTICK = 4, DIEDFL_ATTACHEDONLY = 1, DIDFT_ALL = 0;
// The sum of the non-exclusive flag, 2, and the foreground flag, 4.
constexpr uint32_t DISCL_NONEXCLUSIVE_FOREGROUND = 6;
constexpr uint32_t DIDC_ATTACHED = 1, DEVTYPE_GAMEPAD = 4;
constexpr uint32_t MIIM_DATA = 0x20;
constexpr uint32_t GUID_BYTES = 16;
