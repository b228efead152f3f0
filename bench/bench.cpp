// Benchmark: kveldar-headless on a fresh copy of the Freedoom WAD, setting 6, many times.
// Prints the median wall time of a whole run (title and PNG screens included) and the
// peak resident memory.
//
//   kveldar-bench HEADLESS FREEDOOM_WAD [RUNS]
#include <fcntl.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

namespace fs = std::filesystem;

int main(int argc, char **argv) {
    if (argc < 3) {
        std::fprintf(stderr, "usage: kveldar-bench HEADLESS FREEDOOM_WAD [RUNS]\n");
        return 2;
    }
    const std::string headless = fs::absolute(argv[1]);
    const fs::path wad = fs::absolute(argv[2]);
    // Without a third argument the benchmark makes 50 runs.
    const int runs = argc > 3 ? std::atoi(argv[3]) : 50;
    // The process id in the directory name keeps two benchmarks running at once from sharing
    // files.
    const fs::path dir = fs::temp_directory_path() / ("kveldar-bench-" + std::to_string(getpid()));
    fs::create_directories(dir);
    const fs::path keys = dir / "keys";
    {
        FILE *f = std::fopen(keys.c_str(), "wb");
        // This file becomes the child's standard input: the setting 6, then line ends for the keys
        // asked after it.
        std::fputs("6\n\n\n", f);
        std::fclose(f);
    }

    std::vector<double> times_ms;
    long peak_kb = 0;
    for (int i = 0; i < runs; ++i) {
        // Every run starts from a fresh copy of the WAD and with no KVELDAR.BAK, so each run does
        // the same work and none starts from an earlier run's backup.
        fs::copy_file(wad, dir / "doom1.wad", fs::copy_options::overwrite_existing);
        fs::remove(dir / "KVELDAR.BAK");
        // The clock starts before fork, so the time includes fork, exec and the whole child run.
        const auto start = std::chrono::steady_clock::now();
        const pid_t child = fork();
        if (child == 0) {
            // The child works in the temporary directory, so relative names such as doom1.wad
            // resolve there. Exit code 127 marks a failed setup, and the status check below stops
            // the benchmark on it.
            if (chdir(dir.c_str()) != 0) {
                _exit(127);
            }
            const int in = open(keys.c_str(), O_RDONLY);
            const int out = open("/dev/null", O_WRONLY);
            dup2(in, 0);
            dup2(out, 1);
            execl(headless.c_str(), headless.c_str(), static_cast<char *>(nullptr));
            _exit(127);
        }
        int status = 0;
        struct rusage usage {};
        // wait4 returns the child's resource use as well as its status; ru_maxrss is its peak
        // resident size in kilobytes.
        wait4(child, &status, 0, &usage);
        const auto end = std::chrono::steady_clock::now();
        if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) {
            std::fprintf(stderr, "run %d failed (status %d)\n", i, status);
            return 1;
        }
        times_ms.push_back(std::chrono::duration<double, std::milli>(end - start).count());
        peak_kb = std::max(peak_kb, usage.ru_maxrss);
    }
    fs::remove_all(dir);
    // After sorting, the median is the element at size/2. With 50 runs that is index 25, the upper
    // of the two middle times.
    std::sort(times_ms.begin(), times_ms.end());
    std::printf("runs: %d\nmedian wall time: %.2f ms (min %.2f, max %.2f)\npeak resident memory: "
                "%.2f MB\n",
                runs, times_ms[times_ms.size() / 2], times_ms.front(), times_ms.back(),
                peak_kb / 1024.0);
    // The budget is only printed; no result is checked against it.
    std::printf("budget: median under 20 ms, peak under 8 MB\n");
    return 0;
}
