// The payloads of link frames and discovery answers: little-endian numbers and texts that end in a NUL.
// A reader that runs past the end sets its overflow mark and yields zeros and empty texts from then on, so
// a handler reads every field first and then decides whether a short payload is worth acting on.
#pragma once

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

class PortLanReader {
public:
    PortLanReader(const uint8_t* bytes, size_t size) : bytes_(bytes), size_(size) {}
    explicit PortLanReader(const std::vector<uint8_t>& bytes) : PortLanReader(bytes.data(), bytes.size()) {}

    uint8_t  u8() { return static_cast<uint8_t>(number(1)); }
    uint16_t u16() { return static_cast<uint16_t>(number(2)); }
    uint32_t u32() { return static_cast<uint32_t>(number(4)); }
    uint64_t u64() { return number(8); }
    // Bytes up to the NUL, which is taken too; a text without its NUL is an overflow.
    std::string text() {
        if (overflow_) {
            return {};
        }
        for (size_t i = at_; i < size_; ++i) {
            if (bytes_[i] == 0) {
                std::string out(reinterpret_cast<const char*>(bytes_ + at_), i - at_);
                at_ = i + 1;
                return out;
            }
        }
        overflow_ = true;
        return {};
    }
    std::vector<uint8_t> bytes(size_t n) {
        if (overflow_ || n > size_ - at_) {
            overflow_ = true;
            return {};
        }
        std::vector<uint8_t> out(bytes_ + at_, bytes_ + at_ + n);
        at_ += n;
        return out;
    }
    bool   overflow() const { return overflow_; }
    size_t left() const { return overflow_ ? 0 : size_ - at_; }

private:
    // A number cut short by the end keeps the bytes that are there and reads the missing ones as 0: short
    // frames that are acted on (a leave, a ping answer, a mode word) take the value their bytes give.
    uint64_t number(size_t n) {
        if (overflow_) {
            return 0;
        }
        const size_t there = std::min(n, size_ - at_);
        uint64_t     value = 0;
        for (size_t i = 0; i < there; ++i) {
            value |= uint64_t{bytes_[at_ + i]} << (8 * i);
        }
        at_ += there;
        overflow_ = there < n;
        return value;
    }

    const uint8_t* bytes_;
    size_t         size_;
    size_t         at_       = 0;
    bool           overflow_ = false;
};

class PortLanWriter {
public:
    PortLanWriter& u8(uint8_t v) { return number(v, 1); }
    PortLanWriter& u16(uint16_t v) { return number(v, 2); }
    PortLanWriter& u32(uint32_t v) { return number(v, 4); }
    PortLanWriter& u64(uint64_t v) { return number(v, 8); }
    PortLanWriter& text(std::string_view t) {
        bytes_.insert(bytes_.end(), t.begin(), t.end());
        bytes_.push_back(0);
        return *this;
    }
    PortLanWriter& bytes(const std::vector<uint8_t>& b) {
        bytes_.insert(bytes_.end(), b.begin(), b.end());
        return *this;
    }
    const std::vector<uint8_t>& data() const { return bytes_; }
    std::vector<uint8_t>        take() { return std::move(bytes_); }

private:
    PortLanWriter& number(uint64_t v, size_t n) {
        for (size_t i = 0; i < n; ++i) {
            bytes_.push_back(static_cast<uint8_t>(v >> (8 * i)));
        }
        return *this;
    }
    std::vector<uint8_t> bytes_;
};
