#include "model3d/CCaminhoBgl.h"

#include "model3d/CCaminhoBglDesenho.h"
#include "model3d/CDecompilaMdl.h"
#include "platform/Numbers.h"
#include "platform/render3d/Math.h"

#include <array>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <vector>

namespace {

// Upper-case hex padded to at least six digits, so 0x1A2 prints as 0001A2.
std::string Hex6(int64_t v)
{
    char buf[24];
    std::snprintf(buf, sizeof buf, "%06llX", static_cast<unsigned long long>(v));
    return buf;
}

// A read of n bytes at `pos` that would pass the end of the code.
[[noreturn]] void PastTheEnd(int64_t n, int64_t pos, int64_t end)
{
    throw BglWalkerException("A read of " + std::to_string(n) + " bytes at " + Hex6(pos) +
                             " goes past the end of the code at " + Hex6(end));
}

}  // namespace

// ---- machine ----------------------------------------------------------------------

void CCaminhoBgl::Inicia(CDecompilaMdl* reader, CCaminhoBgl* parent, uint32_t start, uint32_t length, int16_t tx,
                         int16_t ty, int16_t tz, float rx, float ry, float rz)
{
    reader_ = reader;
    parent_ = parent;
    length_ = length;
    // Depth counts the chain of parents, so the top walk is 0 and each nested call adds one;
    // passing kMaxBglCallDepth throws before anything is pushed.
    depth_ = parent ? parent->depth_ + 1 : 0;
    if (depth_ > kMaxBglCallDepth)
        throw BglWalkerException("Calls nested deeper than " + std::to_string(kMaxBglCallDepth));
    // A matrix is pushed only when some offset or angle is nonzero, and transformFlag_ records it
    // so that Percorre pops it when this path returns.
    if (tx || ty || tz || rx != 0 || ry != 0 || rz != 0) {
        render3d::MatrixStack& s = reader_->transforms;
        s.Push();
        // Multiplied locally in this order: translation first, then rotations about Y, X and Z.
        s.MultMatrixLocal(render3d::MatrixTranslation(tx, ty, tz));
        s.MultMatrixLocal(render3d::MatrixRotationY(ry));
        s.MultMatrixLocal(render3d::MatrixRotationX(rx));
        s.MultMatrixLocal(render3d::MatrixRotationZ(rz));
        transformFlag_ = 1;
    }
    // end_ is the length of the code, the same for every nested walker because Chama passes
    // length_ on.
    end_ = length;
    Percorre(start, length);
}

void CCaminhoBgl::VaiPara(int64_t offset)
{
    if (offset < 0)
        throw BglWalkerException("A position before the code (" + std::to_string(offset) + ")");
    // A position past the end is clamped to end_ rather than rejected, so the next opcode read
    // there fails as a read past the end.
    pos_ = offset < end_ ? offset : end_;
}

uint8_t CCaminhoBgl::LeByte()
{
    // The byte at end_ itself is still readable; only a position beyond it throws.
    if (pos_ > end_)
        PastTheEnd(1, pos_, end_);
    return reader_->Base()[pos_++];
}

uint16_t CCaminhoBgl::LeWord()
{
    // A word may start at end_ - 1, its second byte being the last readable one at end_.
    if (pos_ + 1 > end_)
        PastTheEnd(2, pos_, end_);
    const uint8_t* p = reader_->Base() + pos_;
    pos_ += 2;
    return static_cast<uint16_t>(p[0] | (p[1] << 8));
}

uint32_t CCaminhoBgl::LeLong()
{
    if (pos_ + 4 > end_)
        PastTheEnd(4, pos_, end_);
    const uint8_t* p = reader_->Base() + pos_;
    pos_ += 4;
    return static_cast<uint32_t>(p[0]) | (static_cast<uint32_t>(p[1]) << 8) | (static_cast<uint32_t>(p[2]) << 16) |
           (static_cast<uint32_t>(p[3]) << 24);
}

float CCaminhoBgl::LeFloat()
{
    // The four bytes are taken in LeLong's little-endian order and their bits reused as a float.
    const uint32_t b = LeLong();
    float f;
    std::memcpy(&f, &b, 4);
    return f;
}

bool CCaminhoBgl::LeBloco(uint8_t* buffer, int64_t capacity, int64_t n)
{
    // A negative length throws; a length that runs past the end throws before any copy.
    if (n < 0)
        throw BglWalkerException("A block of " + std::to_string(n) + " bytes at " + Hex6(pos_));
    if (pos_ + n > end_)
        PastTheEnd(n, pos_, end_);
    // With no room, the block is still skipped so that the walk stays on instruction boundaries;
    // the buffer is left untouched and false is returned.
    if (capacity <= 0 || n > capacity) {
        reader_->Imprime("Buffer overflow.\n");
        pos_ += n;
        return false;
    }
    std::memcpy(buffer, reader_->Base() + pos_, static_cast<size_t>(n));
    pos_ += n;
    return true;
}

uint32_t CCaminhoBgl::Alvo(int64_t target) const
{
    // A negative target is shown in decimal, since Hex6 would print it as a long unsigned number.
    if (!reader_->NoCodigo(target))
        throw BglWalkerException("A target at " + (target < 0 ? std::to_string(target) : Hex6(target)) +
                                 " outside the code, " + Hex6(reader_->CodeStart()) + " to " +
                                 Hex6(reader_->Length()));
    return static_cast<uint32_t>(target);
}

