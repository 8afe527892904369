include_guard(GLOBAL)
# Links take turns by the machine's memory: a sanitized test program's link holds near 2 GiB, and a build's
# every job linking at once had the system kill the linker on a 24 GiB machine. One link for each 6 GiB.
cmake_host_system_information(RESULT vantrell_memory_mib QUERY TOTAL_PHYSICAL_MEMORY)
math(EXPR vantrell_links "${vantrell_memory_mib} / 6144")
if(vantrell_links LESS 1)
  set(vantrell_links 1)
endif()
set_property(GLOBAL APPEND PROPERTY JOB_POOLS vantrell_link=${vantrell_links})
set(CMAKE_JOB_POOL_LINK vantrell_link)
