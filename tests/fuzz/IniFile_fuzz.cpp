// Settings-file text of any kind: reading never fails, a write changes only what it
// should, and the bytes of an untouched document come back unchanged.
#include "platform/IniFile.h"

#include <cstdint>
#include <cstdlib>
#include <string>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    std::string bytes(reinterpret_cast<const char*>(data), size);
    IniFile ini = IniFile::FromBytes(bytes);
    if (ini.Bytes() != bytes)
        std::abort();
    for (const std::string& s : ini.SectionNames())
        for (const auto& kv : ini.SectionValues(s))
            (void)ini.ReadString(s, kv.first);

    IniFile edited = ini;
    edited.WriteString("fltsim.7", "title", "a\r\nb");
    edited.WriteString("fltsim.0", "texture", "7");
    IniFile again = IniFile::FromBytes(edited.Bytes());
    if (again.ReadString("fltsim.7", "title") != "a  b" || again.ReadString("fltsim.0", "texture") != "7")
        std::abort();
    edited.EraseSection("fltsim.7");
    (void)edited.Bytes();
    return 0;
}