bool CCaminhoBgl::PrimeiraVez(uint32_t target)
{
    // The visited marks live in the reader, so a target walked by any walker, nested or not, is
    // not walked again.
    if (reader_->FoiVisitado(target))
        return false;
    reader_->MarcaVisitado(target);
    return true;
}

void CCaminhoBgl::Chama(uint32_t target, int16_t tx, int16_t ty, int16_t tz, float rx, float ry, float rz)
{
    // The child walker runs to its end inside Inicia and is gone when Chama returns; control then
    // goes on after the call instruction.
    CCaminhoBgl nested;
    nested.Inicia(reader_, this, target, length_, tx, ty, tz, rx, ry, rz);
}

void CCaminhoBgl::PulaInstrucao(const char* name, uint16_t opcode, int length)
{
    reader_->Imprime("\t%s( %X ", name, opcode);
    // The length includes the two-byte opcode, so Set19B2, of length 4, prints two operand bytes
    // in hex.
    for (int i = 0; i < length - 2; ++i)
        reader_->Imprime("%X ", LeByte());
    reader_->Imprime(")\n");
}

void CCaminhoBgl::ImprimeOperandos(const char* name, uint16_t, const char* format)
{
    // An empty format prints the bare name with no parentheses.
    if (!*format) {
        reader_->Imprime("\t%s\n", name);
        return;
    }
    reader_->Imprime("\t%s( ", name);
    bool isUnsigned = false;
    // Format letters: U makes the next value unsigned; j and J read a 16- or 32-bit signed
    // displacement and print the label at opcodeAt_ plus it; W, L and B read a word, long or byte.
    // An x after a value prints it raw in hex, an s reads it without printing, and any other
    // letter is ignored. So "ULx" reads one unsigned long and prints it in hex.
    for (const char* f = format; *f; ++f) {
        const char c = *f;
        if (c == 'U') {
            isUnsigned = true;
            continue;
        }
        if (c == 'j' || c == 'J') {
            const int64_t d = c == 'j' ? int64_t(LeSWord()) : int64_t(LeSLong());
            reader_->ImprimeRotulo(static_cast<uint32_t>(opcodeAt_ + d));
            continue;
        }
        if (c != 'W' && c != 'L' && c != 'B')
            continue;
        uint32_t raw = 0;
        int64_t value = 0;
        if (c == 'W') {
            raw = LeWord();
            value = isUnsigned ? int64_t(raw) : int64_t(static_cast<int16_t>(raw));
        } else if (c == 'L') {
            raw = LeLong();
            value = isUnsigned ? int64_t(raw) : int64_t(static_cast<int32_t>(raw));
        } else {
            raw = LeByte();
            value = isUnsigned ? int64_t(raw) : int64_t(static_cast<int8_t>(raw));
        }
        // Unsigned applies to one value only, so "UWW" reads the second word as signed.
        isUnsigned = false;
        if (f[1] == 'x') {
            reader_->Imprime("%x ", raw);
            ++f;
        } else if (f[1] == 's') {
            ++f;
        } else {
            reader_->Imprime("%lld ", static_cast<long long>(value));
        }
    }
    reader_->Imprime(")\n");
}

// ---- flow handlers -------------------------------------------------------------------

