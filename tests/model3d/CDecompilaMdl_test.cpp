// The model reader: recognition of the kinds, where the drawing code is found, the
// variable presets, the listing file and the one failure message.
#include "model3d/CDecompilaMdl.h"
#include "support/TestProgramFolder.h"

#include "fixtures/BglAsm.h"
#include "fixtures/MdlxWriter.h"
#include "fixtures/PeWriter.h"
#include "fixtures/RiffWriter.h"
#include "platform/AtomicFile.h"
#include "platform/ProgramFolder.h"
#include "support/TempDir.h"

#include <fstream>
#include <gtest/gtest.h>

namespace {

// Each test gets its own TempDir. SetUp points the program folder there, so the debug log and
// program-folder listings land beside the test's files. On every read, Read checks that the return
// value, the outcome, the document and the collected message agree.
class ModelReader : public ::testing::Test {
protected:
    // The debug log, where a failed read writes its reason, goes in the test's folder.
    void SetUp() override { ProgramFolder::Override(dir.path()); }
    // Puts the program folder back to the shared test folder, so the override to this test's
    // directory does not outlive the test.
    void TearDown() override { UseTestProgramFolder(); }

    // Writes under dir and returns the path even when the write fails; the failure is only
    // flagged, and the test goes on with that path.
    std::filesystem::path Write(const std::string& name, const std::vector<uint8_t>& bytes)
    {
        const auto path = dir / name;
        // EXPECT rather than ASSERT, since gtest's ASSERT macros can only be used in functions
        // that return void.
        EXPECT_TRUE(WriteFileAtomically(path, bytes).ok);
        return path;
    }

    // Reads a model; returns the result and keeps the document, the text the user
    // would be shown (when there is one) and the reason.
    int Read(CDecompilaMdl& reader)
    {
        CFSObject* object = nullptr;
        const int r = reader.Decompila(doc, object);
        // The object handed back is the new document's first object, or null when no document was
        // made.
        EXPECT_EQ(object, doc ? doc->FirstObject() : nullptr);
        const ModelReadOutcome& o = reader.Outcome();
        EXPECT_EQ(o.result, r);
        // A reason is given exactly when the read fails: result 1 comes with an empty reason, and
        // any other result with a non-empty one, which is printed if this check fails.
        EXPECT_EQ(o.reason.empty(), r == 1) << o.reason;
        // Empty messages are not collected, so a successful read leaves the list unchanged; tests
        // that read more than once clear the list themselves before each read.
        if (!o.message.empty())
            messages.push_back(o.message);
        // Only the last read's reason is kept.
        reason = o.reason;
        return r;
    }

    static std::string ReadText(const std::filesystem::path& p)
    {
        std::ifstream in(p, std::ios::binary);
        // Reads the whole file as bytes; the extra parentheses keep the first iterator from being
        // parsed as a function declaration. A file that cannot be opened gives an empty string.
        return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    }

    TempDir dir;
    std::vector<std::string> messages;
    std::string reason;
    std::unique_ptr<CPelmarDoc> doc;
};

// A code block: some bytes, then Perspective (76 00) and Return (22 00).
std::vector<uint8_t> Code(size_t lead = 0, uint8_t fill = 0x11)
{
    // The lead bytes put Perspective at offset lead: Code(37) is 41 bytes with the code word at
    // 37, which is what the CodeStart checks below count on.
    std::vector<uint8_t> c(lead, fill);
    c.insert(c.end(), {0x76, 0x00, 0x22, 0x00});
    return c;
}

// A kind-2 container: RIFF, a form whose byte 11 is not 'X', a "DIC" chunk, filler
// chunks, then the "BGL" chunk.
std::vector<uint8_t> RiffBgl(const std::vector<uint8_t>& code, int fillers = 0)
{
    RiffWriter w;
    // Byte 11 of the file is the form name's last character, here '8', so the reader takes this as
    // kind 2 rather than MDLX.
    w.BeginForm("MDL8");
    w.Chunk("DICT", {1, 2, 3, 4});
    // Filler chunk i has i + 3 bytes, so two fillers are 3 and 4 bytes long; they stand between
    // DICT and the code chunk.
    for (int i = 0; i < fillers; ++i)
        w.Chunk("FILL", std::vector<uint8_t>(static_cast<size_t>(i + 3), 0xEE));
    w.Chunk("BGL ", code);
    return w.Take();
}

// Writes var as four little-endian bytes starting 8 bytes before at, then record which (0 to 3) at
// at, so b needs at >= 8 and at + 16 <= b.size(). Example: at 16 with var 0x200 puts 00 02 00 00
// in bytes 8 to 11 and the record in bytes 16 to 31.
void PutGuid(std::vector<uint8_t>& b, size_t at, uint32_t var, int which)
{
    // Four fixed 16-byte records; the tests below show that records 1 and 3 preset their variable
    // to 100 and record 0 presets it to 0.
    static const uint8_t guids[4][16] = {
        {0x7A, 0x25, 0xCD, 0x61, 0xC5, 0x75, 0x0D, 0x41, 0x90, 0x46, 0x62, 0x97, 0x29, 0x0F, 0xCB, 0x1E},
        {0x32, 0xAF, 0x09, 0x2A, 0xE5, 0x34, 0xD3, 0x11, 0xA4, 0x79, 0x00, 0x10, 0x5A, 0x24, 0xD1, 0x08},
        {0xD0, 0xBE, 0x9E, 0xBA, 0xE5, 0x34, 0xD3, 0x11, 0xA4, 0x79, 0x00, 0x10, 0x5A, 0x24, 0xD1, 0x08},
        {0xE0, 0x9D, 0x64, 0xFC, 0xE5, 0x34, 0xD3, 0x11, 0xA4, 0x79, 0x00, 0x10, 0x5A, 0x24, 0xD1, 0x08},
    };
    for (int i = 0; i < 4; ++i)
        b[at - 8 + static_cast<size_t>(i)] = static_cast<uint8_t>(var >> (8 * i));
    std::copy(std::begin(guids[which]), std::end(guids[which]), b.begin() + static_cast<std::ptrdiff_t>(at));
}

}  // namespace

