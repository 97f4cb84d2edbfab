# The audio hardware and the audio output engines: the interfaces' helpers, the simulated
# backends, and the Linux backends over a PulseAudio server (libpulse stays private: no public
# header includes it).
find_package(PkgConfig REQUIRED)
pkg_check_modules(LIBPULSE REQUIRED IMPORTED_TARGET libpulse)

target_sources(lumaro_platform PRIVATE
  ${CMAKE_CURRENT_LIST_DIR}/AudioHardware.cpp
  ${CMAKE_CURRENT_LIST_DIR}/AudioListenerSet.cpp
  ${CMAKE_CURRENT_LIST_DIR}/AudioOutputEngine.cpp
  ${CMAKE_CURRENT_LIST_DIR}/sim/SimAudioHardware.cpp
  ${CMAKE_CURRENT_LIST_DIR}/sim/SimAudioOutputEngine.cpp
  ${CMAKE_CURRENT_LIST_DIR}/linux/AcpiLidState.cpp
  ${CMAKE_CURRENT_LIST_DIR}/linux/PulseAudioDevices.cpp
  ${CMAKE_CURRENT_LIST_DIR}/linux/PulseAudioHardware.cpp
  ${CMAKE_CURRENT_LIST_DIR}/linux/PulseAudioOutputEngine.cpp
  ${CMAKE_CURRENT_LIST_DIR}/linux/PulseMainLoop.cpp)
target_link_libraries(lumaro_platform PRIVATE PkgConfig::LIBPULSE)
