# Compiler settings shared by every target.
find_program(CCACHE_PROGRAM ccache)
if(CCACHE_PROGRAM)
  set(CMAKE_C_COMPILER_LAUNCHER ${CCACHE_PROGRAM})
  set(CMAKE_CXX_COMPILER_LAUNCHER ${CCACHE_PROGRAM})
endif()

add_compile_options(-Wall -Wextra -fno-strict-aliasing)
# The engine reads classic records through byte offsets; keep the compiler from assuming otherwise.
if(CMAKE_CXX_COMPILER_ID MATCHES "Clang")
  # The engine names whole tables of classic codes, some not read yet; gcc's -Wall leaves such constants
  # alone and clang's is brought level with it.
  add_compile_options(-Wno-unused-const-variable)
endif()

# The test command builds with every warning an error, so that none slips in; a person's own build leaves it
# off, so that a newer compiler's new warning never stops it.
option(VANTRELL_WERROR "Treat every warning as an error" OFF)
if(VANTRELL_WERROR)
  add_compile_options(-Werror)
endif()

if(VANTRELL_SANITIZE AND VANTRELL_TSAN)
  message(FATAL_ERROR "VANTRELL_SANITIZE and VANTRELL_TSAN cannot be combined")
endif()
if(VANTRELL_SANITIZE)
  add_compile_options(-fsanitize=address,undefined -fno-omit-frame-pointer -fno-sanitize-recover=undefined)
  add_link_options(-fsanitize=address,undefined)
endif()
if(VANTRELL_TSAN)
  add_compile_options(-fsanitize=thread -fno-omit-frame-pointer)
  add_link_options(-fsanitize=thread)
endif()
