#pragma once
// Letter case as the simulator's files and file names know it: ASCII letters only;
// other bytes (any encoding) compare as they are.

#include <string>
#include <string_view>

namespace AsciiCase {

constexpr char Lower(char c) { return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c; }
constexpr char Upper(char c) { return (c >= 'a' && c <= 'z') ? static_cast<char>(c - 'a' + 'A') : c; }

inline std::string ToLower(std::string s)
{
    for (char& c : s)
        c = Lower(c);
    return s;
}

inline std::string ToUpper(std::string s)
{
    for (char& c : s)
        c = Upper(c);
    return s;
}

// <0, 0 or >0, bytes compared as unsigned after folding ASCII case.
inline int Compare(std::string_view a, std::string_view b)
{
    size_t n = a.size() < b.size() ? a.size() : b.size();
    for (size_t i = 0; i < n; ++i) {
        unsigned char x = static_cast<unsigned char>(Lower(a[i])), y = static_cast<unsigned char>(Lower(b[i]));
        if (x != y)
            return x < y ? -1 : 1;
    }
    return a.size() == b.size() ? 0 : (a.size() < b.size() ? -1 : 1);
}

inline bool Equal(std::string_view a, std::string_view b) { return a.size() == b.size() && Compare(a, b) == 0; }

}  // namespace AsciiCase
