/*
 * Reads an MDLX byte buffer, a RIFF tree of tagged chunks, into TMdlX and its section objects.
 * MdlxStream checks every read against a limit, and a scoped MdlxStream::Chunk narrows that limit
 * to one chunk's data while naming the chunk for notes. ChunkLoop walks the headers of one level,
 * hands each chunk to a tag handler and resumes at start + 8 + size. A range error thrown inside a
 * chunk becomes a note there. TMdlX::EncontraSecoes checks the RIFF and MDLX header, then loops
 * over the top level, and container sections run ChunkLoop again inside their own chunk; the first
 * note and the count of the rest become TMdlX::error.
 */
#include "model3d/Umdlx.h"

#include "model3d/ModelLimits.h"
#include "platform/AtomicFile.h"
#include "platform/Numbers.h"

#include <algorithm>
#include <cstdio>

// ---- stream ---------------------------------------------------------------------

void MdlxStream::Require(size_t n) const
{
    // Remaining is measured to the limit, not the file, so a read that the file could satisfy
    // still throws when it crosses the current chunk's end; limit_ < Size() picks the wording for
    // a chunk end or the file end.
    if (n > Remaining())
        throw ModelFailure<ERangeError>(std::to_string(n) + " bytes needed at offset " + std::to_string(Pos()) +
                                        (limit_ < Size() ? ", the chunk's data ends at " : ", the file ends at ") +
                                        std::to_string(limit_));
}

void MdlxStream::Seek(size_t pos)
{
    // Seeking exactly to the limit is allowed and leaves nothing to read; only a position beyond
    // it throws.
    if (pos > limit_)
        throw ModelFailure<ERangeError>("offset " + std::to_string(pos) + " is beyond the end of the data at " +
                                        std::to_string(limit_));
    r_.seek(pos);
}

void MdlxStream::Skip(size_t n)
{
    Require(n);
    r_.skip(n);
}

std::string MdlxStream::Tag()
{
    // Only ASCII a to z are upper-cased, by subtracting 32, so "mdlx" becomes "MDLX" and tags
    // match the table whatever their case; other bytes are kept.
    Require(4);
    std::string t(reinterpret_cast<const char*>(r_.data() + r_.pos()), 4);
    r_.skip(4);
    for (char& c : t)
        if (c >= 'a' && c <= 'z')
            c = static_cast<char>(c - 32);
    return t;
}

std::string MdlxStream::FixedText(size_t n)
{
    Require(n);
    return r_.fixedText(n);
}

std::vector<uint8_t> MdlxStream::Bytes(size_t n)
{
    Require(n);
    std::vector<uint8_t> b(r_.data() + r_.pos(), r_.data() + r_.pos() + n);
    r_.skip(n);
    return b;
}

MdlxStream::Chunk::Chunk(MdlxStream& s, std::string place, size_t end) : s_(s), savedLimit_(s.limit_)
{
    // Taking the minimum means a nested chunk can never widen its parent's limit; the destructor
    // restores the saved limit and pops the place, so Chunk objects must nest in scope.
    s_.limit_ = std::min(end, s_.limit_);
    s_.places_.push_back(std::move(place));
}

MdlxStream::Chunk::~Chunk()
{
    s_.limit_ = savedLimit_;
    s_.places_.pop_back();
}

void MdlxStream::Note(const std::string& what)
{
    // Only the first note is composed; later ones just raise the count. Empty places, such as the
    // RIFF level's, add no prefix, so a nested note reads like "chunk "MDLD" at offset 12: chunk
    // "VERB" at offset 40: ...".
    if (notes_++ > 0)
        return;
    for (const std::string& p : places_)
        if (!p.empty())
            firstNote_ += p + ": ";
    firstNote_ += what;
}

