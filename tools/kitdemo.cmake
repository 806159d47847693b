# kitdemo: the widget gallery live on the sandbox framebuffer, typed into
# through the keyboard FIFO (see tools/kitdemo/kitdemo.cpp).
add_executable(kitdemo ${CMAKE_SOURCE_DIR}/tools/kitdemo/kitdemo.cpp)
cnc_link_objects(kitdemo OBJECTS tool_kitdemo_gallery)
cnc_link_modules(kitdemo ${CNC_FBVIEW_KIT_MODULES} platform_lcd platform_fb_port_host platform_host_devices
                 platform_paths platform_shell platform_files)
