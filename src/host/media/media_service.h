// What the game code may use of the media layer: the numbers of the MCI
// interface that it drives through its WINMM imports (commands, flags, status
// items, modes and error numbers) and its parameter blocks.
#pragma once
#include "host/media/mci_records.h"

#include <cstdint>

// Numbers for driving MCI devices, kept equal to the WINMM values because the game passes them as
// plain integers. A command number picks the operation, and flag bits then say which fields of its
// parameter block count. Some bits are reused between commands, so a flag can be read only
// together with its command: 0x200 is MCI_OPEN_ELEMENT, MCI_SEEK_TO_END or MCI_STATUS_START.
constexpr uint32_t MCI_OPEN = 0x803, MCI_CLOSE = 0x804, MCI_PLAY = 0x806, MCI_SEEK = 0x807, MCI_STOP = 0x808,
                   MCI_PAUSE = 0x809, MCI_INFO = 0x80A, MCI_GETDEVCAPS = 0x80B, MCI_SET = 0x80D,
                   MCI_STATUS = 0x814, MCI_RESUME = 0x855;

// Separate bits, to be joined with OR: a play from one point to another with notification is 0x1 +
// 0x4 + 0x8 = 0xD.
constexpr uint32_t MCI_NOTIFY = 0x1, MCI_WAIT = 0x2, MCI_FROM = 0x4, MCI_TO = 0x8, MCI_TRACK = 0x10;
constexpr uint32_t MCI_OPEN_ELEMENT = 0x200, MCI_OPEN_TYPE = 0x2000, MCI_OPEN_TYPE_ID = 0x1000;
constexpr uint32_t MCI_SEEK_TO_START = 0x100, MCI_SEEK_TO_END = 0x200;
constexpr uint32_t MCI_STATUS_ITEM = 0x100, MCI_STATUS_START = 0x200;
constexpr uint32_t MCI_INFO_PRODUCT = 0x100, MCI_GETDEVCAPS_ITEM = 0x100, MCI_SET_TIME_FORMAT = 0x400;
constexpr uint32_t MCI_ALL_DEVICE_ID = 0xFFFF, MCI_DEVTYPE_CD_AUDIO = 516;

// Zero is milliseconds, so a zeroed time format field is a valid choice and not a missing one.
constexpr uint32_t MCI_FORMAT_MILLISECONDS = 0, MCI_FORMAT_MSF = 2, MCI_FORMAT_TMSF = 10;

constexpr uint32_t MCI_STATUS_LENGTH = 1, MCI_STATUS_POSITION = 2, MCI_STATUS_NUMBER_OF_TRACKS = 3,
                   MCI_STATUS_MODE = 4, MCI_STATUS_MEDIA_PRESENT = 5, MCI_STATUS_TIME_FORMAT = 6,
                   MCI_STATUS_READY = 7, MCI_STATUS_CURRENT_TRACK = 8, MCI_CDA_STATUS_TYPE_TRACK = 0x4001;
constexpr uint32_t MCI_MODE_STOP = 525, MCI_MODE_PLAY = 526, MCI_MODE_PAUSE = 529;
constexpr uint32_t MCI_CDA_TRACK_AUDIO = 1088, MCI_CDA_TRACK_OTHER = 1089;

constexpr uint32_t MCIERR_INVALID_DEVICE_ID = 257, MCIERR_UNRECOGNIZED_KEYWORD = 259,
                   MCIERR_UNRECOGNIZED_COMMAND = 261, MCIERR_HARDWARE = 262, MCIERR_INVALID_DEVICE_NAME = 263,
                   MCIERR_MISSING_PARAMETER = 273, MCIERR_UNSUPPORTED_FUNCTION = 274,
                   MCIERR_FILE_NOT_FOUND = 275, MCIERR_OUTOFRANGE = 282, MCIERR_DUPLICATE_ALIAS = 289,
                   MCIERR_BAD_TIME_FORMAT = 293, MCIERR_FILE_READ = 348;

constexpr uint32_t MCI_NOTIFY_SUCCESSFUL = 1, MCI_NOTIFY_SUPERSEDED = 2, MCI_NOTIFY_ABORTED = 4;
constexpr uint32_t MM_MCINOTIFY = 0x3B9;
