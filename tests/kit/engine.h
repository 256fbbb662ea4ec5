// A synthetic game image with the imports and texts the engine uses, in a
// data folder with SINTAB.DAT.
#pragma once
#include "kit/env.h"
#include "mkgame/pe_builder.h"

#include <string>
#include <utility>

namespace en_test {

constexpr const char* KEY_PATH = "Software\\Quistmoor\\Vorrhal 2\\1.0.1";
constexpr const char* WIDGET_PROPERTY = "EngineObj";

inline void poke_text(mkgame::pe_builder& pe, uint32_t at, const std::string& s)
{
    std::vector<uint8_t> b(s.begin(), s.end());
    b.push_back(0);
    pe.poke(at, b);
}

inline mkgame::pe_builder engine_image()
{
    mkgame::pe_builder pe = mkgame::game_image();
    pe.imports("ADVAPI32.dll", 0xc90134,
               {{"RegCloseKey"}, {"RegCreateKeyExA"}, {"RegOpenKeyA"}, {"RegOpenKeyExA"}, {"RegQueryValueExA"},
                {"RegSetValueExA"}});
    pe.imports("ole32.dll", 0xc9015c, {{"CoInitialize"}, {"CoUninitialize"}});
    pe.imports("GDI32.dll", 0xc901ec, {{"GetStockObject"}, {"GetDeviceCaps"}});
    pe.imports("KERNEL32.dll", 0xc902b4,
               {{"CreateThread"}, {"CreateFileA"}, {"ReadFile"}, {"GetFileSize"}, {"CloseHandle"},
                {"GetDriveTypeA"}, {"GetCommandLineA"}, {"LoadLibraryA"}, {"FreeLibrary"}, {"Sleep"}});
    // The game library's frame timer calls the counter through the game's own slots.
    pe.imports("KERNEL32.dll", 0xc902f0, {{"QueryPerformanceCounter"}, {"QueryPerformanceFrequency"}});
    pe.imports("KERNEL32.dll", 0xc9031c, {{"lstrcpyA"}, {"lstrlenA"}});
    pe.imports("WINMM.dll", 0xc905f8, {{"auxGetNumDevs"}});
    pe.imports("WINMM.dll", 0xc90618,
               {{"mciSendStringA"}, {"mixerGetControlDetailsA"}, {"mixerGetDevCapsA"}, {"mixerGetLineControlsA"},
                {"mixerGetLineInfoA"}, {"mixerGetNumDevs"}, {"mixerSetControlDetails"}});
    pe.imports("USER32.dll", 0xc90464,
               {{"AdjustWindowRect"}, {"ClipCursor"}, {"CreateWindowExA"}, {"DefWindowProcA"}, {"DestroyWindow"},
                {"GetDC"}, {"GetClientRect"}, {"FillRect"}, {"GetWindowRect"}, {"GetWindowLongA"},
                {"SetWindowLongA"}, {"SetPropA"}, {"GetPropA"}, {"RemovePropA"}, {"GetParent"},
                {"PostQuitMessage"}, {"ReleaseDC"}, {"RegisterClassA"}, {"LoadIconA"}, {"LoadCursorA"},
                {"RegisterWindowMessageA"}, {"ShowWindow"}, {"SetRect"}, {"GetSystemMetrics"}, {"wsprintfA"},
                {"PeekMessageA"}, {"TranslateMessage"}, {"DispatchMessageA"}, {"TranslateAcceleratorA"},
                {"CallWindowProcA"}, {"GetMenu"}});
    poke_text(pe, 0x4e31dc, KEY_PATH);
    poke_text(pe, 0x4e3214, "NOSUCH.DLL");
    poke_text(pe, 0x4e321f, "KX5.EXE");
    poke_text(pe, 0x4e3227, "WindowX");
    poke_text(pe, 0x4e3233, "WindowY");
    poke_text(pe, 0x4e323f, "KX5Class");
    poke_text(pe, 0x4e3255, "Vorrhal 2");
    poke_text(pe, 0x4e3265, "KX5Class");
    poke_text(pe, 0x4e327b, "WindowX");
    poke_text(pe, 0x4e3287, "WindowY");
    poke_text(pe, 0x4e31b2, "EngineObject");
    poke_text(pe, 0x4e31d0, "EngineObject");
    poke_text(pe, 0x4e31bc, "EngineMessage");
    // Data folders.
    poke_text(pe, 0x4e2fff, ".");
    poke_text(pe, 0x4e3001, "InstallDir");
    const char* flags[6] = {"Kind0", "Kind1", "Kind2", "Kind3", "Kind4", "Kind5"};
    const uint32_t flag_at[6] = {0x4e3013, 0x4e301e, 0x4e3024, 0x4e302d, 0x4e3037, 0x4e3045};
    for (int i = 0; i < 6; i++)
        poke_text(pe, flag_at[i], flags[i]);
    poke_text(pe, 0x4e304c, "Kind6");
    poke_text(pe, 0x4e3053, "Custom6");
    // The game packs these texts: three empty ones before the fall-backs.
    poke_text(pe, 0x4e3063, "");
    poke_text(pe, 0x4e3064, "");
    poke_text(pe, 0x4e3065, "");
    // Kinds 0..5 fall back to "a".."f"; kind 6's text runs into the next one, so it is empty.
    for (int i = 0; i < 6; i++)
        poke_text(pe, 0x4e3066 + 2 * uint32_t(i), std::string(1, char('a' + i)));
    poke_text(pe, 0x4e3072, "");
    poke_text(pe, 0x4e3073, "%s%s");
    poke_text(pe, 0x4e3079, "");
    poke_text(pe, 0x4e307a, "%c:");
    poke_text(pe, 0x4e307e, "");
    poke_text(pe, 0x4e307f, "%s%s");
    poke_text(pe, 0x4e2fef, "%c:\\");
    poke_text(pe, 0x4e2ff4, "%c:\\%s");
    return pe;
}

// What the engine's widgets and dialogs use, added to an image: the window
// object's property under one name at every copy the game holds (its copies
// lie ten bytes apart, so nine characters), the class names of the widget
// kinds, and the imports of USER32, GDI32 and KERNEL32 that widgets, their
// drawing and dialogs call.
inline void add_widgets(mkgame::pe_builder& pe)
{
    for (uint32_t at : {0x4e30ecu, 0x4e3194u, 0x4e319eu, 0x4e31b2u, 0x4e31d0u, 0x4e3338u})
        poke_text(pe, at, WIDGET_PROPERTY);
    const std::pair<uint32_t, const char*> classes[] = {{0x4e30f6, "Button"},   {0x4e30fe, "ListBox"},
                                                        {0x4e3107, "ComboBox"}, {0x4e3110, "Edit"},
                                                        {0x4e3115, "Static"},   {0x4e311d, "SysListView32"},
                                                        {0x4e312c, "msctls_trackbar32"}};
    for (auto [at, name] : classes) {
        poke_text(pe, at - 1, ""); // the window name of the kinds without a text
        poke_text(pe, at, name);
    }
    pe.imports("USER32.dll", 0xc91000,
               {{"GetDlgItem"}, {"SetFocus"}, {"GetFocus"}, {"GetAsyncKeyState"}, {"GetSysColor"},
                {"InvalidateRect"}, {"SendMessageA"}, {"EnableWindow"}, {"DrawTextA"}, {"FrameRect"},
                {"DialogBoxParamA"}, {"CreateDialogParamA"}, {"EndDialog"}, {"IsDialogMessageA"},
                {"BeginPaint"}, {"EndPaint"}, {"WaitMessage"}});
    pe.imports("GDI32.dll", 0xc91100,
               {{"DeleteObject"}, {"CreateSolidBrush"}, {"SetTextColor"}, {"SetBkColor"}, {"SetBkMode"},
                {"SelectObject"}, {"BitBlt"}, {"StretchDIBits"}, {"CreatePalette"}, {"SelectPalette"},
                {"RealizePalette"}});
    pe.imports("KERNEL32.dll", 0xc91200,
               {{"FindResourceA"}, {"LoadResource"}, {"LockResource"}, {"FreeResource"}, {"GlobalAlloc"},
                {"GlobalLock"}, {"GlobalUnlock"}, {"GlobalFree"}});
}

// The engine's image with what its widgets and dialogs use.
inline mkgame::pe_builder widget_image()
{
    mkgame::pe_builder pe = engine_image();
    add_widgets(pe);
    return pe;
}

} // namespace en_test