namespace {

using Handler = BglDesenho::Handler;

int64_t Here(CCaminhoBgl& w) { return w.Opcode(); }

// "\t<name>( " and the target's reference, the start of most flow lines.
CDecompilaMdl& NameAndTarget(CCaminhoBgl& w, const char* name, int64_t target)
{
    CDecompilaMdl& r = w.Leitor();
    r.Imprime("\t%s( ", name);
    r.ImprimeRotulo(static_cast<uint32_t>(target));
    return r;
}

void TableSkip(CCaminhoBgl& w, const char*, uint16_t opcode)
{
    CDecompilaMdl& r = w.Leitor();
    const int64_t o = Here(w);
    if (o < 2)
        throw BglWalkerException("A table before the code");
    // The signed word in the two bytes just before Here holds the table's length, read straight
    // from the code.
    const int16_t skip = static_cast<int16_t>(r.Base()[o - 2] | (r.Base()[o - 1] << 8));
    r.Imprime(opcode == 0x00 ? "Interpolation table.\n"
                             : (opcode == 0x01 ? "Translation table.\n" : "Rotation table.\n"));
    // An AnaEnd after Points, or in the top walk, ends the walk, the same test Percorre makes
    // after Executa returns.
    if (opcode == 0x00 && (w.Anterior() == 0x1A || !w.TemPai()))
        return;  // the walk ends here
    // Otherwise the walk goes on past the table: at o + skip - 2, which must lie in the code.
    w.VaiPara(w.Alvo(o + skip - 2));
}

void Nop(CCaminhoBgl& w, const char* name, uint16_t) { w.Leitor().Imprime(";;; %s \n", name); }

// Goes on at the target, unless it was walked already.
void JumpOnce(CCaminhoBgl& w, int64_t target)
{
    if (w.PrimeiraVez(w.Alvo(target)))
        w.VaiPara(target);
}

// A nested walk of the target, unless it was walked already.
void CallOnce(CCaminhoBgl& w, int64_t target)
{
    if (w.PrimeiraVez(w.Alvo(target)))
        w.Chama(static_cast<uint32_t>(target));
}

// "\t<name>(<target in `digits` hex digits><sep><reference><sep>)", the line of a jump or call.
void FlowLine(CCaminhoBgl& w, const char* name, int digits, const char* sep, int64_t target)
{
    CDecompilaMdl& r = w.Leitor();
    // With digits 4 and sep " ", the line reads "\tJump(0120 " then the label and " )".
    r.Imprime("\t%s(%0*X%s", name, digits, static_cast<uint32_t>(target), sep);
    r.ImprimeRotulo(static_cast<uint32_t>(target));
    r.Imprime("%s)\n", sep);
}

void Jump(CCaminhoBgl& w, const char* name, uint16_t opcode)
{
    // Jump (0x0D) takes an unsigned word, so it only goes forward; Jump32 takes a signed long.
    // Example: Here 0x100 and word 0x20 give 0x120. A target already walked is not followed, and
    // the walk goes on after the jump.
    const int64_t target = Here(w) + (opcode == 0x0D ? int64_t(w.LeWord()) : int64_t(w.LeSLong()));
    FlowLine(w, name, 4, " ", target);
    JumpOnce(w, target);
}

void PointNumber(CCaminhoBgl& w, const char* name, uint16_t)
{
    w.Leitor().Imprime("\t%s( %d )\n", name, w.LeWord());
}

void Return(CCaminhoBgl& w, const char* name, uint16_t) { w.Leitor().Imprime("\t%s\n", name); }

void Call(CCaminhoBgl& w, const char* name, uint16_t opcode)
{
    // Call (0x23) takes a signed word; PerspectiveCall32, Call32 and LayerCall32 take a signed
    // long.
    const int64_t target = Here(w) + (opcode == 0x23 ? int64_t(w.LeSWord()) : int64_t(w.LeSLong()));
    FlowLine(w, name, 6, "", target);
    CallOnce(w, target);
}

void BglInstance(CCaminhoBgl& w, const char*, uint16_t)
{
    // Prints no line of its own; it only walks the target once.
    const int64_t target = Here(w) + w.LeSWord();
    CallOnce(w, target);
}

void IfVarRange(CCaminhoBgl& w, const char* name, uint16_t)
{
    // Operands: displacement, variable, low, high. The walk jumps when the value lies outside the
    // inclusive range, so low 0, high 5 and a value of 7 jump. Conditional jumps skip the visited
    // check and go every time.
    const int64_t target = Here(w) + w.LeSWord();
    const uint16_t var = w.LeWord();
    const int16_t low = w.LeSWord(), high = w.LeSWord();
    CDecompilaMdl& r = NameAndTarget(w, name, target);
    r.Imprime(" %06X, %d < %X < %d )\n", static_cast<uint32_t>(target), low, var, high);
    const int32_t v = r.Variable(var);
    if (v < low || v > high)
        w.VaiPara(w.Alvo(target));
}

void IfInf1(CCaminhoBgl& w, const char* name, uint16_t)
{
    // The displacement is the low 16 bits of a 32-bit field, sign-extended; the float bounds are
    // printed truncated but compared exactly.
    const int64_t target = Here(w) + static_cast<int16_t>(w.LeLong() & 0xFFFF);
    const uint16_t var = w.LeWord();
    const float low = w.LeFloat(), high = w.LeFloat();
    CDecompilaMdl& r = NameAndTarget(w, name, target);
    r.Imprime(" %06X, %d < %X < %d )\n", static_cast<uint32_t>(target), Trunc(low), var, Trunc(high));
    const double v = r.Variable(var);
    if (v < low || v > high)
        w.VaiPara(w.Alvo(target));
}

void IfVarAnd(CCaminhoBgl& w, const char* name, uint16_t)
{
    const int64_t target = Here(w) + w.LeSWord();
    const uint16_t var = w.LeWord(), mask = w.LeWord();
    CDecompilaMdl& r = NameAndTarget(w, name, target);
    r.Imprime(" %06X, %X AND %X )\n", static_cast<uint32_t>(target), var, mask);
    // Jumps when none of the masked bits are set in the variable.
    if ((r.Variable(var) & mask) == 0)
        w.VaiPara(w.Alvo(target));
}

void SetWord(CCaminhoBgl& w, const char* name, uint16_t)
{
    const uint16_t var = w.LeWord(), value = w.LeWord();
    CDecompilaMdl& r = w.Leitor();
    // The variable is set as the walk reaches this line, so only conditions walked after it see
    // the new value.
    r.Variables()[var] = value;
    r.Imprime("\t%s( %X %d )\n", name, var, value);
}

void VectorJump(CCaminhoBgl& w, const char* name, uint16_t)
{
    const int64_t target = Here(w) + w.LeSWord();
    const int16_t x = w.LeSWord(), y = w.LeSWord(), z = w.LeSWord();
    const int32_t v = w.LeSLong();
    CDecompilaMdl& r = NameAndTarget(w, name, target);
    // Prints only: the target is never followed; the long is shown as a fraction of 32767.
    r.Imprime(" m %d %d %d %f )\n", x, y, z, v / 32767.0);
}

void Brightness(CCaminhoBgl& w, const char* name, uint16_t)
{
    const uint16_t b = w.LeWord();
    // The word as a rounded percentage of 32767: 16384 gives 50.0015 + 0.5, truncated to 50.
    w.Leitor().Imprime("\t%s( %d )\n", name, Trunc(b * 100.0 / 32767.0 + 0.5));
}

void AutoPoints(CCaminhoBgl& w, const char* name, uint16_t)
{
    const uint16_t a = w.LeWord(), b = w.LeWord();
    int16_t v[6];
    for (int16_t& x : v)
        x = w.LeSWord();
    w.Leitor().Imprime("\t%s( %d %d  %d %d %d  %d %d %d )\n", name, a, b, v[0], v[1], v[2], v[3], v[4], v[5]);
}

void SetScaleX(CCaminhoBgl& w, const char* name, uint16_t)
{
    const int64_t target = Here(w) + w.LeSWord();
    const uint16_t a = w.LeWord(), b = w.LeWord(), c = w.LeWord();
    CDecompilaMdl& r = NameAndTarget(w, name, target);
    // The target is printed but not followed.
    r.Imprime(" %d %d %d )\n", a, b, c);
}

void ThreeWords(CCaminhoBgl& w, const char* name, uint16_t)
{
    const int16_t a = w.LeSWord(), b = w.LeSWord(), c = w.LeSWord();
    w.Leitor().Imprime("\t%s( %d %d %d )\n", name, a, b, c);
}

void PitchCall(CCaminhoBgl& w, const char* name, uint16_t)
{
    const int64_t target = Here(w) + w.LeSWord();
    const int16_t value = w.LeSWord();
    CDecompilaMdl& r = NameAndTarget(w, name, target);
    // The value is sign-extended before printing in hex, so -1 prints as ffffffff.
    r.Imprime(" %x  )\n", static_cast<unsigned>(static_cast<int>(value)));
    CallOnce(w, target);
}

void ShadowCall(CCaminhoBgl& w, const char* name, uint16_t)
{
    const int64_t target = Here(w) + w.LeSWord();
    const uint16_t value = w.LeWord();
    CDecompilaMdl& r = NameAndTarget(w, name, target);
    r.Imprime(" %x )\n", value);
    CallOnce(w, target);
}

void IfVHRes(CCaminhoBgl& w, const char* name, uint16_t)
{
    const int64_t target = Here(w) + w.LeSWord();
    const int16_t a = w.LeSWord(), b = w.LeSWord();
    CDecompilaMdl& r = NameAndTarget(w, name, target);
    r.Imprime(" %d %d )\n", a, b);
    // Jumps, once only, when the first operand is 13; otherwise the walk goes on after the
    // instruction.
    if (a == 13)
        JumpOnce(w, target);
}

void CallLibObj(CCaminhoBgl& w, const char*, uint16_t)
{
    const uint16_t a = w.LeWord();
    uint32_t v[4];
    for (uint32_t& x : v)
        x = w.LeLong();
    // Prints its own fixed name; the name from the table is not used.
    w.Leitor().Imprime("\tCallLibObj( %d %X %X %X %X )\n", a, v[0], v[1], v[2], v[3]);
}

void VarBase(CCaminhoBgl& w, const char* name, uint16_t)
{
    const int32_t n = w.LeSLong();
    CDecompilaMdl& r = w.Leitor();
    // The values -1, 0 and 1 are printed as they are and leave varBase unchanged.
    if (n == -1 || n == 0 || n == 1) {
        r.Imprime("%s -> %0d\n", name, n);
        return;
    }
    // Otherwise varBase is Here + 1 + n: Here 0x200 and n 0x50 give 0x251.
    r.varBase = static_cast<int32_t>(Here(w) + 1 + n);
    r.Imprime("%s -> %05X\n", name, static_cast<uint32_t>(r.varBase));
}

void I96(CCaminhoBgl& w, const char* name, uint16_t)
{
    const int64_t target = Here(w) + w.LeSWord();
    const int16_t value = w.LeSWord();
    CDecompilaMdl& r = NameAndTarget(w, name, target);
    r.Imprime(" %d )\n", value);
}

void TransformCall(CCaminhoBgl& w, const char* name, uint16_t)
{
    const int64_t target = Here(w) + w.LeSWord();
    const int16_t x = w.LeSWord(), y = w.LeSWord(), z = w.LeSWord();
    const uint16_t a = w.LeWord(), va = w.LeWord(), b = w.LeWord(), vb = w.LeWord(), c = w.LeWord(),
                   vc = w.LeWord();
    // Each angle word is a fraction of a full turn: 16384 gives 90.00 degrees.
    const double da = a * 360.0 / 65536.0, db = b * 360.0 / 65536.0, dc = c * 360.0 / 65536.0;
    CDecompilaMdl& r = NameAndTarget(w, name, target);
    r.Imprime(" deslocX = %d, deslocY =  %d, deslocZ =  %d\n", x, y, z);
    r.Imprime("\t\t angX = %.2f, varX = %X, angY = %.2f, varY = %X, angZ = %.2f,  varZ = %X)\n", da, va, dc, vc, db,
              vb);
    // The nested walk gets the offsets and the angles in radians (0.017453292 is pi over 180): X
    // from the first angle, Y from the third and Z from the second, as the printed line pairs
    // them. The three variables are printed only.
    if (w.PrimeiraVez(w.Alvo(target)))
        w.Chama(static_cast<uint32_t>(target), x, y, z, static_cast<float>(da * 0.017453292),
                static_cast<float>(dc * 0.017453292), static_cast<float>(db * 0.017453292));
}

void Cfs2Jump(CCaminhoBgl& w, const char* name, uint16_t)
{
    // An unsigned word displacement, followed every time without the visited check.
    const int64_t target = Here(w) + w.LeWord();
    CDecompilaMdl& r = NameAndTarget(w, name, target);
    r.Imprime(" )\n");
    w.VaiPara(w.Alvo(target));
}

void Fs2004Bf(CCaminhoBgl& w, const char* name, uint16_t)
{
    const uint16_t n = w.LeWord();
    w.Leitor().Imprime("\t%s\n ", name);
    // Skips 4 + 44 bytes for each entry counted, from Here: a count of 2 goes to Here + 92,
    // clamped to the end by VaiPara.
    w.VaiPara(Here(w) + 4 + 44 * int64_t(n));
}

// ---- opcodes the table does not draw ------------------------------------------------
//
// They are listed as unknown and stepped over by their length, so that their operands
// are never read as code. The conditions on the viewer (boxes, planes, visibility,
// size on screen, scale ranges) are taken to hold: the walk goes on into what they
// guard, which is the model seen from near by. The conditions on variable ranges and
// the calls have their flow.

// The instruction at o is `length` bytes long; the walk goes on after it.
void StepOver(CCaminhoBgl& w, int64_t length)
{
    const int64_t o = Here(w);
    // Here is taken as the opcode's start, so `length` counts the opcode word too.
    w.Salta(o, length);
}

// FACE: 16 bytes and a point number for each point, the point count at +2.
int64_t FaceLength(CCaminhoBgl& w) { return 16 + 2 * int64_t(w.LeWord()); }
// TEXTURED_FACET: 14 bytes and a point number for each point, the count at +2.
int64_t TexturedFacetLength(CCaminhoBgl& w) { return 14 + 2 * int64_t(w.LeWord()); }
// FACE_TMAP and GFACE_TMAP: 16 bytes and 6 for each point (number, u, v), the count at
// +2.
int64_t TexturedFaceLength(CCaminhoBgl& w) { return 16 + 6 * int64_t(w.LeWord()); }
// IFVIS: 6 bytes and a point number for each point, the count at +4.
int64_t IfVisLength(CCaminhoBgl& w)
{
    // The word at +2 is read only to reach the count at +4.
    w.LeWord();
    return 6 + 2 * int64_t(w.LeWord());
}
// LIST: the whole list's length, at +2; one shorter than its own header is unknown.
int64_t ListLength(CCaminhoBgl& w)
{
    const int64_t n = w.LeWord();
    // A length under 4 yields -1, which ends the path in Executa.
    return n >= 4 ? n : -1;
}

// IFIN2 and IFIN3: like IfVarRange with two or three variables, each with its range:
// the walk jumps to the target unless every variable lies in its range.
void IfInRanges(CCaminhoBgl& w, uint16_t opcode)
{
    const int64_t target = Here(w) + w.LeSWord();
    // IFIN2 (0x1C) has two ranges, IFIN3 three.
    const int ranges = opcode == 0x1C ? 2 : 3;
    bool inside = true;
    // Every range is read before deciding, so the walk always lands after all the operands or at
    // the target.
    for (int i = 0; i < ranges; ++i) {
        const uint16_t var = w.LeWord();
        const int16_t low = w.LeSWord(), high = w.LeSWord();
        const int32_t v = w.Leitor().Variable(var);
        if (v < low || v > high)
            inside = false;
    }
    if (!inside)
        w.VaiPara(w.Alvo(target));
}

// ADDOBJ and SHADOW_CALL: a signed 16-bit displacement, a nested walk once.
void CallOnceAtTwo(CCaminhoBgl& w, uint16_t opcode) { BglInstance(w, nullptr, opcode); }

// Each kind picks one branch of Executa; None marks a table slot no builder has set, and the walk
// ends there as it does for Unknown.
enum class Kind : uint8_t { None, Length, Format, Own, Step, StepCounted, Flow, Unknown };

using LengthOf = int64_t (*)(CCaminhoBgl& w);  // reads what it needs after the opcode; -1: unknown
using Flow = void (*)(CCaminhoBgl& w, uint16_t opcode);

struct Entry {
    const char* name = nullptr;
    Kind kind = Kind::None;
    int length = 0;
    const char* format = "";
    Handler own = nullptr;
    LengthOf lengthOf = nullptr;
    Flow flow = nullptr;
};

struct Table {
    // One slot for each opcode from 0x00 to 0xC0; unset slots keep Kind::None and a null name.
    std::array<Entry, 0xC1> e{};
    void Len(uint16_t op, const char* name, int n) { e[op] = {name, Kind::Length, n, "", nullptr}; }
    void Fmt(uint16_t op, const char* name, const char* f) { e[op] = {name, Kind::Format, 0, f, nullptr}; }
    void Own(uint16_t op, const char* name, Handler h) { e[op] = {name, Kind::Own, 0, "", h}; }
    // Opcodes the table does not draw.
    void Step(uint16_t op, const char* name, int n) { e[op] = {name, Kind::Step, n}; }
    void Step(uint16_t op, const char* name, LengthOf f) { e[op] = {name, Kind::StepCounted, 0, "", nullptr, f}; }
    void Flows(uint16_t op, const char* name, Flow f) { e[op] = {name, Kind::Flow, 0, "", nullptr, nullptr, f}; }
    void Unknown(uint16_t op, const char* name) { e[op] = {name, Kind::Unknown}; }

