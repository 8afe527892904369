// The README against the program: every command its code blocks show must still work as written, so that
// the page a newcomer reads first cannot drift from the program and the scripts beside it.
#include <gtest/gtest.h>

#include <cstdio>
#include <regex>
#include <sstream>
#include <string>
#include <vector>

#include "platform/files.h"
#include "tests/support/build_paths.h"
#include "tests/support/text_file.h"

namespace {

using test_support::read_text;

std::string program_output(const std::string& args) {
    std::string       out;
    const std::string line = std::string("'") + VANTRELL_PROGRAM + "' " + args + " 2>/dev/null";
    if (FILE* p = ::popen(line.c_str(), "r")) {
        char buffer[512];
        while (std::fgets(buffer, sizeof buffer, p) != nullptr) {
            out += buffer;
        }
        ::pclose(p);
    }
    return out;
}

// The lines of the page's code blocks: indented by four blanks after a blank line, or fenced.
std::vector<std::string> code_lines(const std::string& page) {
    std::vector<std::string> out;
    std::istringstream       in(page);
    std::string              line;
    bool                     fenced   = false;
    bool                     indented = false;
    bool                     blank    = true;
    while (std::getline(in, line)) {
        if (line.rfind("```", 0) == 0) {
            fenced = !fenced;
            continue;
        }
        if (fenced) {
            out.push_back(line);
        } else if (line.rfind("    ", 0) == 0 && (blank || indented)) {
            indented = true;
            out.push_back(line.substr(4));
        } else {
            indented = false;
        }
        blank = line.find_first_not_of(' ') == std::string::npos;
    }
    return out;
}

// The options of a command line that runs the program itself (not the fixture tool or the benchmarks).
std::vector<std::string> program_options(const std::string& line) {
    static const std::regex  program(R"((^|[\s/])vantrell(\s|$))");
    static const std::regex  option(R"(\s(--?[A-Za-z?][A-Za-z0-9-]*))");
    std::vector<std::string> out;
    if (!std::regex_search(line, program)) {
        return out;
    }
    for (std::sregex_iterator at(line.begin(), line.end(), option), end; at != end; ++at) {
        out.push_back((*at)[1]);
    }
    return out;
}

TEST(Readme, ItsCommandsUseOptionsTheProgramTakesAndScriptsThatExist) {
    const std::string page = read_text(std::string(VANTRELL_SOURCE_DIR) + "/README.md");
    ASSERT_FALSE(page.empty());
    EXPECT_LT(page.size(), 9000u) << "the README is for a person: its details belong in docs/";
    const std::string help = program_output("--help");
    ASSERT_NE(help.find("Usage: vantrell"), std::string::npos) << help;

    const std::vector<std::string> lines = code_lines(page);
    ASSERT_GE(lines.size(), 4u);
    static const std::regex script(R"((^|\s)(\./)?(tools/[A-Za-z0-9_./-]+))");
    size_t                  options = 0;
    size_t                  scripts = 0;
    for (const std::string& line : lines) {
        for (const std::string& name : program_options(line)) {
            ++options;
            EXPECT_NE(help.find("  " + name + " "), std::string::npos) << name << " in: " << line;
        }
        for (std::sregex_iterator at(line.begin(), line.end(), script), end; at != end; ++at) {
            ++scripts;
            const std::string path = std::string(VANTRELL_SOURCE_DIR) + "/" + (*at)[3].str();
            EXPECT_TRUE(plat::file_exists(path)) << path << " in: " << line;
        }
    }
    // The blocks show the program started by hand and the two commands.
    EXPECT_GE(options, 4u);
    EXPECT_GE(scripts, 2u);
    // The options table's options are the program's too.
    static const std::regex row_option(R"(`(--[a-z][a-z-]*))");
    const size_t            table = page.find("## The options that matter");
    ASSERT_NE(table, std::string::npos);
    const std::string section = page.substr(table, page.find("\n## ", table + 1) - table);
    for (std::sregex_iterator at(section.begin(), section.end(), row_option), end; at != end; ++at) {
        EXPECT_NE(help.find("  " + (*at)[1].str()), std::string::npos) << (*at)[1];
    }
}

TEST(Readme, ItsListOfWhatIsNotBuiltNamesSubsystemsOneALine) {
    const std::string page  = read_text(std::string(VANTRELL_SOURCE_DIR) + "/README.md");
    const size_t      start = page.find("\n## Not built yet\n");
    ASSERT_NE(start, std::string::npos);
    std::istringstream      in(page.substr(start + 18));
    std::string             line;
    static const std::regex item(R"(- (\d+)\. [^:]+: \S.*)");
    std::vector<int>        numbers;
    while (std::getline(in, line) && line.rfind("## ", 0) != 0) {
        if (line.rfind("- ", 0) != 0) {
            continue;
        }
        std::smatch m;
        ASSERT_TRUE(std::regex_match(line, m, item)) << line;
        const int n = std::stoi(m[1]);
        EXPECT_TRUE(n >= 1 && n <= 31) << line;
        // In the subsystems' order, each once.
        EXPECT_TRUE(numbers.empty() || n > numbers.back()) << line;
        numbers.push_back(n);
    }
    EXPECT_FALSE(numbers.empty());
}

}  // namespace
