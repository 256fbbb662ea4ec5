// KX5.EXE of the synthetic game: the import table with every import at the
// slot the game's code calls it through, the import thunks, and the game's
// data: texts, tables, class tables, initialisers and the start-up values of
// its variables, each at the guest address where the game's code reads it.
#include "mkgame/game.h"
#include "mkgame/game_bitmaps.h"
#include "mkgame/game_data.h"

#include <algorithm>
#include <string>
#include <vector>

namespace mkgame {

namespace {

// Builds the in-memory image of the game's executable for game_files, which calls build() on it
// and stores the bytes as KX5.EXE. The import table is written as flat rows of slot, DLL and
// function; add_imports cuts them into runs of neighbouring slots and hands each run to the
// pe_builder. It then writes the jump stubs, whose targets are slots of that same table, so the
// two tables have to agree on addresses. game_exe starts from the base image and lets the imports,
// the game's data and the bitmap resources be added to that one builder in turn.
struct import_row {
    // Absolute address of the four-byte cell that the loader fills with the function's address.
    // Rows that are to share a descriptor must stand next to each other in rising order, four
    // bytes apart, because add_imports compares a row only with the one before it.
    uint32_t slot;
    // Compared by its text, case included, so rows of one run must spell the DLL alike. A DLL may
    // come back further down with a run of its own, as USER32.dll does at 0xc90654 after the
    // WINMM.dll block.
    const char* dll;
    // After the '#' a decimal number must follow, since std::stoi reads it and throws when it
    // finds no digits. "#17" thus becomes ordinal 17 with an empty name.
    const char* name; // "#n" for an import by ordinal
};

// The imports, slot by slot. Slots the game's code is known to call through
// are fixed; within a DLL's block the others follow the linker's alphabetical
// order between them. Imports of the game's runtime library follow in a
// KERNEL32 block of their own.
const import_row IMPORTS[] = {
    {0xc90134, "ADVAPI32.dll", "RegCloseKey"},
    {0xc90138, "ADVAPI32.dll", "RegCreateKeyExA"},
    {0xc9013c, "ADVAPI32.dll", "RegOpenKeyA"},
    {0xc90140, "ADVAPI32.dll", "RegOpenKeyExA"},
    {0xc90144, "ADVAPI32.dll", "RegQueryValueExA"},
    {0xc90148, "ADVAPI32.dll", "RegSetValueExA"},
    {0xc9015c, "ole32.dll", "CoInitialize"},
    {0xc90160, "ole32.dll", "CoUninitialize"},
    {0xc901c4, "GDI32.dll", "BitBlt"},
    {0xc901c8, "GDI32.dll", "CreateCompatibleDC"},
    {0xc901cc, "GDI32.dll", "CreateFontA"},
    {0xc901d0, "GDI32.dll", "CreatePalette"},
    {0xc901d4, "GDI32.dll", "CreateSolidBrush"},
    {0xc901d8, "GDI32.dll", "DeleteDC"},
    {0xc901dc, "GDI32.dll", "DeleteObject"},
    {0xc901e0, "GDI32.dll", "ExtTextOutA"},
    {0xc901e4, "GDI32.dll", "GetDeviceCaps"},
    {0xc901e8, "GDI32.dll", "GetObjectA"},
    {0xc901ec, "GDI32.dll", "GetStockObject"},
    {0xc901f0, "GDI32.dll", "GetTextExtentPoint32A"},
    {0xc901f4, "GDI32.dll", "GetTextFaceA"},
    {0xc901f8, "GDI32.dll", "GetTextMetricsA"},
    {0xc901fc, "GDI32.dll", "RealizePalette"},
    {0xc90200, "GDI32.dll", "SelectObject"},
    {0xc90204, "GDI32.dll", "SelectPalette"},
    {0xc90208, "GDI32.dll", "SetBkColor"},
    {0xc9020c, "GDI32.dll", "SetBkMode"},
    {0xc90210, "GDI32.dll", "SetTextColor"},
    {0xc90214, "GDI32.dll", "StretchDIBits"},
    {0xc90218, "GDI32.dll", "TextOutA"},
    {0xc902a4, "KERNEL32.dll", "CloseHandle"},
    {0xc902a8, "KERNEL32.dll", "CreateEventA"},
    {0xc902ac, "KERNEL32.dll", "CreateFileA"},
    {0xc902b0, "KERNEL32.dll", "CreateMutexA"},
    {0xc902b4, "KERNEL32.dll", "CreateThread"},
    {0xc902b8, "KERNEL32.dll", "FindResourceA"},
    {0xc902bc, "KERNEL32.dll", "FreeLibrary"},
    {0xc902c0, "KERNEL32.dll", "FreeResource"},
    {0xc902c4, "KERNEL32.dll", "GetCommandLineA"},
    {0xc902c8, "KERNEL32.dll", "GetDriveTypeA"},
    {0xc902cc, "KERNEL32.dll", "GetFileSize"},
    {0xc902d0, "KERNEL32.dll", "GetProcAddress"},
    {0xc902d4, "KERNEL32.dll", "GlobalAlloc"},
    {0xc902d8, "KERNEL32.dll", "GlobalFree"},
    {0xc902dc, "KERNEL32.dll", "GlobalLock"},
    {0xc902e0, "KERNEL32.dll", "GlobalUnlock"},
    {0xc902e4, "KERNEL32.dll", "LoadLibraryA"},
    {0xc902e8, "KERNEL32.dll", "LoadResource"},
    {0xc902ec, "KERNEL32.dll", "LockResource"},
    {0xc902f0, "KERNEL32.dll", "QueryPerformanceCounter"},
    {0xc902f4, "KERNEL32.dll", "QueryPerformanceFrequency"},
    {0xc902f8, "KERNEL32.dll", "ReadFile"},
    {0xc902fc, "KERNEL32.dll", "ReleaseMutex"},
    {0xc90300, "KERNEL32.dll", "SetFilePointer"},
    {0xc90304, "KERNEL32.dll", "Sleep"},
    {0xc90308, "KERNEL32.dll", "TerminateThread"},
    {0xc9030c, "KERNEL32.dll", "WaitForSingleObject"},
    {0xc90310, "KERNEL32.dll", "WriteFile"},
    {0xc90314, "KERNEL32.dll", "lstrcatA"},
    {0xc90318, "KERNEL32.dll", "lstrcmpA"},
    {0xc9031c, "KERNEL32.dll", "lstrcpyA"},
    {0xc90320, "KERNEL32.dll", "lstrlenA"},
    {0xc90464, "USER32.dll", "AdjustWindowRect"},
    {0xc90468, "USER32.dll", "BeginPaint"},
    {0xc9046c, "USER32.dll", "CallWindowProcA"},
    {0xc90470, "USER32.dll", "ClientToScreen"},
    {0xc90474, "USER32.dll", "ClipCursor"},
    {0xc90478, "USER32.dll", "CreateAcceleratorTableA"},
    {0xc9047c, "USER32.dll", "CreateDialogParamA"},
    {0xc90480, "USER32.dll", "CreateWindowExA"},
    {0xc90484, "USER32.dll", "DefWindowProcA"},
    {0xc90488, "USER32.dll", "DestroyAcceleratorTable"},
    {0xc9048c, "USER32.dll", "DestroyWindow"},
    {0xc90490, "USER32.dll", "DialogBoxParamA"},
    {0xc90494, "USER32.dll", "DispatchMessageA"},
    {0xc90498, "USER32.dll", "DrawMenuBar"},
    {0xc9049c, "USER32.dll", "DrawTextA"},
    {0xc904a0, "USER32.dll", "EnableWindow"},
    {0xc904a4, "USER32.dll", "EndDialog"},
    {0xc904a8, "USER32.dll", "EndPaint"},
    {0xc904ac, "USER32.dll", "FillRect"},
    {0xc904b0, "USER32.dll", "FlashWindow"},
    {0xc904b4, "USER32.dll", "FrameRect"},
    {0xc904b8, "USER32.dll", "GetAsyncKeyState"},
    {0xc904bc, "USER32.dll", "GetClientRect"},
    {0xc904c0, "USER32.dll", "GetCursorPos"},
    {0xc904c4, "USER32.dll", "GetDC"},
    {0xc904c8, "USER32.dll", "GetDlgItem"},
    {0xc904cc, "USER32.dll", "GetFocus"},
    {0xc904d0, "USER32.dll", "GetMenu"},
    {0xc904d4, "USER32.dll", "GetMenuItemInfoA"},
    {0xc904d8, "USER32.dll", "GetMessagePos"},
    {0xc904dc, "USER32.dll", "GetParent"},
    {0xc904e0, "USER32.dll", "GetPropA"},
    {0xc904e4, "USER32.dll", "GetSysColor"},
    {0xc904e8, "USER32.dll", "GetSystemMetrics"},
    {0xc904ec, "USER32.dll", "GetWindowLongA"},
    {0xc904f0, "USER32.dll", "GetWindowRect"},
    {0xc904f4, "USER32.dll", "IntersectRect"},
    {0xc904f8, "USER32.dll", "InvalidateRect"},
    {0xc904fc, "USER32.dll", "IsDialogMessageA"},
    {0xc90500, "USER32.dll", "IsIconic"},
    {0xc90504, "USER32.dll", "LoadAcceleratorsA"},
    {0xc90508, "USER32.dll", "LoadBitmapA"},
    {0xc9050c, "USER32.dll", "LoadCursorA"},
    {0xc90510, "USER32.dll", "LoadIconA"},
    {0xc90514, "USER32.dll", "LoadImageA"},
    {0xc90518, "USER32.dll", "LoadMenuA"},
    {0xc9051c, "USER32.dll", "LoadStringA"},
    {0xc90520, "USER32.dll", "MessageBeep"},
    {0xc90524, "USER32.dll", "MessageBoxA"},
    {0xc90528, "USER32.dll", "MoveWindow"},
    {0xc9052c, "USER32.dll", "OffsetRect"},
    {0xc90530, "USER32.dll", "PeekMessageA"},
    {0xc90534, "USER32.dll", "PostQuitMessage"},
    {0xc90538, "USER32.dll", "PostThreadMessageA"},
    {0xc9053c, "USER32.dll", "RegisterClassA"},
    {0xc90540, "USER32.dll", "RegisterWindowMessageA"},
    {0xc90544, "USER32.dll", "ReleaseDC"},
    {0xc90548, "USER32.dll", "RemovePropA"},
    {0xc9054c, "USER32.dll", "ScreenToClient"},
    {0xc90550, "USER32.dll", "SendMessageA"},
    {0xc90554, "USER32.dll", "SetActiveWindow"},
    {0xc90558, "USER32.dll", "SetClassLongA"},
    {0xc9055c, "USER32.dll", "SetCursorPos"},
    {0xc90560, "USER32.dll", "SetFocus"},
    {0xc90564, "USER32.dll", "SetForegroundWindow"},
    {0xc90568, "USER32.dll", "SetMenu"},
    {0xc9056c, "USER32.dll", "SetMenuItemInfoA"},
    {0xc90570, "USER32.dll", "SetPropA"},
    {0xc90574, "USER32.dll", "SetRect"},
    {0xc90578, "USER32.dll", "SetWindowLongA"},
    {0xc9057c, "USER32.dll", "SetWindowPos"},
    {0xc90580, "USER32.dll", "ShowCursor"},
    {0xc90584, "USER32.dll", "ShowWindow"},
    {0xc90588, "USER32.dll", "TranslateAcceleratorA"},
    {0xc9058c, "USER32.dll", "TranslateMessage"},
    {0xc90590, "USER32.dll", "UpdateWindow"},
    {0xc90594, "USER32.dll", "WaitMessage"},
    {0xc90598, "USER32.dll", "wvsprintfA"},
    {0xc905f4, "WINMM.dll", "auxGetDevCapsA"},
    {0xc905f8, "WINMM.dll", "auxGetNumDevs"},
    {0xc905fc, "WINMM.dll", "auxGetVolume"},
    {0xc90600, "WINMM.dll", "auxSetVolume"},
    {0xc90604, "WINMM.dll", "joyGetDevCapsA"},
    {0xc90608, "WINMM.dll", "joyGetNumDevs"},
    {0xc9060c, "WINMM.dll", "joyGetPosEx"},
    {0xc90610, "WINMM.dll", "mciGetErrorStringA"},
    {0xc90614, "WINMM.dll", "mciSendCommandA"},
    {0xc90618, "WINMM.dll", "mciSendStringA"},
    {0xc9061c, "WINMM.dll", "mixerGetControlDetailsA"},
    {0xc90620, "WINMM.dll", "mixerGetDevCapsA"},
    {0xc90624, "WINMM.dll", "mixerGetLineControlsA"},
    {0xc90628, "WINMM.dll", "mixerGetLineInfoA"},
    {0xc9062c, "WINMM.dll", "mixerGetNumDevs"},
    {0xc90630, "WINMM.dll", "mixerSetControlDetails"},
    {0xc90634, "WINMM.dll", "timeBeginPeriod"},
    {0xc90638, "WINMM.dll", "timeEndPeriod"},
    {0xc9063c, "WINMM.dll", "timeGetDevCaps"},
    {0xc90640, "WINMM.dll", "timeGetTime"},
    {0xc90654, "USER32.dll", "GetActiveWindow"},
    {0xc90658, "USER32.dll", "wsprintfA"},
    {0xc906f4, "COMCTL32.dll", "#17"},
    {0xc906f8, "COMCTL32.dll", "ImageList_Add"},
    {0xc906fc, "COMCTL32.dll", "ImageList_Create"},
    {0xc90700, "COMCTL32.dll", "ImageList_Destroy"},
    {0xc907b0, "DSOUND.dll", "DirectSoundCreate"},
    {0xc907c0, "DDRAW.dll", "DirectDrawCreate"},
    {0xc907d4, "DPLAYX.dll", "#2"},
    {0xc907d8, "DPLAYX.dll", "#1"},
    {0xc90810, "DINPUT.dll", "DirectInputCreateA"},
    // The runtime library's own imports.
    {0xc90840, "KERNEL32.dll", "CreateProcessA"},
    {0xc90844, "KERNEL32.dll", "DeleteFileA"},
    {0xc90848, "KERNEL32.dll", "ExitProcess"},
    {0xc9084c, "KERNEL32.dll", "ExitThread"},
    {0xc90850, "KERNEL32.dll", "GetConsoleMode"},
    {0xc90854, "KERNEL32.dll", "GetCurrentProcessId"},
    {0xc90858, "KERNEL32.dll", "GetCurrentThread"},
    {0xc9085c, "KERNEL32.dll", "GetCurrentThreadId"},
    {0xc90860, "KERNEL32.dll", "GetEnvironmentStrings"},
    {0xc90864, "KERNEL32.dll", "GetExitCodeProcess"},
    {0xc90868, "KERNEL32.dll", "GetFileType"},
    {0xc9086c, "KERNEL32.dll", "GetLastError"},
    {0xc90870, "KERNEL32.dll", "GetModuleFileNameA"},
    {0xc90874, "KERNEL32.dll", "GetModuleHandleA"},
    {0xc90878, "KERNEL32.dll", "GetStdHandle"},
    {0xc9087c, "KERNEL32.dll", "GetVersion"},
    {0xc90880, "KERNEL32.dll", "ReadConsoleInputA"},
    {0xc90884, "KERNEL32.dll", "RtlUnwind"},
    {0xc90888, "KERNEL32.dll", "SetConsoleCtrlHandler"},
    {0xc9088c, "KERNEL32.dll", "SetConsoleMode"},
    {0xc90890, "KERNEL32.dll", "SetEvent"},
    {0xc90894, "KERNEL32.dll", "SetStdHandle"},
    {0xc90898, "KERNEL32.dll", "TlsAlloc"},
    {0xc9089c, "KERNEL32.dll", "TlsFree"},
    {0xc908a0, "KERNEL32.dll", "TlsGetValue"},
    {0xc908a4, "KERNEL32.dll", "TlsSetValue"},
    {0xc908a8, "KERNEL32.dll", "VirtualAlloc"},
    {0xc908ac, "KERNEL32.dll", "VirtualFree"},
    {0xc908b0, "KERNEL32.dll", "WriteConsoleA"},
};

// The game's six-byte jumps through import slots.
const struct {
    // The first is the address the stub's six bytes are written to, the second the import slot it
    // jumps through. The slot must also have a row in IMPORTS, or the jump would go through a cell
    // that no import fills. Neighbouring stubs lie six bytes apart, 0x4d18d8 and 0x4d18de for
    // example, so a longer sequence would run into the next one.
    uint32_t at, slot;
} THUNKS[] = {
    {0x4d18d8, 0xc90860}, // the runtime's GetEnvironmentStrings
    {0x4d18de, 0xc90848}, // ExitProcess
    {0x4d18e4, 0xc907b0}, // DirectSoundCreate
    {0x4d18ea, 0xc907c0}, // DirectDrawCreate
    {0x4d1902, 0xc907d4}, // DirectPlayEnumerateA
    {0x4d1908, 0xc907d8}, // DirectPlayCreate
    {0x4d190e, 0xc906f4}, // InitCommonControls
    {0x4d1914, 0xc90810}, // DirectInputCreateA
};

// One descriptor per run of consecutive slots of one DLL.
void add_imports(pe_builder& pe)
{
    // The row count follows from the array's initialiser, so a new import needs no change here,
    // just a row in the right place.
    const size_t n = sizeof IMPORTS / sizeof IMPORTS[0];
    // Index of the first row not yet handed to the builder; the rows before it already belong to
    // finished runs.
    size_t i = 0;
    while (i < n) {
        // j becomes the end of the run, one past its last row. Starting at i + 1 puts at least one
        // row in each run, which keeps the outer loop moving and makes IMPORTS[j - 1] valid in the
        // test below.
        size_t j = i + 1;
        // The bound is tested first, so the row at j is read only while it exists. The DLL names
        // are compared as strings because equal literals need not share one address. A run ends at
        // another DLL or at a gap in the slots: from i = 0 the six ADVAPI32.dll rows, 0xc90134 to
        // 0xc90148, are taken, and j stops at 6, the first ole32.dll row.
        while (j < n && std::string(IMPORTS[j].dll) == IMPORTS[i].dll && IMPORTS[j].slot == IMPORTS[j - 1].slot + 4)
            j++;
        // A fresh list for each run. Position stands for address here: the entry at index m
        // belongs to the run's first slot plus 4 * m, so rows must be neither skipped nor sorted.
        std::vector<pe_builder::import_fn> fns;
        // Table order is kept even where it is not ascending by ordinal: DPLAYX.dll has ordinal 2
        // at 0xc907d4 and ordinal 1 at 0xc907d8, and swapping them would make the stubs for
        // DirectPlayEnumerateA and DirectPlayCreate reach each other's function.
        for (size_t k = i; k < j; k++) {
            const char* name = IMPORTS[k].name;
            // An ordinal import is passed with an empty name and its number, a named one with the
            // name alone.
            if (name[0] == '#')
                fns.push_back({"", std::stoi(name + 1)});
            else
                fns.push_back({name});
        }
        // Only the first slot is passed on; the others follow from the order of the list. This is
        // why a gap has to end the run: with a gap inside, the functions after it would land in
        // slots lower than those the game's code calls through.
        pe.imports(IMPORTS[i].dll, IMPORTS[i].slot, fns);
        // Carry on at the row that ended the run. As j is greater than i, the loop comes to an
        // end.
        i = j;
    }
    // Each stub is the x86 instruction FF 25, an indirect jump through a 32-bit absolute address,
    // followed by the slot's address with its low byte first. For slot 0xc90860 the bytes at
    // 0x4d18d8 are FF 25 60 08 C9 00. The jump reads its target from the slot when it runs, so the
    // stub itself holds no function address.
    for (const auto& t : THUNKS)
        pe.poke(t.at, {0xff, 0x25, uint8_t(t.slot), uint8_t(t.slot >> 8), uint8_t(t.slot >> 16),
                       uint8_t(t.slot >> 24)});
}

} // namespace

// The builder is returned by value and not yet turned into file bytes, so a caller can still add
// to it before calling build().
pe_builder game_exe()
{
    // The base image comes first because the steps after it all write into this one builder.
    pe_builder pe = game_image();
    // Adds both the import descriptors and the jump stubs, which depend on the same slot
    // addresses.
    add_imports(pe);
    game_data(pe);
    bitmap_resources(pe);
    return pe;
}

} // namespace mkgame
