// The line the user is shown when a model opened with a part of its file left out.
#include "model3d/CDecompilaMdl.h"
#include "support/TestProgramFolder.h"

#include "fixtures/MdlxWriter.h"
#include "platform/AtomicFile.h"
#include "platform/ProgramFolder.h"
#include "support/TempDir.h"

#include <gtest/gtest.h>

TEST(ModelNote, ADamagedPartLeftOutIsSaidSoAndAWholeFileSaysNothing)
{
    TempDir dir;
    // Points the program folder at the temporary directory; the call at the end sets it back to
    // the folder the other tests use.
    ProgramFolder::Override(dir.path());
    MdlxModel m = MakeGridMdlx(200);
    m.realFileChunks = true;
    std::vector<uint8_t> bytes = BuildMdlx(m);
    ASSERT_TRUE(WriteFileAtomically(dir / "whole.mdl", bytes).ok);
    // The whole copy is written before this edit. Growing the TANS chunk's size by 1000 in the
    // same bytes then yields the damaged copy.
    ASSERT_TRUE(GrowChunkSize(bytes, "TANS", 1000));
    ASSERT_TRUE(WriteFileAtomically(dir / "damaged.mdl", bytes).ok);
    for (auto [file, note] : {std::pair{"whole.mdl", ""},
                              {"damaged.mdl", "The model opened with a damaged part of its file left out"}}) {
        CDecompilaMdl reader(dir / file);
        std::unique_ptr<CPelmarDoc> doc;
        CFSObject* object = nullptr;
        // Both files must still open with a result of 1. Only the note differs, and it is empty
        // for the whole file.
        EXPECT_EQ(reader.Decompila(doc, object), 1) << file;
        EXPECT_EQ(reader.Outcome().passedOver, note) << file;
    }
    UseTestProgramFolder();
}
