#pragma once
// A synthetic Wine prefix as a user's looks: system.reg and user.reg in Wine's text
// form, the drive links in dosdevices (c: to drive_c, d: to a folder elsewhere), and
// the simulators' folders that the uninstall keys name.

#include <filesystem>
#include <fstream>
#include <string>
#include <system_error>

namespace registry_fixture {

inline void WriteText(const std::filesystem::path& p, const std::string& text)
{
    std::filesystem::create_directories(p.parent_path());
    std::ofstream(p, std::ios::binary) << text;
}

// The uninstall keys: both simulators (the newer one only in the 32-bit view, on
// drive D), the SDK, a combat simulator whose display name would pass, the older one
// a second time in other letter case, a quoted location, and one whose folder is gone.
inline std::string SystemReg()
{
    return "WINE REGISTRY Version 2\r\n"
           ";; All keys relative to \\\\Machine\r\n"
           "\r\n"
           "#arch=win64\r\n"
           "\r\n"
           "[Software\\\\Microsoft\\\\DirectX] 1700000000\r\n"
           "#time=1d9a0b5c1e2f3a4\r\n"
           "\"InstalledVersion\"=hex:00,00,00,09,00,00,00,00\r\n"
           "\"Version\"=\"4.09.00.0904\"\r\n"
           "\r\n"
           "[Software\\\\Microsoft\\\\Windows\\\\CurrentVersion] 1700000000\r\n"
           "\"CommonFilesDir\"=\"C:\\\\Program Files\\\\Common Files\"\r\n"
           "\"ProgramFilesDir\"=\"C:\\\\Program Files\"\r\n"
           "\"ProgramFilesPath\"=str(2):\"%ProgramFiles%\"\r\n"
           "\r\n"
           "[Software\\\\Microsoft\\\\Windows\\\\CurrentVersion\\\\Uninstall\\\\{1B8C2D3E-0000-4F00-9000-FS9000000001}] 1700000001\r\n"
           "\"DisplayName\"=\"Microsoft Flight Simulator 2004 - A Century of Flight\"\r\n"
           "\"EstimatedSize\"=dword:00260000\r\n"
           "\"InstallLocation\"=\"C:\\\\Program Files\\\\Microsoft Games\\\\Flight Simulator 9\\\\\"\r\n"
           "\r\n"
           "[Software\\\\Microsoft\\\\Windows\\\\CurrentVersion\\\\Uninstall\\\\Microsoft Combat Flight Simulator 3] 1700000002\r\n"
           "\"DisplayName\"=\"Microsoft Flight Simulator 2004\"\r\n"
           "\"InstallLocation\"=\"C:\\\\Program Files\\\\Microsoft Games\\\\CFS3\"\r\n"
           "\r\n"
           "[Software\\\\Microsoft\\\\Windows\\\\CurrentVersion\\\\Uninstall\\\\{FS2004-UPDATE-91}] 1700000003\r\n"
           "\"DisplayName\"=\"MICROSOFT FLIGHT SIMULATOR 2004 Update 9.1\"\r\n"
           "\"InstallLocation\"=\"c:\\\\program files\\\\microsoft games\\\\FLIGHT SIMULATOR 9\"\r\n"
           "\r\n"
           "[Software\\\\Microsoft\\\\Windows\\\\CurrentVersion\\\\Uninstall\\\\FS9 Second Copy] 1700000004\r\n"
           "\"DisplayName\"=\"Microsoft Flight Simulator 2004 (second copy)\"\r\n"
           "\"InstallLocation\"=\"\\\"C:\\\\Sims\\\\FS9 Copy\\\"\"\r\n"
           "\r\n"
           "[Software\\\\Microsoft\\\\Windows\\\\CurrentVersion\\\\Uninstall\\\\Gone FSX] 1700000005\r\n"
           "\"DisplayName\"=\"Microsoft Flight Simulator X\"\r\n"
           "\"InstallLocation\"=\"C:\\\\Removed\\\\FSX\"\r\n"
           "\r\n"
           "[Software\\\\Microsoft\\\\Windows\\\\CurrentVersion\\\\Uninstall\\\\Wine Gecko] 1700000006\r\n"
           "\"DisplayName\"=\"Wine Gecko (32-bit)\"\r\n"
           "\"InstallLocation\"=\"C:\\\\windows\\\\system32\\\\gecko\"\r\n"
           "\r\n"
           "[Software\\\\Wow6432Node\\\\Microsoft\\\\Windows\\\\CurrentVersion\\\\Uninstall\\\\{9527A496-6CA3-4C2B-B9B3-FSX000000002}] 1700000007\r\n"
           "\"DisplayName\"=\"Microsoft Flight Simulator X\"\r\n"
           "\"InstallLocation\"=\"D:\\\\Games\\\\FSX\\\\\"\r\n"
           "\"Publisher\"=\"Microsoft Game Studios\"\r\n"
           "\r\n"
           "[Software\\\\Wow6432Node\\\\Microsoft\\\\Windows\\\\CurrentVersion\\\\Uninstall\\\\{A1B2C3D4-SDK0-0000-0000-000000000003}] 1700000008\r\n"
           "\"DisplayName\"=\"Microsoft Flight Simulator X SDK\"\r\n"
           "\"InstallLocation\"=\"D:\\\\Games\\\\FSX\\\\SDK\"\r\n"
           "\r\n";
}

// Makes the prefix below `prefix`; `otherDisk` is the folder that drive D links to.
inline void MakePrefix(const std::filesystem::path& prefix, const std::filesystem::path& otherDisk)
{
    namespace fs = std::filesystem;
    WriteText(prefix / "system.reg", SystemReg());
    WriteText(prefix / "user.reg",
              "WINE REGISTRY Version 2\n;; All keys relative to \\\\User\\\\S-1-5-21-0-0-0-1000\n\n"
              "[Software\\\\Wine\\\\Direct3D] 1700000000\n\"renderer\"=\"gl\"\n");
    fs::create_directories(prefix / "drive_c/Program Files/Microsoft Games/Flight Simulator 9/Aircraft");
    fs::create_directories(prefix / "drive_c/Program Files/Microsoft Games/CFS3/Aircraft");
    fs::create_directories(prefix / "drive_c/Sims/FS9 Copy/Aircraft");
    fs::create_directories(prefix / "drive_c/windows/system32/gecko");
    fs::create_directories(otherDisk / "Games/FSX/SimObjects/Airplanes");
    fs::create_directories(otherDisk / "Games/FSX/SDK");
    fs::create_directories(prefix / "dosdevices");
    std::error_code ec;
    fs::create_directory_symlink("../drive_c", prefix / "dosdevices/c:", ec);
    fs::create_directory_symlink(otherDisk, prefix / "dosdevices/d:", ec);
    fs::create_directory_symlink("/", prefix / "dosdevices/z:", ec);
}

}  // namespace registry_fixture
