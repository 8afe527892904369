#include "port/front/port_chat_filter.h"

#define PCRE2_CODE_UNIT_WIDTH 8
#include <pcre2.h>

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <set>
#include <system_error>
#include <thread>

#include "port/base/port_front_log.h"
#include "port/base/port_json.h"
#include "port/data/port_casc.h"
#include "port/front/port_fonts.h"

namespace {

constexpr const char* kListFile = "rez\\badnames.json";

// The entry kind and the locale prefix the list is read for.
constexpr std::string_view kProfanity = "profanity";
constexpr std::string_view kEnglish   = "en";

// ECMAScript's reading of the syntax where PCRE2's differs: \u hexadecimal escapes, a back reference to a
// group that has not taken part matching the empty text, and "$" only at the very end. Names and texts are
// UTF-8, so letter case folds beyond ASCII as the duplicate check folds it; a chat text that is not valid
// UTF-8 (an old client's code page) is still searched, its stray bytes matching nothing.
constexpr uint32_t kCompileOptions = PCRE2_CASELESS | PCRE2_ALT_BSUX | PCRE2_MATCH_UNSET_BACKREF |
                                     PCRE2_DOLLAR_ENDONLY | PCRE2_UTF | PCRE2_MATCH_INVALID_UTF;

std::atomic<uint8_t> enabled{1};
std::atomic<uint8_t> loaded{0};
bool                 started = false;
// Written by the loader before it sets `loaded`; read only after `loaded` was seen set. Lives for the run.
ChatPatterns* published = nullptr;

}  // namespace

struct ChatPatterns::Pattern {
    pcre2_code*          code    = nullptr;
    pcre2_match_context* context = nullptr;
    // The first text that ran past the limit is logged; later ones are not.
    mutable std::atomic<bool> limit_logged{false};
    size_t                    index = 0;

    ~Pattern() {
        pcre2_match_context_free(context);
        pcre2_code_free(code);
    }
};

ChatPatterns::ChatPatterns()  = default;
ChatPatterns::~ChatPatterns() = default;

bool ChatPatterns::load(std::string_view document, std::string* error) {
    patterns_.clear();
    const auto fail = [&](std::string reason) {
        patterns_.clear();
        if (error != nullptr) {
            *error = std::move(reason);
        }
        return false;
    };
    if (document.size() > kBadnamesMostBytes) {
        return fail("the list has " + std::to_string(document.size()) + " bytes, more than " +
                    std::to_string(kBadnamesMostBytes));
    }
    // A byte order mark is taken off the start only; one anywhere else is text the parser judges.
    if (document.size() > 2 && document.substr(0, 3) == "\xEF\xBB\xBF") {
        document.remove_prefix(3);
    }
    PortJson    root;
    std::string parse_error;
    if (!json_parse(document, root, &parse_error)) {
        return fail("the list does not parse: " + parse_error);
    }
    if (root.kind != kJsonArray) {
        return fail("the list is not an array");
    }
    if (root.elements.size() > kBadnamesMostEntries) {
        return fail("the list has " + std::to_string(root.elements.size()) + " entries, more than " +
                    std::to_string(kBadnamesMostEntries));
    }
    // Names that differ only in letter case are one pattern.
    std::set<std::string> kept;
    for (const PortJson& entry : root.elements) {
        const std::string name   = json_string_or(json_member(entry, "Name"), "");
        const std::string kind   = json_string_or(json_member(entry, "NameType"), "");
        const std::string locale = json_string_or(json_member(entry, "Locale"), "");
        const bool        gone   = json_member(entry, "UserDeleted").kind == kJsonString;
        if (kind != kProfanity || locale.size() < 2 || locale.compare(0, 2, kEnglish) != 0 || gone ||
            name.empty()) {
            continue;
        }
        if (!kept.insert(utf8_upper(name)).second) {
            continue;
        }
        int         code_error = 0;
        PCRE2_SIZE  at         = 0;
        pcre2_code* code       = pcre2_compile(reinterpret_cast<PCRE2_SPTR>(name.data()), name.size(),
                                               kCompileOptions, &code_error, &at, nullptr);
        if (code == nullptr) {
            continue;
        }
        auto pattern     = std::make_unique<Pattern>();
        pattern->code    = code;
        pattern->index   = patterns_.size();
        pattern->context = pcre2_match_context_create(nullptr);
        if (pattern->context == nullptr) {
            return fail("out of memory compiling the list");
        }
        pcre2_set_match_limit(pattern->context, kChatFilterMatchLimit);
        pcre2_set_depth_limit(pattern->context, kChatFilterMatchLimit);
        // Compiled to machine code where the library can; the interpreter serves where it cannot, under the
        // same limit.
        pcre2_jit_compile(code, PCRE2_JIT_COMPLETE);
        patterns_.push_back(std::move(pattern));
    }
    return true;
}

size_t ChatPatterns::pattern_count() const {
    return patterns_.size();
}

