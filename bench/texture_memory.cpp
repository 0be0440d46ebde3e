// texture_memory: what textures cost in memory and time as an aircraft opens, and what
// the main window's undo keeps, each figure beside its goal.
//
//   texture_memory [--no-big]
//
// - one 8192 x 8192 DXT5 texture: the time to open it in a fresh process (goal < 0.5 s
//   on 2 cores), where every page of its memory is touched for the first time;
// - one 2048 x 2048 DXT5 texture: resident once it is open in a slot (goal < 28 MB);
// - ten such textures: the time to open them (goal < 1 s on 2 cores: run the program
//   under `taskset -c 0,1`) and what they hold;
// - one 16384 x 16384 picture from a small (8.5 MB) PCX file: the peak resident while it
//   opens into a slot (goal < 1.5 GB), and what an unchanged save of it adds to the open
//   picture at its peak (goal: the file it writes, and 0.1 GB of working room); --no-big
//   leaves it out (it needs 1.5 GB free);
// - ten undo steps of a group of ten 2048 x 2048 textures, each step changing one
//   256 x 256 area (goal < 200 MiB).
//
// Resident figures are the process's resident set (Linux /proc) after the allocator gave
// back what was freed; the peak is the high-water mark, reset before the open.

#include "fixtures/ImageFixtures.h"
#include "fixtures/TextureRequests.h"
#include "fixtures/Timing.h"
#include "platform/Processors.h"
#include "platform/Surface.h"
#include "textures/Bmpdxt.h"
#include "textures/TextureSave.h"
#include "textures/TextureTable.h"
#include "textures/TextureUndo.h"
#include "support/TempDir.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <fstream>
#include <malloc.h>
#include <string>
#include <thread>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

namespace fs = std::filesystem;

namespace {

constexpr double kMB = 1e6;
constexpr double kMiB = 1024.0 * 1024.0;

// Resident bytes now, after the allocator returned what it could.
double Resident()
{
    malloc_trim(0);
    std::ifstream statm("/proc/self/statm");
    long size = 0, resident = 0;
    statm >> size >> resident;
    return double(resident) * double(sysconf(_SC_PAGESIZE));
}

// The resident high-water mark (VmHWM) in bytes.
double PeakResident()
{
    std::ifstream status("/proc/self/status");
    std::string line;
    while (std::getline(status, line))
        if (line.rfind("VmHWM:", 0) == 0)
            return std::stod(line.substr(6)) * 1024.0;
    return 0;
}

// Lowers the high-water mark to what is resident now.
void ResetPeak()
{
    std::ofstream("/proc/self/clear_refs") << "5";
}

// Processor time the whole process has used, every thread counted.
double ProcessSeconds()
{
    timespec t{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &t);
    return double(t.tv_sec) + double(t.tv_nsec) * 1e-9;
}

void Figure(const char* what, double value, const char* unit, double goal)
{
    std::printf("%-58s %10.2f %-4s goal < %7.1f %-4s %s\n", what, value, unit, goal, unit,
                value < goal ? "met" : "NOT MET");
}

// A DXT5 texture in the BMP container, written once.
void WriteDxt5(const fs::path& path, int side)
{
    const std::vector<uint32_t> picture = fixtures::LiveryLikePicture(side, side);
    auto s = Surface::Create(SurfaceFormat::Argb32, side, side);
    std::memcpy(s->bits(), picture.data(), s->linearSize());
    for (size_t i = 0; i < size_t(side) * size_t(side); i += 7)
        s->pixels32()[i] = (s->pixels32()[i] & 0x00FFFFFFu) | 0x80000000u;  // some translucency
    if (!WriteDxtTexture(path, kKindDxt5, *s, 1024, false)) {
        std::fprintf(stderr, "texture_memory: cannot write %s\n", path.c_str());
        std::exit(1);
    }
}

// A 16384 x 16384 256-colour PCX of diagonal bands: runs of 63 bytes, about 8.5 MB.
void WriteBigPcx(const fs::path& path)
{
    constexpr int kSide = 16384;
    fixtures::PcxSpec spec;
    spec.xmax = spec.ymax = kSide - 1;
    spec.bytesPerLine = kSide;
    spec.encode = false;
    spec.rle.reserve(size_t(kSide) * 2 * (kSide / 63 + 1));
    for (int y = 0; y < kSide; ++y)
        for (int x = 0; x < kSide;) {
            const int run = std::min(63, kSide - x);
            spec.rle.push_back(uint8_t(0xC0 | run));
            spec.rle.push_back(uint8_t((x / 63 + y / 64) & 0xFF));
            x += run;
        }
    for (int i = 0; i < 256; ++i)
        spec.palette[size_t(i) * 3] = uint8_t(i), spec.palette[size_t(i) * 3 + 1] = uint8_t(255 - i),
                                 spec.palette[size_t(i) * 3 + 2] = uint8_t(i / 2);
    fixtures::WriteFile(path, fixtures::BuildPcx(spec));
}

// Opens one texture into a slot in this (fresh) process and prints what that took.
int OpenOne(const fs::path& file)
{
    TextureLookup lookup;
    lookup.modelFolder = file.parent_path();
    TextureTable table;
    table.SetLookup(lookup);
    const double c0 = fixtures::ProcessMs();
    const long f0 = fixtures::MinorFaults();
    const auto t0 = fixtures::Clock::now();
    const int slot = table.AddTexture(fixtures::TextureRequests({file.filename().string()})[0]);
    const double ms = fixtures::Ms(t0, fixtures::Clock::now());
    if (slot < 0) {
        std::printf("%s did not load: %s\n", file.c_str(), table.Slot(0)->FailReason.c_str());
        return 1;
    }
    Figure("8192 x 8192 DXT5 texture, time to open in a fresh process", ms / 1000, "s", 0.5);
    std::printf("%-58s %10.2f s (%ld page faults)\n", "8192 x 8192 DXT5 texture, processor time to open",
                (fixtures::ProcessMs() - c0) / 1000, fixtures::MinorFaults() - f0);
    return 0;
}

// Runs this program again with `args`, as a fresh process on the same processors.
void RunFresh(const std::vector<std::string>& args)
{
    std::fflush(stdout);
    const pid_t pid = fork();
    if (pid == 0) {
        std::vector<char*> argv;
        static std::string self = "/proc/self/exe";
        argv.push_back(self.data());
        std::vector<std::string> copy = args;
        for (std::string& a : copy)
            argv.push_back(a.data());
        argv.push_back(nullptr);
        execv("/proc/self/exe", argv.data());
        _exit(127);
    }
    int status = 0;
    if (pid > 0)
        waitpid(pid, &status, 0);
}

}  // namespace

