# System-wide hot keys: application event handlers and registered key combinations, with the
# simulated backend and an X11 session's (passive key grabs over XCB).
target_sources(lumaro_platform PRIVATE
  ${CMAKE_CURRENT_LIST_DIR}/HotKeyHandlers.cpp)
target_sources(lumaro_platform_sim PRIVATE
  ${CMAKE_CURRENT_LIST_DIR}/sim/SimGlobalHotKeys.cpp)
target_sources(lumaro_platform_linux PRIVATE
  ${CMAKE_CURRENT_LIST_DIR}/linux/X11GlobalHotKeys.cpp)
