# The installed tree and the Debian package. The layout is the usual one under any prefix:
#   bin/velmor                         the app
#   lib/velmor/                        its engine module and the interface library it shares
#   share/velmor/                      the bundled catalog, manifest and other data files
#   share/applications/velmor.desktop  the menu entry
#   share/icons/hicolor/<N>x<N>/apps/  the icon
# The app finds lib/velmor and share/velmor from its own folder (platform/install_layout.h), so
# the tree needs no absolute paths and is relocatable.
set(VELMOR_LIB_DIR lib/velmor)

set_target_properties(velmor PROPERTIES INSTALL_RPATH "$ORIGIN/../${VELMOR_LIB_DIR}")
set_target_properties(velmor_engine velmor_engine_api PROPERTIES INSTALL_RPATH "$ORIGIN")

install(TARGETS velmor RUNTIME DESTINATION bin)
install(TARGETS velmor_engine velmor_engine_api
  LIBRARY DESTINATION ${VELMOR_LIB_DIR}
  RUNTIME DESTINATION ${VELMOR_LIB_DIR})
# Everything under data/ is shipped; the generator of the sample catalog is a tool, not data.
install(DIRECTORY ${CMAKE_SOURCE_DIR}/data/ DESTINATION share/velmor
  PATTERN "*.py" EXCLUDE)
# The demo's clips made at build time (src/host/CMakeLists.txt), when ffmpeg was at hand.
if(VELMOR_FFMPEG)
  install(DIRECTORY ${CMAKE_RUNTIME_OUTPUT_DIRECTORY}/data/demo DESTINATION share/velmor)
endif()
install(FILES ${CMAKE_SOURCE_DIR}/src/host/linux/velmor.desktop DESTINATION share/applications)

set(VELMOR_ICON_FONT "/usr/share/fonts/truetype/material-design-icons-iconfont/MaterialIcons-Regular.ttf"
    CACHE FILEPATH "The icon font the app's icon is drawn with")
set(VELMOR_ICON_THEME_DIR ${CMAKE_BINARY_DIR}/icons/hicolor)
add_custom_command(OUTPUT ${VELMOR_ICON_THEME_DIR}/256x256/apps/velmor.png
  COMMAND bash ${CMAKE_SOURCE_DIR}/src/host/linux/make_icons.sh ${VELMOR_ICON_THEME_DIR} ${VELMOR_ICON_FONT}
  DEPENDS ${CMAKE_SOURCE_DIR}/src/host/linux/make_icons.sh
          ${CMAKE_SOURCE_DIR}/src/host/windows/resources/make_icon.sh
  COMMENT "Drawing the app icon for the hicolor theme")
add_custom_target(velmor_icons ALL DEPENDS ${VELMOR_ICON_THEME_DIR}/256x256/apps/velmor.png)
install(DIRECTORY ${VELMOR_ICON_THEME_DIR} DESTINATION share/icons)

# The catalog service for a home server: the program and its systemd unit (disabled until the
# administrator writes /etc/velmor/catalog.json and enables it).
install(TARGETS velmor-catalog RUNTIME DESTINATION bin)
install(FILES ${CMAKE_SOURCE_DIR}/src/catalog/systemd/velmor-catalog.service DESTINATION lib/systemd/system)

# cpack -G DEB in the build folder: velmor_<version>_amd64.deb, dependencies from dpkg-shlibdeps.
set(CPACK_PACKAGE_NAME velmor)
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_VENDOR "VELMOR")
set(CPACK_PACKAGE_CONTACT "VELMOR maintainers <velmor@localhost>")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "Russian-language personal cinema for a TV, a desktop or a phone")
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION video)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
# dpkg-shlibdeps finds our own libraries in lib/velmor through the RUNPATH.
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS_PRIVATE_DIRS ${CMAKE_BINARY_DIR}/bin)
# QML modules and libmpv (the in-app player) are loaded at run time, so no linker
# dependency names them.
set(CPACK_DEBIAN_PACKAGE_DEPENDS
  "qml6-module-qtquick, qml6-module-qtquick-window, qml6-module-qtquick-layouts, qml6-module-qtquick-controls, qml6-module-qtquick-templates, qml6-module-qtqml-workerscript, qml6-module-qt5compat-graphicaleffects, qml6-module-qtquick-shapes, qml6-module-qtqml, qml6-module-qtwebengine, qt6-qpa-plugins, libqt6svg6, fonts-inter, fonts-material-design-icons-iconfont, libmpv2")
# Gamepads: SDL is opened at run time when present, so it is recommended, not required.
set(CPACK_DEBIAN_PACKAGE_RECOMMENDS "libsdl2-2.0-0")
include(CPack)
