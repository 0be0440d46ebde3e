#pragma once
// The debug log "tintora.dbg" in the program's folder. Every call opens the file,
// appends one line (or one group of lines) and closes it again, so lines from
// different writers land in call order and nothing is lost if the program ends.

#include <string>
#include <vector>

namespace DebugLog {

// Deletes the log (the 3D system's start begins a new one).
void Reset();

// Appends one line; a newline is added.
void Line(const std::string& text);

// Appends several lines in one open/close.
void Lines(const std::vector<std::string>& lines);

// printf-style line.
void Printf(const char* fmt, ...) __attribute__((format(printf, 1, 2)));

}  // namespace DebugLog
