// Temporary folders and a clean environment, so no test touches a real home
// folder or sees the developer's settings.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

namespace kit {

// A fresh folder under the system's temporary folder, removed with everything
// in it when the object goes.
struct temp_dir {
    temp_dir();
    ~temp_dir();
    temp_dir(const temp_dir&) = delete;
    temp_dir& operator=(const temp_dir&) = delete;
    std::string path;
    std::string file(const std::string& name) const; // path + "/" + name
    // Writes a file below the folder (making its folders); returns its path.
    std::string write(const std::string& name, const std::string& bytes) const;
    std::string write(const std::string& name, const std::vector<uint8_t>& bytes) const;
    std::string mkdir(const std::string& name) const;
};

// Points APPDATA, XDG_CONFIG_HOME and HOME into a temporary folder, clears
// every KX5_* and PELLVANE_* variable and KX5_SETTINGS, and puts it all back
// when the object goes.
struct test_env {
    test_env();
    ~test_env();
    test_env(const test_env&) = delete;
    test_env& operator=(const test_env&) = delete;
    temp_dir root;
    std::string appdata;  // root/appdata
    std::string settings; // appdata/Pellvane: where pellvane.ini lands
    std::string xdg;      // root/xdg: XDG_CONFIG_HOME
    std::string home;     // root/home: HOME
    void set(const char* name, const char* value);
    void unset(const char* name);

  private:
    std::vector<std::pair<std::string, std::string>> saved_;
    std::vector<std::string> unset_;
};

std::string read_file(const std::string& path);
// The file's lines, without their line ends; none when it cannot be read.
std::vector<std::string> read_lines(const std::string& path);
bool file_exists(const std::string& path);
// The calls that a program started with PELLVANE_CALL_COVERAGE naming the
// folder `out` recorded there; when the test run records its own call
// coverage, they are added to its record too (and the program's bindings,
// when the run has none yet), so that its report counts what the programs
// reached.
std::string program_calls(const temp_dir& out);

} // namespace kit
