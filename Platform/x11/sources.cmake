# The X server connection that the X11 backends share (XCB; the library stays private: no public
# header includes it) and the thread that reads a connection's events.
find_package(PkgConfig REQUIRED)
pkg_check_modules(LUMARO_XCB REQUIRED IMPORTED_TARGET
  xcb xcb-xtest xcb-xinput xcb-xkb xkbcommon xkbcommon-x11)
target_sources(lumaro_platform_linux PRIVATE
  ${CMAKE_CURRENT_LIST_DIR}/X11Connection.cpp
  ${CMAKE_CURRENT_LIST_DIR}/X11EventReader.cpp
  ${CMAKE_CURRENT_LIST_DIR}/X11Keyboard.cpp)
target_link_libraries(lumaro_platform_linux PRIVATE PkgConfig::LUMARO_XCB)
