// SPDX-License-Identifier: MIT

// The resident memory of dokk-host after a scenario of N events, for two N of
// the same mix of events: a long session must cost no more than a short one.
// Each run is a process of its own; its peak resident memory comes from wait4.

#include <fcntl.h>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <string>
#include <vector>

extern char** environ;

namespace {

// A messenger's evening, repeated: alerts and readings in both tabbed windows,
// tabs that were never alerted, a window closed and opened again now and then,
// and the contact list option switched on the settings page.
void writeScenario(const std::string& path, long events)
{
    std::ofstream out(path);
    out << "attach\ncontactlist\nlayers\nopen chats\nopen confs\n";
    long written = 0;
    for (long round = 0; written < events; ++round) {
        const long tab = round % 1000;
        out << "alert chat a b " << tab << "\nalert conf r o " << tab << "\nactivate chat a b " << tab
            << "\nclosetab conf r o " << tab << "\nactivate chat x y z\n";
        written += 5;
        if (round % 100 == 0) {
            out << "close chats\nopen chats\nshowcl " << (round % 200 ? "on" : "off") << '\n';
            written += 3;
        } else {
            out << "alert chat q q q\nclosetab chat q q q\nalert conf s s s\n";
            written += 3;
        }
    }
    out << "detach\nexpect leaks none\n";
}

// Peak resident memory in kB, or -1 when the run failed.
long peakResidentKb(const char* host, const std::string& scenario)
{
    const char* argv[] = {host, "--quiet", scenario.c_str(), nullptr};
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
    pid_t pid = 0;
    const int started = posix_spawn(&pid, host, &actions, nullptr, const_cast<char* const*>(argv), environ);
    posix_spawn_file_actions_destroy(&actions);
    if (started != 0)
        return -1;
    int status = 0;
    rusage usage{};
    if (wait4(pid, &status, 0, &usage) != pid || !WIFEXITED(status) || WEXITSTATUS(status) != 0)
        return -1;
    return usage.ru_maxrss;
}

} // namespace

int main(int argc, char** argv)
{
    // --smoke: small counts, for the test command.
    const bool smoke = argc > 1 && std::strcmp(argv[1], "--smoke") == 0;
    const std::vector<long> counts =
        smoke ? std::vector<long>{1000, 10000} : std::vector<long>{10000, 1000000};
    char folder[] = "/tmp/dokk-host-memory-XXXXXX";
    if (!mkdtemp(folder)) {
        std::perror("mkdtemp");
        return 1;
    }
    std::vector<long> peaks;
    for (long events : counts) {
        const std::string path = std::string(folder) + "/events-" + std::to_string(events) + ".scn";
        writeScenario(path, events);
        const long peak = peakResidentKb(DOKK_HOST_PATH, path);
        std::remove(path.c_str());
        if (peak < 0) {
            std::fprintf(stderr, "dokk-host failed on %ld events\n", events);
            rmdir(folder);
            return 1;
        }
        peaks.push_back(peak);
    }
    rmdir(folder);
    std::printf("dokk-host peak resident memory, one mix of events (wait4's ru_maxrss)\n");
    for (std::size_t i = 0; i < counts.size(); ++i)
        std::printf("  after %9ld events: %8ld kB\n", counts[i], peaks[i]);
    // Within a few per cent: what the allocator keeps beyond what is live.
    const double growth = 100.0 * (double(peaks.back()) - double(peaks.front())) / double(peaks.front());
    std::printf("  growth: %+.1f %%    goal: at most +3 %%: %s\n", growth, growth <= 3 ? "met" : "missed");
    return 0;
}
