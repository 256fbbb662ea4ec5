// Runs a program as a player would, with a chosen environment, and collects
// what it printed and its exit code.
#pragma once
#include <functional>
#include <string>
#include <vector>

namespace kit {

struct run_result {
    int exit_code = -1; // -1 when it did not exit normally
    std::string out;
    std::string err;
    double seconds_after_signal = -1; // from the first signal sent to the exit
};

// Signals sent to a running program: once its standard error holds every text
// of `after`, each of `signals` in turn, gap_ms apart; `before` runs just
// before the first.
struct signal_plan {
    std::vector<std::string> after;
    std::function<void()> before;
    std::vector<int> signals;
    int gap_ms = 0;
};

// Runs program with args; env entries "NAME=value" are added to (or replace
// in) the current environment; entries "NAME" alone remove the variable. A
// program that runs on is killed once its standard error holds every text of
// until (when until is not empty), or after timeout_seconds: a loaded machine
// takes longer to get there, and an idle one need not wait out the time.
run_result run_program(const std::string& program, const std::vector<std::string>& args,
                       const std::vector<std::string>& env = {}, int timeout_seconds = 60,
                       const std::vector<std::string>& until = {});
// The same, sending the plan's signals; the program runs until it exits or
// the time is out.
run_result run_program(const std::string& program, const std::vector<std::string>& args,
                       const std::vector<std::string>& env, int timeout_seconds, const signal_plan& plan);

} // namespace kit
