# Every dependency is a Debian package that tools/install-deps installs.
set(THREADS_PREFER_PTHREAD_FLAG ON)
find_package(Threads REQUIRED)
find_package(PkgConfig REQUIRED)
find_package(GTest REQUIRED)
find_package(ZLIB REQUIRED)
if(VANTRELL_BENCH)
  find_package(benchmark REQUIRED)
  # The benchmarks' reference JSON reader and writer (header only).
  find_path(RAPIDJSON_INCLUDE_DIR rapidjson/document.h REQUIRED)
  # The video benchmark's reference conversion.
  pkg_check_modules(SWSCALE REQUIRED IMPORTED_TARGET libswscale)
endif()
pkg_check_modules(SDL2 REQUIRED IMPORTED_TARGET sdl2)
# The window tests ask the X server itself whether a window is mapped and drawn.
pkg_check_modules(X11 REQUIRED IMPORTED_TARGET x11)
pkg_check_modules(WEBP REQUIRED IMPORTED_TARGET libwebp)
# Video files: libvpx, dav1d, libwebm's parser, Opus, Vorbis, and libavcodec for H.264, H.265 and AAC.
pkg_check_modules(VIDEO REQUIRED IMPORTED_TARGET vpx dav1d opus vorbisfile ogg libavcodec libswresample libavutil)
# Sound files: FLAC, MP3 and Vorbis decoders (Opus comes with the video line above).
pkg_check_modules(SOUND REQUIRED IMPORTED_TARGET flac libmpg123 vorbisfile)
# The stream's H.264: OpenH264 in software, and NVENC's declarations and run-time loader (headers only; the
# driver's libraries are loaded when a stream starts, never linked).
pkg_check_modules(H264 REQUIRED IMPORTED_TARGET openh264 ffnvcodec)
find_path(WEBM_INCLUDE_DIR webm/webm_parser.h REQUIRED)
find_library(WEBM_LIBRARY NAMES webm REQUIRED)
pkg_check_modules(VULKAN REQUIRED IMPORTED_TARGET vulkan)
# The chat filter's regular expressions, each run under a match limit.
pkg_check_modules(PCRE2 REQUIRED IMPORTED_TARGET libpcre2-8)
# A stream seat's WebRTC peer: GStreamer's webrtcbin with its SDP, app source and RTP payloaders. Only the
# files that speak to GStreamer see its headers (named in CMakeLists.txt).
pkg_check_modules(GST REQUIRED gstreamer-1.0 gstreamer-app-1.0 gstreamer-sdp-1.0 gstreamer-webrtc-1.0)

find_path(STORMLIB_INCLUDE_DIR StormLib.h REQUIRED)
find_library(STORMLIB_LIBRARY NAMES storm REQUIRED)
find_path(STB_INCLUDE_DIR stb_image.h PATH_SUFFIXES stb REQUIRED)

add_library(vantrell_deps INTERFACE)
# Outside headers are the system's: their own warnings are not ours to fix.
target_include_directories(vantrell_deps SYSTEM INTERFACE ${STORMLIB_INCLUDE_DIR} ${STB_INCLUDE_DIR} ${WEBM_INCLUDE_DIR})
target_link_libraries(vantrell_deps INTERFACE ${STORMLIB_LIBRARY} ZLIB::ZLIB PkgConfig::WEBP PkgConfig::VIDEO PkgConfig::SOUND
  PkgConfig::H264 ${WEBM_LIBRARY} PkgConfig::PCRE2 ${GST_LINK_LIBRARIES})
