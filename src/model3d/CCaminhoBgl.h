#pragma once
// The walker of the older models' drawing bytecode: a stream of 16-bit opcodes, each
// followed by its operands. It walks the code once from the first instruction,
// follows jumps, calls and conditions against the reader's variable table, writes
// every instruction to the model listing and builds the document from the geometry,
// transform, material and texture opcodes.
//
// Every opcode from 0x00 to 0xC0 has a length: an opcode the table does not draw is
// listed as unknown and stepped over, so its operands are never read as code. An
// opcode whose length is not known (one above 0xC0 among them) is listed and ends the
// path of the walk it is met on, as a return would.
//
// A walk always ends: operand reads stop at the end of the code, jump and call
// targets must lie in the code, and the number of instructions per model and the
// depth of nested calls are bounded. Each of these ends the model read.

#include <cstdint>
#include <stdexcept>
#include <string>

class CDecompilaMdl;

// Raised when the walk cannot go on: a read past the end of the code, a target outside
// it, or a bound reached; the text says which. The model reader ends the read with its
// one message and keeps the text, with the instruction it arose in, as the reason.
class BglWalkerException : public std::runtime_error {
public:
    explicit BglWalkerException(const std::string& why) : std::runtime_error(why) {}
};

// Bounds of one model's walk.
inline constexpr int64_t kMaxBglInstructions = 2'000'000;
inline constexpr int kMaxBglCallDepth = 256;

class CCaminhoBgl {
public:
    CCaminhoBgl() = default;
    virtual ~CCaminhoBgl() = default;
    CCaminhoBgl(const CCaminhoBgl&) = delete;
    CCaminhoBgl& operator=(const CCaminhoBgl&) = delete;

    // Starts a walk at `start`; with any of the six transform values non-zero, pushes
    // the transform stack and applies the translation, then the rotations about y, x
    // and z, in the local frame.
    void Inicia(CDecompilaMdl* reader, CCaminhoBgl* parent, uint32_t start, uint32_t length, int16_t tx = 0,
                int16_t ty = 0, int16_t tz = 0, float rx = 0, float ry = 0, float rz = 0);
    void Percorre(uint32_t start, uint32_t length);
    void VaiPara(int64_t offset);
    uint32_t Posicao() const { return static_cast<uint32_t>(pos_); }

    uint8_t LeByte();
    uint16_t LeWord();
    int16_t LeSWord() { return static_cast<int16_t>(LeWord()); }
    uint32_t LeLong();
    int32_t LeSLong() { return static_cast<int32_t>(LeLong()); }
    float LeFloat();
    // Reads n bytes into a buffer of `capacity` bytes; a block that does not fit is
    // listed as "Buffer overflow." and skipped. Returns whether it was copied.
    bool LeBloco(uint8_t* buffer, int64_t capacity, int64_t n);

    void PulaInstrucao(const char* name, uint16_t opcode, int length);
    // Goes on after the instruction at `opcodeOffset` of `length` bytes.
    void Salta(int64_t opcodeOffset, int64_t length);
    void ImprimeOperandos(const char* name, uint16_t opcode, const char* format);

    CDecompilaMdl& Leitor() { return *reader_; }
    uint32_t Opcode() const { return opcodeAt_; }  // offset of the instruction being run
    int Depth() const { return depth_; }
    bool TemPai() const { return parent_ != nullptr; }
    uint16_t Anterior() const { return previous_; }  // the opcode before this one

    // A nested walk of the target with this walker as parent.
    void Chama(uint32_t target, int16_t tx = 0, int16_t ty = 0, int16_t tz = 0, float rx = 0, float ry = 0,
               float rz = 0);
    // The target of a flow instruction; outside the code it ends the read.
    uint32_t Alvo(int64_t target) const;
    // Jump or call once: false when the target was walked already.
    bool PrimeiraVez(uint32_t target);

private:
    // Runs one instruction; false when its length is not known and the path ends.
    bool Executa(uint16_t opcode);

    CDecompilaMdl* reader_ = nullptr;
    CCaminhoBgl* parent_ = nullptr;
    int64_t pos_ = 0;
    int64_t end_ = 0;
    uint32_t length_ = 0;
    uint32_t opcodeAt_ = 0;
    uint16_t previous_ = 0xFF;
    uint8_t transformFlag_ = 0;
    int depth_ = 0;
};

// The opcode's name (nullptr above 0xC0).
const char* BglOpcodeName(uint16_t opcode);

// Facing of a polygon: e1 = p[i1] - p[i0], e2 = p[i2] - p[i1], n = normalise(e1 x e2),
// value = n.x + n.y + n.z; true when value >= 0. Points are x, y, z triples.
bool FaceOrientation(const float* points, int i0, int i1, int i2, float& value);

// Even-odd test of a point against a polygon whose points are records of 16 bytes
// beginning with the floats x and y. 1 inside, 0 outside.
int PointInPolygon(int x, int y, int count, const float* points);
