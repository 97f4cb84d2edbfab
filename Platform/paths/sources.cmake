# Application paths over the XDG base directories.
target_sources(lumaro_platform PRIVATE
  ${CMAKE_CURRENT_LIST_DIR}/ApplicationPaths.cpp)
