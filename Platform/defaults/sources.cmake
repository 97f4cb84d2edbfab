# User defaults: property-list values, the in-memory backend and the XML file backend.
find_package(PkgConfig REQUIRED)
pkg_check_modules(LIBPLIST REQUIRED IMPORTED_TARGET libplist-2.0)

target_sources(lumaro_platform PRIVATE
  ${CMAKE_CURRENT_LIST_DIR}/PropertyList.cpp
  ${CMAKE_CURRENT_LIST_DIR}/PropertyListXml.cpp
  ${CMAKE_CURRENT_LIST_DIR}/PropertyListNesting.cpp
  ${CMAKE_CURRENT_LIST_DIR}/UserDefaults.cpp
  ${CMAKE_CURRENT_LIST_DIR}/InMemoryDefaultsBackend.cpp)
# The preference files are the simulated host's defaults too: a library below the Linux backends.
target_sources(lumaro_platform_linux_preferences PRIVATE
  ${CMAKE_CURRENT_LIST_DIR}/linux/PreferencesFolder.cpp
  ${CMAKE_CURRENT_LIST_DIR}/linux/PlistFileDefaultsBackend.cpp
  ${CMAKE_CURRENT_LIST_DIR}/linux/PlistFileDefaultsWrites.cpp)
target_link_libraries(lumaro_platform PRIVATE PkgConfig::LIBPLIST)
