# Installing Kelvane as a desktop program, and its Debian package.
include(GNUInstallDirs)

set(KELVANE_APP_ID example.kelvane.Kelvane)
set(KELVANE_ICON_SIZES 16 22 24 32 48 64 128 256)

# The icon theme's pictures come from the program's own drawing code.
add_executable(kelvane_render_icons ${CMAKE_CURRENT_LIST_DIR}/render_icons.cpp)
target_link_libraries(kelvane_render_icons PRIVATE kelvane_ui)
set(KELVANE_ICON_DIR ${CMAKE_BINARY_DIR}/icons)
set(kelvane_icon_files)
foreach(size ${KELVANE_ICON_SIZES})
  list(APPEND kelvane_icon_files ${KELVANE_ICON_DIR}/hicolor/${size}x${size}/apps/kelvane.png)
endforeach()
add_custom_command(OUTPUT ${kelvane_icon_files}
  COMMAND ${CMAKE_COMMAND} -E env QT_QPA_PLATFORM=offscreen ASAN_OPTIONS=detect_leaks=0
          $<TARGET_FILE:kelvane_render_icons> ${KELVANE_ICON_DIR} kelvane ${KELVANE_ICON_SIZES}
  DEPENDS kelvane_render_icons
  COMMENT "Drawing the icon theme's pictures"
  VERBATIM)
add_custom_target(kelvane_icons ALL DEPENDS ${kelvane_icon_files})

configure_file(${CMAKE_CURRENT_LIST_DIR}/kelvane.metainfo.xml.in
               ${CMAKE_BINARY_DIR}/${KELVANE_APP_ID}.metainfo.xml @ONLY)

install(TARGETS kelvane RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
install(FILES ${CMAKE_SOURCE_DIR}/docs/Kelvane.rtf DESTINATION ${CMAKE_INSTALL_DATADIR}/kelvane)
install(DIRECTORY ${KELVANE_ICON_DIR}/hicolor DESTINATION ${CMAKE_INSTALL_DATADIR}/icons)
install(FILES ${CMAKE_BINARY_DIR}/${KELVANE_APP_ID}.metainfo.xml
        DESTINATION ${CMAKE_INSTALL_DATADIR}/metainfo)

# The program reads its manual from the working directory, so the menu entry
# starts it in the manual's folder. That folder is only known at install time
# (cmake --install --prefix), hence the entry is written then, straight into
# the destination, so an install as root leaves nothing root-owned in the build.
if(IS_ABSOLUTE "${CMAKE_INSTALL_DATADIR}")
  set(kelvane_datadir "${CMAKE_INSTALL_DATADIR}")
else()
  set(kelvane_datadir "\${CMAKE_INSTALL_PREFIX}/${CMAKE_INSTALL_DATADIR}")
endif()
install(CODE "
  set(KELVANE_MANUAL_DIR \"${kelvane_datadir}/kelvane\")
  set(entry \"\$ENV{DESTDIR}${kelvane_datadir}/applications/${KELVANE_APP_ID}.desktop\")
  message(STATUS \"Installing: \${entry}\")
  configure_file(\"${CMAKE_CURRENT_LIST_DIR}/kelvane.desktop.in\" \"\${entry}\" @ONLY)
  list(APPEND CMAKE_INSTALL_MANIFEST_FILES \"\${entry}\")
")

# At login the stored default mode is put on the screen: an XDG autostart
# entry, which systemd's autostart generator also turns into a user unit. It
# goes where GNUInstallDirs puts the configuration of that prefix, /etc for
# /usr, decided at install time as the prefix is.
install(CODE "
  if(\"\${CMAKE_INSTALL_PREFIX}\" STREQUAL \"/usr\")
    set(kelvane_xdg \"/etc/xdg\")
  else()
    set(kelvane_xdg \"\${CMAKE_INSTALL_PREFIX}/etc/xdg\")
  endif()
  file(INSTALL \"${CMAKE_CURRENT_LIST_DIR}/kelvane-apply.desktop\"
       DESTINATION \"\${kelvane_xdg}/autostart\")
")

# cpack -G DEB
set(CPACK_PACKAGE_NAME kelvane)
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_VENDOR "Kelvane")
set(CPACK_PACKAGE_CONTACT "Kelvane developers <kelvane@kelvane.example>")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "refresh rate, monitor limit and display mode tuner")
set(CPACK_PACKAGE_DESCRIPTION
  "Kelvane is a one-window utility that tunes the display: it edits the display
driver's refresh rate for each resolution and colour depth, shows and edits the
monitor's limits, estimates the highest refresh rate each resolution can reach,
and switches the display mode through XRandR with a confirm-and-revert question
and a safe-mode hot key.")
set(CPACK_PACKAGE_HOMEPAGE_URL "https://www.kelvane.example/")
set(CPACK_STRIP_FILES ON)
# The menu entry's folder must be the one the package installs to.
set(CPACK_SET_DESTDIR ON)
set(CPACK_INSTALL_PREFIX /usr)
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_DEBIAN_PACKAGE_NAME kelvane)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION utils)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
# Arial resolves to a metric-compatible face, so the fixed layout fits.
set(CPACK_DEBIAN_PACKAGE_RECOMMENDS fonts-liberation2)
include(CPack)