namespace {

// A chunk's name in a note: its tag and where its header lies.
std::string ChunkPlace(const std::string& tag, size_t at)
{
    std::string shown;
    // Printable ASCII is kept and any other byte is shown as \xNN, so a tag byte 0x01 appears as
    // \x01 in the note.
    for (unsigned char c : tag) {
        if (c >= 0x20 && c < 0x7F) {
            shown.push_back(static_cast<char>(c));
        } else {
            char hex[8];
            std::snprintf(hex, sizeof hex, "\\x%02X", c);
            shown += hex;
        }
    }
    return "chunk \"" + shown + "\" at offset " + std::to_string(at);
}

// The chunk loop that every level shares; the level is the data up to the stream's
// limit. `handle` gets the upper-cased tag and a positive size, with reading limited
// to the chunk's data, and returns its outcome, whose reason is noted. After every chunk
// reading goes on at its start + 8 + its size. The loop ends on a tag whose first byte
// is 0, when fewer bytes than a header are left, or, with a note (none when
// `endQuietly`: the rest of the level is no chunk), at a chunk whose size is below
// zero or runs past the level.
template <typename Handle>
void ChunkLoop(MdlxStream& s, Handle handle, bool endQuietly = false)
{
    // The level's end is taken before any Chunk narrows the limit, and every check in this loop
    // compares with it.
    const size_t levelEnd = s.Limit();
    // Fewer than 8 bytes cannot hold a tag and a size, so the rest of the level is left unread
    // without a note.
    while (s.Remaining() >= 8) {
        const size_t at = s.Pos();
        const std::string tag = s.Tag();
        const int32_t size = s.I32();
        // A tag starting with a zero byte ends the level, and it is checked only after its whole
        // header was read.
        if (tag[0] == '\0')
            break;
        // A negative size is clamped to 0 here so the sum cannot wrap; the negative value is still
        // handled just below.
        const size_t dataEnd = at + 8 + static_cast<size_t>(std::max(size, 0));
        if (endQuietly && (size < 0 || dataEnd > levelEnd))
            return;
        if (size < 0) {
            s.Note(ChunkPlace(tag, at) + ": its size " + std::to_string(size) + " is below zero");
            return;
        }
        if (dataEnd > levelEnd) {
            // At the top level the place is empty, so the parent is named by where dataEnd lies:
            // past the file's bytes, or only past the RIFF chunk's declared data.
            const char* parent = s.InChunk() ? "its parent" : dataEnd > s.Size() ? "the file" : "the RIFF chunk";
            s.Note(ChunkPlace(tag, at) + ": its " + std::to_string(size) + " bytes run past the end of " + parent +
                   " at " + std::to_string(levelEnd));
            return;
        }
        // A zero-size chunk is never handed to the handler; it is just stepped over, since dataEnd
        // is at + 8.
        if (size > 0) {
            // Reading inside the handler is limited to [at + 8, dataEnd), so a reader that asks
            // for more throws ERangeError and cannot spill into the next chunk.
            MdlxStream::Chunk chunk(s, ChunkPlace(tag, at), dataEnd);
            try {
                if (const Result r = handle(tag, size); !r)
                    s.Note(r.error);
            } catch (const ERangeError& e) {
                // A chunk too short for its reader: what it held is not kept.
                const auto* place = dynamic_cast<const ModelFailurePlace*>(&e);
                // A failure that carries a place is noted with that place, else with the
                // exception's message.
                s.Note(place && !place->Where().empty() ? place->Where() : std::string(e.what()));
            }
        }
        // The Chunk has been destroyed by now, so the level's limit is back, and dataEnd <=
        // levelEnd keeps this Seek in range. The next header is read here however much the handler
        // consumed.
        s.Seek(dataEnd);
    }
}

// Reads a known chunk into its section and records tag and size when it succeeds.
Result ReadInto(TMdlSecao& section, bool& present, MdlxStream& s, const std::string& tag, int32_t size)
{
    // The flag is set only after a successful read; when PegaDados throws, the assignments are
    // never reached and present stays false.
    present = false;
    Result err = section.PegaDados(s, size);
    if (err) {
        section.tag = tag;
        section.size = size;
        present = true;
    }
    return err;
}

// Appends a section for the chunk; a chunk that cannot be read adds none.
template <typename Section>
Result ReadIntoList(std::vector<std::unique_ptr<Section>>& list, MdlxStream& s, const std::string& tag,
                    int32_t size)
{
    // The section joins the list only after its read succeeds; on a throw the unique_ptr frees it
    // and the list is unchanged.
    auto section = std::make_unique<Section>();
    Result err = section->PegaDados(s, size);
    if (err) {
        section->tag = tag;
        section->size = size;
        list.push_back(std::move(section));
    }
    return err;
}

// n records of k bytes from a chunk of `size` bytes, in place of those held (none from
// a chunk shorter than one record; the remainder is not read).
template <typename R, typename ReadOne>
void ReadRecords(std::vector<R>& records, MdlxStream& s, int32_t size, size_t k, ReadOne readOne)
{
    // Whole records only: a 130-byte chunk with 64-byte records gives n = 2, and its last 2 bytes
    // are left for ChunkLoop to step over. A size of 0 or below gives no records.
    const size_t n = size > 0 ? static_cast<size_t>(size) / k : 0;
    // Required before clear, so a chunk too short for its records throws and leaves the previously
    // held records in place.
    s.Require(n * k);
    records.clear();
    records.reserve(n);
    for (size_t i = 0; i < n; ++i)
        records.push_back(readOne());
}

template <typename Section>
Section* At(const std::vector<std::unique_ptr<Section>>& list, int32_t i)
{
    // An index outside the list gives nullptr, not a section.
    return i >= 0 && static_cast<size_t>(i) < list.size() ? list[static_cast<size_t>(i)].get() : nullptr;
}

template <typename Section>
Section* Append(std::vector<std::unique_ptr<Section>>& list)
{
    list.push_back(std::make_unique<Section>());
    return list.back().get();
}

// The chunks of tag `wanted` at this level, each read into a section of its own; the
// chunks of other tags are stepped over.
template <typename Section>
void ReadChunksOf(std::vector<std::unique_ptr<Section>>& list, MdlxStream& s, const char* wanted)
{
    // A chunk of the wanted tag that fails is noted by ChunkLoop and adds no section, so list
    // indices count only the chunks that were read.
    ChunkLoop(s, [&](const std::string& tag, int32_t sz) -> Result {
        if (tag == wanted)
            return ReadIntoList(list, s, tag, sz);
        return Result::Success();
    });
}

}  // namespace

