# The screen viewer of the host simulation (tools/fbview). Only fbview links
# X (Xlib and MIT-SHM); its keyboard table, panel layout and framebuffer
# reader form fbview_core, which the tests link without X. libpng writes
# --snapshot pictures.
find_package(PNG REQUIRED)
find_package(X11)
# Every kit module: the colour expansion lives in the kit core, which pulls
# what it needs of the others.
set(CNC_FBVIEW_KIT_MODULES kit_fonts)
file(GLOB CNC_FBVIEW_KIT_SOURCES CONFIGURE_DEPENDS ${CMAKE_SOURCE_DIR}/platform/kit/*.cpp)
foreach(src ${CNC_FBVIEW_KIT_SOURCES})
  get_filename_component(stem ${src} NAME_WE)
  list(APPEND CNC_FBVIEW_KIT_MODULES kit_${stem})
endforeach()
add_library(fbview_core STATIC ${CMAKE_SOURCE_DIR}/tools/fbview/keys.cpp ${CMAKE_SOURCE_DIR}/tools/fbview/panel.cpp
            ${CMAKE_SOURCE_DIR}/tools/fbview/frame.cpp)
target_include_directories(fbview_core PUBLIC ${CMAKE_SOURCE_DIR} ${CMAKE_BINARY_DIR}/generated)
target_link_libraries(fbview_core PUBLIC PNG::PNG)
if(X11_FOUND AND X11_Xext_FOUND)
  add_executable(fbview ${CMAKE_SOURCE_DIR}/tools/fbview/fbview.cpp)
  target_link_libraries(fbview PRIVATE fbview_core X11::X11 X11::Xext)
  cnc_link_modules(fbview ${CNC_FBVIEW_KIT_MODULES})
else()
  message(STATUS "fbview: Xlib or its extension library not found; the viewer is not built")
endif()
