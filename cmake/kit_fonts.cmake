# The kit's bitmap fonts: tools/fontgen (a host tool on FreeType and iconv)
# renders platform/kit/fonts/fonts.manifest into build/generated at build
# time; the library kit_fonts compiles the result. Regenerated only when the
# manifest, its list and icon files, fontgen or the installed fonts change.
find_package(Freetype REQUIRED)

add_library(fontgen_core STATIC
  ${CMAKE_SOURCE_DIR}/tools/fontgen/font_build.cpp
  ${CMAKE_SOURCE_DIR}/tools/fontgen/font_emit.cpp
  ${CMAKE_SOURCE_DIR}/tools/fontgen/gb_codes.cpp)
target_include_directories(fontgen_core PUBLIC ${CMAKE_SOURCE_DIR})
target_link_libraries(fontgen_core PUBLIC Freetype::Freetype)

add_executable(fontgen ${CMAKE_SOURCE_DIR}/tools/fontgen/fontgen.cpp)
target_link_libraries(fontgen PRIVATE fontgen_core)

set(KIT_FONTS_DIR ${CMAKE_SOURCE_DIR}/platform/kit/fonts)
file(GLOB KIT_FONT_INPUTS CONFIGURE_DEPENDS ${KIT_FONTS_DIR}/*.manifest ${KIT_FONTS_DIR}/*.txt)
# The installed font files (with their sizes) as a stamp that changes when a
# font package is installed, removed or upgraded, so the fonts are rendered again.
set(KIT_FONT_FILES_SEEN "")
foreach(f /usr/share/fonts/truetype/dejavu/DejaVuSans.ttf /usr/share/fonts/truetype/dejavu/DejaVuSans-Bold.ttf
          /usr/share/fonts/truetype/dejavu/DejaVuSansMono.ttf /usr/share/fonts/truetype/wqy/wqy-microhei.ttc)
  if(EXISTS ${f})
    file(SIZE ${f} size)
    string(APPEND KIT_FONT_FILES_SEEN "${f} ${size}\n")
  else()
    string(APPEND KIT_FONT_FILES_SEEN "${f} missing\n")
  endif()
endforeach()
set(KIT_FONT_FILES_STAMP ${CMAKE_BINARY_DIR}/generated/kit_font_files.txt)
file(CONFIGURE OUTPUT ${KIT_FONT_FILES_STAMP} CONTENT "${KIT_FONT_FILES_SEEN}")

set(KIT_FONTS_CPP ${CMAKE_BINARY_DIR}/generated/kit_fonts.cpp)
set(KIT_FONTS_INFO ${CMAKE_BINARY_DIR}/generated/kit_fonts_info.h)
add_custom_command(
  OUTPUT ${KIT_FONTS_CPP} ${KIT_FONTS_INFO}
  COMMAND fontgen --manifest ${KIT_FONTS_DIR}/fonts.manifest --cpp ${KIT_FONTS_CPP} --header ${KIT_FONTS_INFO}
  DEPENDS fontgen ${KIT_FONT_INPUTS} ${KIT_FONT_FILES_STAMP}
  COMMENT "Rendering the kit fonts"
  VERBATIM)
add_custom_target(kit_fonts_gen DEPENDS ${KIT_FONTS_CPP} ${KIT_FONTS_INFO})

# A module like the others (in CNC_ALL_MODULES), so `parse` links it once the
# kit draws text. Users of kit_fonts_info.h depend on kit_fonts_gen.
add_library(kit_fonts STATIC ${KIT_FONTS_CPP})
target_include_directories(kit_fonts PUBLIC ${CMAKE_SOURCE_DIR} ${CMAKE_BINARY_DIR}/generated)
add_dependencies(kit_fonts kit_fonts_gen)
set(CNC_ALL_MODULES ${CNC_ALL_MODULES} kit_fonts CACHE INTERNAL "")

# Rewrites the committed fixed test fonts (tests/support/kit_test_fonts.cpp)
# from DejaVu Sans Mono; run by hand only when they must change.
add_custom_target(kit_test_fonts_regen
  COMMAND fontgen --manifest ${KIT_FONTS_DIR}/test_fonts.manifest --cpp ${CMAKE_SOURCE_DIR}/tests/support/kit_test_fonts.cpp
  DEPENDS fontgen
  COMMENT "Rewriting the committed test fonts"
  VERBATIM)
