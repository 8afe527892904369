// The program's release and build numbers, shown in logs, reports and error-log names.
#pragma once

#include <cstdint>
#include <string>

inline constexpr const char* kReleaseName        = "0.7.3-beta";
inline constexpr int         kBuildNumber        = 1028;
inline constexpr const char* kArchitecture       = "x64";
inline constexpr int         kSimulationRevision = 24;
// The version text rooms and copies compare whole.
inline constexpr const char* kProgramVersionText = "Vantrell-v0.7.3-beta";

// The product version in four numbers (major, minor, build, revision), as error-log names and headers use it.
struct ProgramVersion {
    uint16_t major;
    uint16_t minor;
    uint16_t build;
    uint16_t revision;
};
inline constexpr ProgramVersion kProgramVersion = {0, 7, 3, kBuildNumber};

// A version for people: "Vantrell-v0.7.3-beta" reads "Vantrell 0.7.3-beta"; any other text is unchanged.
inline std::string version_for_people(const std::string& version) {
    constexpr const char kStart[] = "Vantrell-v";
    if (version.compare(0, sizeof kStart - 1, kStart) == 0) {
        return "Vantrell " + version.substr(sizeof kStart - 1);
    }
    return version;
}
