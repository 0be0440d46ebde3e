// Watching a file another program saves: each settled save is reported once, a file still
// being written is not, and a save by rename keeps the watch.
#include "platform/OutsideDocument.h"

#include "support/CoreEvents.h"
#include "support/TempDir.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>
#include <string>
#include <vector>

namespace {

void SaveByRename(const std::filesystem::path& file, const std::string& text)
{
    const std::string tmp = file.string() + ".new";
    std::ofstream(tmp, std::ios::binary) << text;
    std::rename(tmp.c_str(), file.c_str());
}

struct Watched {
    TempDir dir;
    std::filesystem::path file = dir / "picture.bmp";
    OutsideDocument doc;
    std::vector<uint64_t> reported;  // the size at each report
    Watched()
    {
        TestCoreApplication();
        std::ofstream(file, std::ios::binary) << "first";
        doc.SetPollInterval(std::chrono::milliseconds(100));
        doc.Changed = [this] { reported.push_back(StampOf(file)->size); };
        doc.Watch(file);
    }
};

TEST(OutsideDocument, EachRenamedSaveIsReportedOnce)
{
    Watched w;
    RunEvents(300);
    EXPECT_TRUE(w.reported.empty());  // the state at the start is known
    SaveByRename(w.file, "second!");
    RunEvents(600);
    SaveByRename(w.file, "third save");
    RunEvents(600);
    EXPECT_EQ(w.reported, (std::vector<uint64_t>{7, 10}));
}

TEST(OutsideDocument, AFileStillBeingWrittenIsReportedWhenItSettles)
{
    Watched w;
    {
        std::ofstream f(w.file, std::ios::binary | std::ios::trunc);
        for (int i = 0; i < 12; ++i) {
            f << "0123456789" << std::flush;
            RunEvents(40);
        }
    }
    RunEvents(500);
    EXPECT_EQ(w.reported, (std::vector<uint64_t>{120}));
}

TEST(OutsideDocument, ARemovedFileIsNoChangeAndItsReturnIs)
{
    Watched w;
    std::filesystem::remove(w.file);
    RunEvents(400);
    EXPECT_TRUE(w.reported.empty());
    SaveByRename(w.file, "back again");
    RunEvents(500);
    EXPECT_EQ(w.reported, (std::vector<uint64_t>{10}));
    w.doc.Stop();
    SaveByRename(w.file, "not watched");
    RunEvents(400);
    EXPECT_EQ(w.reported.size(), 1u);
}

}  // namespace
