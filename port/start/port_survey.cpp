/*
 * Writes an index of a product's files as JSON text and holds a few small file and text helpers.
 * The application code set beforehand sits in one shared state object and is read when the index
 * is built, so it has to be set before write_survey_product_data runs. That function gathers the
 * whole text in memory and writes it once at the end. The signature checks and the tool launch do
 * no work and give false.
 */
#include "port/start/port_survey.h"

#include <algorithm>
#include <cstring>
#include <vector>

#include "engine/base/compress.h"
#include "platform/clock.h"
#include "platform/files.h"
#include "platform/folders.h"
#include "platform/process.h"
#include "port/base/port_json.h"
#include "port/base/port_log.h"

namespace {

// A path of this length or longer is refused: for the index the whole write fails, for a listed
// file only that entry is left out.
constexpr size_t kPathRoom = 4096;

const PortLogChannel kSurveyLog = {"vantrell_survey.log", kLogAppend, ""};

struct SurveyState {
    std::string application_code;
};

SurveyState& survey() {
    static SurveyState state;
    return state;
}

// Empty when there is no survey folder; callers have to test for that before joining names to it.
std::string product_folder() {
    const char* folder = survey_folder();
    if (folder == nullptr) {
        return {};
    }
    return plat::join_path(folder, survey_product_code());
}

}  // namespace

// The text is copied, so the caller's buffer may change afterwards; null resets the code to empty.
void set_survey_application_code(const char* code) {
    survey().application_code = code != nullptr ? code : "";
}

bool make_parent_folder(const char* path) {
    if (path == nullptr) {
        return false;
    }
    const std::string text = path;
    const size_t      cut  = text.find_last_of("/\\");
    if (cut == std::string::npos) {
        return false;
    }
    const std::string folder = plat::classic_to_native(text.substr(0, cut));
    if (folder.empty()) {
        // Nothing stands before the separator, as in "/a.txt": the root can only be looked for,
        // not made.
        return plat::directory_exists("/");
    }
    plat::create_directories(folder);
    // Existence decides the result, so a folder that was already there counts as success.
    return plat::directory_exists(folder);
}

// On failure *out is null, never left unset; on success the caller owns the stream and has to
// close it.
bool open_file_stream(FILE** out, const char* path, const char* mode) {
    if (out == nullptr) {
        return false;
    }
    *out = path != nullptr && mode != nullptr ? std::fopen(path, mode) : nullptr;
    return *out != nullptr;
}

// Files that cannot be read are left out without failing the call; the result tells whether the
// index itself was written.
bool write_survey_product_data(const char* name, const char* const* files, size_t count) {
    if (count == 0) {
        return true;
    }
    if (name == nullptr || files == nullptr) {
        return false;
    }
    const std::string product = product_folder();
    if (product.empty()) {
        return false;
    }
    const std::string index = plat::join_path(product, std::string(name) + ".index");
    if (index.size() >= kPathRoom) {
        return false;
    }
    // Every text goes through the JSON quoting, so that a standard reader reads the index whatever the
    // names hold (the path's separator comes out as an escaped backslash).
    std::string text = "{\n";
    text += "\t" + json_quote("product_code") + ": " + json_quote(survey_product_code()) + ",\n";
    text += "\t" + json_quote("application_code") + ": " + json_quote(survey().application_code) + ",\n";
    std::tm t{};
    if (process_start_time(&t)) {
        text += "\t" + json_quote("last_run_start") + ": " + json_quote(iso_time_text(t)) + ",\n";
    }
    // A time that cannot be had leaves its keys out. The end and the timestamp share one reading,
    // so they are equal.
    if (survey_utc_now(&t)) {
        const std::string now = json_quote(iso_time_text(t));
        text += "\t" + json_quote("last_run_end") + ": " + now + ",\n";
        text += "\t" + json_quote("timestamp") + ": " + now + ",\n";
    }
    text += "\t" + json_quote("files") + ": [\n";
    bool first = true;
    for (size_t i = 0; i < count; ++i) {
        const char* file = files[i];
        if (file == nullptr) {
            continue;
        }
        // One leading separator is dropped, so "\data\a.bin" is listed as "<name>\data\a.bin"
        // without a doubled backslash.
        if (*file == '\\' || *file == '/') {
            ++file;
        }
        std::vector<uint8_t> bytes;
        const std::string    path =
            plat::join_path(plat::join_path(product, name), plat::classic_to_native(file));
        if (path.size() >= kPathRoom || !plat::read_file(path, bytes)) {
            continue;
        }
        const uint32_t checksum = crc32_update(0, bytes.data(), bytes.size());
        if (bytes.empty() || checksum == 0) {
            continue;
        }
        // The comma goes before every entry but the first, so skipped files leave no stray comma
        // in the list.
        text += first ? "" : ",\n";
        first = false;
        text += "\t\t{\n";
        text += "\t\t\t" + json_quote("path") + ": " + json_quote(std::string(name) + "\\" + file) + ",\n";
        text += "\t\t\t" + json_quote("checksum") + ": " + std::to_string(checksum) + ",\n";
        text +=
            "\t\t\t" + json_quote("size") + ": " + std::to_string(static_cast<int64_t>(bytes.size())) + "\n";
        text += "\t\t}";
    }
    text += first ? "" : "\n";
    text += "\t]\n}\n";
    return plat::write_file_atomic(index, text);
}

bool verify_file_signature(const char* path) {
    if (path == nullptr || *path == 0) {
        return false;
    }
    log_printf(kSurveyLog, "no code-signature check on this system: %s is not trusted", path);
    return false;
}

// The organisation is emptied first, so the caller finds a valid empty text there despite the
// refusal.
bool verify_code_signer(const char* path, char* organisation, size_t room) {
    if (organisation != nullptr && room > 0) {
        *organisation = 0;
    }
    (void)path;
    return false;
}

bool launch_survey_tool() {
    log_printf(kSurveyLog, "the survey tool is not available on this system");
    return false;
}

void copy_printable(char* destination, const char* source, size_t n) {
    if (destination == nullptr || n == 0) {
        return;
    }
    size_t copied = 0;
    // Only kept bytes count towards n: "A\tBC" with n of 2 gives "AB". The cast keeps bytes from
    // 128 up where char is signed. A null source gives an empty text.
    for (const char* p = source; p != nullptr && *p != 0 && copied < n; ++p) {
        if (static_cast<uint8_t>(*p) >= 32) {
            destination[copied++] = *p;
        }
    }
    destination[copied] = 0;
}
