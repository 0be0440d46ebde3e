#include "platform/DebugLog.h"

#include "platform/ProgramFolder.h"

#include <cstdarg>
#include <cstdio>
#include <filesystem>

namespace DebugLog {

namespace {
const char* kName = "tintora.dbg";

void Append(const std::vector<std::string>& lines)
{
    FILE* f = std::fopen(ProgramFolder::File(kName).c_str(), "ab");
    if (!f)
        return;  // a log that cannot be written must never stop the program
    for (const auto& l : lines) {
        std::fwrite(l.data(), 1, l.size(), f);
        std::fputc('\n', f);
    }
    std::fclose(f);
}
}  // namespace

void Reset()
{
    std::error_code ec;
    std::filesystem::remove(ProgramFolder::File(kName), ec);
}

void Line(const std::string& text) { Append({text}); }

void Lines(const std::vector<std::string>& lines) { Append(lines); }

void Printf(const char* fmt, ...)
{
    char buf[1024];
    va_list ap;
    va_start(ap, fmt);
    std::vsnprintf(buf, sizeof buf, fmt, ap);
    va_end(ap);
    Append({buf});
}

}  // namespace DebugLog
