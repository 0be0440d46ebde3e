// What the aircraft scan cannot go below: a bare walk of the same folder tree that lists
// every folder (the entry types as the listing gives them) and reads every aircraft.cfg,
// sim.cfg and model.cfg it lists, with nothing else done. bench/scan_first.sh runs it
// beside scan_catalogue on one generated tree, each in a fresh process.
//   scan_limit FOLDER [runs]   (prints the first walk and the median of the runs)

#include "fixtures/Timing.h"

#include <cstdio>
#include <cstdlib>
#include <dirent.h>
#include <fcntl.h>
#include <string>
#include <strings.h>
#include <unistd.h>
#include <vector>

using fixtures::Clock;
using fixtures::Median;
using fixtures::Ms;

namespace {

struct Counts {
    size_t folders = 0, files = 0, cfgs = 0, bytes = 0;
};

bool IsSettingsFile(const char* name)
{
    return strcasecmp(name, "aircraft.cfg") == 0 || strcasecmp(name, "sim.cfg") == 0 ||
           strcasecmp(name, "model.cfg") == 0;
}

void ReadFile(const std::string& path, Counts& c)
{
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        return;
    char buffer[65536];
    for (ssize_t n; (n = ::read(fd, buffer, sizeof buffer)) > 0;)
        c.bytes += size_t(n);
    ::close(fd);
    ++c.cfgs;
}

void Walk(const std::string& folder, Counts& c)
{
    DIR* d = ::opendir(folder.c_str());
    if (!d)
        return;
    ++c.folders;
    std::vector<std::string> below;
    while (dirent* e = ::readdir(d)) {
        const char* name = e->d_name;
        if (name[0] == '.' && (name[1] == 0 || (name[1] == '.' && name[2] == 0)))
            continue;
        if (e->d_type == DT_DIR) {
            below.push_back(folder + "/" + name);
        } else {
            ++c.files;
            if (IsSettingsFile(name))
                ReadFile(folder + "/" + name, c);
        }
    }
    ::closedir(d);
    for (const std::string& b : below)
        Walk(b, c);
}

}  // namespace

int main(int argc, char** argv)
{
    if (argc < 2) {
        std::fprintf(stderr, "usage: scan_limit FOLDER [runs]\n");
        return 2;
    }
    const int runs = argc > 2 ? std::max(1, std::atoi(argv[2])) : 5;
    std::vector<double> times;
    double firstProcessor = 0;
    Counts c;
    for (int r = 0; r < runs; ++r) {
        c = Counts();
        const double p0 = fixtures::ProcessMs();
        const auto t0 = Clock::now();
        Walk(argv[1], c);
        times.push_back(Ms(t0, Clock::now()));
        if (r == 0)
            firstProcessor = fixtures::ProcessMs() - p0;
    }
    std::printf("bare walk: %zu folders, %zu files, %zu settings files read (%zu bytes); load %s\n", c.folders,
                c.files, c.cfgs, c.bytes, fixtures::LoadAverage().c_str());
    std::printf("bare walk: first %.1f ms (processor %.1f ms), median %.1f ms of %d\n", times.front(), firstProcessor,
                Median(times), runs);
    return 0;
}
