/*
 * Compares a Scene frame's raw bytes with tables of expected items and commands, and turns both
 * the expected and the held actions into call lines of one form, so that a test can compare the
 * two lists as text. Offsets in the tables count from the start of the frame, and frame is its
 * guest address.
 */
#include "kit/scene_frame.h"

#include "game/shell/scenes.h"
#include "host/runtime/guest_mem.h"
#include "kit/calls.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>

namespace kit {

int32_t scene_word(const std::string& frame_bytes, uint32_t at, int bytes)
{
    int32_t v = 0;
    // Fills the low bytes of a zeroed v, which relies on a little-endian host. The caller must
    // keep at + bytes inside the string.
    memcpy(&v, frame_bytes.data() + at, size_t(bytes));
    return bytes == 2 ? int32_t(int16_t(v)) : bytes == 1 ? int32_t(uint8_t(v)) : v;
}

void expect_scene_items(const std::string& b, const std::vector<scene_item>& items, uint32_t button_class)
{
    for (const auto& k : items) {
        SCOPED_TRACE(k.at);
        EXPECT_EQ(scene_word(b, k.at, 2), k.id);
        EXPECT_EQ(uint32_t(scene_word(b, k.at + 8, 4)), k.cls);
        EXPECT_EQ(scene_word(b, k.at + 12, 2), k.w12);
        EXPECT_EQ(scene_word(b, k.at + 14, 2), k.w14);
        EXPECT_EQ(scene_word(b, k.at + 16, 2), k.w16);
        for (uint32_t a = 0; a < 3; a++) {
            EXPECT_EQ(scene_word(b, k.at + 28 + 4 * a, 4), k.pos[a]) << a;
            EXPECT_EQ(scene_word(b, k.at + 40 + 4 * a, 4), k.angles[a]) << a;
        }
        for (uint32_t h = 0; h < 4; h++)
            EXPECT_EQ(scene_word(b, k.at + 52 + 4 * h, 4), k.hot[h]) << h;
        EXPECT_EQ(scene_word(b, k.at + 68, 4), k.has_hot ? 1 : 0);
        if (k.cls == button_class)
            EXPECT_EQ(uint32_t(scene_word(b, k.at + 80, 4)), k.target);
    }
}

void expect_scene_commands(const std::string& b, uint32_t frame, const std::vector<scene_command>& commands)
{
    for (const auto& k : commands) {
        SCOPED_TRACE(k.at);
        // size includes the 12 bytes before the words, so size 20 means two. A mismatch leaves the
        // function, and later commands go unchecked.
        ASSERT_EQ(k.words.size(), (k.size - 12) / 4);
        if (k.frames != UNTIMED) {
            EXPECT_EQ(scene_word(b, k.at, 4), k.frames);
            EXPECT_EQ(scene_word(b, k.at + 4, 4), k.frames);
        }
        EXPECT_EQ(uint32_t(scene_word(b, k.at + 8, 4)), k.cls);
        for (uint32_t i = 0; i < k.words.size(); i++) {
            if (k.words[i] == UNUSED)
                continue;
            // FRAME_AT is 2 to the 40th, above any 32-bit value, so plain words and frame offsets
            // cannot be confused: FRAME_AT + 80 expects frame + 80.
            const uint32_t want =
                k.words[i] >= FRAME_AT ? frame + uint32_t(k.words[i] - FRAME_AT) : uint32_t(k.words[i]);
            EXPECT_EQ(uint32_t(scene_word(b, k.at + 12 + 4 * i, 4)), want) << "+" << 12 + 4 * i;
        }
    }
}

std::vector<std::string> scene_action_lines(uint32_t scene, uint32_t frame, const std::vector<scene_actions>& joined)
{
    std::vector<std::string> calls;
    for (const auto& j : joined) {
        // In "r1636 x1596" the first pass gives kind 2 and command 1636; strtoul stops at the
        // space, which is skipped, and the terminator ends the loop.
        for (const char* r = j.rows; *r;) {
            const uint32_t kind = *r == 'a' ? 0 : *r == 'x' ? 1 : 2;
            char* end = nullptr;
            const uint32_t command = uint32_t(strtoul(r + 1, &end, 10));
            calls.push_back(call_line("scene_add_action", {scene, j.event, j.item ? frame + j.item : 0, kind, frame + command}));
            r = *end ? end + 1 : end;
        }
    }
    return calls;
}

std::vector<std::string> scene_held_actions(uint32_t scene)
{
    std::vector<std::string> calls;
    // The count is at +316, followed from +320 by 16-byte entries: event, item, kind and command,
    // 4 bytes apart.
    for (uint32_t k = 0; k < g_rd32(scene + 316); k++) {
        const uint32_t a = scene + 320 + 16 * k;
        calls.push_back(call_line("scene_add_action",
                                  {scene, g_rd8(a), g_rd32(a + 4), g_rd8(a + 8), g_rd32(a + 12)}));
    }
    return calls;
}

} // namespace kit
