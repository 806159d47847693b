# The restart guard of the host build (platform/host/watchdog_main.cpp).
add_executable(watchdog ${CMAKE_SOURCE_DIR}/platform/host/watchdog_main.cpp)
cnc_link_modules(watchdog watchdog_check_pid platform_processes platform_shell platform_paths platform_clock)
cnc_static_link(watchdog)