// ---- records --------------------------------------------------------------------

Result TMdlSecaoBruta::PegaDados(MdlxStream& s, int32_t size)
{
    // The whole chunk is kept; ChunkLoop only calls this with a size above zero, so the cast
    // cannot wrap.
    raw = s.Bytes(static_cast<size_t>(size));
    return Result::Success();
}

Result TMdlSecaoText::PegaDados(MdlxStream& s, int32_t size)
{
    ReadRecords(records, s, size, 64, [&] { return s.FixedText(64); });
    return Result::Success();
}

Result TMdlSecaoMate::PegaDados(MdlxStream& s, int32_t size)
{
    // Each 120-byte record is read by offsets from its own start, and the seeks skip the fields
    // that are not kept. The last field ends at +120, so the next record starts in step; Require(n
    // * k) has already shown that every seek is in range.
    ReadRecords(records, s, size, 120, [&] {
        const size_t start = s.Pos();
        TMaterial m;
        m.flags = s.U8();
        s.Seek(start + 8);
        m.diffuseTexture = s.I32();
        s.Seek(start + 16);
        m.firstTexture = s.I32();
        m.secondTexture = s.I32();
        m.nightTexture = s.I32();
        m.environmentTexture = s.I32();
        s.Seek(start + 36);
        for (float& f : m.diffuse)
            f = s.F32();
        for (float& f : m.specular)
            f = s.F32();
        m.power = s.F32();
        s.Seek(start + 100);
        m.sourceBlend = s.I32();
        m.destinationBlend = s.I32();
        m.alphaFunction = s.I32();
        m.alphaReference = s.F32();
        m.further = s.F32();
        return m;
    });
    return Result::Success();
}

Result TMdlSecaoInde::PegaDados(MdlxStream& s, int32_t size)
{
    // Three 16-bit indices make one 6-byte triangle.
    ReadRecords(records, s, size, 6, [&] {
        TIndice t;
        t.a = s.U16();
        t.b = s.U16();
        t.c = s.U16();
        return t;
    });
    return Result::Success();
}

Result TMdlSecaoVert::PegaDados(MdlxStream& s, int32_t size)
{
    ReadRecords(records, s, size, 32, [&] {
        TVertice v;
        v.x = s.F32();
        v.y = s.F32();
        v.z = s.F32();
        v.nx = s.F32();
        v.ny = s.F32();
        v.nz = s.F32();
        v.u = s.F32();
        v.v = s.F32();
        return v;
    });
    return Result::Success();
}

Result TMdlSecaoTans::PegaDados(MdlxStream& s, int32_t size)
{
    // The 4-byte header is read only when it fits; for a smaller chunk size - 4 is at most 0, so
    // no records are read.
    if (size >= 4)
        header = s.U32();
    ReadRecords(records, s, size - 4, 24, [&] {
        TTangente t;
        for (float& f : t.values)
            f = s.F32();
        return t;
    });
    return Result::Success();
}

Result TMdlSecaoTran::PegaDados(MdlxStream& s, int32_t size)
{
    ReadRecords(records, s, size, 64, [&] {
        TMatriz m;
        for (auto& row : m.m)
            for (float& f : row)
                f = s.F32();
        return m;
    });
    return Result::Success();
}