// The cases give the rule: only the file name is searched, ".MDL" before ".mdl", and everything
// from the match on becomes ".OUT"; a name with neither gives an empty path.
TEST(ListingPath, FromTheModelsOwnName)
{
    const std::pair<std::string, std::string> cases[] = {
        {"/a/plane.mdl", "/a/plane.OUT"},
        {"/a/PLANE.MDL", "/a/PLANE.OUT"},
        {"/a/plane.MDL.bak", "/a/plane.OUT"},
        {"/a/X.MDL.old/p.mdl", "/a/X.MDL.old/p.OUT"},  // a folder name is never cut
        {"/a/X.MDL.old/p.bin", ""},
        {"/a/plane", ""},
        {"/a/two.mdl.MDL", "/a/two.mdl.OUT"},  // ".MDL" is looked for first
        {"plane.mdl", "plane.OUT"},
    };
    for (const auto& [model, listing] : cases)
        EXPECT_EQ(CDecompilaMdl::ListingPath(model).string(), listing) << model;
}

TEST_F(ModelReader, MdlxModelOpens)
{
    // A 200-triangle grid in MDLX form; with no listing asked for, the read leaves no .OUT file,
    // as the last check shows.
    const auto path = Write("jet.mdl", BuildMdlx(MakeGridMdlx(200)));
    CDecompilaMdl reader(path);
    EXPECT_EQ(Read(reader), 1);
    ASSERT_NE(doc, nullptr);
    EXPECT_EQ(doc->kind, kModelMdlx);
    EXPECT_EQ(doc->name, "TESTE");
    EXPECT_EQ(doc->FirstObject()->GetPartCount(), 1);
    EXPECT_EQ(doc->textures.GetCount(), 1);
    EXPECT_TRUE(messages.empty());
    EXPECT_FALSE(std::filesystem::exists(dir / "jet.OUT"));
}

TEST_F(ModelReader, MdlxShapedLikeRealFilesOpens)
{
    MdlxModel m = MakeGridMdlx(200);
    m.realFileChunks = true;
    const auto path = Write("real.mdl", BuildMdlx(m));
    CDecompilaMdl reader(path);
    EXPECT_EQ(Read(reader), 1);
    ASSERT_NE(doc, nullptr);
    ASSERT_EQ(doc->FirstObject()->GetPartCount(), 1);
    // All 200 triangles land in the single part, even with the extra chunks real files carry.
    EXPECT_EQ(doc->FirstObject()->parts[0]->GetPolygonCount(), 200);

    // With its vertex block's size running past its parent it still opens, and the
    // problem goes to the debug log.
    std::vector<uint8_t> bytes = BuildMdlx(m);
    // Makes the file's TANS chunk claim a size beyond its parent chunk; the read carries on and
    // records the problem in problems instead of failing.
    ASSERT_TRUE(GrowChunkSize(bytes, "TANS", 1000));
    const auto damaged = Write("damaged.mdl", bytes);
    CDecompilaMdl reader2(damaged);
    EXPECT_EQ(Read(reader2), 1);
    const std::string& problems = reader2.Outcome().problems;
    // rfind(x, 0) == 0 tests that the text begins with x: the problem is reported as a path of
    // chunks from MDLD down to TANS.
    EXPECT_EQ(problems.rfind("chunk \"MDLD\" at offset ", 0), 0u) << problems;
    EXPECT_NE(problems.find("chunk \"TANS\" at offset "), std::string::npos) << problems;
    // The debug log sits in the overridden program folder, that is, this test's directory.
    const std::string log = ReadText(dir / "tintora.dbg");
    EXPECT_NE(log.find("Model read with problems (" + damaged.string() + "): " + problems + "\n"), std::string::npos)
        << log;
    // Problems belong to each reader: the undamaged first read has none.
    EXPECT_EQ(reader.Outcome().problems, "");
}

