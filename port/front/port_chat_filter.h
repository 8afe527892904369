// The chat filter: chat texts that players send are shown with the words of the Vividset edition's list
// ("rez\badnames.json") masked by asterisks, byte for byte, so a masked text keeps its length.
//
// Each suitable entry of the list is a regular expression in the ECMAScript syntax, matched without regard
// to letter case. PCRE2 runs them, each with a match limit: a line from another player is outside input,
// and a backtracking matcher without a bound holds the main thread for minutes on an ordinary pattern such
// as "(a|aa)*c" against a long run of one letter. A pattern that runs past its limit counts as no match for
// that text, and the first such text of each pattern is logged once.
//
// The list is loaded once, on a detached thread of its own, after the game data is available; until then,
// and while the switch is off, texts pass unchanged. The loader builds the list alone and publishes it by
// the loaded flag (a release store; callers load it with acquire), never writing it again: nothing else it
// touches is shared. Results are cached by exact text (at most 256, emptied whole), under the filter's only
// mutex; matching itself runs outside the lock.
#pragma once

#include <atomic>
#include <cstddef>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>
#include <vector>

// The list file is outside input: past these it is refused whole, with one log line, and nothing loads.
inline constexpr size_t kBadnamesMostBytes   = size_t(8) << 20;
inline constexpr size_t kBadnamesMostEntries = 20000;
// Texts the result cache holds before it starts over.
inline constexpr size_t kChatFilterCacheMost = 256;
// The matcher's steps for one search of one pattern. An ordinary word list needs a few hundred at most on a
// chat line; 100,000 keeps a runaway pattern to a few milliseconds.
inline constexpr unsigned kChatFilterMatchLimit = 100000;

// ChatPatterns: the compiled list with its result cache. Built once by `load`, read-only afterwards apart
// from the cache, which its own mutex guards.
class ChatPatterns {
public:
    ChatPatterns();
    ~ChatPatterns();
    ChatPatterns(const ChatPatterns&)            = delete;
    ChatPatterns& operator=(const ChatPatterns&) = delete;

    // load
    // Reads the list document and compiles its suitable entries in order. False, with nothing kept and the
    // reason in `error`, when the document is too large, does not parse, is not an array or has too many
    // entries. An entry that does not compile is left out silently.
    bool load(std::string_view document, std::string* error);

    // The patterns kept, in the order of the file.
    size_t pattern_count() const;

    // filter
    // The text to show for a chat text: `text` itself when no pattern matched it, otherwise `buffer` with
    // the masked text cut at size - 1 bytes and terminated (size must be above 0). Every byte a pattern
    // matches becomes '*'. A text seen before is answered from the cache without allocating.
    const char* filter(const char* text, char* buffer, size_t size);

    // mask
    // As filter, for a text that holds no NUL: the masked copy.
    std::string mask(std::string_view text);

    // The texts the cache holds now.
    size_t cached_count() const;

private:
    struct Pattern;

    std::string mask_uncached(std::string_view text) const;

    std::vector<std::unique_ptr<Pattern>>           patterns_;
    mutable std::mutex                              cache_lock_;
    std::map<std::string, std::string, std::less<>> cache_;  // looked up by the text's bytes, no copy made
};

// start_badnames_loader
// Sets the switch and returns its previous value. Switched on for the first time while the Vividset storage
// is available, it starts the loader thread; with a classic install nothing starts, and a later call may
// try again. Main thread only.
bool start_badnames_loader(bool on);

// load_badnames
// The loader thread's body: reads and compiles the list, then sets the loaded flag. A missing or refused
// file leaves the filter unloaded for the run.
void load_badnames();

// filter_profanity
// The text to show: `text` itself when nothing was masked, the switch is off, the list is not loaded, the
// text is null or empty, or the buffer size is 0; otherwise `buffer`, holding the masked text cut at
// size - 1 bytes and terminated.
const char* filter_profanity(const char* text, char* buffer, size_t size);

// badnames_loader_started: true once a call has started the loader thread (main thread only).
bool badnames_loader_started();

// badnames_loaded: true once the loader has published the list.
bool badnames_loaded();

// chat_patterns: the published list, or null before it is loaded.
ChatPatterns* chat_patterns();