Result TMdlSecaoAmap::PegaDados(MdlxStream& s, int32_t size)
{
    ReadRecords(records, s, size, 8, [&] {
        TAmap a;
        a.unused = s.U32();
        a.matrix = s.U32();
        return a;
    });
    return Result::Success();
}

Result TMdlSecaoScen::PegaDados(MdlxStream& s, int32_t size)
{
    ReadRecords(records, s, size, 8, [&] {
        TScen n;
        // A node takes 8 bytes: two signed 16-bit links, then a 32-bit offset.
        n.child = s.I16();
        n.sibling = s.I16();
        n.amapOffset = s.U32();
        return n;
    });
    return Result::Success();
}

Result TMdlSecaoSgal::PegaDados(MdlxStream& s, int32_t size)
{
    ReadRecords(records, s, size, 2, [&] { return TSGAL{s.U16()}; });
    return Result::Success();
}

Result TMdlSecaoLode::PegaDados(MdlxStream& s, int32_t size)
{
    // Cleared first, so a chunk shorter than its 4-byte level keeps no parts from an earlier read.
    records.clear();
    if (size < 4)
        return Result::Success();
    level = s.U32();
    // Each 44-byte item is an 8-byte item header, then 36 bytes: a skipped 4-byte field, seven
    // 32-bit fields up to +32, and a seek to +36 that puts the stream on the next item.
    ReadRecords(records, s, size - 4, 44, [&] {
        s.Skip(8);  // tag and size of the item: not used
        const size_t start = s.Pos();
        TParte p;
        s.Skip(4);
        p.node = s.I32();
        p.material = s.I32();
        p.vertexSection = s.I32();
        p.firstVertex = s.I32();
        p.vertexCount = s.I32();
        p.firstIndex = s.I32();
        p.indexCount = s.I32();
        s.Seek(start + 36);
        return p;
    });
    return Result::Success();
}

// ---- sections with chunks -------------------------------------------------------

TMdlSecaoVert* TMdlSecaoVerb::GetSecaoVert(int32_t i) const { return At(verts, i); }
TMdlSecaoTans* TMdlSecaoVerb::GetSecaoTans(int32_t i) const { return At(tans, i); }
TMdlSecaoVert* TMdlSecaoVerb::AdicionaSecaoVert() { return Append(verts); }
TMdlSecaoTans* TMdlSecaoVerb::AdicionaSecaoTans() { return Append(tans); }

Result TMdlSecaoVerb::PegaDados(MdlxStream& s, int32_t)
{
    // BMAP, SKIN and chunks of other tags are stepped over like any other.
    ChunkLoop(s, [&](const std::string& tag, int32_t sz) -> Result {
        // VERT and TANS chunks are appended in file order, so a part's vertexSection indexes the
        // VERT chunks that were read successfully.
        if (tag == "VERT")
            return ReadIntoList(verts, s, tag, sz);
        if (tag == "TANS")
            return ReadIntoList(tans, s, tag, sz);
        return Result::Success();
    });
    return Result::Success();
}

TMdlSecaoLode* TMdlSecaoLodt::GetSecaoLode(int32_t i) const { return At(lodes, i); }
TMdlSecaoLode* TMdlSecaoLodt::AdicionaSecaoLode() { return Append(lodes); }

Result TMdlSecaoLodt::PegaDados(MdlxStream& s, int32_t)
{
    ReadChunksOf(lodes, s, "LODE");
    return Result::Success();
}

Result TMdlSecaoXAnk::PegaDados(MdlxStream& s, int32_t)
{
    kind = s.U8();
    value = s.U32();
    // The kind byte picks how many floats follow: kind 3 fills values[0..2] and leaves values[3]
    // as it was; any kind other than 3 or 4 reads none.
    const int n = kind == 4 ? 4 : (kind == 3 ? 3 : 0);
    for (int i = 0; i < n; ++i)
        values[i] = s.F32();
    return Result::Success();
}

TMdlSecaoXAnk* TMdlSecaoXAns::GetSecaoXAnk(int32_t i) const { return At(keys, i); }
TMdlSecaoXAnk* TMdlSecaoXAns::AdicionaSecaoXAnk() { return Append(keys); }