TEST_F(ModelReader, ModelsThatDrawNoTriangleDoNotOpen)
{
    struct Case {
        const char* what;
        std::vector<uint8_t> bytes;
        std::string why;
    };
    MdlxModel noLevels = MakeGridMdlx(20);
    noLevels.lods.clear();
    MdlxModel emptyParts = MakeGridMdlx(20);
    // The grid has one part, so zero indices in it leave no triangle anywhere.
    emptyParts.lods.back()[0].indexCount = 0;
    RiffWriter noData;
    noData.BeginForm("MDLX").Chunk("ABCD", {1, 2, 3, 4});
    RiffWriter cut;
    // A bare MDLD header claiming 0x7FFFFFFF bytes with nothing after it. The header starts at 12,
    // after the 12-byte RIFF header, and the file ends at 20, as the reason below says.
    cut.BeginForm("MDLX").RawHeader("MDLD", 0x7FFFFFFF);
    BglAsm lines;
    // Two vertices joined by a line list: the code draws, but it builds no triangle.
    lines.Perspective().VertexList({{0, 0, 0, 0, 1, 0, 0, 0}, {1, 0, 0, 0, 1, 0, 0, 0}}).DrawLineList(0, 2, {0, 1});
    lines.End();
    BglAsm unknown;
    // Opcode 0x90 follows the 2-byte Perspective, hence the walk ending at 000002 in the reason.
    unknown.Perspective().Op(0x90).W(3).End();
    const Case cases[] = {
        {"MDLX without levels of detail", BuildMdlx(noLevels), "No part with a triangle"},
        {"MDLX whose part has no triangle", BuildMdlx(emptyParts), "No part with a triangle"},
        {"MDLX without a data section", noData.Take(), "No part with a triangle: The file has no MDLD or EXTE section"},
        {"MDLX whose data section runs past the file", cut.Take(),
         "No part with a triangle: chunk \"MDLD\" at offset 12: its 2147483647 bytes run past the end of the file "
         "at 20"},
        {"lines only", BglRiffModel(lines.Code()), "The drawing code builds no part with a triangle (the walk ended at 000056)"},
        {"a walk that ends at an opcode of unknown length", BglRiffModel(unknown.Code()),
         "The drawing code builds no part with a triangle (the walk ended at 000002); a walk ended at the opcode 90 "
         "of unknown length at "
         "000002"},
    };
    // Each case overwrites the same file; clearing messages lets the check expect exactly one.
    for (const Case& c : cases) {
        messages.clear();
        const auto path = Write("empty.mdl", c.bytes);
        CDecompilaMdl reader(path);
        EXPECT_EQ(Read(reader), 0) << c.what;
        EXPECT_EQ(doc, nullptr) << c.what;
        // Whatever the cause, the user is shown the same single message; only reason differs.
        EXPECT_EQ(messages, std::vector<std::string>{kModelReadFailed}) << c.what;
        EXPECT_EQ(reason, c.why) << c.what;
    }
}

