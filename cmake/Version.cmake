# The source revision and branch the program is built from, for the build facts of logs and reports. Read at
# configure time; "unknown" outside a git checkout.
find_package(Git QUIET)
set(VANTRELL_REVISION "unknown")
set(VANTRELL_BRANCH "unknown")
if(GIT_FOUND)
  execute_process(COMMAND ${GIT_EXECUTABLE} rev-parse --short=12 HEAD WORKING_DIRECTORY ${PROJECT_SOURCE_DIR}
    OUTPUT_VARIABLE rev OUTPUT_STRIP_TRAILING_WHITESPACE ERROR_QUIET RESULT_VARIABLE rev_result)
  execute_process(COMMAND ${GIT_EXECUTABLE} rev-parse --abbrev-ref HEAD WORKING_DIRECTORY ${PROJECT_SOURCE_DIR}
    OUTPUT_VARIABLE branch OUTPUT_STRIP_TRAILING_WHITESPACE ERROR_QUIET RESULT_VARIABLE branch_result)
  if(rev_result EQUAL 0 AND rev)
    set(VANTRELL_REVISION "${rev}")
  endif()
  if(branch_result EQUAL 0 AND branch)
    set(VANTRELL_BRANCH "${branch}")
  endif()
endif()
set_source_files_properties(${PROJECT_SOURCE_DIR}/port/start/port_system_facts.cpp PROPERTIES COMPILE_DEFINITIONS
  "VANTRELL_REVISION=\"${VANTRELL_REVISION}\";VANTRELL_BRANCH=\"${VANTRELL_BRANCH}\"")
# The release notes' build line names the revision by its first seven digits.
string(SUBSTRING "${VANTRELL_REVISION}" 0 7 VANTRELL_SHORT_REVISION)
set_source_files_properties(${PROJECT_SOURCE_DIR}/port/front/port_notes.cpp PROPERTIES COMPILE_DEFINITIONS
  "VANTRELL_SHORT_REVISION=\"${VANTRELL_SHORT_REVISION}\"")