Result TMdlSecaoXAns::PegaDados(MdlxStream& s, int32_t size)
{
    // The three 32-bit values take 12 bytes, so only a chunk of at least 13 bytes can hold child
    // chunks, and their loop starts at offset 12 of the chunk.
    for (uint32_t& v : values)
        v = s.U32();
    if (size < 13)
        return Result::Success();
    ReadChunksOf(keys, s, "XANK");
    return Result::Success();
}

TMdlSecaoXAns* TMdlSecaoXAni::GetSecaoXAns(int32_t i) const { return At(streams, i); }
TMdlSecaoXAns* TMdlSecaoXAni::AdicionaSecaoXAns() { return Append(streams); }

Result TMdlSecaoXAni::PegaDados(MdlxStream& s, int32_t size)
{
    // The header takes 16 + 4 + 16 + 9 = 45 bytes; child chunks are looked for only when at least
    // one byte follows it.
    for (uint8_t& b : guid)
        b = s.U8();
    value = s.U32();
    name1 = s.FixedText(16);
    name2 = s.FixedText(9);
    if (size < 46)
        return Result::Success();
    ChunkLoop(s, [&](const std::string& tag, int32_t sz) -> Result {
        if (tag == "XANS")
            return ReadIntoList(streams, s, tag, sz);
        if (tag == "XAPS")
            return ReadInto(xaps, hasXaps, s, tag, sz);
        return Result::Success();
    });
    return Result::Success();
}

Result TMdlSecaoXAnh::PegaDados(MdlxStream& s, int32_t)
{
    value = s.U32();
    return Result::Success();
}

TMdlSecaoXAni* TMdlSecaoXAnl::GetSecaoXAni(int32_t i) const { return At(animations, i); }
TMdlSecaoXAni* TMdlSecaoXAnl::AdicionaSecaoXAni() { return Append(animations); }

Result TMdlSecaoXAnl::PegaDados(MdlxStream& s, int32_t)
{
    ReadChunksOf(animations, s, "XANI");
    return Result::Success();
}

Result TMdlSecaoAnib::PegaDados(MdlxStream& s, int32_t)
{
    riffTag = s.Tag();
    // The inner header is read even when its tag is not RIFF; then nothing more of the chunk is
    // read, and ChunkLoop steps over the rest.
    s.U32();  // size of the inner header: not used
    hasRiff = riffTag == "RIFF";
    if (hasRiff) {
        // The bytes left over after the animation chunks are skipped: what no chunk
        // header can be ends the level without a note.
        ChunkLoop(
            s,
            [&](const std::string& tag, int32_t sz) -> Result {
                if (tag == "XANH")
                    return ReadInto(xanh, hasXanh, s, tag, sz);
                if (tag == "XANL")
                    return ReadInto(xanl, hasXanl, s, tag, sz);
                return Result::Success();
            },
            true);
    }
    return Result::Success();
}

Result TMdlSecaoDados::EncontraSecoes(MdlxStream& s)
{
    // The table is rebuilt for each chunk and only the first matching tag is read. A repeated tag
    // is read again into the same section, and its present flag shows the last read.
    ChunkLoop(s, [&](const std::string& tag, int32_t sz) -> Result {
        struct Entry {
            const char* tag;
            TMdlSecao* section;
            bool* present;
        };
        const Entry entries[] = {
            {"TEXT", &text, &hasText}, {"MATE", &mate, &hasMate}, {"INDE", &inde, &hasInde},
            {"VERB", &verb, &hasVerb}, {"TRAN", &tran, &hasTran}, {"AMAP", &amap, &hasAmap},
            {"SCEN", &scen, &hasScen}, {"SGAL", &sgal, &hasSgal}, {"LODT", &lodt, &hasLodt},
            {"VISL", &visl, &hasVisl}, {"MREC", &mrec, &hasMrec}, {"MREI", &mrei, &hasMrei},
            {"SGVL", &sgvl, &hasSgvl}, {"SGJC", &sgjc, &hasSgjc}, {"SGBR", &sgbr, &hasSgbr},
            {"IKJC", &ikjc, &hasIkjc}, {"ANIB", &anib, &hasAnib},
        };
        for (const Entry& e : entries)
            if (tag == e.tag)
                return ReadInto(*e.section, *e.present, s, tag, sz);
        return Result::Success();
    });
    return Result::Success();
}

Result TMdlSecaoMdlh::PegaDados(MdlxStream& s, int32_t size)
{
    // The two values are read only when the chunk holds 8 bytes; otherwise they keep their
    // defaults.
    if (size >= 8) {
        value = s.I32();
        number = s.F32();
    }
    return Result::Success();
}

