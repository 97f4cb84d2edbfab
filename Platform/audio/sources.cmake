# The audio hardware and the audio output engines: the interfaces' helpers, the simulated
# backends, the Linux backends over a PulseAudio server, and the sample converter over
# libswresample (libpulse and libswresample stay private: no public header includes them).
find_package(PkgConfig REQUIRED)
pkg_check_modules(LIBPULSE REQUIRED IMPORTED_TARGET libpulse)
pkg_check_modules(LIBSWRESAMPLE REQUIRED IMPORTED_TARGET libswresample libavutil)

target_sources(lumaro_platform PRIVATE
  ${CMAKE_CURRENT_LIST_DIR}/AudioHardware.cpp
  ${CMAKE_CURRENT_LIST_DIR}/AudioListenerSet.cpp
  ${CMAKE_CURRENT_LIST_DIR}/AudioOutputEngine.cpp
  ${CMAKE_CURRENT_LIST_DIR}/AudioPCMBuffer.cpp
  ${CMAKE_CURRENT_LIST_DIR}/AudioSampleConverter.cpp)
target_sources(lumaro_platform_sim PRIVATE
  ${CMAKE_CURRENT_LIST_DIR}/sim/SimAudioCaptureSystem.cpp
  ${CMAKE_CURRENT_LIST_DIR}/sim/SimAudioInputEngine.cpp
  ${CMAKE_CURRENT_LIST_DIR}/sim/SimMicrophoneAuthorization.cpp
  ${CMAKE_CURRENT_LIST_DIR}/sim/SimAudioHardware.cpp
  ${CMAKE_CURRENT_LIST_DIR}/sim/SimAudioOutputEngine.cpp)
target_sources(lumaro_platform_linux PRIVATE
  ${CMAKE_CURRENT_LIST_DIR}/linux/AcpiLidState.cpp
  ${CMAKE_CURRENT_LIST_DIR}/linux/PulseAudioCaptureSystem.cpp
  ${CMAKE_CURRENT_LIST_DIR}/linux/PulseAudioDevices.cpp
  ${CMAKE_CURRENT_LIST_DIR}/linux/PulseAudioHardware.cpp
  ${CMAKE_CURRENT_LIST_DIR}/linux/PulseAudioInputEngine.cpp
  ${CMAKE_CURRENT_LIST_DIR}/linux/PulseAudioOutputEngine.cpp
  ${CMAKE_CURRENT_LIST_DIR}/linux/PulseConnection.cpp
  ${CMAKE_CURRENT_LIST_DIR}/linux/PulseMainLoop.cpp)
target_link_libraries(lumaro_platform PRIVATE PkgConfig::LIBSWRESAMPLE)
target_link_libraries(lumaro_platform_linux PRIVATE PkgConfig::LIBPULSE)
