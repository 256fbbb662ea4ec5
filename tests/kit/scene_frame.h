// A front-end screen's Scene frame as its builder left it, checked record by
// record: the items, the commands and the actions joined from them.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

namespace kit {

// A word of the frame's bytes: 1 byte unsigned, 2 bytes signed, 4 bytes as is.
int32_t scene_word(const std::string& frame_bytes, uint32_t at, int bytes);

struct scene_item {
    uint32_t at, cls;
    int32_t id, w12, w14, w16, pos[3], angles[3], hot[4];
    bool has_hot;
    uint32_t target; // a button's target (+80)
};

// In a command's words (from +12): FRAME_AT + n is the frame's own address
// plus n, UNUSED a word the command does not use.
inline constexpr int64_t FRAME_AT = int64_t(1) << 40, UNUSED = -FRAME_AT;
inline constexpr int32_t UNTIMED = INT32_MIN;

struct scene_command {
    uint32_t at, size, cls;
    int32_t frames; // the words +0 and +4, or UNTIMED
    std::vector<int64_t> words;
};

// Rows of one event and item joined: r run, x remove, a add, each with its
// command's offset ("r1636 x1596 a2568").
struct scene_actions {
    uint32_t event, item;
    const char* rows;
};

void expect_scene_items(const std::string& frame_bytes, const std::vector<scene_item>& items, uint32_t button_class);
void expect_scene_commands(const std::string& frame_bytes, uint32_t frame, const std::vector<scene_command>& commands);
// The call lines (kit::call_line) of the scene_add_action calls the rows stand
// for, in order.
std::vector<std::string> scene_action_lines(uint32_t scene, uint32_t frame, const std::vector<scene_actions>& joined);
// The actions the Scene at scene holds, as the call lines of the
// scene_add_action calls that made them.
std::vector<std::string> scene_held_actions(uint32_t scene);

} // namespace kit