TEST_F(ModelReader, ListingGoesWhereTheReadAsks)
{
    const std::vector<uint8_t> model = MakeGridBgl(2);
    const auto path = Write("jet.mdl", model);
    const auto beside = dir / "jet.OUT";
    const auto own = dir / "own";
    std::filesystem::create_directories(own);
    // Program-folder listings go to own, apart from the model's folder, so the two places can be
    // told apart.
    ProgramFolder::Override(own);
    struct Case {
        ModelListing where;
        bool inMemory;
        std::filesystem::path file;
    };
    const Case cases[] = {
        {ModelListing::None, false, {}},
        {ModelListing::Memory, true, {}},
        {ModelListing::BesideModel, true, beside},
        {ModelListing::ProgramFolder, true, own / "jet.OUT"},
    };
    for (const Case& c : cases) {
        // A listing of an earlier read is left alone unless this read writes one
        // there.
        Write("jet.OUT", {'o', 'l', 'd'});
        // Both places start each case holding "old", so a file left by an earlier case cannot pass
        // for this one's.
        ASSERT_TRUE(WriteFileAtomically(own / "jet.OUT", std::string("old")));
        CDecompilaMdl reader(path);
        reader.SetListing(c.where);
        // The listing's file is known from the setting and the model path before any read; it is
        // empty for None and Memory.
        EXPECT_EQ(reader.ListingFile(), c.file) << int(c.where);
        EXPECT_EQ(Read(reader), 1) << int(c.where);
        // A kept listing begins with the first instruction at offset 000000; None keeps no text at
        // all.
        EXPECT_EQ(reader.Listing().rfind("000000 : \tPerspective\n", 0) == 0, c.inMemory) << int(c.where);
        // Only the place the setting names gets the listing text; the other keeps "old".
        for (const auto& f : {beside, own / "jet.OUT"})
            EXPECT_EQ(ReadText(f), f == c.file ? reader.Listing() : "old") << int(c.where) << f;
    }
    // Back to the test's folder for the debug log.
    ProgramFolder::Override(dir.path());
    // A model path that gives no listing name writes no file anywhere.
    const auto other = Write("jet.bin", model);
    // "jet.bin" has no ".mdl", so ListingPath gives an empty path and BesideModel has no file to
    // write, yet the text is still kept in memory.
    CDecompilaMdl reader(other);
    reader.SetListing(ModelListing::BesideModel);
    EXPECT_EQ(reader.ListingFile(), std::filesystem::path());
    EXPECT_EQ(Read(reader), 1);
    EXPECT_FALSE(reader.Listing().empty());
}

TEST_F(ModelReader, ListingStopsAtItsSizeLimit)
{
    // 100,000 triangles list as about 6.6 MB; the listing stops before its limit and
    // says so, and the model still opens whole.
    const auto path = Write("big.mdl", MakeGridBgl(100000));
    CDecompilaMdl reader(path);
    reader.SetListing(ModelListing::BesideModel);
    EXPECT_EQ(Read(reader), 1);
    int64_t polygons = 0;
    for (const auto& p : doc->FirstObject()->parts)
        polygons += p->GetPolygonCount();
    EXPECT_EQ(polygons, 100000);
    const std::string listing = ReadText(dir / "big.OUT");
    // The listing, closing note included, stays within kMaxModelListing and fills it to within 200
    // bytes.
    EXPECT_LE(listing.size(), kMaxModelListing);
    EXPECT_GT(listing.size(), kMaxModelListing - 200);
    // The file holds exactly the in-memory text.
    EXPECT_EQ(listing, reader.Listing());
    const std::string last = "\n(the listing stops here: it reached its size limit)\n";
    EXPECT_EQ(listing.compare(listing.size() - last.size(), last.size(), last), 0);
}

TEST_F(ModelReader, LoopingModelIsRefusedAtTheInstructionBound)
{
    const std::vector<uint8_t> looping = MakeLoopingBgl();
    // Checking the size holds the looping model's bytes fixed, so the offset 000010 in the reason
    // keeps its place in these 59 bytes.
    EXPECT_EQ(looping.size(), 59u);
    const auto path = Write("loop.mdl", looping);
    // The bound ends the walk the same way with and without a listing; with one, the file written
    // stays within its cap.
    for (ModelListing where : {ModelListing::None, ModelListing::BesideModel}) {
        messages.clear();
        CDecompilaMdl reader(path);
        reader.SetListing(where);
        EXPECT_EQ(Read(reader), 0);
        EXPECT_EQ(messages, std::vector<std::string>{kModelReadFailed});
        EXPECT_EQ(reason, "More than " + std::to_string(kMaxBglInstructions) +
                              " instructions walked (in the instruction at 000010)");
        if (where == ModelListing::BesideModel) {
            EXPECT_LE(std::filesystem::file_size(dir / "loop.OUT"), kMaxModelListing);
        }
    }
}

