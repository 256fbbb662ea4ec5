#include "kit/calls.h"

#include "host/runtime/guest_mem.h"
#include "host/runtime/loader.h"

#include <array>
#include <cstdio>
#include <gtest/gtest.h>
#include <utility>
#include <cstring>

namespace kit {

namespace {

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

uint64_t record(void* user, uint32_t address, const uint32_t* words, int count)
{
    call_log* log = static_cast<call_log*>(user);
    const std::vector<uint32_t> w(words, words + count);
    const std::string name = name_of(address);
    std::string line = name + "(";
    for (int i = 0; i < count; i++) {
        char s[16];
        snprintf(s, sizeof s, i ? ",%x" : "%x", words[i]);
        line += s;
    }
    log->lines.push_back(line + ")");
    return log->answer ? log->answer(name, w) : 0;
}

constexpr int STAND_INS = 32;
call_log* stand_in_log;
uint32_t stand_in_at[STAND_INS];
int stand_ins;

template <int I>
uint64_t stand_in_fn(const uint32_t* words, int count)
{
    return record(stand_in_log, stand_in_at[I], words, count);
}

template <int... I>
constexpr std::array<rt_host_fn, sizeof...(I)> stand_in_table(std::integer_sequence<int, I...>)
{
    return {stand_in_fn<I>...};
}
constexpr auto STAND_IN_FNS = stand_in_table(std::make_integer_sequence<int, STAND_INS>{});

} // namespace

void stand_in(call_log& log, std::initializer_list<uint32_t> addresses)
{
    stand_ins = 0;
    stand_in_log = &log;
    for (uint32_t a : addresses) {
        if (stand_ins == STAND_INS)
            ADD_FAILURE() << "more than " << STAND_INS << " stand-ins";
        if (stand_ins == STAND_INS)
            return;
        stand_in_at[stand_ins] = a;
        rt_bind(a, STAND_IN_FNS[size_t(stand_ins++)], "test_stand_in");
    }
}

rt_callbacks call_log::callbacks(uint32_t frame)
{
    return {rt_mem_cb, record, this, frame};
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
