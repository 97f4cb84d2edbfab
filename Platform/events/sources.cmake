# The user's input events: global monitors of modifier-flag changes and mouse-downs, and the event services
# (posting synthetic events, the keyboard's state, event taps), with their simulated backends and
# the Linux ones: an X11 session's (XTEST, XInput 2 and XKB over XCB) and /dev/uinput's (made with
# libevdev, which stays private: no public header includes it).
find_package(PkgConfig REQUIRED)
pkg_check_modules(LUMARO_LIBEVDEV REQUIRED IMPORTED_TARGET libevdev)
target_sources(lumaro_platform_sim PRIVATE
  ${CMAKE_CURRENT_LIST_DIR}/sim/SimGlobalEventMonitor.cpp
  ${CMAKE_CURRENT_LIST_DIR}/sim/SimInputSession.cpp)
target_sources(lumaro_platform_linux PRIVATE
  ${CMAKE_CURRENT_LIST_DIR}/linux/EdgeInputSession.cpp
  ${CMAKE_CURRENT_LIST_DIR}/linux/EvdevKeyCodes.cpp
  ${CMAKE_CURRENT_LIST_DIR}/linux/KeyEdgePlan.cpp
  ${CMAKE_CURRENT_LIST_DIR}/linux/UinputInputSession.cpp
  ${CMAKE_CURRENT_LIST_DIR}/linux/X11GlobalEventMonitor.cpp
  ${CMAKE_CURRENT_LIST_DIR}/linux/X11InputSession.cpp
  ${CMAKE_CURRENT_LIST_DIR}/linux/X11RawInput.cpp)
target_link_libraries(lumaro_platform_linux PRIVATE PkgConfig::LUMARO_LIBEVDEV)
