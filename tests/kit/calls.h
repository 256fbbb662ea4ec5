// The calls an engine function makes through its rt_callbacks record, by
// import name or guest address, or that any code makes of stand-ins bound at
// guest addresses, each answered by the test.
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
    // Hands a call on to what is bound at the import or address of that name:
    // for answers that let the real emulation do the work.
    static uint32_t pass_on(const std::string& name, const std::vector<uint32_t>& words);
    // The lines that start with prefix.
    std::vector<std::string> starting(const std::string& prefix) const;

    // Binds a recording stand-in at a guest address: every rt_call of it is
    // logged here as "name(words)" and answered. The stand-ins of all logs
    // together are at most STAND_INS, one for each name in a log; they forget
    // this log when it goes.
    void stand_in(uint32_t address, const std::string& name);
    // Watches what is bound at a guest address: every call of it is logged
    // here as a stand-in's is, then made as usual.
    void watch(uint32_t address, const std::string& name);
    // Puts a recording stand-in in place of what is bound at a guest address,
    // answered as stand_in's are; the binding gets its own function back when
    // the log goes.
    void stand_in_over(uint32_t address, const std::string& name);
    static constexpr int STAND_INS = 256;

    call_log() = default;
    call_log(const call_log&) = delete;
    call_log& operator=(const call_log&) = delete;
    ~call_log();
};

// A call as a log line records it: "name(words)", words in hexadecimal.
std::string call_line(const std::string& name, std::initializer_list<uint32_t> words = {});
// The words of such a line, in order.
std::vector<uint32_t> call_words(const std::string& line);

// Binds recording stand-ins at game addresses, each logged under the name
// callbacks() would give it; the log's answer gives their results.
void stand_in(call_log& log, std::initializer_list<uint32_t> addresses);
// A stand-in at the address whether or not something is bound there yet.
void stand_in_anyway(call_log& log, uint32_t address, const std::string& name);
// The same at each address, logged under its address in hexadecimal ("44342c").
void stand_in_anyway(call_log& log, std::initializer_list<uint32_t> addresses);

} // namespace kit
