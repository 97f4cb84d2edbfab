# The login item: scripted, and an XDG autostart entry on Linux.
target_sources(lumaro_platform PRIVATE
  ${CMAKE_CURRENT_LIST_DIR}/sim/SimLoginItem.cpp
  ${CMAKE_CURRENT_LIST_DIR}/linux/XdgAutostartLoginItem.cpp)
