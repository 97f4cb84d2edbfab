# The accessibility tree of the desktop: trust, the system-wide element and attribute reads, with
# the simulated backend and the backend over AT-SPI (libatspi and its D-Bus library stay private:
# no public header includes them; the tests of its translations read its constants).
find_package(PkgConfig REQUIRED)
pkg_check_modules(LUMARO_ATSPI REQUIRED IMPORTED_TARGET GLOBAL atspi-2 dbus-1 gobject-2.0)
target_sources(lumaro_platform_sim PRIVATE
  ${CMAKE_CURRENT_LIST_DIR}/sim/SimAccessibility.cpp)
target_sources(lumaro_platform_linux PRIVATE
  ${CMAKE_CURRENT_LIST_DIR}/linux/AtspiAccessibility.cpp
  ${CMAKE_CURRENT_LIST_DIR}/linux/AtspiAttributes.cpp
  ${CMAKE_CURRENT_LIST_DIR}/linux/AtspiBus.cpp
  ${CMAKE_CURRENT_LIST_DIR}/linux/AtspiElements.cpp
  ${CMAKE_CURRENT_LIST_DIR}/linux/AtspiTranslation.cpp)
target_link_libraries(lumaro_platform_linux PRIVATE PkgConfig::LUMARO_ATSPI)