TEST_F(ModelReader, RecognitionByBytesZeroOneAndEleven)
{
    struct Case {
        const char* what;
        std::vector<uint8_t> bytes;
        int32_t kind;
        int result;
    };
    // Only bytes 0, 1 and 11 are set, so the zeros in between show they play no part in
    // recognition.
    std::vector<uint8_t> riX = {'R', 'I', 0, 0, 0, 0, 0, 0, 0, 0, 0, 'X'};
    std::vector<uint8_t> riY = {'R', 'I', 'F', 'F', 4, 0, 0, 0, 'M', 'D', 'L', '8'};
    // Every case fails to read, yet Kind comes from the first bytes alone. Files of 12 bytes or
    // more that start with "RI" give MDLX when byte 11 is 'X' and kind 2 otherwise; any other file
    // gives kModelResource.
    const Case cases[] = {
        {"R I and X at 11, whatever lies between (and nothing drawn)", riX, kModelMdlx, 0},
        {"R I and another byte at 11", riY, kModelRiffBgl, 0},
        {"R I but only 11 bytes", std::vector<uint8_t>(riX.begin(), riX.begin() + 11), kModelResource, 0},
        {"two bytes", {'R', 'I'}, kModelResource, 0},
        {"empty file", {}, kModelResource, 0},
        {"a text file", std::vector<uint8_t>(200, 'x'), kModelResource, 0},
    };
    for (const Case& c : cases) {
        messages.clear();
        const auto path = Write("m.mdl", c.bytes);
        CDecompilaMdl reader(path);
        EXPECT_EQ(Read(reader), c.result) << c.what;
        EXPECT_EQ(reader.Kind(), c.kind) << c.what;
        // A document exists exactly on success, and a failure adds exactly one message.
        EXPECT_EQ(doc != nullptr, c.result == 1) << c.what;
        EXPECT_EQ(messages.size(), c.result ? 0u : 1u) << c.what;
        if (!c.result) {
            EXPECT_EQ(messages[0], kModelReadFailed) << c.what;
        }
    }
}

TEST_F(ModelReader, MissingOrForeignFileEndsWithTheMessage)
{
    // A file that is not there and one of 100 'a' bytes; both fail before any drawing code is
    // looked for.
    const std::pair<const char*, const char*> cases[] = {
        {"missing.mdl", "Cannot open \""},
        {"notes.mdl", "No program image header"},
    };
    for (const auto& [name, why] : cases) {
        messages.clear();
        if (std::string(name) == "notes.mdl")
            Write(name, std::vector<uint8_t>(100, 'a'));
        CDecompilaMdl reader(dir / name);
        reader.SetListing(ModelListing::BesideModel);
        EXPECT_EQ(Read(reader), 0) << name;
        ASSERT_EQ(messages.size(), 1u) << name;
        EXPECT_EQ(messages[0], kModelReadFailed);
        EXPECT_EQ(reason.rfind(why, 0), 0u) << reason;
        // replace_extension gives missing.OUT and notes.OUT, the same names ListingPath gives for
        // ".mdl".
        const std::string listing = (dir / name).replace_extension(".OUT").string();
        // A listing beside the model is written even when the read fails at the start, and it
        // holds only this line.
        EXPECT_EQ(ReadText(listing), "Erro no ImageLoad.\n") << name;
    }
}

TEST_F(ModelReader, SectionModelsFindTheirCodeFromTheSectionsRawData)
{
    for (const char* name : {".data", ".text"}) {
        PeSpec spec;
        std::vector<uint8_t> small = Code();  // a code word before the largest section
        // The code word sits at the start of the small .rdata and 37 bytes into the large section;
        // CodeStart shows that the large section's word is the one taken.
        spec.sections = {{".rdata", 0x100, small}, {name, 0x4000, Code(37)}};
        const std::vector<uint8_t> bytes = BuildPe(spec);
        const auto path = Write("s.mdl", bytes);
        CDecompilaMdl reader(path);
        Read(reader);
        EXPECT_EQ(reader.Kind(), kModelSection) << name;
        // Length is the whole file, not the section, so CodeStart counts from the file's first
        // byte.
        EXPECT_EQ(reader.Length(), bytes.size()) << name;
        EXPECT_EQ(reader.CodeStart(), PeRawOffset(spec, 1) + 37) << name;
        EXPECT_EQ(reader.Base()[reader.Length()], 0) << "the readable byte after the data";
    }
}

TEST_F(ModelReader, EqualSectionsTheFirstWins)
{
    PeSpec spec;
    // Both sections are 0x2000 long, and the first, .rsrx, is the one taken as largest.
    spec.sections = {{".rsrx", 0x2000, Code(3)}, {".data", 0x2000, Code(5)}};
    const auto path = Write("e.mdl", BuildPe(spec));
    CDecompilaMdl reader(path);
    EXPECT_EQ(Read(reader), 0);
    EXPECT_EQ(reader.Kind(), kModelResource);  // ".rsrx" is neither data nor code
    EXPECT_EQ(messages.size(), 1u);            // and holds no resources
}

