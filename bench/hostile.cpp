// What hostile files cost: each case hands the program a file made to hurt (a link to
// /dev/zero, a pipe, a folder, a file that grows, a JPEG that declares far more than
// it holds, a huge settings file) and prints the
// outcome, the wall time and the peak memory. Every case runs in a child process of
// its own, so its peak memory is its own; a case that runs past the time limit is
// stopped and reported as such, and a case that asks for more than the memory limit
// fails its allocation.
//
//   hostile            every case
//   hostile WORD       the cases whose name holds WORD
//
// The peak memory includes what the child inherits from this program (the line
// "nothing" shows it).
#include "model3d/CDecompilaMdl.h"
#include "platform/IniFile.h"
#include "platform/ProgramFolder.h"
#include "textures/Cbitmapestendido.h"
#include "fixtures/BglAsm.h"
#include "fixtures/HostileJpeg.h"
#include "fixtures/Timing.h"

#include <atomic>
#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <exception>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>
#include <vector>

namespace fs = std::filesystem;

namespace {

constexpr unsigned kTimeLimitSeconds = 5;
constexpr uint64_t kMemoryLimit = uint64_t{3} << 30;  // address space of a case

// What a case reports: its outcome in words and, when only part of the case is the
// figure (the operation, not its setting up), the milliseconds of that part.
struct Outcome {
    std::string text;
    double ms = -1;
};

struct Case {
    const char* name;
    // Runs in this program before the child starts (files the case needs); may be empty.
    std::function<void(const fs::path& dir)> prepare;
    // Runs in the child.
    std::function<Outcome(const fs::path& dir)> run;
};

std::string Texture(const fs::path& path)
{
    CBitmapEstendido b;
    const Result r = b.Carrega(path, 0);
    if (!r)
        return r.error;
    return "loaded " + std::to_string(b.Bitmap->width()) + " x " + std::to_string(b.Bitmap->height());
}

std::string Model(const fs::path& path, ModelListing listing = ModelListing::None)
{
    CDecompilaMdl reader(path);
    reader.SetListing(listing);
    std::unique_ptr<CPelmarDoc> doc;
    CFSObject* object = nullptr;
    if (reader.Decompila(doc, object) == 1)
        return "read";
    return reader.Outcome().reason;
}

void WriteBytes(const fs::path& path, const std::vector<uint8_t>& bytes)
{
    std::ofstream(path, std::ios::binary).write(reinterpret_cast<const char*>(bytes.data()),
                                                static_cast<std::streamsize>(bytes.size()));
}

void WriteLoopingModel(const fs::path& dir) { WriteBytes(dir / "LOOP.MDL", MakeLoopingBgl()); }

// The looping model: refused at the walker's instruction bound; with a listing asked
// for beside the model, the listing's size shows too.
Outcome LoopingModel(const fs::path& dir, ModelListing listing)
{
    const fs::path model = dir / "LOOP.MDL";
    std::string text = Model(model, listing);
    std::error_code ec;
    const auto size = fs::file_size(dir / "LOOP.OUT", ec);
    text += ec ? ", no listing" : ", listing of " + std::to_string(size) + " bytes";
    return {text};
}

void Link(const fs::path& to, const fs::path& name)
{
    std::error_code ec;
    fs::create_symlink(to, name, ec);
}

void Fifo(const fs::path& name) { ::mkfifo(name.c_str(), 0600); }

// A 32-bit BMP of side x side, written in rows (no buffer of its size).
void WriteBmp(const fs::path& path, int side)
{
    std::ofstream f(path, std::ios::binary);
    const uint32_t pixels = static_cast<uint32_t>(side) * static_cast<uint32_t>(side) * 4;
    auto u16 = [&](uint16_t v) { f.put(static_cast<char>(v & 0xFF)).put(static_cast<char>(v >> 8)); };
    auto u32 = [&](uint32_t v) {
        u16(static_cast<uint16_t>(v & 0xFFFF));
        u16(static_cast<uint16_t>(v >> 16));
    };
    f.write("BM", 2);
    u32(54 + pixels);
    u32(0);
    u32(54);
    u32(40);
    u32(static_cast<uint32_t>(side));
    u32(static_cast<uint32_t>(side));
    u16(1);
    u16(32);
    u32(0);
    u32(pixels);
    u32(2835);
    u32(2835);
    u32(0);
    u32(0);
    const std::vector<char> row(static_cast<size_t>(side) * 4, '\x40');
    for (int y = 0; y < side; ++y)
        f.write(row.data(), static_cast<std::streamsize>(row.size()));
}

// A texture that another program is still writing: blocks go on being appended
// while the texture is read.
Outcome GrowingTexture(const fs::path& dir)
{
    const fs::path path = dir / "growing.bmp";
    std::atomic<bool> started{false}, stop{false};
    std::thread writer([&] {
        std::ofstream f(path, std::ios::binary | std::ios::app);
        const std::vector<char> block(4096, '\x40');
        while (!stop) {
            f.write(block.data(), static_cast<std::streamsize>(block.size()));
            f.flush();
            started = true;
        }
    });
    while (!started)
        std::this_thread::yield();
    const auto t0 = fixtures::Clock::now();
    Outcome o{Texture(path)};
    o.ms = fixtures::Ms(t0, fixtures::Clock::now());
    stop = true;
    writer.join();
    return o;
}

constexpr int kIniSections = 20000;

void WriteManySections(const fs::path& dir)
{
    std::string text;
    for (int i = 0; i < kIniSections; ++i) {
        const std::string n = std::to_string(i);
        text += "[fltsim." + n + "]\r\ntitle=" + n + "\r\n";
    }
    std::ofstream(dir / "aircraft.cfg", std::ios::binary) << text;
}

std::string Kb(const fs::path& p)
{
    std::error_code ec;
    return std::to_string((fs::file_size(p, ec) + 512) / 1024) + " KB";
}

// A JPEG case: the file written beside the others, then loaded as a texture.
Case JpegCase(const char* name, const char* file, std::function<std::vector<uint8_t>()> make)
{
    return {name, [file, make](const fs::path& d) { WriteBytes(d / file, make()); },
            [file](const fs::path& d) { return Outcome{Texture(d / file) + " (" + Kb(d / file) + ")"}; }};
}

// The settings file read, then `what` done to it and timed.
Outcome Settings(const fs::path& dir, const std::function<std::string(const IniFile&)>& what)
{
    IniFile ini;
    if (Result r = ini.Load(dir / "aircraft.cfg"); !r)
        return {r.error};
    const auto t0 = fixtures::Clock::now();
    Outcome o{what(ini)};
    o.ms = fixtures::Ms(t0, fixtures::Clock::now());
    return o;
}

// The cases, in the order printed. A new case is one more row.
const std::vector<Case>& Cases()
{
    static const std::vector<Case> cases = {
        {"nothing", nullptr, [](const fs::path&) { return Outcome{"-"}; }},
        {"texture: link to /dev/zero", [](const fs::path& d) { Link("/dev/zero", d / "zero.bmp"); },
         [](const fs::path& d) { return Outcome{Texture(d / "zero.bmp")}; }},
        {"texture: FIFO", [](const fs::path& d) { Fifo(d / "pipe.bmp"); },
         [](const fs::path& d) { return Outcome{Texture(d / "pipe.bmp")}; }},
        {"texture: folder", [](const fs::path& d) { fs::create_directory(d / "folder.bmp"); },
         [](const fs::path& d) { return Outcome{Texture(d / "folder.bmp")}; }},
        {"texture: growing file (16 MiB and more)", [](const fs::path& d) { WriteBmp(d / "growing.bmp", 2048); },
         GrowingTexture},
        JpegCase("JPEG: baseline 16384 x 16384, no data", "bomb.jpg",
                 [] { return fixtures::JpegBaselineCutAfterScanHeader(); }),
        JpegCase("JPEG: progressive 16384 x 16384, no data", "bomb-p.jpg",
                 [] { return fixtures::JpegProgressiveCutAfterScanHeader(); }),
        JpegCase("JPEG: progressive, 5,000 scans", "scans.jpg",
                 [] { return fixtures::JpegProgressiveManyScans(2048, 2048, 5000); }),
        {"model: link to /dev/zero", [](const fs::path& d) { Link("/dev/zero", d / "zero.mdl"); },
         [](const fs::path& d) { return Outcome{Model(d / "zero.mdl")}; }},
        {"model: FIFO", [](const fs::path& d) { Fifo(d / "pipe.mdl"); },
         [](const fs::path& d) { return Outcome{Model(d / "pipe.mdl")}; }},
        {"model: condition that loops on itself", WriteLoopingModel,
         [](const fs::path& d) { return LoopingModel(d, ModelListing::None); }},
        {"model: the same, listing asked for", WriteLoopingModel,
         [](const fs::path& d) { return LoopingModel(d, ModelListing::BesideModel); }},
        {"settings: 20,000 sections, load", WriteManySections,
         [](const fs::path& d) {
             IniFile ini;
             const auto t0 = fixtures::Clock::now();
             const Result r = ini.Load(d / "aircraft.cfg");
             return Outcome{r ? Kb(d / "aircraft.cfg") + " read" : r.error, fixtures::Ms(t0, fixtures::Clock::now())};
         }},
        {"settings: 20,000 sections, list sections", WriteManySections,
         [](const fs::path& d) {
             return Settings(d, [](const IniFile& ini) {
                 return std::to_string(ini.SectionNames().size()) + " sections";
             });
         }},
        {"settings: 20,000 sections, read all values", WriteManySections,
         [](const fs::path& d) {
             return Settings(d, [](const IniFile& ini) {
                 size_t values = 0;
                 for (const std::string& s : ini.SectionNames())
                     values += ini.SectionValues(s).size();
                 return std::to_string(values) + " values";
             });
         }},
    };
    return cases;
}

void LimitMemory()
{
#if !defined(__SANITIZE_ADDRESS__)
    struct rlimit lim{kMemoryLimit, kMemoryLimit};
    ::setrlimit(RLIMIT_AS, &lim);
#endif
}

std::string Shorter(std::string text, const fs::path& dir)
{
    const std::string prefix = dir.string() + "/";
    for (size_t at; (at = text.find(prefix)) != std::string::npos;)
        text.erase(at, prefix.size());
    return text;
}

void RunCase(const Case& c, const fs::path& dir)
{
    if (c.prepare)
        c.prepare(dir);
    int out[2];
    if (::pipe(out) != 0) {
        std::perror("pipe");
        return;
    }
    std::fflush(stdout);
    const auto t0 = fixtures::Clock::now();
    const pid_t pid = ::fork();
    if (pid == 0) {
        ::close(out[0]);
        ::alarm(kTimeLimitSeconds);
        LimitMemory();
        Outcome o;
        const auto c0 = fixtures::Clock::now();
        try {
            o = c.run(dir);
        } catch (const std::exception& e) {
            o.text = std::string("exception: ") + e.what();
        }
        if (o.ms < 0)
            o.ms = fixtures::Ms(c0, fixtures::Clock::now());
        const std::string line = std::to_string(o.ms) + "\t" + o.text;
        [[maybe_unused]] ssize_t n = ::write(out[1], line.data(), line.size());
        ::_exit(0);
    }
    ::close(out[1]);
    std::string got;
    char buf[4096];
    for (ssize_t n; (n = ::read(out[0], buf, sizeof buf)) != 0;) {
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0)
            break;
        got.append(buf, static_cast<size_t>(n));
    }
    ::close(out[0]);
    int status = 0;
    struct rusage ru{};
    ::wait4(pid, &status, 0, &ru);
    const double wall = fixtures::Ms(t0, fixtures::Clock::now());

