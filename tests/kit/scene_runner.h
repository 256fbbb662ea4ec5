// A scripted runner of the shell's Scene for the front-end screens: it keeps
// the match loop's contract (start event, the active commands each frame in
// the order of the list as the frame starts, then the dispatch), and the
// command classes' run functions stand in for the game's, with the input
// that the script gives to the wait-input command.
#pragma once
#include "kit/calls.h"

#include <cstdint>
#include <string>
#include <vector>

namespace kit {

// An input that the wait-input command reports: an event with the selected
// item, or a click that selects item index `click` first (-1 for none), or
// with decor record index `decor` as its value (-1 for none).
struct scene_input {
    uint8_t event;
    int click = -1;
    int decor = -1;
};

struct scene_runner {
    call_log commands;
    std::vector<scene_input> script;
    size_t next_input = 0;
    uint32_t sound_bank = 0;          // every sound command must name it
    std::vector<uint32_t> sounds;     // sound numbers the sound commands played
    std::vector<std::string> choices; // "9001+1": the highlight steps, by item id
    int frames = 0;                   // of the last run

    // Binds the run functions; call it after the process's tables are bound.
    // Set-selection and select-previous run the shell's own commands.
    void start(uint32_t bank);
    // A new script; what the last run recorded is cleared.
    void reset(std::vector<scene_input> inputs = {});
    // What sceneInit does to the Scene: lists emptied, the three ways out set.
    static void init(const std::vector<uint32_t>& words);
    // Until a leave command marks the Scene done; the Scene's result.
    uint32_t run();

private:
    void run_command(const std::string& name, uint32_t command);
};

} // namespace kit