std::string ChatPatterns::mask_uncached(std::string_view text) const {
    std::string       result(text);
    const auto*       subject = reinterpret_cast<PCRE2_SPTR>(text.data());
    const PCRE2_SIZE  length  = text.size();
    pcre2_match_data* data    = pcre2_match_data_create(1, nullptr);
    if (data == nullptr) {
        return result;
    }
    std::vector<std::pair<size_t, size_t>> spans;
    for (const auto& pattern : patterns_) {
        spans.clear();
        PCRE2_SIZE start    = 0;
        uint32_t   options  = 0;
        bool       ran_past = false;
        while (start <= length) {
            const int rc =
                pcre2_match(pattern->code, subject, length, start, options, data, pattern->context);
            if (rc == PCRE2_ERROR_NOMATCH) {
                if (options == 0) {
                    break;
                }
                // After an empty match nothing non-empty begins there: the search goes on one character
                // later.
                options = 0;
                ++start;
                while (start < length && (subject[start] & 0xC0) == 0x80) {
                    ++start;
                }
                continue;
            }
            if (rc < 0) {
                ran_past = rc == PCRE2_ERROR_MATCHLIMIT || rc == PCRE2_ERROR_DEPTHLIMIT ||
                           rc == PCRE2_ERROR_JIT_STACKLIMIT || rc == PCRE2_ERROR_HEAPLIMIT;
                spans.clear();
                break;
            }
            const PCRE2_SIZE* at    = pcre2_get_ovector_pointer(data);
            const PCRE2_SIZE  begin = at[0];
            const PCRE2_SIZE  end   = at[1];
            if (end > begin) {
                spans.emplace_back(begin, end);
            }
            start = end;
            // An empty match: the next search at the same place must match something and begin there.
            options = end == begin ? PCRE2_NOTEMPTY_ATSTART | PCRE2_ANCHORED : 0;
        }
        if (ran_past) {
            if (!pattern->limit_logged.exchange(true)) {
                front_log(
                    "chat filter: pattern %zu ran past its match limit on a text of %zu bytes; it counts "
                    "as no match there",
                    pattern->index + 1, text.size());
            }
            continue;
        }
        for (const auto& [begin, end] : spans) {
            std::memset(result.data() + begin, '*', end - begin);
        }
    }
    pcre2_match_data_free(data);
    return result;
}

namespace {

// The shown text: the original when nothing was masked, else the masked bytes in the caller's buffer.
const char* shown_text(const char* text, std::string_view original, std::string_view result, char* buffer,
                       size_t size) {
    if (result == original) {
        return text;
    }
    const size_t n = std::min(result.size(), size - 1);
    std::memcpy(buffer, result.data(), n);
    buffer[n] = '\0';
    return buffer;
}

}  // namespace

const char* ChatPatterns::filter(const char* text, char* buffer, size_t size) {
    const std::string_view original(text);
    {
        std::lock_guard<std::mutex> hold(cache_lock_);
        const auto                  hit = cache_.find(original);
        if (hit != cache_.end()) {
            return shown_text(text, original, hit->second, buffer, size);
        }
    }
    std::string                 result = mask_uncached(original);
    std::lock_guard<std::mutex> hold(cache_lock_);
    if (cache_.size() >= kChatFilterCacheMost) {
        cache_.clear();
    }
    cache_.insert_or_assign(std::string(original), result);
    return shown_text(text, original, result, buffer, size);
}

std::string ChatPatterns::mask(std::string_view text) {
    const std::string copy(text);
    std::string       buffer(text.size() + 1, '\0');
    return filter(copy.c_str(), buffer.data(), buffer.size());
}

size_t ChatPatterns::cached_count() const {
    std::lock_guard<std::mutex> hold(cache_lock_);
    return cache_.size();
}

bool start_badnames_loader(bool on) {
    const bool before = enabled.exchange(on ? 1 : 0) != 0;
    if (!on || started || !casc_available()) {
        return before;
    }
    try {
        std::thread(&load_badnames).detach();
        started = true;
    } catch (const std::system_error& e) {
        // Without the thread the filter stays unloaded; a later call tries again.
        front_log("chat filter: the loader thread did not start (%s)", e.what());
    }
    return before;
}

void load_badnames() {
    uint64_t size   = 0;
    void*    buffer = casc_load_file(kListFile, &size);
    if (buffer == nullptr) {
        return;
    }
    const std::string document(static_cast<const char*>(buffer), static_cast<size_t>(size));
    casc_free(buffer);
    auto        patterns = std::make_unique<ChatPatterns>();
    std::string error;
    if (!patterns->load(document, &error)) {
        front_log("chat filter: %s not loaded, %s", kListFile, error.c_str());
        return;
    }
    published = patterns.release();
    loaded.store(1, std::memory_order_release);
}

const char* filter_profanity(const char* text, char* buffer, size_t size) {
    if (text == nullptr || size == 0 || *text == '\0' || enabled.load() == 0 || !badnames_loaded()) {
        return text;
    }
    return published->filter(text, buffer, size);
}

bool badnames_loader_started() {
    return started;
}

bool badnames_loaded() {
    return loaded.load(std::memory_order_acquire) != 0;
}

ChatPatterns* chat_patterns() {
    return badnames_loaded() ? published : nullptr;
}
