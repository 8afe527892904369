// A log that writes each file name once per run: the file layer's and the storage's lookups go here when
// VANTRELL_FILE_LOG asks for them, so that a person can see which files a run really read.
#pragma once

#include <cstdio>
#include <mutex>
#include <set>
#include <string>

namespace data_log {

// True when VANTRELL_FILE_LOG turns the file logs on: set, not empty, and not starting with "0".
bool file_log_wanted();

class NameLog {
public:
    NameLog() = default;
    ~NameLog();
    NameLog(const NameLog&)            = delete;
    NameLog& operator=(const NameLog&) = delete;

    // Opens the file for appending; false (and the log stays off) when it cannot be opened.
    bool open(const std::string& path);
    bool is_open() const { return file_ != nullptr; }

    // Writes the line when the key was not written before in this run; the file is flushed at once.
    void write_once(const std::string& key, const std::string& line);

private:
    std::mutex            mutex_;
    FILE*                 file_ = nullptr;
    std::set<std::string> written_;
};

}  // namespace data_log
