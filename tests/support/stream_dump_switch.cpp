// A test switch of the seat's stream, linked only into the program the tests start (vantrell-switched),
// never into the shipped one: VANTRELL_TEST_STREAM_DUMP=PATH starts the stream's encoder thread before main
// with a video sink that is always open and appends every access unit to PATH as it comes, so that a test
// sees the program's own pictures as H.264 without a browser's peer. The first picture is a key frame as
// every new encoder's is; the thread is stopped as the program exits.
#include <cstdio>
#include <cstdlib>

#include "port/seat/port_stream_picture.h"

namespace {

class FileSink final : public StreamVideoSink {
public:
    explicit FileSink(std::FILE* file) : file_(file) {}
    bool video_open() override { return true; }
    bool take_key_frame_wanted() override { return false; }
    bool push_video(const uint8_t* data, size_t size, int64_t) override {
        // Flushed at once: the test reads the file while the program runs, and may end it with a kill.
        return std::fwrite(data, 1, size, file_) == size && std::fflush(file_) == 0;
    }

private:
    std::FILE* file_;
};

[[maybe_unused]] const bool stream_dump_started = [] {
    const char* path = std::getenv("VANTRELL_TEST_STREAM_DUMP");
    if (path == nullptr || *path == '\0') {
        return false;
    }
    std::FILE* file = std::fopen(path, "wb");
    if (file == nullptr) {
        std::fprintf(stderr, "the stream dump %s could not be opened\n", path);
        return false;
    }
    static FileSink sink(file);
    stream_encoder_start(sink);
    std::atexit([] { stream_encoder_stop(); });
    return true;
}();

}  // namespace
