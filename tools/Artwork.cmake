# The program's pictures are drawn once, at build time, by the same drawing code
# the tests check them against, and compiled into kelvane_ui.
add_executable(kelvane_render_artwork ${CMAKE_CURRENT_LIST_DIR}/render_artwork.cpp
               ${CMAKE_SOURCE_DIR}/ui/artwork_draw.cpp)
target_link_libraries(kelvane_render_artwork PRIVATE Qt6::Gui)
target_include_directories(kelvane_render_artwork PRIVATE ${PROJECT_SOURCE_DIR})
set(KELVANE_ARTWORK_DATA ${CMAKE_BINARY_DIR}/artwork_data.cpp)
add_custom_command(OUTPUT ${KELVANE_ARTWORK_DATA}
  COMMAND ${CMAKE_COMMAND} -E env QT_QPA_PLATFORM=offscreen ASAN_OPTIONS=detect_leaks=0
          $<TARGET_FILE:kelvane_render_artwork> ${KELVANE_ARTWORK_DATA}
  DEPENDS kelvane_render_artwork
  COMMENT "Drawing the program's pictures"
  VERBATIM)
target_sources(kelvane_ui PRIVATE ${KELVANE_ARTWORK_DATA})
