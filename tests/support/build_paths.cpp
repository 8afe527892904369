/*
 * Turns the build's path macros into constants that other files link to.
 */
#include "tests/support/build_paths.h"

namespace test_paths {
// Without the header's extern declarations these consts would have internal linkage.
const char* const kSourceDir = VANTRELL_BUILD_SOURCE_DIR;
const char* const kBinaryDir = VANTRELL_BUILD_BINARY_DIR;
const char* const kProgram = VANTRELL_BUILD_PROGRAM;
const char* const kFixtureTool = VANTRELL_BUILD_FIXTURE_TOOL;
const char* const kSwitchedProgram = VANTRELL_BUILD_SWITCHED_PROGRAM;
}  // namespace test_paths
