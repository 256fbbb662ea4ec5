// The calls an engine function makes through its rt_callbacks record, by
// import name or guest address, each answered by the test.
#pragma once
#include "host/runtime/bind.h"

#include <cstdint>
#include <functional>
#include <initializer_list>
#include <string>
#include <vector>

namespace kit {

struct call_log {
    // One line per call: "CreateWindowExA(40000,4e3265,...)" or
    // "4a6be8(bdfcd0,...)" for a game function; words in hexadecimal.
    std::vector<std::string> lines;
    // The result of a call by its name (as in the lines) and words; 0 without one.
    std::function<uint32_t(const std::string& name, const std::vector<uint32_t>& words)> answer;

    // A record whose memory is guest memory and whose calls come here.
    rt_callbacks callbacks(uint32_t frame);
    // The lines that start with prefix.
    std::vector<std::string> starting(const std::string& prefix) const;
};

// Binds recording stand-ins at game addresses (at most 32 in one call, which
// replaces the previous call's), so bound code that calls them through rt_call
// is seen as call_log sees it; the log's answer gives their results.
void stand_in(call_log& log, std::initializer_list<uint32_t> addresses);

} // namespace kit
