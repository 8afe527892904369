// Our reader of a local CASC storage: the Vividset edition's install folder, read in place.
//
// An install folder has ".build.info" (which build is active), that build's configuration under
// "Data/config/", local indexes ("Data/data/*.idx", the newest of each of 16 buckets) that place each
// encoded key in a data file ("data.NNN"), and in those data files the BLTE-encoded contents. The encoding
// table turns a content key into an encoded key; the install manifest gives files their tags; the root
// gives files their names. Every size read from the storage is checked against the bytes present before it
// is used, so a cut or lying storage gives an error text, never an overrun or an endless loop.
//
// Not thread-safe: the storage service holds its own lock around every call.
#pragma once

#include <array>
#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace plat {
struct SysFile;
}

using CascKey = std::array<uint8_t, 16>;

// A tag of the install manifest: its name and its type (the value a tags query reports).
struct CascTag {
    std::string name;
    uint16_t    value = 0;
};

// A file the root names.
struct CascFoundFile {
    std::string name;      // as the root spells it, with "\" separators
    uint64_t    tag_mask;  // bit i: the file has tag i (first 64 tags)
    uint64_t    size;      // decoded size from the encoding table
};

class CascStore {
public:
    ~CascStore();
    CascStore(const CascStore&)            = delete;
    CascStore& operator=(const CascStore&) = delete;

    // Opens the storage of an install folder (the folder holding ".build.info").
    static std::unique_ptr<CascStore> open(const std::string& folder, std::string* error);

    const std::string&                folder() const { return folder_; }
    const std::vector<CascTag>&       tags() const { return tags_; }
    const std::vector<CascFoundFile>& files() const { return files_; }

    // The index of a named file in files(), matched without regard to ASCII case or the kind of slash.
    std::optional<size_t> find(std::string_view name) const;

    // Reads a whole file (decoded). The size is checked against limit before anything is allocated.
    bool read(size_t file, std::vector<uint8_t>& out, std::string* error, uint64_t limit = 0x3FFFFFFF);

    // Decodes BLTE data whose decoded size is expected_size (used for every stored file).
    static bool decode_blte(const uint8_t* data, size_t size, uint64_t expected_size,
                            std::vector<uint8_t>& out, std::string* error);

    // The root's form: one line per file, "name|content key in hex". Kept here alone so that another form
    // can be added beside it.
    static bool parse_root(std::string_view text, std::vector<std::pair<std::string, CascKey>>& out,
                           std::string* error);

private:
    CascStore() = default;

    struct Location {
        uint32_t archive = 0;
        uint32_t offset  = 0;
        uint32_t size    = 0;
    };
    struct Content {
        CascKey  ekey{};
        uint64_t size = 0;
    };

    bool           load_indexes(std::string* error);
    bool           read_encoded(const CascKey& ekey, uint64_t expected_size, std::vector<uint8_t>& out,
                                std::string* error);
    bool           read_by_content(const CascKey& ckey, std::vector<uint8_t>& out, std::string* error);
    bool           parse_encoding(const std::vector<uint8_t>& bytes, std::string* error);
    bool           parse_install(const std::vector<uint8_t>& bytes, std::string* error);
    plat::SysFile* data_file(uint32_t archive, std::string* error);

    std::string                                folder_;
    std::string                                data_folder_;
    std::map<std::array<uint8_t, 9>, Location> index_;
    std::map<CascKey, Content>                 encoding_;
    std::vector<CascTag>                       tags_;
    std::vector<CascFoundFile>                 files_;
    std::vector<CascKey>                       file_ckeys_;
    std::map<std::string, size_t>              by_name_;
    std::map<uint32_t, plat::SysFile*>         data_files_;
    std::vector<std::pair<CascKey, uint64_t>>  install_masks_;  // only while opening
};
