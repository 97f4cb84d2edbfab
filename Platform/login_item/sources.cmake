# The login item: scripted, and an XDG autostart entry on Linux.
target_sources(lumaro_platform_sim PRIVATE
  ${CMAKE_CURRENT_LIST_DIR}/sim/SimLoginItem.cpp)
target_sources(lumaro_platform_linux PRIVATE
  ${CMAKE_CURRENT_LIST_DIR}/linux/XdgAutostartLoginItem.cpp)
