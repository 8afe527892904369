// Where this build's source folder, build folder, program and fixture tool are. The build sets them in one
// file (build_paths.cpp) instead of on every test file's command line, so that the test files compile to the
// same objects in every clone of the tree and the compiler cache serves them all.
#pragma once

namespace test_paths {
extern const char* const kSourceDir;
extern const char* const kBinaryDir;
extern const char* const kProgram;
extern const char* const kFixtureTool;
// The program with the presenter's start-guard test switches (tests/support/presenter_start_switches.cpp).
extern const char* const kSwitchedProgram;
}  // namespace test_paths

#define VANTRELL_SOURCE_DIR (::test_paths::kSourceDir)
#define VANTRELL_BINARY_DIR (::test_paths::kBinaryDir)
#define VANTRELL_PROGRAM (::test_paths::kProgram)
#define VANTRELL_FIXTURE_TOOL (::test_paths::kFixtureTool)
#define VANTRELL_SWITCHED_PROGRAM (::test_paths::kSwitchedProgram)
