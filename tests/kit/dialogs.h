// Dialog templates laid out as a resource compiler writes them, the
// resources of a .res file made by mingw windres, screenshots read back, and a
// fixture with the game's main window, a parent window for controls and a
// dialog procedure, over an image that imports what the dialog code calls.
#pragma once
#include "host/runtime/bind.h"
#include "host/runtime/guest_mem.h"
#include "kit/env.h"
#include "kit/guest.h"
#include "mkgame/pe_builder.h"
#include "kit/pe_resources.h"
#include "kit/picture.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

namespace kit {

std::u16string u16(const std::string& s);

// One control of a template.
struct dlg_item {
    uint16_t class_ordinal = 0; // 0x80 Button .. 0x85 ComboBox; 0: class_name
    std::string class_name;
    uint32_t style = 0x50000000; // WS_CHILD | WS_VISIBLE
    uint32_t ex_style = 0;
    int16_t x = 0, y = 0, cx = 0, cy = 0;
    uint32_t id = 0;
    std::u16string title;
    int32_t title_ordinal = -1; // 0 or more: the title is this ordinal
    std::vector<uint8_t> data;  // creation data
    uint32_t help_id = 0;
};

// DLGTEMPLATE, or DLGTEMPLATEEX when extended; items DWORD-aligned.
struct dlg_template_builder {
    bool extended = false;
    uint32_t style = 0x80C80000; // WS_POPUP | WS_CAPTION | WS_SYSMENU
    uint32_t ex_style = 0;
    int16_t x = 0, y = 0, cx = 0, cy = 0;
    std::u16string title;
    bool font = false; // adds DS_SETFONT to the style
    uint16_t point_size = 8;
    std::u16string face = u"MS Sans Serif";
    std::vector<dlg_item> items;
    std::vector<uint8_t> build() const;
};

// Every resource of a .res file (windres -O res), in file order; the empty
// first entry is left out.
std::vector<pe_resources::resource> read_res(const std::string& bytes);

} // namespace kit

void rt_bind_win32_window();
void rt_bind_win32_message();
void rt_bind_win32_user_rest();
void rt_bind_win32_gdi();
void rt_bind_host_dialogs();

namespace dlgkit {

constexpr uint32_t USER32_SLOTS = 0xc91000;
constexpr uint32_t GAME_PROC = GUEST_FAKE_BASE + 0xF0000;
constexpr uint32_t PARENT_PROC = GAME_PROC + 0x10;
constexpr uint32_t DIALOG_PROC = GAME_PROC + 0x20;
constexpr uint32_t RSRC = 0x4f0000;

// The USER32 functions of the game's imports, in slot order from USER32_SLOTS.
extern const char* const IMPORTS[];
uint32_t slot_of(const char* name);

// One message that reached a test procedure.
struct sent {
    uint32_t hwnd, message, wparam, lparam;
    bool operator==(const sent&) const = default;
};

// The dialog overlay of any fixture: a repaint pass now, whatever the time
// since the last; the composed pixel at a point of the game picture (0 when
// none); and the overlay written as a BMP file for a person to look at.
void repaint_now();
uint32_t overlay_pixel(int32_t x, int32_t y);
std::string save_overlay(const std::string& name);

struct Dialogs : testing::Test {
    kit::test_env env;
    kit::guest_scratch scratch{0x2800000};
    kit::pe_resources resources;
    uint32_t main = 0, parent = 0;
    std::vector<sent> log; // what the game window, the parent and the dialog procedure got
    // Answers of the dialog procedure, the parent and the game window. Unset,
    // they answer 0, but 1 to WM_INITDIALOG.
    std::function<uint32_t(const sent&)> dialog_answer, parent_answer, game_answer;

    // Loads an image with the resources added so far, binds USER32 and the
    // dialog code, and opens the game window and the parent, a visible child
    // of the game window covering it.
    void SetUp() override;
    void TearDown() override;
    void load();
    // Starts again over an image whose RT_DIALOG resources 101, 102, ... are
    // these templates.
    void use_templates(const std::vector<kit::dlg_template_builder>& templates);
    // CreateDialogParamA of a template on the game window, with the test's
    // dialog procedure.
    uint32_t modeless(uint32_t id, uint32_t param = 0);

    // USER32 through the game's import slots.
    uint32_t user(const char* name, std::vector<uint32_t> words);
    uint32_t send(uint32_t hwnd, uint32_t message, uint32_t wparam = 0, uint32_t lparam = 0);
    // A control of class on owner (the parent by default).
    uint32_t control(const std::string& cls, uint32_t style, int32_t x, int32_t y, int32_t w, int32_t h,
                     uint32_t id, const std::string& text = "", uint32_t owner = 0, uint32_t ex_style = 0);
    // Messages of one kind to one window, in order.
    std::vector<sent> got(uint32_t message, uint32_t hwnd = 0) const;
    // The notification codes of WM_COMMAND from one control.
    std::vector<uint32_t> codes(uint32_t control) const;
    std::string text_of(uint32_t hwnd);
    // Repaints now, whatever the time since the last pass.
    void repaint();
    // The composed overlay's pixel at a point of the game picture (0 when none).
    uint32_t overlay_at(int32_t x, int32_t y);
    // Takes every queued message away.
    void drain();
    static Dialogs* current;
};

} // namespace dlgkit
