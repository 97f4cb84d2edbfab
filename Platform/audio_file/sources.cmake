# Compressed audio files, written and played: the simulated file system and players, the Linux
# file system over FFmpeg's MPEG-4 muxer and AAC encoder, and the Linux players over FFmpeg's
# MPEG-4 demuxer and decoders and a PulseAudio stream (libavformat, libavcodec and libpulse stay
# private: no public header includes them).
find_package(PkgConfig REQUIRED)
pkg_check_modules(LIBAVFORMAT REQUIRED IMPORTED_TARGET libavformat libavcodec libavutil)

target_sources(lumaro_platform_sim PRIVATE
  ${CMAKE_CURRENT_LIST_DIR}/sim/SimAudioFileSystem.cpp
  ${CMAKE_CURRENT_LIST_DIR}/sim/SimAudioPlayers.cpp)
target_sources(lumaro_platform_linux PRIVATE
  ${CMAKE_CURRENT_LIST_DIR}/linux/FfmpegAudioFileSystem.cpp
  ${CMAKE_CURRENT_LIST_DIR}/linux/FfmpegAudioPlayers.cpp)
target_link_libraries(lumaro_platform_linux PRIVATE PkgConfig::LIBAVFORMAT)
