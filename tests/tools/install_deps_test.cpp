// tools/install-deps, which every build command runs first: one question to dpkg for all packages, and apt is
// asked for exactly the ones dpkg does not report installed. Stand-ins for dpkg-query, apt-get and sudo
// on the PATH record what they are asked.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include "tests/support/build_paths.h"
#include "tests/support/temp_folder.h"

namespace {

namespace fs = std::filesystem;

std::string read_file(const fs::path& path) {
    std::ifstream      in(path, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

void write_script(const fs::path& path, const std::string& body) {
    std::ofstream(path, std::ios::binary) << "#!/usr/bin/env bash\n" << body;
    ::chmod(path.c_str(), 0755);
}

class InstallDeps : public ::testing::Test {
protected:
    // dpkg-query answers for every package asked, all installed but those in `missing` (one per line
    // as the real one writes with the format given); it is told apart from the others by its log.
    void run(const std::string& missing) {
        fs::path bin = fs::path(folder_.path()) / "bin";
        fs::create_directories(bin);
        log_ = fs::path(folder_.path()) / "log";
        write_script(bin / "dpkg-query", "echo \"dpkg-query $*\" >> '" + log_.string() +
                                             "'\nshift 2\nfor p in \"$@\"; do\n  case \" " + missing +
                                             " \" in *\" $p \"*) echo \"$p=unknown ok not-installed\";; "
                                             "*) echo \"$p=install ok installed\";; esac\ndone\n");
        write_script(bin / "apt-get", "echo \"apt-get $*\" >> '" + log_.string() + "'\n");
        write_script(bin / "sudo", "exec \"$@\"\n");
        std::string command = "PATH='" + bin.string() + ":/usr/bin:/bin' '" + VANTRELL_SOURCE_DIR +
                              "/tools/install-deps' > /dev/null 2>&1";
        ASSERT_EQ(std::system(command.c_str()), 0);
    }

    int calls_of(const std::string& tool) {
        std::istringstream lines(read_file(log_));
        int                calls = 0;
        for (std::string line; std::getline(lines, line);) {
            calls += line.rfind(tool + " ", 0) == 0;
        }
        return calls;
    }

    test_support::TempFolder folder_;
    fs::path                 log_;
};

TEST_F(InstallDeps, AsksDpkgOnceAndAptOnlyForWhatIsMissing) {
    run("");
    EXPECT_EQ(calls_of("dpkg-query"), 1) << read_file(log_);
    EXPECT_EQ(calls_of("apt-get"), 0) << read_file(log_);

    fs::remove(log_);
    // A missing package whose name ends another's (zip, unzip) must not be taken for it, nor it for the
    // other.
    run("zip cmake");
    EXPECT_EQ(calls_of("dpkg-query"), 1) << read_file(log_);
    std::string log = read_file(log_);
    ASSERT_NE(log.find("apt-get install"), std::string::npos) << log;
    std::string install = log.substr(log.find("apt-get install"));
    install             = install.substr(0, install.find('\n'));
    EXPECT_NE(install.find(" zip"), std::string::npos) << install;
    EXPECT_NE(install.find(" cmake"), std::string::npos) << install;
    EXPECT_EQ(install.find("unzip"), std::string::npos) << install;
    EXPECT_EQ(install.find("ninja-build"), std::string::npos) << install;
}

}  // namespace
