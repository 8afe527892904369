#include "port/data/port_vqm.h"

#include <map>
#include <optional>

#include "platform/files.h"
#include "port/data/port_zip.h"

namespace {

// An entry name as an error shows it: the bytes of a name come from the map, so control characters (a line
// break would split the one line a caller prints) show as "?".
std::string shown_name(const std::string& name) {
    std::string shown = name;
    for (char& c : shown) {
        const auto byte = static_cast<unsigned char>(c);
        if (byte < 0x20 || byte == 0x7F) {
            c = '?';
        }
    }
    return shown;
}

// A cap in whole GiB or MiB, as the refusal names it.
std::string size_text(uint64_t bytes) {
    constexpr uint64_t kMiB = uint64_t{1} << 20;
    if (bytes >= 1024 * kMiB && bytes % (1024 * kMiB) == 0) {
        return std::to_string(bytes / (1024 * kMiB)) + " GiB";
    }
    return std::to_string(bytes / kMiB) + " MiB";
}

// The entries of one archive, each extracted at most once: layers and files that name the same entry share
// its bytes, and the bytes extracted for the map are counted against kVqmMaxExtractedSize.
class EntryReader {
public:
    EntryReader(const std::vector<uint8_t>& file, uint64_t max_extracted)
        : zip_{file.data(), file.data() + file.size()}, max_extracted_(max_extracted) {}

    bool read_directory() { return zip_read_directory(zip_, entries_); }

    // The bytes of the first entry named exactly `name`; null with `error` set when there is none, it does
    // not extract, or it would take the map past its cap.
    PortVqmBytes take(const std::string& name, std::string& error) {
        if (auto kept = taken_.find(name); kept != taken_.end()) {
            return kept->second;
        }
        const PortZipEntry* found = nullptr;
        for (const PortZipEntry& entry : entries_) {
            if (entry.name == name) {
                found = &entry;
                break;
            }
        }
        if (found == nullptr) {
            error = "no " + shown_name(name);
            return nullptr;
        }
        if (extracted_ + found->size > max_extracted_) {
            error = "the map's entries hold more than " + size_text(max_extracted_);
            return nullptr;
        }
        auto bytes = std::make_shared<std::vector<uint8_t>>();
        if (!zip_extract(zip_, *found, *bytes)) {
            error = "no " + shown_name(name);
            return nullptr;
        }
        extracted_ += bytes->size();
        taken_.emplace(name, bytes);
        return bytes;
    }

private:
    PortZip                             zip_;
    std::vector<PortZipEntry>           entries_;
    std::map<std::string, PortVqmBytes> taken_;
    uint64_t                            max_extracted_;
    uint64_t                            extracted_ = 0;
};

}  // namespace

bool open_vqm_bytes(const std::vector<uint8_t>& file, PortVqmMap& map, std::string& error,
                    uint64_t max_extracted) {
    EntryReader reader(file, max_extracted);
    if (!reader.read_directory()) {
        error = "not a zip";
        return false;
    }
    std::string  why;
    PortVqmBytes description = reader.take("map.json", why);
    if (description == nullptr) {
        // A map.json past the cap is still "no map.json" to its reader; the cap's text says more.
        error = why.rfind("no ", 0) == 0 ? "no map.json" : why;
        return false;
    }
    std::string            parse_error;
    const std::string_view text(reinterpret_cast<const char*>(description->data()), description->size());
    // The whole entry is the document: a NUL byte inside it is text after the value, not its end.
    if (!json_parse(text, map.json, &parse_error)) {
        error = "map.json: " + parse_error;
        return false;
    }

    const PortJson& layers = json_member(map.json, "layers");
    if (layers.kind != kJsonAbsent && layers.kind != kJsonNull && layers.kind != kJsonObject) {
        error = "layers is an object of layers";
        return false;
    }
    for (const PortJsonMember& layer : layers.members) {
        const std::string entry = json_string_or(json_member(layer.value, "file"), "");
        PortVqmBytes      bytes = reader.take(entry, error);
        if (bytes == nullptr) {
            return false;
        }
        map.layers.push_back({layer.name, std::move(bytes)});
    }

    const PortJson& files = json_member(map.json, "files");
    if (files.kind != kJsonAbsent && files.kind != kJsonNull && files.kind != kJsonArray) {
        error = "files is a list of names";
        return false;
    }
    for (const PortJson& element : files.elements) {
        const std::string name = json_string_or(element, "");
        // An empty name would read the folder entry "files/" itself.
        if (name.empty()) {
            error = "a file of files has no name";
            return false;
        }
        std::string entry = "files/" + name;
        for (char& c : entry) {
            if (c == '\\') {
                c = '/';
            }
        }
        PortVqmBytes bytes = reader.take(entry, error);
        if (bytes == nullptr) {
            return false;
        }
        map.files.push_back({name, std::move(bytes)});
    }
    return true;
}

bool open_vqm(const std::string& path, PortVqmMap& map, std::string& error) {
    // Only a regular file is a map: a pipe or a device in its place would hold the reader or never end.
    const std::optional<uint64_t> size = plat::file_size(path);
    if (!size) {
        error = "cannot open the file";
        return false;
    }
    // Refused before any room is made: the size is the file's own claim until it is read.
    if (*size > kVqmMaxFileSize) {
        error = "the file is too large";
        return false;
    }
    std::vector<uint8_t> file;
    std::string          why;
    if (!plat::read_file(path, file, &why, kVqmMaxFileSize)) {
        error = "cannot read the file";
        return false;
    }
    return open_vqm_bytes(file, map, error);
}
