#include "port/hud/port_hud_package.h"

#include <cstring>

#include "platform/ascii.h"
#include "platform/files.h"
#include "port/data/port_zip.h"
#include "port/hud/port_hud_catalogue.h"
#include "port/hud/port_hud_files.h"

namespace {

constexpr const char* kNotOwnFolders = "it is not a file of the design's own folders";
constexpr const char* kNotMedia      = "it is not a PNG, a WebM or an Ogg";
constexpr const char* kWhatItHolds =
    "a package holds hud.json, a replay layout, style.json, parts/ and files/";

// The signatures of the three kinds of file a design's "files/" folder may hold.
bool is_design_media(const std::vector<uint8_t>& data) {
    static const uint8_t kPng[4]  = {0x89, 'P', 'N', 'G'};
    static const uint8_t kWebm[4] = {0x1A, 0x45, 0xDF, 0xA3};
    static const uint8_t kOgg[4]  = {'O', 'g', 'g', 'S'};
    if (data.size() < 4) {
        return false;
    }
    return std::memcmp(data.data(), kPng, 4) == 0 || std::memcmp(data.data(), kWebm, 4) == 0 ||
           std::memcmp(data.data(), kOgg, 4) == 0;
}

std::string file_name_of(std::string_view path) {
    const size_t last = path.find_last_of("/\\");
    return std::string(last == std::string_view::npos ? path : path.substr(last + 1));
}

std::string package_stamp(const std::string& package_path) {
    return std::to_string(plat::file_write_time(package_path).value_or(0));
}

PortHudMemberCheck refuse(const char* reason) {
    PortHudMemberCheck check;
    check.reason = reason;
    return check;
}

PortHudMemberCheck accept(std::string path) {
    PortHudMemberCheck check;
    check.accepted = true;
    check.path     = std::move(path);
    return check;
}

}  // namespace

PortHudMemberCheck check_hud_package_member(std::string_view name, const std::vector<uint8_t>& data) {
    std::string member(name);
    for (char& c : member) {
        if (c == '\\') {
            c = '/';
        }
    }
    const size_t           slash = member.find('/');
    const std::string_view rest =
        slash == std::string::npos ? std::string_view(member) : std::string_view(member).substr(slash + 1);
    if (rest.empty() || rest.front() == '.' || rest.find_first_of("/:") != std::string_view::npos) {
        return refuse(kNotOwnFolders);
    }
    if (member == "hud.json" || member == "style.json") {
        return accept(member);
    }
    if (slash == std::string::npos && member.size() >= 6 && plat::ascii_iends_with(member, ".json")) {
        return accept(member);
    }
    if (member.starts_with("parts/") && rest.size() >= 6 && plat::ascii_iends_with(rest, ".json")) {
        return accept(member);
    }
    if (member.starts_with("files/")) {
        return is_design_media(data) ? accept(member) : refuse(kNotMedia);
    }
    return refuse(kWhatItHolds);
}

std::string unpacked_package_folder(std::string_view package_name) {
    return user_hud_folder() + ".unpacked/" + std::string(package_name) + "/";
}

bool unpack_hud_package(const std::string& package_path, std::vector<std::string>& warnings) {
    const std::string name   = file_name_of(package_path);
    const std::string folder = unpacked_package_folder(name);
    const std::string stamp  = package_stamp(package_path);
    std::string       stored;
    if (read_hud_file(folder + "package.stamp", stored) && stored == stamp) {
        return true;
    }

    // The package's file name becomes a folder: one that could climb out of ".unpacked" is no package.
    std::vector<uint8_t>      bytes;
    std::vector<PortZipEntry> entries;
    const bool                read = !name.empty() && name != "." && plat::is_contained_name(name) &&
                      plat::file_exists(package_path) &&
                      plat::read_file(package_path, bytes, nullptr, kHudFileMaxBytes);
    const PortZip zip{bytes.data(), bytes.data() + bytes.size()};
    if (!read || !zip_read_directory(zip, entries)) {
        warnings.push_back("The package " + package_path + " is not a zip.");
        return false;
    }

    plat::create_directories(user_hud_folder() + ".unpacked");
    plat::create_directories(folder + "files");
    plat::create_directories(folder + "parts");
    // Every file of the earlier version goes, not only the first ones listed: a member the new version no
    // longer holds must not outlive it.
    for (const char* sub : {"", "files/", "parts/"}) {
        for (const plat::DirEntry& entry : plat::list_directory(folder + sub)) {
            if (!entry.is_directory) {
                plat::remove_file(folder + sub + entry.name);
            }
        }
    }

    size_t   written = 0;
    uint64_t total   = 0;
    for (const PortZipEntry& entry : entries) {
        if (entry.name.empty() || entry.name.back() == '/' || entry.name.back() == '\\') {
            continue;
        }
        if (written >= kHudPackageMaxMembers || total + entry.size > kHudPackageMaxBytes) {
            warnings.push_back("The package " + name +
                               " holds more than a design may; the rest is left out.");
            break;
        }
        std::vector<uint8_t> data;
        if (!zip_extract(zip, entry, data)) {
            warnings.push_back("The package " + name + ": " + entry.name + " does not unpack.");
            continue;
        }
        PortHudMemberCheck check = check_hud_package_member(entry.name, data);
        if (check.accepted && !plat::is_contained_name(check.path)) {
            check = refuse(kNotOwnFolders);
        }
        if (!check.accepted) {
            warnings.push_back("The package " + name + ": " + entry.name + " is left out: " + check.reason +
                               ".");
            continue;
        }
        if (!plat::write_file_atomic(folder + check.path, data.data(), data.size())) {
            warnings.push_back("The package " + name + ": " + entry.name + " does not write.");
        }
        ++written;
        total += entry.size;
    }
    plat::write_file_atomic(folder + "package.stamp", stamp);
    return true;
}

bool unpack_package_for_check(const std::string& package_path, std::string& folder,
                              std::vector<std::string>& warnings) {
    folder = unpacked_package_folder(file_name_of(package_path));
    return unpack_hud_package(package_path, warnings);
}
