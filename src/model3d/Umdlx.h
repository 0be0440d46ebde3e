#pragma once
// Reader of chunked "MDLX" models: a RIFF tree of 4-character tags with 32-bit sizes.
// TMdlX holds the top-level sections; one TMdlSecao class per known tag parses that
// tag's records.
//
// Reading rules: every chunk, at every level, is stepped over by its size: the next
// header is read at the chunk's start + 8 + its size (no padding), whatever its reader
// consumed and whether its tag is known or not. A known chunk's reader reads only its
// own records, and never past its chunk's data. A chunk whose size is below zero or
// runs past its parent (the file, at the top) ends its level; the levels around it go
// on after their own chunk. Such a problem, and a known chunk too short for what its
// reader needs, is noted with the chunks it lies in (outermost first, each with the
// offset of its header): the first note is the reader's error text. Nothing in the
// file makes the reader throw.

#include "platform/ByteIO.h"
#include "platform/Result.h"

#include <cstdint>
#include <filesystem>
#include <memory>
#include <span>
#include <string>
#include <vector>

// The bytes of the file with a reading position and a limit: the end of the data
// being read (the file, or the chunk being read). Reads beyond the limit raise
// ERangeError (saying how many bytes were needed where); nothing is read outside the
// buffer.
class MdlxStream {
public:
    MdlxStream(const uint8_t* data, size_t size) : r_(data, size), limit_(size) {}
    size_t Pos() const { return r_.pos(); }
    size_t Size() const { return r_.size(); }
    size_t Limit() const { return limit_; }
    // A limit before the position (a chunk that ends inside what was read of it)
    // leaves nothing.
    size_t Remaining() const { return limit_ > r_.pos() ? limit_ - r_.pos() : 0; }
    bool CanRead(size_t n) const { return n <= Remaining(); }
    void Require(size_t n) const;
    void Seek(size_t pos);
    void Skip(size_t n);
    uint8_t U8() { Require(1); return r_.u8(); }
    uint16_t U16() { Require(2); return r_.u16(); }
    int16_t I16() { return static_cast<int16_t>(U16()); }
    uint32_t U32() { Require(4); return r_.u32(); }
    int32_t I32() { return static_cast<int32_t>(U32()); }
    float F32() { Require(4); return r_.f32(); }
    std::string Tag();                  // 4 bytes, upper-cased
    std::string FixedText(size_t n);    // text up to the first zero byte of n bytes
    std::vector<uint8_t> Bytes(size_t n);

    // While it lives, reading is limited to the data of one chunk, [Pos, end), and
    // notes name that chunk.
    class Chunk {
    public:
        Chunk(MdlxStream& s, std::string place, size_t end);
        ~Chunk();
        Chunk(const Chunk&) = delete;
        Chunk& operator=(const Chunk&) = delete;

    private:
        MdlxStream& s_;
        size_t savedLimit_;
    };
    // Whether a chunk's data is being read (else the top level).
    bool InChunk() const { return !places_.empty() && !places_.back().empty(); }
    // Notes a problem, after the chunks being read.
    void Note(const std::string& what);
    const std::string& FirstNote() const { return firstNote_; }
    size_t NoteCount() const { return notes_; }

private:
    // Every read is checked first, so the reader never reaches its failed state.
    ByteReader r_;
    size_t limit_;
    std::vector<std::string> places_;
    std::string firstNote_;
    size_t notes_ = 0;
};

class TMdlSecao {
public:
    virtual ~TMdlSecao() = default;
    // Reads the chunk's data from the stream's position; a failure carries its reason.
    virtual Result PegaDados(MdlxStream& s, int32_t size) = 0;

    std::string tag;
    int32_t size = 0;
    std::vector<uint8_t> raw;  // filled by the raw chunks
};

