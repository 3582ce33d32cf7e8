# SPDX-FileCopyrightText: 2026 Ranvo Networks
# SPDX-License-Identifier: Apache-2.0

# Where `cmake --install` puts the program, and the Debian package `cpack -G DEB`
# makes of it. Included at the end of the top-level CMakeLists.txt, so that every
# target it installs exists by then.

include(GNUInstallDirs)

# The desktop file, the icon and the AppStream data are named after this, as
# software centres and docks expect.
set(RANVO_APP_ID "com.ranvo.RanvoDiscover")
set(RANVO_ICON_SIZE 32)

set(ranvo_installed_programs RanvoDiscover ranvo-device-simulator)
if(TARGET ranvo-setup)
    list(APPEND ranvo_installed_programs ranvo-setup)
endif()
# Our own libraries are static and Qt comes from the system, so the installed
# programs need no library search path of their own (Qt's project setup would add
# $ORIGIN ones).
set_target_properties(${ranvo_installed_programs} PROPERTIES INSTALL_RPATH "")
install(TARGETS ${ranvo_installed_programs}
    RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR}
    BUNDLE DESTINATION .)

# Icon themes look for PNG; the XPM stays the one source of the icon and is
# converted when the program is built.
qt_add_executable(ranvo_xpmtopng ${CMAKE_CURRENT_LIST_DIR}/xpmtopng.cpp)
target_link_libraries(ranvo_xpmtopng PRIVATE Qt6::Gui ranvo_options)
set(ranvo_icon_source ${PROJECT_SOURCE_DIR}/dialogs/images/programicon.xpm)
set(ranvo_icon_png ${PROJECT_BINARY_DIR}/packaging/${RANVO_APP_ID}.png)
add_custom_command(OUTPUT ${ranvo_icon_png}
    COMMAND ranvo_xpmtopng ${ranvo_icon_source} ${ranvo_icon_png} ${RANVO_ICON_SIZE}
    DEPENDS ranvo_xpmtopng ${ranvo_icon_source}
    COMMENT "Converting the program icon to PNG"
    VERBATIM)
add_custom_target(ranvo_icon ALL DEPENDS ${ranvo_icon_png})

configure_file(${CMAKE_CURRENT_LIST_DIR}/RanvoDiscover.desktop.in
    ${PROJECT_BINARY_DIR}/packaging/${RANVO_APP_ID}.desktop @ONLY)
configure_file(${CMAKE_CURRENT_LIST_DIR}/RanvoDiscover.metainfo.xml.in
    ${PROJECT_BINARY_DIR}/packaging/${RANVO_APP_ID}.metainfo.xml @ONLY)

install(FILES ${PROJECT_BINARY_DIR}/packaging/${RANVO_APP_ID}.desktop
    DESTINATION ${CMAKE_INSTALL_DATADIR}/applications)
install(FILES ${ranvo_icon_png}
    DESTINATION ${CMAKE_INSTALL_DATADIR}/icons/hicolor/${RANVO_ICON_SIZE}x${RANVO_ICON_SIZE}/apps)
install(FILES ${PROJECT_BINARY_DIR}/packaging/${RANVO_APP_ID}.metainfo.xml
    DESTINATION ${CMAKE_INSTALL_DATADIR}/metainfo)

# The Debian package. Its library dependencies come from dpkg-shlibdeps, so they
# name the Qt packages of the distribution it was built on.
set(RANVO_PACKAGE_MAINTAINER "Ranvo Networks <support@ranvo.invalid>"
    CACHE STRING "Maintainer field of the Debian package: Name <address>")

set(CPACK_PACKAGE_NAME ranvo-setup-utility)
set(CPACK_PACKAGE_VENDOR "Ranvo Networks")
set(CPACK_PACKAGE_VERSION ${RANVO_RELEASE_VERSION})
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "${PROJECT_DESCRIPTION}")
set(CPACK_PACKAGE_DESCRIPTION [=[
Ranvo Setup Utility finds the Ranvo appliances on the local network segment
(UDP port 9100 broadcasts) and gives them their first settings: a new IPv4
address, or their factory defaults. It lists the name, address with web port
and MAC address of each, and opens the web page of an appliance in the browser.
]=])
if(TARGET ranvo-setup)
    string(APPEND CPACK_PACKAGE_DESCRIPTION [=[

ranvo-setup does the same from the command line.
]=])
endif()
string(APPEND CPACK_PACKAGE_DESCRIPTION [=[

ranvo-device-simulator plays Ranvo appliances on a network segment made for
testing.]=])
set(CPACK_PACKAGE_CONTACT "${RANVO_PACKAGE_MAINTAINER}")
set(CPACK_STRIP_FILES ON)
if(NOT CPACK_GENERATOR)
    set(CPACK_GENERATOR DEB)
endif()

set(CPACK_DEBIAN_PACKAGE_MAINTAINER "${RANVO_PACKAGE_MAINTAINER}")
set(CPACK_DEBIAN_PACKAGE_SECTION net)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
# Launch Browser hands the device's web page to xdg-open.
set(CPACK_DEBIAN_PACKAGE_RECOMMENDS xdg-utils)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)

include(CPack)
