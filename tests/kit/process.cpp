/*
 * Spawns a child process with an edited environment and gathers its output through two pipes until
 * both close, a wanted text appears or the time is out. Both public overloads lead to run, one
 * passing texts to stop at and the other a signal plan. A single loop sends due signals, polls the
 * pipes and searches standard error through a watch. The child is then killed if a pipe is still
 * open, and reaped.
 */
#include "kit/process.h"

#include <cstring>
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

extern char** environ;

namespace kit {

namespace {

// Which texts a growing output holds so far, looking only at what is new.
struct watch {
    // Held by reference, so the list must outlive the watch.
    const std::vector<std::string>& parts;
    std::vector<bool> found = std::vector<bool>(parts.size());
    size_t looked = 0;
    bool all(const std::string& text)
    {
        // An empty list is never satisfied, which lets a run without stop texts go on to its end.
        bool every = !parts.empty();
        for (size_t i = 0; i < parts.size(); i++) {
            // Steps back by the text's length so that one split across two reads is still found:
            // for a 5-letter text and 10 characters already searched, the search resumes at 5.
            const size_t from = looked > parts[i].size() ? looked - parts[i].size() : 0;
            found[i] = found[i] || text.find(parts[i], from) != std::string::npos;
            every = every && found[i];
        }
        looked = text.size();
        return every;
    }
};

double now_s()
{
    timespec t;
    clock_gettime(CLOCK_MONOTONIC, &t);
    return double(t.tv_sec) + double(t.tv_nsec) * 1e-9;
}

run_result run(const std::string& program, const std::vector<std::string>& args, const std::vector<std::string>& env,
               int timeout_seconds, const std::vector<std::string>& until, const signal_plan* plan)
{
    std::vector<std::string> vars;
    for (char** e = environ; *e; e++)
        vars.push_back(*e);
    // Every whole-program run stops on a call with fewer words than its
    // function reads, naming both, unless the case asks otherwise.
    std::erase_if(vars, [](const std::string& v) { return v.starts_with("KX5_ARITY="); });
    vars.push_back("KX5_ARITY=stop");
    for (const std::string& change : env) {
        // Comparing with the '=' included keeps longer names: "A=1" replaces "A=0" but leaves
        // "AB=2". An entry without '=' only removes, and KX5_ARITY can be overridden here too.
        std::string name = change.substr(0, change.find('='));
        std::erase_if(vars, [&](const std::string& v) { return v.compare(0, name.size() + 1, name + "=") == 0; });
        if (change.find('=') != std::string::npos)
            vars.push_back(change);
    }
    // These pointers refer into vars and a, so neither may change from here until the spawn.
    std::vector<char*> envp, argv;
    for (std::string& v : vars)
        envp.push_back(v.data());
    envp.push_back(nullptr);
    std::string prog = program;
    argv.push_back(prog.data());
    std::vector<std::string> a = args;
    for (std::string& s : a)
        argv.push_back(s.data());
    argv.push_back(nullptr);

    int out[2], err[2];
    run_result r;
    // Not inherited by a program another thread starts meanwhile, whose copy
    // would keep this one's output open after it has ended.
    if (pipe2(out, O_CLOEXEC) != 0 || pipe2(err, O_CLOEXEC) != 0)
        return r;
    posix_spawn_file_actions_t fa;
    posix_spawn_file_actions_init(&fa);
    posix_spawn_file_actions_adddup2(&fa, out[1], 1);
    posix_spawn_file_actions_adddup2(&fa, err[1], 2);
    posix_spawn_file_actions_addclose(&fa, out[0]);
    posix_spawn_file_actions_addclose(&fa, err[0]);
    posix_spawn_file_actions_addopen(&fa, 0, "/dev/null", O_RDONLY, 0);
    pid_t pid;
    int rc = posix_spawn(&pid, prog.c_str(), &fa, nullptr, argv.data(), envp.data());
    posix_spawn_file_actions_destroy(&fa);
    // The parent must drop its write ends, or the reads below would never see the end of the
    // output.
    close(out[1]);
    close(err[1]);
    if (rc != 0) {
        close(out[0]);
        close(err[0]);
        return r;
    }
    pollfd fds[2] = {{out[0], POLLIN, 0}, {err[0], POLLIN, 0}};
    std::string* dest[2] = {&r.out, &r.err};
    int open_fds = 2;
    time_t deadline = time(nullptr) + timeout_seconds;
    watch w{until};
    bool seen = false;
    const std::vector<std::string> none;
    watch ready{plan ? plan->after : none};
    size_t sent = 0;
    double first_sent = 0, last_sent = 0;
    while (open_fds > 0 && time(nullptr) < deadline && !seen) {
        // An empty after list needs its own test because a watch over no texts stays false. Texts
        // once found stay found, so later signals wait for the gap alone.
        if (plan && sent < plan->signals.size() && (plan->after.empty() || ready.all(r.err)) &&
            (sent == 0 || now_s() - last_sent >= plan->gap_ms / 1000.0)) {
            if (sent == 0 && plan->before)
                plan->before();
            kill(pid, plan->signals[sent++]);
            last_sent = now_s();
            if (sent == 1)
                first_sent = last_sent;
        }
        // With a plan the wait is 20 ms, so signals go out near their due time even when the
        // program prints nothing.
        if (poll(fds, 2, plan ? 20 : 1000) <= 0)
            continue;
        for (int i = 0; i < 2; i++) {
            // A closed pipe with nothing left to read may report POLLHUP alone; the read then
            // returns 0 and retires the descriptor, and poll ignores negative ones.
            if (fds[i].fd < 0 || !(fds[i].revents & (POLLIN | POLLHUP)))
                continue;
            char buf[4096];
            ssize_t n = read(fds[i].fd, buf, sizeof buf);
            if (n > 0)
                dest[i]->append(buf, size_t(n));
            else {
                close(fds[i].fd);
                fds[i].fd = -1;
                open_fds--;
            }
        }
        seen = w.all(r.err);
    }
    // The child has not been waited for yet, so its pid cannot have passed to another process.
    if (open_fds > 0)
        kill(pid, SIGKILL);
    for (pollfd& p : fds)
        if (p.fd >= 0)
            close(p.fd);
    int status = 0;
    waitpid(pid, &status, 0);
    // Stays -1 for a run cut short, whose end says nothing about the signal.
    if (sent > 0 && open_fds == 0)
        r.seconds_after_signal = now_s() - first_sent;
    r.exit_code = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    return r;
}

} // namespace

run_result run_program(const std::string& program, const std::vector<std::string>& args,
                       const std::vector<std::string>& env, int timeout_seconds,
                       const std::vector<std::string>& until)
{
    return run(program, args, env, timeout_seconds, until, nullptr);
}

run_result run_program(const std::string& program, const std::vector<std::string>& args,
                       const std::vector<std::string>& env, int timeout_seconds, const signal_plan& plan)
{
    // The temporary empty list lasts until run returns, long enough for the watch that refers to
    // it.
    return run(program, args, env, timeout_seconds, {}, &plan);
}

} // namespace kit
