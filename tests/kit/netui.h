// The network screens over the game's network layer: their widgets stand in
// as a small model (texts, list items and selection, enabled and shown
// flags, handlers), so do the arena pictures and the main window's minimized
// state, the engine's connection list
// is built by the test, and the registry is the emulated one of the test's
// settings folder.
#pragma once
#include "kit/game_net.h"

#include <cstdint>
#include <map>
#include <set>
#include <string>
#include <vector>

namespace kit {

struct netui_widget {
    uint32_t id = 0;
    std::string text;
    bool enabled = true, shown = false, destroyed = false;
    std::vector<std::pair<std::string, uint32_t>> items;
    int32_t selected = -1;
    uint32_t press = 0;                // the press handler
    uint32_t pressed = 0, limit = 0;   // a button's pressed state, an edit's text limit
    std::vector<uint32_t> on_select;   // the list's selection handlers
};

// A list-view control: its items' data, three columns and state, and how
// many texts were written into it.
struct netui_view {
    struct item {
        uint32_t data = 0;
        std::string columns[3];
        uint32_t state = 0;
    };
    std::vector<item> items;
    std::vector<std::string> titles; // the columns' titles
    int texts_set = 0;
};

struct netui_process : game_net_process {
    std::map<uint32_t, netui_view> views; // by the control's window variable
    std::map<uint32_t, netui_widget> widgets; // by object address
    uint32_t focus = 0;
    std::set<uint32_t> keys, actions; // DirectInput keys down, input actions on
    std::vector<std::string> boxes;   // message boxes: "caption|text"
    uint32_t connections = 0;         // the engine's connection list
    uint32_t widget_class = 0;        // the class table of every widget made
    std::set<uint32_t> unlocked;      // typed-code counters that read non-zero
    std::vector<std::string> pictures; // the arena picture's calls: "load <path>", "place x,y", "release"
    bool minimized = false;           // IsIconic's answer; ShowWindow(SW_RESTORE) clears it
    int inserted = 0;                 // list-box rows inserted at an index

    void SetUp() override;
    // Adds an entry to the connection list: its name and usable flag.
    uint32_t add_connection(const std::string& name, uint32_t usable = 1);
    // The widget of this id, or null.
    netui_widget* by_id(uint32_t id);
    // Presses a button, as its window's message would.
    void press(uint32_t id);
    // A string value of the game's registry key, or "" when it cannot be read.
    std::string reg_get(const std::string& name);
    uint32_t reg_open(); // the key, made when missing
    void reg_put(const std::string& name, const std::string& text);
    void reg_put_int(const std::string& name, uint32_t value);
    // A 32-bit value, or -1 when it cannot be read.
    int64_t reg_get_int(const std::string& name);
};

} // namespace kit