Result TMdlSecaoMdlg::PegaDados(MdlxStream& s, int32_t size)
{
    // The 16 bytes are taken only from a chunk of exactly 16 bytes.
    if (size == 16)
        for (uint8_t& b : data)
            b = s.U8();
    return Result::Success();
}

Result TMdlSecaoMdln::PegaDados(MdlxStream& s, int32_t size)
{
    // The name is the chunk's text up to its first zero byte.
    name = s.FixedText(static_cast<size_t>(size));
    return Result::Success();
}

Result TMdlSecaoBbox::PegaDados(MdlxStream& s, int32_t size)
{
    // The file order is the three minimums, then the three maximums; a chunk under 24 bytes leaves
    // the box unchanged.
    if (size >= 24) {
        minX = s.F32();
        minY = s.F32();
        minZ = s.F32();
        maxX = s.F32();
        maxY = s.F32();
        maxZ = s.F32();
    }
    return Result::Success();
}

Result TMdlSecaoRadi::PegaDados(MdlxStream& s, int32_t size)
{
    if (size >= 4)
        for (uint8_t& b : data)
            b = s.U8();
    return Result::Success();
}

// ---- file -----------------------------------------------------------------------

std::string TMdlX::EncontraSecoes(MdlxStream& s)
{
    // All presence flags are reset before a read, so a second read of other bytes reports only
    // what it found.
    hasRiff = hasMdlh = hasBbox = hasMdlg = hasCras = hasMdln = hasPara = hasRadi = false;
    hasMdld = hasInte = hasExte = false;
    error.clear();
    s.Seek(0);
    // Fewer than 8 bytes cannot hold the RIFF header.
    if (s.Size() < 8) {
        error = "Sem dados no arquivo";
        return error;
    }
    riffTag = s.Tag();
    riffSize = s.I32();
    if (riffTag != "RIFF")
        return error;
    // A size of zero or below cannot cover the 4-byte form type.
    if (riffSize <= 0) {
        error = "Este arquivo n\xC3\xA3o \xC3\xA9 um MDLX.";
        return error;
    }
    hasRiff = true;
    if (!s.CanRead(4) || s.Tag() != "MDLX")
        return error;
    // The RIFF chunk's data begins with the form type.
    if (riffSize < 4) {
        error = ChunkPlace(riffTag, 0) + ": its size " + std::to_string(riffSize) +
                " ends inside its own header, which takes 12 bytes";
        return error;
    }
    // The top level is the RIFF chunk's data, as far as the file holds it.
    MdlxStream::Chunk riff(s, "", std::min(s.Size(), size_t{8} + static_cast<size_t>(riffSize)));
    ChunkLoop(s, [&](const std::string& tag, int32_t sz) -> Result {
        struct Entry {
            const char* tag;
            TMdlSecao* section;
            bool* present;
        };
        const Entry entries[] = {
            {"MDLH", &mdlh, &hasMdlh}, {"MDLG", &mdlg, &hasMdlg}, {"MDLN", &mdln, &hasMdln},
            {"PARA", &para, &hasPara}, {"CRAS", &cras, &hasCras}, {"BBOX", &bbox, &hasBbox},
            {"RADI", &radi, &hasRadi}, {"MDLD", &mdld, &hasMdld}, {"EXTE", &exte, &hasExte},
            {"INTE", &inte, &hasInte},
        };
        for (const Entry& e : entries)
            if (tag == e.tag)
                return ReadInto(*e.section, *e.present, s, tag, sz);
        return Result::Success();
    });
    // Three notes give the first note plus " (and 2 more problems)"; with no notes the error stays
    // empty.
    if (s.NoteCount() > 0) {
        error = s.FirstNote();
        if (s.NoteCount() > 1)
            error += " (and " + std::to_string(s.NoteCount() - 1) + " more problems)";
    }
    return error;
}

bool TMdlX::CarregaDaMemoria(std::span<const uint8_t> bytes)
{
    // The stream reads the caller's bytes directly and lives only in this call; success means
    // EncontraSecoes left no error text.
    MdlxStream s(bytes.data(), bytes.size());
    return EncontraSecoes(s).empty();
}

bool TMdlX::CarregaDoArquivo(const std::filesystem::path& path)
{
    std::vector<uint8_t> bytes;
    // A file that cannot be read gives its reason as the error, and no parsing is done.
    if (Result r = ReadWholeFile(path, bytes); !r) {
        error = r.error;
        return false;
    }
    return CarregaDaMemoria(bytes);
}
