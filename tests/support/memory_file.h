// Streams in memory-backed temporary files for tests of the file-based readers and writers: a stream that
// closes itself, its whole contents, and a stream made from bytes.
#pragma once

#include <cstdint>
#include <cstdio>
#include <memory>
#include <vector>

namespace test_support {

struct FileCloser {
    void operator()(FILE* f) const { std::fclose(f); }
};
using File = std::unique_ptr<FILE, FileCloser>;

// Every byte of the stream, whatever its position; the stream is left at its start.
inline std::vector<uint8_t> file_bytes(FILE* f) {
    std::fflush(f);
    std::fseek(f, 0, SEEK_END);
    const long           end = std::ftell(f);
    std::vector<uint8_t> out(end > 0 ? static_cast<size_t>(end) : 0);
    std::rewind(f);
    if (!out.empty() && std::fread(out.data(), 1, out.size(), f) != out.size()) {
        out.clear();
    }
    std::rewind(f);
    return out;
}

// A temporary stream holding the bytes, at its start.
inline File file_with(const std::vector<uint8_t>& bytes) {
    File f(std::tmpfile());
    if (!bytes.empty()) {
        std::fwrite(bytes.data(), 1, bytes.size(), f.get());
    }
    std::rewind(f.get());
    return f;
}

}  // namespace test_support