    // The drawing handlers (Bitmap, Points, Poly and others) come from BglDesenho; the rest are
    // defined above.
    Table()
    {
        using namespace BglDesenho;
        Own(0x00, "AnaEnd", TableSkip);
        Own(0x01, "TranslationTable", TableSkip);
        Own(0x02, "Nop", Nop);
        Own(0x03, "RotationTable", TableSkip);
        Fmt(0x05, "StartSurface", "");
        Fmt(0x08, "EndSurface", "");
        Own(0x0D, "Jump", Jump);
        Own(0x0F, "MoveToPt", PointNumber);
        Own(0x10, "DrawToPt", PointNumber);
        Own(0x18, "Bitmap", Bitmap);
        Own(0x1A, "Points", Points);
        Fmt(0x1E, "BitmapMode", "W");
        Len(0x1F, "Set19B2", 4);
        Own(0x20, "TexPoly", TexPoly);
        Own(0x22, "Return", Return);
        Own(0x23, "Call", Call);
        Own(0x24, "IfVarRange", IfVarRange);
        Own(0x25, "VectorJump", VectorJump);
        Own(0x26, "BGL_SETWRD", SetWord);
        Own(0x29, "VecPoints", VecPoints);
        Own(0x2A, "ShadedPoly", Poly);
        Own(0x2B, "PerspectiveCall32", Call);
        Own(0x2D, "RGBSColor", RgbColour);
        Own(0x2E, "RGBLColor", RgbColour);
        Own(0x30, "Brightness", Brightness);
        Own(0x31, "AutoPoints", AutoPoints);
        Own(0x33, "BglInstance", BglInstance);
        Own(0x34, "SetScaleX", SetScaleX);
        Own(0x37, "Dot", ThreeWords);
        Fmt(0x38, "ConcavePoly", "");
        Own(0x39, "IfVarAnd", IfVarAnd);
        Len(0x3A, "BGL_VPOSITION", 12);
        Own(0x3B, "PitchCall", PitchCall);
        Len(0x3C, "BGL_POSITION", 28);
        Len(0x3D, "BGL_SEED", 24);
        Own(0x3E, "Poly", Poly);
        Fmt(0x40, "ShadowPosInd", "Wx");
        Own(0x41, "ShadowCallVI", ShadowCall);
        Own(0x43, "LoadBitmap", LoadBitmap);
        Own(0x46, "TransformCall", TransformCall);
        Fmt(0x48, "VarSeg", "Wx");
        Fmt(0x4A, "LandingLights", "jWxWWW");
        Len(0x4E, "BGL_MOVE", 6);
        Own(0x50, "ShadedColor", ColourCode);
        Own(0x51, "LineColor", ColourCode);
        Own(0x52, "SurfaceColor", ColourCode);
        Own(0x5F, "IfVHRes", IfVHRes);
        Own(0x63, "CallLibObj", CallLibObj);
        Own(0x6C, "RiverCont", ThreeWords);
        Fmt(0x76, "Perspective", "");
        Own(0x7A, "ShadedTexPoly", TexPoly);
        Len(0x7C, "BGL_SELECT", 10);
        Fmt(0x7D, "POverride", "");
        Own(0x7E, "SetVar7E", SetWord);
        Len(0x80, "DotPt", 4);
        Fmt(0x81, "Smoothing", "W");
        Own(0x88, "Jump32", Jump);
        Own(0x89, "VarBase", VarBase);
        Own(0x8A, "Call32", Call);
        Own(0x8B, "LayerCall32", Call);
        Len(0x8E, "VFILE_MARKER", 4);
        Fmt(0x8F, "Transparency", "ULx");
        Fmt(0x93, "Specular", "Wx");
        Own(0x96, "I_96", I96);
        Len(0x9E, "Interpolate", 20);
        Fmt(0x9F, "I_9F", "ULx");
        Len(0xA8, "BGL_TEXT_ROAD_START", 12);
        Own(0xAC, "ZBias", ZBias);
        Own(0xAD, "Animate", Animate);
        Own(0xAE, "TransformEnd", TransformEnd);
        Own(0xAF, "TransformMat", TransformMat);
        Own(0xB0, "CFS2Jump", Cfs2Jump);
        Len(0xB2, "Light", 44);
        Own(0xB3, "IFINF1", IfInf1);
        Len(0xB4, "TextureSize", 6);
        Own(0xB5, "VertexList", VertexList);
        Own(0xB6, "MaterialList", MaterialList);
        Own(0xB7, "TextureList", TextureList);
        Own(0xB8, "SetMaterial", SetMaterial);
        Own(0xB9, "DrawTriangleList", DrawTriangleList);
        Own(0xBA, "DrawLineList", DrawLineList);
        Len(0xBC, "BGL_BEGIN", 6);
        Len(0xBD, "BGL_END", 2);
        Own(0xBF, "BGL_FS2004_BF", Fs2004Bf);
        Len(0xC0, "BGL_FS2004_C0", 4);

        // Lengths in bytes, the opcode word included.
        Step(0x04, "DEBUG", 2);
        Step(0x06, "SPNT", 8);
        Step(0x07, "CPNT", 8);
        Step(0x09, "GSURF", 2);
        Step(0x0A, "GSPNT", 10);
        Step(0x0B, "GCPNT", 10);
        Step(0x0C, "GCLOSURE", 2);
        Step(0x0E, "DEFRES", 10);
        Step(0x11, "GDEFRES", 12);
        Step(0x12, "GSTRRES", 4);
        Step(0x13, "GCNTRES", 4);
        Step(0x14, "SETCOLOR", 4);
        Step(0x15, "ELEVATION_MAP", 18);
        Unknown(0x16, "DBG_DEBUG");
        Step(0x17, "TEXTURE_ENABLE", 4);
        Unknown(0x19, "PALETTE");  // given as 5 bytes: no whole number of words
        Step(0x1B, "IFIN_BOX_PLANE", 22);
        Flows(0x1C, "IFIN2", IfInRanges);
        Step(0x1D, "FACE", FaceLength);
        Flows(0x21, "IFIN3", IfInRanges);
        Step(0x27, "TEXTURED_FACET", TexturedFacetLength);
        Step(0x28, "BALL", 10);
        Step(0x2C, "REJECT", 12);
        Step(0x2F, "NEW_SCALE", 32);
        Flows(0x32, "ADDOBJ", CallOnceAtTwo);
        Step(0x35, "PNTROW", 16);
        Unknown(0x36, "PNTROWM");
        Flows(0x3F, "SHADOW_CALL", CallOnceAtTwo);
        Unknown(0x42, "POLYGON_RUNWAY");
        Unknown(0x44, "TEXTURE_RUNWAY");
        Unknown(0x45, "STROBEROW");
        Step(0x47, "MAP_SCALE", 4);
        Step(0x49, "BUILDING", 18);
        Unknown(0x4B, "BAO_LIBRARY");
        Step(0x4C, "VSCALE", 16);
        Step(0x4D, "VAR2LOW64K", 6);
        Step(0x4F, "MOVWRD", 6);
        Step(0x53, "GCOLOR_ABS", 4);
        Unknown(0x54, "ASMCALL");
        Step(0x55, "SURFACE_TYPE", 10);
        Step(0x56, "SET_WEATHER", 4);
        Step(0x57, "WEATHER", 10);
        Step(0x58, "TEXTURE_BOUNDS", 18);
        Step(0x59, "VAR_SEG_ID", 2);
        Step(0x5A, "SEED_ADDOBJ", 4);
        Step(0x5B, "INDIRECT_CALL", 4);
        Step(0x5C, "FAR_CALL", 6);
        Step(0x5D, "TEXTURE_REPEAT", 8);
        Step(0x5E, "TEXTURE_ROTATE", 4);
        Step(0x60, "FACE_TMAP", TexturedFaceLength);
        Step(0x61, "RESLIST_SCALE", 6);
        Step(0x62, "IFVIS", IfVisLength);
        Step(0x64, "LIST", ListLength);
        Own(0x65, "VSCOLOR", VariableColour);
        Own(0x66, "VGCOLOR", VariableColour);
        Own(0x67, "VLCOLOR", VariableColour);
        Step(0x68, "TMAP_LIGHT_SHADE", 8);
        Step(0x69, "ROAD_START", 10);
        Step(0x6A, "ROAD_CONT", 8);
        Step(0x6B, "RIVER_START", 10);
        Step(0x6D, "IFSIZEH", 8);
        Step(0x6E, "TAXIWAY_START", 10);
        Step(0x6F, "TAXIWAY_CONT", 8);
        Unknown(0x70, "AREA_SENSE");  // 6 + 4 per point, but where the count lies is not known
        Step(0x71, "ALTITUDE_SET", 4);
        Step(0x72, "APPROACH_LIGHTS", 20);
        Step(0x73, "IFINBOXP", 16);
        Step(0x74, "ADD_CATEGORY", 6);
        Step(0x75, "ADD_MOUNTAIN", 4);
        Step(0x77, "SCALE_AGL", 32);
        Step(0x78, "ROAD_CONTW", 10);
        Step(0x79, "RIVER_CONTW", 10);
        Step(0x7B, "GFACE_TMAP", TexturedFaceLength);
        Step(0x7F, "CITY", 2);
        Step(0x82, "SHADOW_POSITION", 20);
        Step(0x83, "RESCALE", 12);
        Step(0x84, "SURFACE_NORMAL", 8);
        Unknown(0x85, "ASD_NAME");
        Unknown(0x86, "NOOP3");
        Step(0x87, "FIXED_COLORS", 4);
        Step(0x8C, "ASM_CALL_32", 6);
        Step(0x8D, "FILE_MARKER_32", 6);
        Unknown(0x90, "TRIANGLE_FAN");
        Step(0x91, "TEXT", 12);
        Step(0x92, "MIPMAP", 4);
        Unknown(0x94, "CRASH");
        Unknown(0x95, "CRASH_INDIRECT");
        Unknown(0x97, "CRASH_SPHERE");
        Unknown(0x98, "CRASH_BOX");
        Unknown(0x99, "SET_CRASH");
        Step(0x9A, "TILED_ELEVATION_MAP", 28);
        Step(0x9B, "VRESLIST", 8);
        Step(0x9C, "VLIBRARY_CALL", 8);
        Step(0x9D, "VSCALEV", 16);
        Unknown(0xA0, "NEW_BUILDING");  // its length depends on the kind of building
        Step(0xA1, "SET_CLASSIFICATION_LIST_ENTRY", 10);
        Step(0xA2, "SET_CURRENT_VARIATION_TEXTURE_LIST", 8);
        Step(0xA3, "TILED_CLASSIFICATION_ELEVATION_MAP", 24);
        Step(0xA4, "VALPHA", 4);
        Step(0xA5, "SET_CURRENT_VARIATION_FROM_CLASSIFICATION", 4);
        Step(0xA6, "TARGET_INDICATOR", 8);
        Unknown(0xA7, "SPRITE_VICALL");
        Step(0xA9, "IFIN_INSTANCED_BOX_PLANE", 22);
        Step(0xAA, "NEW_RUNWAY", 4);
        Unknown(0xAB, "OBJECT_MARKER");
        Unknown(0xB1, "TAG");
        Unknown(0xBB, "DRAW_POINTLIST");
        Unknown(0xBE, "TAXIWAY_SIGN_LIST");
    }
};

const Table& Opcodes()
{
    // Built on the first call and shared by every walker after that.
    static const Table table;
    return table;
}

}  // namespace

