#pragma once
// Little-endian field readers and writers for the program's file layouts. Files are
// read and written field by field, never by dumping a struct. The reader never reads
// past its buffer: a read beyond the end sets the failure flag and yields zero.

#include <cstdint>
#include <cstring>
#include <span>
#include <string>
#include <vector>

class ByteReader {
public:
    ByteReader() = default;
    ByteReader(const uint8_t* data, size_t size) : data_(data), size_(size) {}
    explicit ByteReader(std::span<const uint8_t> s) : data_(s.data()), size_(s.size()) {}

    size_t size() const { return size_; }
    size_t pos() const { return pos_; }
    size_t remaining() const { return pos_ <= size_ ? size_ - pos_ : 0; }
    bool ok() const { return ok_; }
    bool failed() const { return !ok_; }
    const uint8_t* data() const { return data_; }

    // Moves to an absolute offset; beyond the end fails.
    bool seek(size_t off)
    {
        if (off > size_) {
            ok_ = false;
            return false;
        }
        pos_ = off;
        return true;
    }
    bool skip(size_t n) { return has(n) ? (pos_ += n, true) : false; }

    // True when n more bytes are there; else marks failure.
    bool has(size_t n)
    {
        if (!ok_ || n > remaining()) {
            ok_ = false;
            return false;
        }
        return true;
    }

    uint8_t u8() { return has(1) ? data_[pos_++] : 0; }
    int8_t i8() { return static_cast<int8_t>(u8()); }
    uint16_t u16()
    {
        if (!has(2))
            return 0;
        uint16_t v = static_cast<uint16_t>(data_[pos_] | (data_[pos_ + 1] << 8));
        pos_ += 2;
        return v;
    }
    int16_t i16() { return static_cast<int16_t>(u16()); }
    uint32_t u32()
    {
        if (!has(4))
            return 0;
        uint32_t v = static_cast<uint32_t>(data_[pos_]) | (static_cast<uint32_t>(data_[pos_ + 1]) << 8) |
                     (static_cast<uint32_t>(data_[pos_ + 2]) << 16) | (static_cast<uint32_t>(data_[pos_ + 3]) << 24);
        pos_ += 4;
        return v;
    }
    int32_t i32() { return static_cast<int32_t>(u32()); }
    uint64_t u64()
    {
        uint64_t lo = u32();
        uint64_t hi = u32();
        return lo | (hi << 32);
    }
    float f32()
    {
        uint32_t b = u32();
        float f;
        std::memcpy(&f, &b, 4);
        return f;
    }
    double f64()
    {
        uint64_t b = u64();
        double d;
        std::memcpy(&d, &b, 8);
        return d;
    }
    bool bytes(void* out, size_t n)
    {
        if (!has(n)) {
            std::memset(out, 0, n);
            return false;
        }
        std::memcpy(out, data_ + pos_, n);
        pos_ += n;
        return true;
    }
    // A zero-terminated text in a fixed field of n bytes; the text stops at the first
    // zero or at the end of the field, and the reader moves past the whole field.
    std::string fixedText(size_t n)
    {
        if (!has(n))
            return {};
        const char* p = reinterpret_cast<const char*>(data_ + pos_);
        size_t len = strnlen(p, n);
        pos_ += n;
        return std::string(p, len);
    }

private:
    const uint8_t* data_ = nullptr;
    size_t size_ = 0;
    size_t pos_ = 0;
    bool ok_ = true;
};

class ByteWriter {
public:
    std::vector<uint8_t>& buffer() { return buf_; }
    const std::vector<uint8_t>& buffer() const { return buf_; }
    size_t size() const { return buf_.size(); }

    void u8(uint8_t v) { buf_.push_back(v); }
    void i8(int8_t v) { u8(static_cast<uint8_t>(v)); }
    void u16(uint16_t v)
    {
        buf_.push_back(static_cast<uint8_t>(v));
        buf_.push_back(static_cast<uint8_t>(v >> 8));
    }
    void i16(int16_t v) { u16(static_cast<uint16_t>(v)); }
    void u32(uint32_t v)
    {
        for (int i = 0; i < 4; ++i)
            buf_.push_back(static_cast<uint8_t>(v >> (8 * i)));
    }
    void i32(int32_t v) { u32(static_cast<uint32_t>(v)); }
    void u64(uint64_t v)
    {
        u32(static_cast<uint32_t>(v));
        u32(static_cast<uint32_t>(v >> 32));
    }
    void f32(float f)
    {
        uint32_t b;
        std::memcpy(&b, &f, 4);
        u32(b);
    }
    void f64(double d)
    {
        uint64_t b;
        std::memcpy(&b, &d, 8);
        u64(b);
    }
    void bytes(const void* p, size_t n)
    {
        const uint8_t* b = static_cast<const uint8_t*>(p);
        buf_.insert(buf_.end(), b, b + n);
    }
    void zeros(size_t n) { buf_.insert(buf_.end(), n, 0); }
    // A text in a fixed field of n bytes, zero-padded; the caller has checked that it
    // fits (at most n - 1 bytes when a terminator is needed).
    void fixedText(const std::string& s, size_t n)
    {
        size_t len = s.size() < n ? s.size() : n;
        bytes(s.data(), len);
        zeros(n - len);
    }
    // Overwrites 4 bytes at an earlier offset (sizes filled in afterwards).
    void patchU32(size_t off, uint32_t v)
    {
        for (int i = 0; i < 4; ++i)
            buf_[off + i] = static_cast<uint8_t>(v >> (8 * i));
    }

private:
    std::vector<uint8_t> buf_;
};