// Chunks kept as raw bytes (CRAS, VISL, MREC, MREI, SGVL, SGJC, SGBR, IKJC, XAPS).
class TMdlSecaoBruta : public TMdlSecao {
public:
    Result PegaDados(MdlxStream& s, int32_t size) override;
};
using TMdlSecaoCras = TMdlSecaoBruta;
using TMdlSecaoVisl = TMdlSecaoBruta;
using TMdlSecaoMrec = TMdlSecaoBruta;
using TMdlSecaoMrei = TMdlSecaoBruta;
using TMdlSecaoSgvl = TMdlSecaoBruta;
using TMdlSecaoSgjc = TMdlSecaoBruta;
using TMdlSecaoSgbr = TMdlSecaoBruta;
using TMdlSecaoIkjc = TMdlSecaoBruta;
using TMdlSecaoXAps = TMdlSecaoBruta;

// ---- records ------------------------------------------------------------------

struct TMaterial {  // 120 bytes in the file
    uint8_t flags = 0;
    int32_t diffuseTexture = 0;      // +8
    int32_t firstTexture = 0;        // +16
    int32_t secondTexture = 0;       // +20
    int32_t nightTexture = 0;        // +24
    int32_t environmentTexture = 0;  // +28
    float diffuse[4] = {0, 0, 0, 0};   // +36 red, green, blue, alpha
    float specular[4] = {0, 0, 0, 0};  // +52
    float power = 0;                   // +68
    int32_t sourceBlend = 0;           // +100
    int32_t destinationBlend = 0;      // +104
    int32_t alphaFunction = 0;         // +108
    float alphaReference = 0;          // +112
    float further = 0;                 // +116
};
enum : uint8_t {
    kMateDiffuseValid = 0x02,
    kMateSecondValid = 0x08,
    kMateEnvironmentValid = 0x20,
    kMateEnvironmentPicture = 0x40,
    kMateNightValid = 0x80,
};

struct TIndice {
    uint16_t a = 0, b = 0, c = 0;
};

struct TVertice {
    float x = 0, y = 0, z = 0, nx = 0, ny = 0, nz = 0, u = 0, v = 0;
};

struct TTangente {
    float values[6] = {0, 0, 0, 0, 0, 0};
};

struct TMatriz {
    float m[4][4] = {{0, 0, 0, 0}, {0, 0, 0, 0}, {0, 0, 0, 0}, {0, 0, 0, 0}};  // row by row
};

struct TAmap {
    uint32_t unused = 0;
    uint32_t matrix = 0;  // TMatriz index
};

struct TScen {
    int16_t child = -1;
    int16_t sibling = -1;
    uint32_t amapOffset = 0;  // byte offset of the node's TAmap record
};

struct TSGAL {
    uint16_t value = 0;
};

struct TParte {
    int32_t node = 0;           // +4 TScen index
    int32_t material = 0;       // +8 TMaterial index
    int32_t vertexSection = 0;  // +12 which VERT of the VERB
    int32_t firstVertex = 0;    // +16
    int32_t vertexCount = 0;    // +20
    int32_t firstIndex = 0;     // +24, in 16-bit indices
    int32_t indexCount = 0;     // +28
};

// A chunk of fixed-size records; out-of-range accessors give a zero record.
template <typename R>
class TMdlSecaoRegistros : public TMdlSecao {
public:
    int32_t Count() const { return static_cast<int32_t>(records.size()); }
    R Get(int32_t i) const { return i >= 0 && i < Count() ? records[static_cast<size_t>(i)] : R{}; }
    std::vector<R> records;
};

class TMdlSecaoText : public TMdlSecaoRegistros<std::string> {
public:
    Result PegaDados(MdlxStream& s, int32_t size) override;
    std::string GetTextura(int32_t i) const { return Get(i); }
};

class TMdlSecaoMate : public TMdlSecaoRegistros<TMaterial> {
public:
    Result PegaDados(MdlxStream& s, int32_t size) override;
    TMaterial GetMaterial(int32_t i) const { return Get(i); }
};

class TMdlSecaoInde : public TMdlSecaoRegistros<TIndice> {
public:
    Result PegaDados(MdlxStream& s, int32_t size) override;
    TIndice GetIndice(int32_t i) const { return Get(i); }
};

class TMdlSecaoVert : public TMdlSecaoRegistros<TVertice> {
public:
    Result PegaDados(MdlxStream& s, int32_t size) override;
    TVertice GetVertice(int32_t i) const { return Get(i); }
};