const char* BglOpcodeName(uint16_t opcode)
{
    // Null for opcodes past 0xC0 and for slots no builder set.
    return opcode < 0xC1 ? Opcodes().e[opcode].name : nullptr;
}

bool CCaminhoBgl::Executa(uint16_t opcode)
{
    const Entry* e = opcode < 0xC1 ? &Opcodes().e[opcode] : nullptr;
    const Kind kind = e ? e->kind : Kind::Unknown;
    // Step, StepCounted and Flow opcodes are still reported as unknown and not drawn, even though
    // the walk goes on past them.
    if (kind != Kind::Length && kind != Kind::Format && kind != Kind::Own) {
        reader_->Imprime("Codigo desconhecido -> %02x\n\n", opcode);
        reader_->NotaNaoDesenhado(opcode);
    }
    switch (kind) {
    case Kind::Length:
        PulaInstrucao(e->name, opcode, e->length);
        break;
    case Kind::Format:
        ImprimeOperandos(e->name, opcode, e->format);
        break;
    case Kind::Own:
        e->own(*this, e->name, opcode);
        break;
    case Kind::Step:
        StepOver(*this, e->length);
        break;
    case Kind::Flow:
        e->flow(*this, opcode);
        break;
    case Kind::StepCounted:
        // A counted length of -1 falls through to end the path like an unknown opcode.
        if (const int64_t n = e->lengthOf(*this); n >= 0) {
            StepOver(*this, n);
            break;
        }
        [[fallthrough]];
    case Kind::None:
    case Kind::Unknown:
        // Where its operands end is not known: reading on would read them as code.
        reader_->NotaFimDeCaminho(opcodeAt_, opcode);
        // False makes Percorre end this path as if it had returned.
        return false;
    }
    return true;
}

