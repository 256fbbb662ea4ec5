#include "kit/calls.h"

#include "host/runtime/guest_mem.h"
#include "host/runtime/loader.h"

#include <cstdio>
#include <cstdlib>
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

} // namespace

rt_callbacks call_log::callbacks(uint32_t frame)
{
    return {rt_mem_cb, record, this, frame};
}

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
