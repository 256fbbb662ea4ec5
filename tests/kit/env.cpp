#include "kit/env.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <cstdio>
#include <fcntl.h>
#include <unistd.h>

namespace kit {

namespace fs = std::filesystem;

temp_dir::temp_dir()
{
    const char* tmp = getenv("TMPDIR");
    std::string pattern = std::string(tmp && *tmp ? tmp : "/tmp") + "/pellvane-test-XXXXXX";
    std::vector<char> buf(pattern.begin(), pattern.end());
    buf.push_back(0);
    if (!mkdtemp(buf.data())) {
        perror("kit: mkdtemp");
        abort();
    }
    path = buf.data();
}

temp_dir::~temp_dir()
{
    std::error_code ec;
    fs::remove_all(path, ec);
}

std::string temp_dir::file(const std::string& name) const
{
    return path + "/" + name;
}

std::string temp_dir::write(const std::string& name, const std::string& bytes) const
{
    std::string full = file(name);
    fs::create_directories(fs::path(full).parent_path());
    std::ofstream out(full, std::ios::binary | std::ios::trunc);
    out.write(bytes.data(), std::streamsize(bytes.size()));
    return full;
}

std::string temp_dir::write(const std::string& name, const std::vector<uint8_t>& bytes) const
{
    return write(name, std::string(bytes.begin(), bytes.end()));
}

std::string temp_dir::mkdir(const std::string& name) const
{
    std::string full = file(name);
    fs::create_directories(full);
    return full;
}

test_env::test_env()
{
    std::vector<std::string> ours;
    for (char** e = environ; *e; e++) {
        const char* eq = strchr(*e, '=');
        std::string name(*e, eq ? size_t(eq - *e) : strlen(*e));
        // The call coverage's folder is the test run's, not a setting: the
        // programs that the tests start record into it too.
        if ((name.rfind("KX5_", 0) == 0 || name.rfind("PELLVANE_", 0) == 0) && name != "PELLVANE_CALL_COVERAGE")
            ours.push_back(name);
    }
    for (const std::string& name : ours)
        unset(name.c_str());
    appdata = root.mkdir("appdata");
    settings = appdata + "/Pellvane";
    xdg = root.mkdir("xdg");
    home = root.mkdir("home");
    set("APPDATA", appdata.c_str());
    set("XDG_CONFIG_HOME", xdg.c_str());
    set("HOME", home.c_str());
}

test_env::~test_env()
{
    for (const auto& [name, value] : saved_)
        setenv(name.c_str(), value.c_str(), 1);
    for (const std::string& name : unset_)
        unsetenv(name.c_str());
}

// Keeps a variable's first value, so the destructor can put it back.
static void remember(const char* name, std::vector<std::pair<std::string, std::string>>& saved,
                     std::vector<std::string>& unset)
{
    for (const auto& s : saved)
        if (s.first == name)
            return;
    for (const std::string& u : unset)
        if (u == name)
            return;
    if (const char* v = getenv(name))
        saved.emplace_back(name, v);
    else
        unset.emplace_back(name);
}

void test_env::set(const char* name, const char* value)
{
    remember(name, saved_, unset_);
    setenv(name, value, 1);
}

void test_env::unset(const char* name)
{
    remember(name, saved_, unset_);
    unsetenv(name);
}

std::string read_file(const std::string& path)
{
    // In one read: the e2e cases read hundreds of screenshots, and a
    // character-wise copy of each costs more than the run that made it.
    std::ifstream in(path, std::ios::binary | std::ios::ate);
    if (!in)
        return "";
    std::string s(size_t(std::max<std::streamoff>(in.tellg(), 0)), '\0');
    in.seekg(0);
    in.read(s.data(), std::streamsize(s.size()));
    s.resize(size_t(in.gcount()));
    // What a running program wrote since the size was taken.
    s.append(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    return s;
}

std::vector<std::string> read_lines(const std::string& path)
{
    std::ifstream in(path);
    std::vector<std::string> out;
    for (std::string line; std::getline(in, line);)
        out.push_back(line);
    return out;
}

bool file_exists(const std::string& path)
{
    return access(path.c_str(), F_OK) == 0;
}

// Appends bytes to a file in one write, so that writers side by side do not
// mix their lines; with only_new, writes only a file that is not there yet.
static void add_to(const std::string& path, const std::string& bytes, bool only_new)
{
    const int fd = open(path.c_str(), O_WRONLY | O_CREAT | (only_new ? O_EXCL : O_APPEND), 0644);
    if (fd < 0)
        return;
    if (write(fd, bytes.data(), bytes.size()) != ssize_t(bytes.size()))
        perror(("kit: " + path).c_str());
    close(fd);
}

std::string program_calls(const temp_dir& out)
{
    const std::string calls = read_file(out.file("calls.txt"));
    const char* run = getenv("PELLVANE_CALL_COVERAGE");
    if (run && *run && !calls.empty()) {
        add_to(std::string(run) + "/calls.txt", calls, false);
        // What could be reached: the program's bindings, when no process of the run wrote them yet.
        add_to(std::string(run) + "/bound.txt", read_file(out.file("bound.txt")), true);
    }
    return calls;
}

} // namespace kit