void CCaminhoBgl::Salta(int64_t opcodeOffset, int64_t length)
{
    // Like a fixed-length instruction read byte by byte: its last byte may be the
    // readable byte at the end.
    if (opcodeOffset + length - 1 > end_)
        PastTheEnd(length, opcodeOffset, end_);
    // Example: an 8-byte instruction at 0x10 with end_ 0x17 has its last byte at 0x17, which is
    // allowed, and the walk goes on at 0x18.
    pos_ = opcodeOffset + length;
}

void CCaminhoBgl::Percorre(uint32_t start, uint32_t)
{
    opcodeAt_ = start;
    try {
        VaiPara(start);
        // 0xFF is not an opcode in the table, so no opcode test against previous_ matches before
        // the first instruction.
        previous_ = 0xFF;
        for (;;) {
            if (++reader_->instructions > reader_->maxInstructions)
                throw BglWalkerException("More than " + std::to_string(reader_->maxInstructions) +
                                         " instructions walked");
            opcodeAt_ = static_cast<uint32_t>(pos_);
            reader_->lastInstruction = opcodeAt_;
            const uint16_t opcode = LeWord();
            reader_->ImprimeEndereco(opcodeAt_);
            const bool goesOn = Executa(opcode);
            // An AnaEnd ends the walk on the same terms as in TableSkip: after Points or in the
            // top walk.
            if (opcode == 0x00 && (previous_ == 0x1A || !parent_))
                return;
            // A path that ends at an opcode of unknown length ends like one that
            // returns: the caller goes on after its call.
            if (opcode == 0x22 || !goesOn) {
                if (transformFlag_)
                    reader_->transforms.Pop();
                return;
            }
            // Only a message is printed here; the walk goes on to the next opcode.
            if (pos_ == end_ + start)
                reader_->Imprime("Erro - Fim prematuro do arquivo!!\n");
            previous_ = opcode;
        }
    } catch (...) {
        // Each walk the exception passes through notes its own current opcode, so the call
        // instructions leading to the failure are recorded as it unwinds.
        reader_->NotaFalha(opcodeAt_);
        throw;
    }
}

