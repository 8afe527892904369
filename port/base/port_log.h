// Log channels: the named text logs of the modern layer, one file per channel in the data folder.
//
// A channel is a plain static record that its source file declares:
//
//     static const PortLogChannel kVideoLog = {"vantrell_video.log", kLogFresh, ""};
//     log_printf(kVideoLog, "opened %s", name);
//
// Every line goes to the channel's file with the channel's prefix before it, and also, headed by the
// channel's short name ("video: ..."), into the crash report's ring of recent lines, so that a report shows
// what happened just before a crash. An append channel opens, appends and closes its file for every line,
// so a line survives a crash of the next instant and several processes (the room server, its seats) may
// share one file. A fresh channel empties its file with the run's first line and keeps it open; records
// that name the same fresh file share that one open file. There are no levels or filters.
//
// Any thread may log: the lines of one file never interleave within a line. Nothing reports an error: a
// file that cannot be opened loses its lines (the ring still gets them).
#pragma once

#include <cstdarg>
#include <cstdint>
#include <cstdio>
#include <functional>
#include <map>
#include <mutex>
#include <string>
#include <string_view>

inline constexpr int32_t kLogFresh  = 0;  // any value but 1: emptied by the run's first line
inline constexpr int32_t kLogAppend = 1;  // appended across runs

struct PortLogChannel {
    const char* file;    // "vantrell_" + short name + ".log"
    int32_t     mode;    // kLogAppend, or fresh per run
    const char* prefix;  // before every line's text; "" for most channels
};

// The log files of one folder: the mutex and the open fresh-mode files shared by every channel.
class PortLogFiles {
public:
    // path_of turns a channel's file name into the path to write; an empty path writes nothing, and a fresh
    // channel is opened at its first line with a path.
    explicit PortLogFiles(std::function<std::string(std::string_view)> path_of);
    ~PortLogFiles();

    PortLogFiles(const PortLogFiles&)            = delete;
    PortLogFiles& operator=(const PortLogFiles&) = delete;

    void write_line(const PortLogChannel& channel, std::string_view text);
    // As log_printf, into these files.
    int printf(const PortLogChannel& channel, const char* format, ...) __attribute__((format(printf, 3, 4)));
    int vprintf(const PortLogChannel& channel, const char* format, va_list arguments)
        __attribute__((format(printf, 3, 0)));

private:
    std::function<std::string(std::string_view)> path_of_;
    std::mutex                                   mutex_;
    std::map<std::string, std::FILE*>            fresh_files_;  // by file name; null when its open failed
};

// The program's log files, in the data folder (or the tool folder of a check run).
PortLogFiles& program_log_files();

// log_printf
// Formats like printf and writes the result as one line. Ordinary lines are formatted on the stack; longer
// ones get a text of their exact length, so nothing is cut. Returns the text's length, or a negative number
// when formatting fails (then nothing is written).
int log_printf(const PortLogChannel& channel, const char* format, ...) __attribute__((format(printf, 2, 3)));
int log_vprintf(const PortLogChannel& channel, const char* format, va_list arguments)
    __attribute__((format(printf, 2, 0)));

// log_write_line
// Writes a finished text as one line of the channel.
void log_write_line(const PortLogChannel& channel, std::string_view text);

// log_put_line
// Writes the prefix, the text and a line feed, unless the text already ends with one (an empty text gets
// the line feed), as one write.
void log_put_line(std::FILE* stream, std::string_view prefix, std::string_view text);

// log_short_name
// The channel's file name without a leading "vantrell_", cut at the first point ("lan" for
// "vantrell_lan.log").
std::string_view log_short_name(const PortLogChannel& channel);

// log_ring_line
// The line the crash report's ring keeps: short name, ": ", prefix, text; at most 319 bytes.
std::string log_ring_line(const PortLogChannel& channel, std::string_view text);