TEST_F(ModelReader, ResourceModelsTakeTheLastNumberedResource)
{
    PeSpec spec;
    spec.sections = {{".text", 0x100, std::vector<uint8_t>(16, 0x76)}};
    // Resource 7 is the last numbered one; the named resource after it is passed over.
    spec.resources = {
        {false, 1, "", Code(1)},
        {false, 5, "", Code(5)},
        {false, 7, "", Code(9)},
        {true, 0, "NAMED", Code(2)},
    };
    spec.resourceVirtualSize = 0x8000;
    const auto path = Write("r.mdl", BuildPe(spec));
    CDecompilaMdl reader(path);
    Read(reader);
    EXPECT_EQ(reader.Kind(), kModelResource);
    // 13 is the length of Code(9), and 9 is the Perspective word's offset inside it, so the last
    // numbered resource was taken.
    EXPECT_EQ(reader.Length(), 13u);
    EXPECT_EQ(reader.CodeStart(), 9u);
}

TEST_F(ModelReader, ResourceNumberIsItsLowByte)
{
    PeSpec spec;
    spec.sections = {{".text", 0x100, std::vector<uint8_t>(16, 0)}};
    // Entry 0x107 reduced to its low byte is 7, the same number as the second entry.
    spec.resources = {{false, 0x107, "", Code(2)}, {false, 7, "", Code(4)}};
    spec.resourceVirtualSize = 0x8000;
    // Directory order 0x107 then 7: the last is 7.
    const auto path = Write("r.mdl", BuildPe(spec));
    CDecompilaMdl reader(path);
    Read(reader);
    // 4 is the Perspective word's offset in the Code(4) resource.
    EXPECT_EQ(reader.CodeStart(), 4u);

    // The last is 0x107, whose low byte names resource 7.
    spec.resources = {{false, 7, "", Code(4)}, {false, 0x107, "", Code(2)}};
    const auto path2 = Write("r2.mdl", BuildPe(spec));
    CDecompilaMdl reader2(path2);
    Read(reader2);
    // The last entry, 0x107, names resource 7 through its low byte, and the Code(4) data is read
    // again rather than 0x107's own Code(2).
    EXPECT_EQ(reader2.CodeStart(), 4u);
}

TEST_F(ModelReader, ProgramImagesWithoutCodeEndWithTheMessage)
{
    struct Case {
        const char* what;
        PeSpec spec;
        const char* why;  // the reason's beginning
    };
    PeSpec noWord;
    // Read as 16-bit words, 0x200 bytes of 0x76 are all 0x7676 and never 0x0076; the reason names
    // the searched range, 0x200 to the end at 0x400.
    noWord.sections = {{".data", 0, std::vector<uint8_t>(0x200, 0x76)}};
    PeSpec noResources;
    // The largest section is .rsrc, but its eight zero bytes hold no resource.
    noResources.sections = {{".rsrc", 0x100, std::vector<uint8_t>(8, 0)}};
    PeSpec noSections;
    PeSpec onlyNamed;
    onlyNamed.sections = {{".text", 0x10, std::vector<uint8_t>(4, 0)}};
    // The named resource is not taken, so no resource is left to read.
    onlyNamed.resources = {{true, 0, "X", Code()}};
    onlyNamed.resourceVirtualSize = 0x8000;
    PeSpec emptySections;
    emptySections.sections = {{".data", 0, {}}};
    const Case cases[] = {
        {"no opcode word 0x0076", noWord, "No drawing code: no opcode word 0x0076 from 0x200 to the end at 0x400"},
        {"largest section holds no resources", noResources, "The program image has no numbered data resource"},
        {"no sections", noSections, "The program image has no sections"},
        {"only a named resource", onlyNamed, "The program image has no numbered data resource"},
        {"sections of no size", emptySections, "The largest section, \".data\", has a size of 0"},
    };
    for (const Case& c : cases) {
        messages.clear();
        const auto path = Write("p.mdl", BuildPe(c.spec));
        CDecompilaMdl reader(path);
        EXPECT_EQ(Read(reader), 0) << c.what;
        EXPECT_EQ(doc, nullptr) << c.what;
        EXPECT_EQ(messages.size(), 1u) << c.what;
        // Only the reason's beginning is compared; the rest may add detail.
        EXPECT_EQ(reason.rfind(c.why, 0), 0u) << c.what << ": " << reason;
    }
}