    double ms = wall;
    std::string text;
    if (WIFSIGNALED(status)) {
        text = WTERMSIG(status) == SIGALRM
                   ? "stopped after the time limit (" + std::to_string(kTimeLimitSeconds) + " s)"
                   : std::string("killed by signal ") + std::to_string(WTERMSIG(status)) + " (" +
                         strsignal(WTERMSIG(status)) + ")";
    } else if (const size_t tab = got.find('\t'); tab != std::string::npos) {
        ms = std::stod(got.substr(0, tab));
        text = got.substr(tab + 1);
    } else {
        text = "no outcome (exit status " + std::to_string(WEXITSTATUS(status)) + ")";
    }
    std::printf("%-44s %10.2f ms %9.1f MiB  %s\n", c.name, ms, static_cast<double>(ru.ru_maxrss) / 1024.0,
                Shorter(text, dir).c_str());
}

}  // namespace

int main(int argc, char** argv)
{
    const std::string only = argc > 1 ? argv[1] : "";
    std::string templ = (fs::temp_directory_path() / "tintora-hostile-XXXXXX").string();
    if (!::mkdtemp(templ.data())) {
        std::perror("mkdtemp");
        return 1;
    }
    const fs::path dir = templ;
    // The model reader's debug log goes with the cases' files, not beside the program.
    ProgramFolder::Override(dir);

    std::printf("%-44s %13s %13s  %s\n", "case", "time", "peak memory", "outcome");
    for (const Case& c : Cases()) {
        if (!only.empty() && std::string(c.name).find(only) == std::string::npos)
            continue;
        RunCase(c, dir);
    }
    std::error_code ec;
    fs::remove_all(dir, ec);
    return 0;
}