// ---- geometry --------------------------------------------------------------------

bool FaceOrientation(const float* p, int i0, int i1, int i2, float& value)
{
    // The points are packed as x, y, z floats, so point i starts at p[i * 3].
    const QVector3D a(p[i0 * 3], p[i0 * 3 + 1], p[i0 * 3 + 2]);
    const QVector3D b(p[i1 * 3], p[i1 * 3 + 1], p[i1 * 3 + 2]);
    const QVector3D c(p[i2 * 3], p[i2 * 3 + 1], p[i2 * 3 + 2]);
    // The normal is the normalised cross product of b - a and c - b; the sum of its components
    // decides the sign, and true is returned when it is not negative.
    const QVector3D n = render3d::VectorNormalize(render3d::VectorCross(b - a, c - b));
    value = n.x() + n.y() + n.z();
    return value >= 0;
}

int PointInPolygon(int x, int y, int count, const float* points)
{
    bool inside = false;
    // j trails i by one around the loop, so the last edge joins point count - 1 back to point 0;
    // with a count of 0 the loop never runs and 0 is returned.
    for (int i = 0, j = count - 1; i < count; j = i++) {
        // Each point takes four floats, of which only the first two, x and y, are read.
        const float xi = points[i * 4], yi = points[i * 4 + 1];
        const float xj = points[j * 4], yj = points[j * 4 + 1];
        // A crossing test without division: for an edge rising across y (yi <= y < yj) the point
        // must lie on one side, and for a falling edge the comparison flips because yj - yi is
        // negative. The half-open y test counts a shared vertex once.
        if ((yi <= y && y < yj && (xj - xi) * (y - yi) > (yj - yi) * (x - xi)) ||
            (yj <= y && y < yi && (xj - xi) * (y - yi) < (yj - yi) * (x - xi)))
            inside = !inside;
    }
    return inside ? 1 : 0;
}
