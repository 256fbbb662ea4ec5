#include "kit/calls.h"

#include "host/runtime/guest_mem.h"
#include "host/runtime/loader.h"

#include <gtest/gtest.h>

#include <array>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <set>
#include <utility>

namespace kit {

namespace {

// An import is named by the part after the "!", other addresses by their hex digits: 0x401000
// becomes "401000".
std::string name_of(uint32_t address)
{
    if (const char* n = rt_import_name(address)) {
        const char* bang = strchr(n, '!');
        return bang ? bang + 1 : n;
    }
    char s[16];
    snprintf(s, sizeof s, "%x", address);
    return s;
}

void log_line(call_log* log, const std::string& name, const uint32_t* words, int count)
{
    std::string line = name + "(";
    for (int i = 0; i < count; i++) {
        char s[16];
        snprintf(s, sizeof s, i ? ",%x" : "%x", words[i]);
        line += s;
    }
    log->lines.push_back(line + ")");
}

uint64_t log_call(call_log* log, const std::string& name, const uint32_t* words, int count)
{
    // The line is written before the answer runs, so calls made by the answer are logged after it.
    // Without an answer function the call returns 0.
    log_line(log, name, words, count);
    return log->answer ? log->answer(name, std::vector<uint32_t>(words, words + count)) : 0;
}

uint64_t record(void* user, uint32_t address, const uint32_t* words, int count)
{
    return log_call(static_cast<call_log*>(user), name_of(address), words, count);
}

// A bound host function knows only its words, so each stand-in is one of a
// fixed set of functions, told apart by its index into this table.
struct stand_in_entry {
    // Null marks a free slot.
    call_log* log = nullptr;
    const char* name = nullptr;
    rt_host_fn real = nullptr; // a watched or replaced binding's own function
    bool replaced = false;     // answered by the log instead of calling real
};

// Binding names outlive the logs: the bindings keep the pointer.
const char* interned(const std::string& name)
{
    // Set nodes never move and nothing is erased, so the pointers stay valid while more names are
    // added.
    static std::set<std::string> names;
    return names.insert(name).first->c_str();
}
stand_in_entry stand_ins[call_log::STAND_INS];

// K is fixed at compile time, which gives each slot a function of its own. A watched call is
// logged and goes on to the real function; other calls are answered by the log, or with 0 once the
// log is gone.
template <int K>
uint64_t stand_in_fn(const uint32_t* words, int count)
{
    const stand_in_entry& e = stand_ins[K];
    if (e.log && e.real && !e.replaced) {
        log_line(e.log, e.name, words, count);
        return e.real(words, count);
    }
    return e.log ? log_call(e.log, e.name, words, count) : 0;
}

template <int... K>
constexpr auto stand_in_table(std::integer_sequence<int, K...>)
{
    return std::array<rt_host_fn, sizeof...(K)>{stand_in_fn<K>...};
}
// Entry k is the function that reads stand_ins[k]. The code below relies on this pairing to get
// from a slot to its function and back.
constexpr auto stand_in_fns = stand_in_table(std::make_integer_sequence<int, call_log::STAND_INS>{});

} // namespace

std::string call_line(const std::string& name, std::initializer_list<uint32_t> words)
{
    std::string line = name + "(";
    for (uint32_t w : words) {
        char s[16];
        // The line ends in "(" only before the first word, so the later ones get a comma: 16 and 2
        // give "(10,2)".
        snprintf(s, sizeof s, line.back() == '(' ? "%x" : ",%x", w);
        line += s;
    }
    return line + ")";
}

// Reads the words back out of a logged line: "f(10,ff)" gives 16 and 255, while "f()" or a line
// without a parenthesis gives none.
std::vector<uint32_t> call_words(const std::string& line)
{
    std::vector<uint32_t> words;
    size_t at = line.find('(');
    while (at != std::string::npos && at + 1 < line.size() && line[at + 1] != ')') {
        words.push_back(uint32_t(strtoul(line.c_str() + at + 1, nullptr, 16)));
        at = line.find(',', at + 1);
    }
    return words;
}

void stand_in(call_log& log, std::initializer_list<uint32_t> addresses)
{
    for (uint32_t a : addresses)
        log.stand_in(a, name_of(a));
}

rt_callbacks call_log::callbacks(uint32_t frame)
{
    // The callbacks hold a plain pointer to this log, so it must live as long as they are in use.
    return {rt_mem_cb, record, this, frame};
}

void stand_in_anyway(call_log& log, uint32_t address, const std::string& name)
{
    const rt_host_fn bound = rt_fn(address);
    for (int k = 0; k < call_log::STAND_INS; k++)
        if (bound && bound == stand_in_fns[size_t(k)] && stand_ins[k].log == &log)
            return; // this log stands in there already
    if (bound)
        log.stand_in_over(address, name);
    else
        log.stand_in(address, name);
}

void stand_in_anyway(call_log& log, std::initializer_list<uint32_t> addresses)
{
    for (uint32_t a : addresses) {
        char name[16];
        // Here the logged name is the hex address even for an import, unlike in stand_in() with a
        // list, which uses name_of().
        snprintf(name, sizeof name, "%x", a);
        stand_in_anyway(log, a, name);
    }
}

void call_log::stand_in(uint32_t address, const std::string& name)
{
    // A name this log stands in under already has its function: bind that one again.
    for (int k = 0; k < STAND_INS; k++)
        if (stand_ins[k].log == this && !stand_ins[k].real && name == stand_ins[k].name) {
            rt_bind(address, stand_in_fns[size_t(k)], stand_ins[k].name);
            return;
        }
    for (int k = 0; k < STAND_INS; k++)
        if (!stand_ins[k].log) {
            stand_ins[k] = {this, interned(name)};
            rt_bind(address, stand_in_fns[size_t(k)], stand_ins[k].name);
            return;
        }
    ADD_FAILURE() << "more than " << STAND_INS << " stand-ins";
}

void call_log::watch(uint32_t address, const std::string& name)
{
    for (int k = 0; k < STAND_INS; k++)
        if (!stand_ins[k].log) {
            // The fourth field stays false, so calls are logged and passed on. When nothing is
            // bound at the address, the slot is cleared and free again.
            stand_ins[k] = {this, interned(name), rt_fn(address)};
            if (!stand_ins[k].real) {
                stand_ins[k] = {};
                ADD_FAILURE() << "nothing to watch at " << name_of(address);
            } else {
                rt_replace(address, stand_in_fns[size_t(k)]);
            }
            return;
        }
    ADD_FAILURE() << "more than " << STAND_INS << " stand-ins";
}

void call_log::stand_in_over(uint32_t address, const std::string& name)
{
    for (int k = 0; k < STAND_INS; k++)
        if (!stand_ins[k].log) {
            // The true makes the log answer; the function found here is kept only to be put back
            // later.
            stand_ins[k] = {this, interned(name), rt_fn(address), true};
            if (!stand_ins[k].real) {
                stand_ins[k] = {};
                ADD_FAILURE() << "nothing bound at " << name_of(address);
            } else {
                rt_replace(address, stand_in_fns[size_t(k)]);
            }
            return;
        }
    ADD_FAILURE() << "more than " << STAND_INS << " stand-ins";
}

call_log::~call_log()
{
    for (size_t k = 0; k < stand_in_fns.size(); k++)
        if (stand_ins[k].log == this) {
            if (stand_ins[k].real) // the binding outlives the log: give it its function back
                for (int i = 0; i < rt_bind_count(); i++)
                    if (rt_bindings()[i].fn == stand_in_fns[k])
                        rt_replace(rt_bindings()[i].address, stand_ins[k].real);
            stand_ins[k] = {};
        }
}

// Turns a logged name back into an address, first as an import and then as hex digits, so "401000"
// calls 0x401000.
uint32_t call_log::pass_on(const std::string& name, const std::vector<uint32_t>& words)
{
    uint32_t address = rt_import_slot(name.c_str());
    if (!address)
        address = uint32_t(strtoul(name.c_str(), nullptr, 16));
    return uint32_t(rt_call(address, words.data(), int(words.size())));
}

std::vector<std::string> call_log::starting(const std::string& prefix) const
{
    std::vector<std::string> out;
    for (const std::string& l : lines)
        if (l.rfind(prefix, 0) == 0)
            out.push_back(l);
    return out;
}

} // namespace kit
