// HUD packages: a user design shared as one zip file whose name ends in ".hud". Before it loads, a package is
// unpacked into a folder of its own below the user designs folder, ".unpacked/" + its file name + "/", and
// from then on it loads like a design folder. Only the files a design may hold are written, and no member
// name ever leaves that folder. A stamp file, "package.stamp", holds the last-write time of the package that
// was unpacked, so an unchanged package costs one small read: the settings resolve the chosen design every
// second and rely on that.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

// The most members one package writes, and the most bytes, counted by the sizes its zip directory gives.
inline constexpr size_t   kHudPackageMaxMembers = 512;
inline constexpr uint64_t kHudPackageMaxBytes   = 67108864;

// What the check of one member decided: the path to write it to, relative to the unpacked folder ("/"
// separated), or the reason it is left out.
struct PortHudMemberCheck {
    bool        accepted = false;
    std::string path;
    std::string reason;
};

// check_hud_package_member
// Whether a member of that name and content belongs to a design: "hud.json", "style.json", another top-level
// JSON document of at least 6 characters, "parts/" documents and "files/" pictures, videos and sounds, one
// folder level deep at most. "\" and "/" count alike; ".json" is compared without case.
PortHudMemberCheck check_hud_package_member(std::string_view name, const std::vector<uint8_t>& data);

// unpacked_package_folder
// The folder a package of that file name unpacks into, with its trailing separator.
std::string unpacked_package_folder(std::string_view package_name);

// unpack_hud_package
// Brings the package's unpacked folder up to date: true when it is (already, or after this call). Every
// problem is a warning appended to `warnings`; a file that is not a zip changes nothing on disk.
bool unpack_hud_package(const std::string& package_path, std::vector<std::string>& warnings);

// unpack_package_for_check
// Sets `folder` to the unpacked folder of the package's file name, then unpacks it, for the check tool.
bool unpack_package_for_check(const std::string& package_path, std::string& folder,
                              std::vector<std::string>& warnings);