TEST_F(ModelReader, RiffCodeChunk)
{
    // The code chunk is found the same way with no fillers before it and with two.
    for (int fillers : {0, 2}) {
        const std::vector<uint8_t> code = Code(3);
        const auto path = Write("k2.mdl", RiffBgl(code, fillers));
        CDecompilaMdl reader(path);
        Read(reader);
        EXPECT_EQ(reader.Kind(), kModelRiffBgl);
        EXPECT_EQ(reader.Length(), code.size() - 1);  // one byte shorter than its chunk
        EXPECT_EQ(reader.CodeStart(), 0u);
        // Base points at the chunk's data, and all 7 bytes of the chunk, one more than Length,
        // read back from it.
        EXPECT_EQ(std::vector<uint8_t>(reader.Base(), reader.Base() + code.size()), code);
    }
}

TEST_F(ModelReader, RiffContainersWithoutCodeEndWithTheMessage)
{
    struct Case {
        const char* what;
        std::vector<uint8_t> bytes;
        const char* why;
    };
    RiffWriter noDic;
    noDic.BeginForm("MDL8").Chunk("BGL ", Code());
    RiffWriter noBgl;
    noBgl.BeginForm("MDL8").Chunk("DICT", {1, 2, 3, 4}).Chunk("FILL", {1});
    RiffWriter emptyBgl;
    emptyBgl.BeginForm("MDL8").Chunk("DICT", {1, 2, 3, 4}).Chunk("BGL ", {});
    RiffWriter beyond;
    // The code chunk claims 1000 bytes, but only 4 follow. It starts at 0x18 (12-byte RIFF header
    // plus the 12-byte DICT chunk), and the file ends at 0x24.
    beyond.BeginForm("MDL8").Chunk("DICT", {1, 2, 3, 4}).RawHeader("BGL ", 1000).Bytes(Code());
    RiffWriter hugeDic;
    // A size of -8 read as unsigned is 0xFFFFFFF8. Added to the end of the DICT header at 0x14, it
    // gives 0x10000000C, so the next chunk's offset is worked out past 32 bits without wrapping.
    hugeDic.BeginForm("MDL8").RawHeader("DICT", -8).Chunk("BGL ", Code());
    RiffWriter dicAtEnd;
    // "DIC" starts at 0xC with only 3 bytes, so the file ends at 0xF inside the 8-byte header.
    dicAtEnd.BeginForm("MDL8").Bytes({'D', 'I', 'C'});
    const Case cases[] = {
        {"no DIC", noDic.Take(), "No \"DIC\" chunk in the file"},
        {"no BGL chunk", noBgl.Take(), "No \"BGL\" chunk after the \"DIC\" chunk"},
        {"BGL chunk of size 0", emptyBgl.Take(), "The \"BGL\" chunk at 0x18 is empty"},
        {"BGL chunk beyond the file", beyond.Take(),
         "The \"BGL\" chunk at 0x18 of 1000 bytes goes past the end of the file at 0x24"},
        {"DIC chunk of a huge size", hugeDic.Take(),
         "The chunk header at 0x10000000C goes past the end of the file at 0x20"},
        {"DIC without a whole header", dicAtEnd.Take(), "The chunk header at 0xC goes past the end of the file at 0xF"},
    };
    for (const Case& c : cases) {
        messages.clear();
        const auto path = Write("k.mdl", c.bytes);
        CDecompilaMdl reader(path);
        EXPECT_EQ(Read(reader), 0) << c.what;
        // The kind stays kind 2 whatever went wrong inside the container.
        EXPECT_EQ(reader.Kind(), kModelRiffBgl) << c.what;
        EXPECT_EQ(messages.size(), 1u) << c.what;
        EXPECT_EQ(reason.rfind(c.why, 0), 0u) << c.what << ": " << reason;
    }
}

TEST_F(ModelReader, VariablePresetsFromGuids)
{
    // The variables of a kind-2 model are scanned from the start of the file.
    std::vector<uint8_t> code = Code(200, 0);
    // The code chunk's data begins at file offset 32 (RIFF header 12, DICT chunk 12,
    // BGL header 8), so a code offset that is a multiple of 4 is one in the file too.
    PutGuid(code, 16, 0x200, 1);
    // Code offsets 16, 48, 80 and 112 become file offsets 48, 80, 112 and 144, all multiples of 4;
    // 146 becomes 178, which is not.
    PutGuid(code, 48, 0x201, 0);
    PutGuid(code, 80, 0x202, 3);
    PutGuid(code, 112, 0x68, 2);       // overridden by the view setting
    PutGuid(code, 146, 0x203, 1);      // misaligned: not taken
    PutGuid(code, 172, 0x10000, 1);    // number too large: not taken
    const auto path = Write("v.mdl", RiffBgl(code));
    CDecompilaMdl reader(path);
    // The view setting wins over the record at 112 that names 0x68.
    reader.SetViewSetting(kViewVirtualCockpit);
    reader.Variables()[0x201] = 55;  // cleared before the read
    Read(reader);
    // Records 1 and 3 preset their variable to 100 and record 0 presets it to 0; the 55 stored
    // before the read is gone.
    EXPECT_EQ(reader.Variable(0x200), 100);
    EXPECT_EQ(reader.Variable(0x201), 0);
    EXPECT_EQ(reader.Variable(0x202), 100);
    EXPECT_EQ(reader.Variable(0x203), 0);
    EXPECT_EQ(reader.Variable(0x68), kViewVirtualCockpit);
    // Fixed values found after the read, none of them named by a record in this file.
    const std::pair<uint32_t, int32_t> presets[] = {{0x50, 20000}, {0x60, 12768}, {0x6C, 16000}, {0x6E, 16000},
                                                    {0x70, 1},     {0x76, 1},     {0x78, 1},     {0x7A, 180},
                                                    {0x7C, 0},     {0x90, 0xFFFF}};
    for (const auto& [var, value] : presets)
        EXPECT_EQ(reader.Variable(var), value) << std::hex << var;
}

