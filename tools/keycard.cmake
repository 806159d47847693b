# The key card (tools/keycard.cpp): the PC keys read from the key maps, for
# ./run's card and README's table.
add_executable(keycard ${CMAKE_SOURCE_DIR}/tools/keycard.cpp)
target_link_libraries(keycard PRIVATE fbview_core)
cnc_link_modules(keycard ui_key_maps)
