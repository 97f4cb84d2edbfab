# The window server's list of windows, with the simulated backend and an X11 desktop's (the
# window manager's hints over XCB).
target_sources(lumaro_platform_sim PRIVATE
  ${CMAKE_CURRENT_LIST_DIR}/sim/SimWindowList.cpp)
target_sources(lumaro_platform_linux PRIVATE
  ${CMAKE_CURRENT_LIST_DIR}/linux/EwmhWindowList.cpp
  ${CMAKE_CURRENT_LIST_DIR}/linux/EwmhWindows.cpp)