class TMdlSecaoTans : public TMdlSecaoRegistros<TTangente> {
public:
    Result PegaDados(MdlxStream& s, int32_t size) override;
    TTangente GetTangente(int32_t i) const { return Get(i); }
    uint32_t header = 0;
};

class TMdlSecaoTran : public TMdlSecaoRegistros<TMatriz> {
public:
    Result PegaDados(MdlxStream& s, int32_t size) override;
};

class TMdlSecaoAmap : public TMdlSecaoRegistros<TAmap> {
public:
    Result PegaDados(MdlxStream& s, int32_t size) override;
};

class TMdlSecaoScen : public TMdlSecaoRegistros<TScen> {
public:
    Result PegaDados(MdlxStream& s, int32_t size) override;
};

class TMdlSecaoSgal : public TMdlSecaoRegistros<TSGAL> {
public:
    Result PegaDados(MdlxStream& s, int32_t size) override;
};

class TMdlSecaoLode : public TMdlSecaoRegistros<TParte> {
public:
    Result PegaDados(MdlxStream& s, int32_t size) override;
    TParte GetParte(int32_t i) const { return Get(i); }
    uint32_t level = 0;
};

// ---- sections that hold chunks -------------------------------------------------

class TMdlSecaoVerb : public TMdlSecao {
public:
    Result PegaDados(MdlxStream& s, int32_t size) override;
    TMdlSecaoVert* GetSecaoVert(int32_t i) const;
    TMdlSecaoTans* GetSecaoTans(int32_t i) const;
    TMdlSecaoVert* AdicionaSecaoVert();
    TMdlSecaoTans* AdicionaSecaoTans();
    int32_t VertCount() const { return static_cast<int32_t>(verts.size()); }
    int32_t TansCount() const { return static_cast<int32_t>(tans.size()); }

    std::vector<std::unique_ptr<TMdlSecaoVert>> verts;
    std::vector<std::unique_ptr<TMdlSecaoTans>> tans;
};

class TMdlSecaoLodt : public TMdlSecao {
public:
    Result PegaDados(MdlxStream& s, int32_t size) override;
    TMdlSecaoLode* GetSecaoLode(int32_t i) const;
    TMdlSecaoLode* AdicionaSecaoLode();
    int32_t Count() const { return static_cast<int32_t>(lodes.size()); }

    std::vector<std::unique_ptr<TMdlSecaoLode>> lodes;
};

class TMdlSecaoXAnk : public TMdlSecao {
public:
    Result PegaDados(MdlxStream& s, int32_t size) override;
    // Value 1 to 4; 0 for another number.
    float GetValores(int n) const { return n >= 1 && n <= 4 ? values[n - 1] : 0.0f; }
    uint8_t kind = 0;
    uint32_t value = 0;
    float values[4] = {0, 0, 0, 0};
};

class TMdlSecaoXAns : public TMdlSecao {
public:
    Result PegaDados(MdlxStream& s, int32_t size) override;
    TMdlSecaoXAnk* GetSecaoXAnk(int32_t i) const;
    TMdlSecaoXAnk* AdicionaSecaoXAnk();
    uint32_t values[3] = {0, 0, 0};
    std::vector<std::unique_ptr<TMdlSecaoXAnk>> keys;
};

class TMdlSecaoXAni : public TMdlSecao {
public:
    Result PegaDados(MdlxStream& s, int32_t size) override;
    TMdlSecaoXAns* GetSecaoXAns(int32_t i) const;
    TMdlSecaoXAns* AdicionaSecaoXAns();
    uint8_t guid[16] = {};
    uint32_t value = 0;
    std::string name1, name2;
    std::vector<std::unique_ptr<TMdlSecaoXAns>> streams;
    TMdlSecaoXAps xaps;
    bool hasXaps = false;
};

class TMdlSecaoXAnh : public TMdlSecao {
public:
    Result PegaDados(MdlxStream& s, int32_t size) override;
    uint32_t value = 0;
};

class TMdlSecaoXAnl : public TMdlSecao {
public:
    Result PegaDados(MdlxStream& s, int32_t size) override;
    TMdlSecaoXAni* GetSecaoXAni(int32_t i) const;
    TMdlSecaoXAni* AdicionaSecaoXAni();
    std::vector<std::unique_ptr<TMdlSecaoXAni>> animations;
};