int main(int argc, char** argv)
{
    if (argc == 3 && std::strcmp(argv[1], "--open-one") == 0)
        return OpenOne(argv[2]);
    const bool big = !(argc > 1 && std::strcmp(argv[1], "--no-big") == 0);
    TempDir dir;
    std::vector<std::string> names;
    WriteDxt5(dir / "t0.bmp", 2048);
    for (int i = 0; i < 10; ++i) {
        names.push_back("t" + std::to_string(i) + ".bmp");
        if (i > 0)
            fs::copy_file(dir / "t0.bmp", dir / names.back());
    }
    TextureLookup lookup;
    lookup.modelFolder = dir.path();
    std::printf("texture_memory (%u processors, %d usable; run under taskset -c 0,1 for the 2-core time); load %s\n",
                std::thread::hardware_concurrency(), UsableProcessors(), fixtures::LoadAverage().c_str());

    // One 8192 x 8192 texture, opened as the first thing a fresh process does.
    WriteDxt5(dir / "big8192.bmp", 8192);
    RunFresh({"--open-one", (dir / "big8192.bmp").string()});

    // One texture, resident once open.
    {
        TextureTable warm;  // the threads and the allocator's arenas exist before measuring
        warm.SetLookup(lookup);
        warm.AddTextures(fixtures::TextureRequests({names[0], names[1]}));
    }
    std::vector<double> one;
    for (int run = 0; run < 3; ++run) {
        const double before = Resident();
        {
            TextureTable table;
            table.SetLookup(lookup);
            table.AddTexture(fixtures::TextureRequests({names[0]})[0]);
            one.push_back(Resident() - before);
        }
    }
    Figure("2048 x 2048 DXT5 texture, resident once open", fixtures::Median(one) / kMB, "MB", 28);

    // Ten textures: time (wall and processor) and what they hold.
    std::vector<double> times, cpu;
    double held = 0;
    for (int run = 0; run < 5; ++run) {
        const double before = Resident();
        TextureTable table;
        table.SetLookup(lookup);
        const double c0 = ProcessSeconds();
        const auto t0 = fixtures::Clock::now();
        table.AddTextures(fixtures::TextureRequests(names));
        times.push_back(fixtures::Ms(t0, fixtures::Clock::now()) / 1000);
        cpu.push_back(ProcessSeconds() - c0);
        if (run == 0)
            held = Resident() - before;
    }
    Figure("ten 2048 x 2048 DXT5 textures, time to open", fixtures::Median(times), "s", 1.0);
    std::printf("%-58s %10.2f s\n", "ten 2048 x 2048 DXT5 textures, processor time to open", fixtures::Median(cpu));
    std::printf("%-58s %10.1f MB\n", "ten 2048 x 2048 DXT5 textures, resident once open", held / kMB);

    // Undo: ten steps of a group of ten, one 256 x 256 area changed per step.
    {
        TextureTable table;
        table.SetLookup(lookup);
        table.AddTextures(fixtures::TextureRequests(names));
        std::vector<int> group(10);
        for (int i = 0; i < 10; ++i)
            group[size_t(i)] = i;
        TextureUndo undo;
        const double before = Resident();
        const auto t0 = fixtures::Clock::now();
        for (int step = 0; step < kUndoSteps; ++step) {
            TextureUndoEntry e = TakeUndoEntry(table, group, &undo);
            Surface& s = *table.Slot(step)->SystemSurface;
            const int x0 = 100 + 150 * step, y0 = 300 + 80 * step;
            for (int y = y0; y < y0 + 256; ++y)
                for (int x = x0; x < x0 + 256; ++x)
                    s.pixels32()[size_t(y) * 2048 + size_t(x)] ^= 0x00FFFFFFu;
            undo.Push(std::move(e));
        }
        const double seconds = fixtures::Ms(t0, fixtures::Clock::now()) / 1000;
        Figure("undo: ten steps of a group of ten 2048 x 2048, resident", (Resident() - before) / kMiB, "MiB", 200);
        std::printf("%-58s %10.1f MiB (%.0f ms a step)\n", "undo: pixels the steps hold", undo.HeldBytes() / kMiB,
                    seconds * 1000 / kUndoSteps);
    }

    if (big) {
        WriteBigPcx(dir / "big.pcx");
        std::printf("%-58s %10.1f MB\n", "16384 x 16384 PCX file", double(fs::file_size(dir / "big.pcx")) / kMB);
        const double before = Resident();
        ResetPeak();
        TextureTable table;
        table.SetLookup(lookup);
        const auto t0 = fixtures::Clock::now();
        const int slot = table.AddTexture(fixtures::TextureRequests({"big.pcx"})[0]);
        const double seconds = fixtures::Ms(t0, fixtures::Clock::now()) / 1000;
        const double peak = PeakResident() - before;
        if (slot < 0)
            std::printf("16384 x 16384 texture did not load: %s\n", table.Slot(0)->FailReason.c_str());
        Figure("16384 x 16384 texture, peak resident while it opens", peak / 1e9, "GB", 1.5);
        std::printf("%-58s %10.2f GB (%.1f s to open)\n", "16384 x 16384 texture, resident once open",
                    (Resident() - before) / 1e9, seconds);
        if (slot >= 0) {
            // An unchanged save into the file's own layout: the picture is held already,
            // the save adds what it writes.
            TextureSlot& s = *table.Slot(slot);
            malloc_trim(0);
            const double open = Resident();
            ResetPeak();
            const auto s0 = fixtures::Clock::now();
            const Result r = SaveTexture(s, s.FileName, s.Kind, false, 0, TextureSaveSettings{});
            const double saveSeconds = fixtures::Ms(s0, fixtures::Clock::now()) / 1000;
            if (!r)
                std::printf("16384 x 16384 texture did not save: %s\n", r.error.c_str());
            Figure("16384 x 16384 PCX, peak over the open one while it saves",
                   (PeakResident() - open) / 1e9, "GB", double(fs::file_size(dir / "big.pcx")) / 1e9 + 0.1);
            std::printf("%-58s %10.1f s\n", "16384 x 16384 PCX texture, unchanged save", saveSeconds);
        }
    }
    return 0;
}
