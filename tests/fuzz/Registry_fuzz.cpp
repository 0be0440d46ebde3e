// Registry text of any kind: parsing never fails, and every key it yields can be
// enumerated and read back, in both views.
#include "platform/Registry.h"

#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

namespace {

void Walk(const Registry& r, Registry::Hive hive, const std::string& key, int depth)
{
    if (depth > 12)
        return;
    (void)r.KeyExists(hive, key);
    for (const char* name : {"", "DisplayName", "InstallLocation", "Version"}) {
        (void)r.ReadString(hive, key, name);
        (void)r.ReadDword(hive, key, name);
    }
    for (const std::string& sub : r.SubkeyNames(hive, key)) {
        if (sub.empty() || sub.find('\\') != std::string::npos)
            std::abort();
        Walk(r, hive, key.empty() ? sub : key + "\\" + sub, depth + 1);
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    std::string text(reinterpret_cast<const char*>(data), size);
    // Most inputs would stop at the signature; give half of them one.
    if (size > 0 && (data[0] & 1))
        text = "WINE REGISTRY Version 2\n" + text.substr(1);
    Registry r = Registry::FromText(text, text);
    Walk(r, Registry::Hive::LocalMachine, "", 0);
    Walk(r, Registry::Hive::CurrentUser, "", 0);
    Walk(r, Registry::Hive::LocalMachine, "Software\\Microsoft\\Windows\\CurrentVersion\\Uninstall", 0);
    return 0;
}
