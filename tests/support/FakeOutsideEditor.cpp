// A stand-in for a user's image editor, started by the tests with a BMP file as its one
// argument. What it does is chosen by the environment variable TINTORA_FAKE_EDITOR:
//   invert     invert the picture's colours, save, exit
//   exit       exit at once
//   size       save a picture one pixel wider, exit
//   truncated  save a file cut short, wait for FILE.go, save the inverted picture, exit
//   twice      save inverted, wait for FILE.go, save inverted again (the original), exit
//   wait       save inverted, then run until killed, noting each request to end
//   idle       run until asked to end
// Saves are made as many editors make them: a new file renamed over the old one. With
// TINTORA_FAKE_EDITOR_LOG set, it appends "args N", "arg PATH", "saved", "term" lines there.
// It reads and writes uncompressed 8, 24 and 32-bit BMP files with 40-byte headers.

#include <chrono>
#include <csignal>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iterator>
#include <string>
#include <thread>
#include <unistd.h>
#include <vector>

namespace {

const char* g_log = nullptr;

void Log(const std::string& line)
{
    if (!g_log)
        return;
    std::ofstream f(g_log, std::ios::app);
    f << line << "\n";
}

void OnTerm(int)
{
    static const char text[] = "term\n";
    if (g_log) {
        FILE* f = std::fopen(g_log, "a");
        if (f) {
            std::fwrite(text, 1, sizeof text - 1, f);
            std::fclose(f);
        }
    }
}

uint32_t U32(const std::vector<uint8_t>& b, size_t at)
{
    return uint32_t(b[at]) | uint32_t(b[at + 1]) << 8 | uint32_t(b[at + 2]) << 16 | uint32_t(b[at + 3]) << 24;
}

void Put32(std::vector<uint8_t>& b, size_t at, uint32_t v)
{
    for (int i = 0; i < 4; ++i)
        b[at + size_t(i)] = uint8_t(v >> (8 * i));
}

struct Bmp {
    std::vector<uint8_t> bytes;
    uint32_t offset = 0, width = 0, height = 0, bits = 0;
    size_t RowSize() const { return (size_t(width) * bits + 31) / 32 * 4; }
};

bool Load(const std::string& path, Bmp& bmp)
{
    std::ifstream f(path, std::ios::binary);
    bmp.bytes.assign(std::istreambuf_iterator<char>(f), {});
    if (bmp.bytes.size() < 54 || bmp.bytes[0] != 'B' || bmp.bytes[1] != 'M')
        return false;
    bmp.offset = U32(bmp.bytes, 10);
    bmp.width = U32(bmp.bytes, 18);
    bmp.height = U32(bmp.bytes, 22);
    bmp.bits = bmp.bytes[28];
    return bmp.bits == 8 || bmp.bits == 24 || bmp.bits == 32;
}

void Invert(Bmp& bmp)
{
    for (uint32_t y = 0; y < bmp.height; ++y) {
        uint8_t* row = bmp.bytes.data() + bmp.offset + y * bmp.RowSize();
        for (uint32_t x = 0; x < bmp.width; ++x) {
            if (bmp.bits == 8) {
                row[x] = uint8_t(255 - row[x]);  // a grey palette: the index is the grey
            } else {
                uint8_t* p = row + x * (bmp.bits / 8);
                p[0] = uint8_t(255 - p[0]), p[1] = uint8_t(255 - p[1]), p[2] = uint8_t(255 - p[2]);
            }
        }
    }
}

// A picture one pixel wider, 24-bit grey.
Bmp Wider(const Bmp& old)
{
    Bmp b;
    b.width = old.width + 1, b.height = old.height, b.bits = 24, b.offset = 54;
    b.bytes.assign(54 + b.RowSize() * b.height, 128);
    std::memset(b.bytes.data(), 0, 54);
    b.bytes[0] = 'B', b.bytes[1] = 'M';
    Put32(b.bytes, 2, uint32_t(b.bytes.size()));
    Put32(b.bytes, 10, 54);
    Put32(b.bytes, 14, 40);
    Put32(b.bytes, 18, b.width);
    Put32(b.bytes, 22, b.height);
    b.bytes[26] = 1;
    b.bytes[28] = 24;
    return b;
}

void Save(const std::string& path, const std::vector<uint8_t>& bytes, size_t count)
{
    const std::string tmp = path + ".new~";
    {
        std::ofstream f(tmp, std::ios::binary | std::ios::trunc);
        f.write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(count));
    }
    std::rename(tmp.c_str(), path.c_str());
    Log("saved");
}

void WaitFor(const std::string& flag)
{
    for (int i = 0; i < 600 && access(flag.c_str(), F_OK) != 0; ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
}

}  // namespace

int main(int argc, char** argv)
{
    g_log = std::getenv("TINTORA_FAKE_EDITOR_LOG");
    std::signal(SIGTERM, OnTerm);
    Log("args " + std::to_string(argc - 1));
    for (int i = 1; i < argc; ++i)
        Log(std::string("arg ") + argv[i]);
    const char* m = std::getenv("TINTORA_FAKE_EDITOR");
    const std::string mode = m ? m : "invert";
    if (argc != 2)
        return 2;
    const std::string file = argv[1];
    if (mode == "exit")
        return 0;
    if (mode == "idle") {
        std::signal(SIGTERM, SIG_DFL);
        for (;;)
            std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    Bmp bmp;
    if (!Load(file, bmp))
        return 3;
    if (mode == "size") {
        const Bmp w = Wider(bmp);
        Save(file, w.bytes, w.bytes.size());
        return 0;
    }
    Invert(bmp);
    if (mode == "truncated") {
        Save(file, bmp.bytes, bmp.bytes.size() / 2);
        WaitFor(file + ".go");
    }
    Save(file, bmp.bytes, bmp.bytes.size());
    if (mode == "twice") {
        WaitFor(file + ".go");
        Invert(bmp);
        Save(file, bmp.bytes, bmp.bytes.size());
    }
    if (mode == "wait")
        for (;;)
            std::this_thread::sleep_for(std::chrono::milliseconds(50));
    return 0;
}
