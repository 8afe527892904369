#include "port/base/port_log.h"

#include <cstring>
#include <utility>

#include "port/base/port_crash_events.h"
#include "port/base/port_start_hooks.h"

namespace {

// A ring slot holds 320 bytes with its terminator.
constexpr size_t kRingLineLimit = 319;

// Lines up to this size are formatted without an allocation.
constexpr size_t kStackLineSize = 2048;

std::string line_of(std::string_view prefix, std::string_view text) {
    std::string line;
    line.reserve(prefix.size() + text.size() + 1);
    line.append(prefix);
    line.append(text);
    if (text.empty() || text.back() != '\n') {
        line.push_back('\n');
    }
    return line;
}

}  // namespace

std::string_view log_short_name(const PortLogChannel& channel) {
    std::string_view name = channel.file ? channel.file : "";
    if (name.substr(0, 9) == "vantrell_") {
        name.remove_prefix(9);
    }
    size_t point = name.find('.');
    return point == std::string_view::npos ? name : name.substr(0, point);
}

std::string log_ring_line(const PortLogChannel& channel, std::string_view text) {
    std::string line(log_short_name(channel));
    line.append(": ");
    line.append(channel.prefix ? channel.prefix : "");
    line.append(text);
    if (line.size() > kRingLineLimit) {
        line.resize(kRingLineLimit);
    }
    return line;
}

void log_put_line(std::FILE* stream, std::string_view prefix, std::string_view text) {
    if (stream == nullptr) {
        return;
    }
    const std::string line = line_of(prefix, text);
    std::fwrite(line.data(), 1, line.size(), stream);
}

PortLogFiles::PortLogFiles(std::function<std::string(std::string_view)> path_of)
    : path_of_(std::move(path_of)) {}

PortLogFiles::~PortLogFiles() {
    for (auto& [name, file] : fresh_files_) {
        if (file) {
            std::fclose(file);
        }
    }
}

void PortLogFiles::write_line(const PortLogChannel& channel, std::string_view text) {
    if (channel.file == nullptr) {
        return;
    }
    log_line_written.raise({log_ring_line(channel, text).c_str()});

    const std::string_view prefix = channel.prefix ? channel.prefix : "";
    const std::string      path   = path_of_(channel.file);
    if (path.empty()) {
        return;  // no folder to write to yet: the line reached the ring only
    }
    std::lock_guard<std::mutex> guard(mutex_);
    if (channel.mode == kLogAppend) {
        std::FILE* file = std::fopen(path.c_str(), "ab");
        if (file == nullptr) {
            return;
        }
        // The whole line in one buffer, so it reaches the file in one write: other processes that append
        // to the same file never cut into it.
        const std::string line = line_of(prefix, text);
        std::setvbuf(file, nullptr, _IOFBF, line.size() + 1);
        std::fwrite(line.data(), 1, line.size(), file);
        std::fclose(file);
        return;
    }
    auto found = fresh_files_.find(channel.file);
    if (found == fresh_files_.end()) {
        // Entered also when the open fails: such a channel stays silent for the run and is not retried.
        std::FILE* opened = std::fopen(path.c_str(), "wb");
        found             = fresh_files_.emplace(channel.file, opened).first;
    }
    if (found->second) {
        log_put_line(found->second, prefix, text);
        std::fflush(found->second);
    }
}

PortLogFiles& program_log_files() {
    // Never destroyed: threads may log until the process ends, and the fresh files stay open until then.
    // A part run without the program's start (a test's, a benchmark's) has no data folder: its lines stay in
    // the ring rather than landing in whatever folder it runs from. A channel is opened once the folder is
    // set.
    static PortLogFiles* files = new PortLogFiles(
        [](std::string_view name) { return get_data_folder().empty() ? std::string() : data_path(name); });
    return *files;
}

void log_write_line(const PortLogChannel& channel, std::string_view text) {
    program_log_files().write_line(channel, text);
}

int PortLogFiles::vprintf(const PortLogChannel& channel, const char* format, va_list arguments) {
    if (format == nullptr) {
        return -1;
    }
    char    stack[kStackLineSize];
    va_list again;
    va_copy(again, arguments);
    int needed = std::vsnprintf(stack, sizeof stack, format, arguments);
    if (needed < 0) {
        va_end(again);
        return needed;
    }
    if (static_cast<size_t>(needed) < sizeof stack) {
        va_end(again);
        write_line(channel, std::string_view(stack, static_cast<size_t>(needed)));
        return needed;
    }
    std::string text(static_cast<size_t>(needed), '\0');
    int         written = std::vsnprintf(text.data(), text.size() + 1, format, again);
    va_end(again);
    if (written < 0) {
        return written;
    }
    text.resize(static_cast<size_t>(written) < text.size() ? static_cast<size_t>(written) : text.size());
    write_line(channel, text);
    return written;
}

int PortLogFiles::printf(const PortLogChannel& channel, const char* format, ...) {
    va_list arguments;
    va_start(arguments, format);
    int result = vprintf(channel, format, arguments);
    va_end(arguments);
    return result;
}

int log_vprintf(const PortLogChannel& channel, const char* format, va_list arguments) {
    return program_log_files().vprintf(channel, format, arguments);
}

int log_printf(const PortLogChannel& channel, const char* format, ...) {
    va_list arguments;
    va_start(arguments, format);
    int result = log_vprintf(channel, format, arguments);
    va_end(arguments);
    return result;
}