TEST_F(ModelReader, LaterGuidWinsAndTheScanStartBoundsIt)
{
    // No file is read here: IniciaVariaveis scans the buffer it is given.
    CDecompilaMdl reader(dir / "x.mdl");
    std::vector<uint8_t> data(128, 0);
    PutGuid(data, 16, 0x300, 1);
    PutGuid(data, 48, 0x300, 0);
    PutGuid(data, 84, 0x301, 1);
    // Both records name 0x300; the one at 48 comes later and sets it to 0, over the 100 set by the
    // one at 16.
    reader.IniciaVariaveis(data.data(), 0, data.size());
    EXPECT_EQ(reader.Variable(0x300), 0);
    EXPECT_EQ(reader.Variable(0x301), 100);

    // From a scan start of 80, the record at 84 has its variable number before the
    // start and is not taken; a record that runs past the end is not taken either.
    CDecompilaMdl reader2(dir / "y.mdl");
    // The record at 84 keeps its variable number at 76 to 79, before the start at 80.
    reader2.IniciaVariaveis(data.data(), 80, data.size());
    EXPECT_EQ(reader2.Variable(0x301), 0);
    CDecompilaMdl reader3(dir / "z.mdl");
    // The record at 84 would need bytes up to 100, past the end at 99.
    reader3.IniciaVariaveis(data.data(), 0, 99);
    EXPECT_EQ(reader3.Variable(0x301), 0);
}

TEST_F(ModelReader, DamagedMdlxEndsWithTheMessageAndNoDocument)
{
    MdlxModel m = MakeGridMdlx(20);
    // 60000 is far past the part's 256 vertices, so the conversion ends with a range error.
    m.triangles[0][0] = 60000;
    const auto path = Write("bad.mdl", BuildMdlx(m));
    CDecompilaMdl reader(path);
    EXPECT_EQ(Read(reader), 0);
    EXPECT_EQ(doc, nullptr);
    ASSERT_EQ(messages.size(), 1u);
    EXPECT_EQ(messages[0], kModelReadFailed);
    EXPECT_EQ(reason, "Range check error: the MDLD section: part 0 of the last LODE: triangle 0 names a vertex "
                      "beyond the part's 256");
    // The reason goes to the debug log with the model's name.
    const std::string log = ReadText(dir / "tintora.dbg");
    // A failed read writes the model's path and the reason to the debug log as one line.
    EXPECT_NE(log.find("Model read failed (" + path.string() + "): " + reason + "\n"), std::string::npos) << log;
}

TEST_F(ModelReader, MdlxReadPastTheFileSaysWhichChunk)
{
    // A TEXT chunk inside MDLD claims more bytes than the file holds: the data
    // section ends there, and with nothing drawn the model does not open.
    RiffWriter w;
    // MDLD starts at 12 and its header ends at 20, where TEXT begins. TEXT's 8-byte header plus
    // the 64 bytes present end MDLD at 92, far short of 6400.
    w.BeginForm("MDLX").Begin("MDLD").RawHeader("TEXT", 6400).Bytes(std::vector<uint8_t>(64, 'a')).End();
    const auto path = Write("short.mdl", w.Take());
    CDecompilaMdl reader(path);
    EXPECT_EQ(Read(reader), 0);
    EXPECT_EQ(messages, std::vector<std::string>{kModelReadFailed});
    EXPECT_EQ(reason, "No part with a triangle: chunk \"MDLD\" at offset 12: chunk \"TEXT\" at offset 20: its 6400 "
                      "bytes run past the end of its parent at 92");
}