// Animations: an 8-byte "RIFF" header, then XANH and XANL chunks. A header of
// another tag leaves the animations empty.
class TMdlSecaoAnib : public TMdlSecao {
public:
    Result PegaDados(MdlxStream& s, int32_t size) override;
    std::string riffTag;
    TMdlSecaoXAnh xanh;
    TMdlSecaoXAnl xanl;
    bool hasRiff = false, hasXanh = false, hasXanl = false;
};

// MDLD, EXTE and INTE: the model's data chunks.
class TMdlSecaoDados : public TMdlSecao {
public:
    Result PegaDados(MdlxStream& s, int32_t) override { return EncontraSecoes(s); }
    Result EncontraSecoes(MdlxStream& s);

    TMdlSecaoText text;
    TMdlSecaoMate mate;
    TMdlSecaoInde inde;
    TMdlSecaoVerb verb;
    TMdlSecaoTran tran;
    TMdlSecaoAmap amap;
    TMdlSecaoScen scen;
    TMdlSecaoSgal sgal;
    TMdlSecaoLodt lodt;
    TMdlSecaoVisl visl;
    TMdlSecaoMrec mrec;
    TMdlSecaoMrei mrei;
    TMdlSecaoSgvl sgvl;
    TMdlSecaoSgjc sgjc;
    TMdlSecaoSgbr sgbr;
    TMdlSecaoIkjc ikjc;
    TMdlSecaoAnib anib;
    bool hasText = false, hasMate = false, hasInde = false, hasVerb = false, hasTran = false, hasAmap = false,
         hasScen = false, hasSgal = false, hasLodt = false, hasVisl = false, hasMrec = false, hasMrei = false,
         hasSgvl = false, hasSgjc = false, hasSgbr = false, hasIkjc = false, hasAnib = false;
};

class TMdlSecaoMdlh : public TMdlSecao {
public:
    Result PegaDados(MdlxStream& s, int32_t size) override;
    int32_t value = 0;
    float number = 0;
};

class TMdlSecaoMdlg : public TMdlSecao {
public:
    Result PegaDados(MdlxStream& s, int32_t size) override;
    uint8_t data[16] = {};
};

class TMdlSecaoMdln : public TMdlSecao {
public:
    Result PegaDados(MdlxStream& s, int32_t size) override;
    std::string name;
};

class TMdlSecaoPara : public TMdlSecao {
public:
    Result PegaDados(MdlxStream&, int32_t) override { return Result::Success(); }
};

class TMdlSecaoBbox : public TMdlSecao {
public:
    Result PegaDados(MdlxStream& s, int32_t size) override;
    float minX = 0, minY = 0, minZ = 0, maxX = 0, maxY = 0, maxZ = 0;
};

class TMdlSecaoRadi : public TMdlSecao {
public:
    Result PegaDados(MdlxStream& s, int32_t size) override;
    uint8_t data[4] = {};
};

class TMdlX {
public:
    // Reads the file; true when it was read without an error text.
    bool CarregaDoArquivo(const std::filesystem::path& path);
    // The same from bytes in memory.
    bool CarregaDaMemoria(std::span<const uint8_t> bytes);
    std::string EncontraSecoes(MdlxStream& s);

    // Empty, or why the file is no MDLX, or the first problem met in its chunks (with
    // how many more there were); the chunks read before and around a problem stay.
    std::string error;
    std::string riffTag;
    int32_t riffSize = 0;
    TMdlSecaoMdlh mdlh;
    TMdlSecaoBbox bbox;
    TMdlSecaoMdlg mdlg;
    TMdlSecaoCras cras;
    TMdlSecaoMdln mdln;
    TMdlSecaoPara para;
    TMdlSecaoRadi radi;
    TMdlSecaoDados mdld, inte, exte;
    bool hasRiff = false, hasMdlh = false, hasBbox = false, hasMdlg = false, hasCras = false, hasMdln = false,
         hasPara = false, hasRadi = false, hasMdld = false, hasInte = false, hasExte = false;
};
