# SPDX-FileCopyrightText: 2026 Ranvo Networks
# SPDX-License-Identifier: Apache-2.0

# Where `cmake --install` puts the program, and the Debian package `cpack -G DEB`
# makes of it. Included at the end of the top-level CMakeLists.txt, so that every
# target it installs exists by then.

include(GNUInstallDirs)

# The desktop file, the icon and the AppStream data are named after this, as
# software centres and docks expect.
set(RANVO_APP_ID "com.ranvo.ranvodiscover")

set(ranvo_installed_programs RanvoDiscover)
if(TARGET ranvo-setup)
    list(APPEND ranvo_installed_programs ranvo-setup)
endif()
# Our own libraries are static and Qt comes from the system, so the installed
# programs need no library search path of their own (Qt's project setup would add
# $ORIGIN ones).
set_target_properties(${ranvo_installed_programs} ranvo-device-simulator PROPERTIES INSTALL_RPATH "")
install(TARGETS ${ranvo_installed_programs}
    RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR}
    BUNDLE DESTINATION .)
# The simulator is a test tool: an administrator's /usr/bin has no use for it, so
# neither a plain install nor the package carries it. A test machine gets it with
#   cmake --install BUILD --component simulator
install(TARGETS ranvo-device-simulator
    RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR}
    COMPONENT simulator EXCLUDE_FROM_ALL)

# The icon in the sizes desktops ask for. Up to 32 pixels each size is a bitmap
# drawn for it (the About box's 32x32 picture among them), since a drawing scaled
# down to a few pixels turns to mush; from 48 up the scalable drawing is rendered,
# and it is installed too, for sizes in between and above.
find_package(Qt6 REQUIRED COMPONENTS Svg)
qt_add_executable(ranvo_icontopng ${CMAKE_CURRENT_LIST_DIR}/icontopng.cpp)
target_link_libraries(ranvo_icontopng PRIVATE Qt6::Gui Qt6::Svg ranvo_options)
set(ranvo_icon_svg ${CMAKE_CURRENT_LIST_DIR}/icons/programicon.svg)
set(ranvo_icon_sources
    16 ${CMAKE_CURRENT_LIST_DIR}/icons/programicon-16.xpm
    24 ${CMAKE_CURRENT_LIST_DIR}/icons/programicon-24.xpm
    32 ${PROJECT_SOURCE_DIR}/dialogs/images/programicon.xpm
    48 ${ranvo_icon_svg}
    64 ${ranvo_icon_svg}
    128 ${ranvo_icon_svg}
    256 ${ranvo_icon_svg})
set(ranvo_icon_pngs)
while(ranvo_icon_sources)
    list(POP_FRONT ranvo_icon_sources size source)
    set(png ${PROJECT_BINARY_DIR}/packaging/icons/${size}x${size}/${RANVO_APP_ID}.png)
    file(MAKE_DIRECTORY ${PROJECT_BINARY_DIR}/packaging/icons/${size}x${size})
    add_custom_command(OUTPUT ${png}
        COMMAND ranvo_icontopng ${source} ${png} ${size}
        DEPENDS ranvo_icontopng ${source}
        COMMENT "Making the ${size}x${size} program icon"
        VERBATIM)
    list(APPEND ranvo_icon_pngs ${png})
    install(FILES ${png} DESTINATION ${CMAKE_INSTALL_DATADIR}/icons/hicolor/${size}x${size}/apps)
endwhile()
add_custom_target(ranvo_icon ALL DEPENDS ${ranvo_icon_pngs})
install(FILES ${ranvo_icon_svg} DESTINATION ${CMAKE_INSTALL_DATADIR}/icons/hicolor/scalable/apps
    RENAME ${RANVO_APP_ID}.svg)

configure_file(${CMAKE_CURRENT_LIST_DIR}/RanvoDiscover.desktop.in
    ${PROJECT_BINARY_DIR}/packaging/${RANVO_APP_ID}.desktop @ONLY)
# The AppStream data names the developer as the AppStream of the system it is built
# for reads it: from AppStream 1.0 (Debian 13) a <developer> element, where the
# older <developer_name> is deprecated; before it (Debian 12's 0.16) only
# <developer_name>, the newer element being unknown. Without appstreamcli, the
# current form.
set(RANVO_HOMEPAGE_URL "https://ranvo.invalid/"
    CACHE STRING "The program's home page, as its AppStream data names it")
find_program(RANVO_APPSTREAMCLI appstreamcli)
set(ranvo_appstream_version 1.0)
if(RANVO_APPSTREAMCLI)
    execute_process(COMMAND ${RANVO_APPSTREAMCLI} --version
        OUTPUT_VARIABLE ranvo_appstream_said ERROR_QUIET RESULT_VARIABLE ranvo_appstream_status)
    if(ranvo_appstream_status EQUAL 0 AND ranvo_appstream_said MATCHES "([0-9]+\\.[0-9]+(\\.[0-9]+)?)")
        set(ranvo_appstream_version ${CMAKE_MATCH_1})
    endif()
endif()
string(REGEX REPLACE "\\.[^.]+$" "" ranvo_developer_id ${RANVO_APP_ID})
if(ranvo_appstream_version VERSION_LESS 1.0)
    set(RANVO_METAINFO_DEVELOPER "<developer_name>Ranvo Networks</developer_name>")
else()
    set(RANVO_METAINFO_DEVELOPER "<developer id=\"${ranvo_developer_id}\">
    <name>Ranvo Networks</name>
  </developer>")
endif()
configure_file(${CMAKE_CURRENT_LIST_DIR}/RanvoDiscover.metainfo.xml.in
    ${PROJECT_BINARY_DIR}/packaging/${RANVO_APP_ID}.metainfo.xml @ONLY)

install(FILES ${PROJECT_BINARY_DIR}/packaging/${RANVO_APP_ID}.desktop
    DESTINATION ${CMAKE_INSTALL_DATADIR}/applications)
install(FILES ${PROJECT_BINARY_DIR}/packaging/${RANVO_APP_ID}.metainfo.xml
    DESTINATION ${CMAKE_INSTALL_DATADIR}/metainfo)

# Bash completion for ranvo-setup, where bash-completion loads it on first use.
install(FILES ${CMAKE_CURRENT_LIST_DIR}/bash-completion/ranvo-setup
    DESTINATION ${CMAKE_INSTALL_DATADIR}/bash-completion/completions)

# The Ansible collection ranvo.setup, whose modules run ranvo-setup on the hosts
# of each site. Under /usr (the package) this is where ansible-core looks for
# collections without being told; elsewhere ANSIBLE_COLLECTIONS_PATH names
# PREFIX/share/ansible/collections.
install(DIRECTORY ${PROJECT_SOURCE_DIR}/ansible/ranvo/setup/
    DESTINATION ${CMAKE_INSTALL_DATADIR}/ansible/collections/ansible_collections/ranvo/setup
    PATTERN __pycache__ EXCLUDE
    PATTERN "*.pyc" EXCLUDE)

set(RANVO_PACKAGE_NAME ranvo-setup-utility)
set(RANVO_PACKAGE_MAINTAINER "Ranvo Networks <support@ranvo.invalid>"
    CACHE STRING "Maintainer field of the Debian package: Name <address>")

# Documentation as Debian lays it out: the licence in Debian's machine-readable
# copyright format, the changelog, and a manual page for each program. Manual pages
# and the changelog are compressed with gzip -9n, which stores neither name nor
# time, so that two builds of a release give the same files.
#
# The page of ranvo-setup is written by ranvo_setupmanpage from the texts that
# ranvo-setup --help and help COMMAND print, so page and help are one source; the
# simulator's is made by help2man from its --help; RanvoDiscover has no command
# line and its page is written by hand. gzip is needed for the pages and the
# changelog: without it the programs still build and install, and the Debian
# package refuses to be made (CPackProjectConfig.cmake says why). help2man is
# needed only for the simulator's page, which the package does not carry.
find_program(RANVO_GZIP gzip)
find_program(RANVO_HELP2MAN help2man)
set(ranvo_doc_dir ${CMAKE_INSTALL_DATADIR}/doc/${RANVO_PACKAGE_NAME})
set(ranvo_man_dir ${PROJECT_BINARY_DIR}/packaging/man)
file(MAKE_DIRECTORY ${ranvo_man_dir})
install(FILES ${CMAKE_CURRENT_LIST_DIR}/copyright DESTINATION ${ranvo_doc_dir})
configure_file(${CMAKE_CURRENT_LIST_DIR}/changelog.in ${PROJECT_BINARY_DIR}/packaging/changelog @ONLY)
configure_file(${CMAKE_CURRENT_LIST_DIR}/man/RanvoDiscover.1.in ${ranvo_man_dir}/RanvoDiscover.1 @ONLY)

set(RANVO_MANUAL_PAGES OFF)
if(RANVO_GZIP AND TARGET ranvo-setup)
    set(RANVO_MANUAL_PAGES ON)
    set(ranvo_compressed)
    # FILE.gz beside FILE.
    macro(ranvo_gzip file)
        add_custom_command(OUTPUT ${file}.gz
            COMMAND ${RANVO_GZIP} -9nkf ${file}
            DEPENDS ${file}
            VERBATIM)
        list(APPEND ranvo_compressed ${file}.gz)
    endmacro()

    # Dated by the release's month, not the build's.
    qt_add_executable(ranvo_setupmanpage ${CMAKE_CURRENT_LIST_DIR}/setupmanpage.cpp)
    target_link_libraries(ranvo_setupmanpage PRIVATE ranvo_cli ranvo_options)
    add_custom_command(OUTPUT ${ranvo_man_dir}/ranvo-setup.1
        COMMAND ranvo_setupmanpage ${ranvo_man_dir}/ranvo-setup.1 ${RANVO_RELEASE_VERSION} ${RANVO_RELEASE_EPOCH}
        DEPENDS ranvo_setupmanpage
        COMMENT "Making the manual page of ranvo-setup from its help texts"
        VERBATIM)
    foreach(program RanvoDiscover ranvo-setup)
        ranvo_gzip(${ranvo_man_dir}/${program}.1)
        install(FILES ${ranvo_man_dir}/${program}.1.gz DESTINATION ${CMAKE_INSTALL_MANDIR}/man1)
    endforeach()
    if(RANVO_HELP2MAN)
        # help2man dates the page by SOURCE_DATE_EPOCH.
        add_custom_command(OUTPUT ${ranvo_man_dir}/ranvo-device-simulator.1
            COMMAND ${CMAKE_COMMAND} -E env SOURCE_DATE_EPOCH=${RANVO_RELEASE_EPOCH}
                ${RANVO_HELP2MAN} --no-info --version-string=${RANVO_RELEASE_VERSION}
                    --include=${CMAKE_CURRENT_LIST_DIR}/man/ranvo-device-simulator.h2m
                    --output=${ranvo_man_dir}/ranvo-device-simulator.1 $<TARGET_FILE:ranvo-device-simulator>
            DEPENDS ranvo-device-simulator ${CMAKE_CURRENT_LIST_DIR}/man/ranvo-device-simulator.h2m
            COMMENT "Making the manual page of ranvo-device-simulator from its --help"
            VERBATIM)
        ranvo_gzip(${ranvo_man_dir}/ranvo-device-simulator.1)
        install(FILES ${ranvo_man_dir}/ranvo-device-simulator.1.gz DESTINATION ${CMAKE_INSTALL_MANDIR}/man1
            COMPONENT simulator EXCLUDE_FROM_ALL)
    else()
        message(STATUS "help2man not found: the simulator's manual page is not built")
    endif()
    # A package whose version has no Debian revision is native, and its changelog
    # is called changelog.gz.
    ranvo_gzip(${PROJECT_BINARY_DIR}/packaging/changelog)
    install(FILES ${PROJECT_BINARY_DIR}/packaging/changelog.gz DESTINATION ${ranvo_doc_dir})
    add_custom_target(ranvo_documentation ALL DEPENDS ${ranvo_compressed})
else()
    message(STATUS "gzip not found: the manual pages and the changelog are "
        "not built, and the Debian package cannot be made (apt-get install gzip)")
endif()

# The Debian package. Its library dependencies come from dpkg-shlibdeps, so they
# name the Qt packages of the distribution it was built on.
set(CPACK_PACKAGE_NAME ${RANVO_PACKAGE_NAME})
set(CPACK_PACKAGE_VENDOR "Ranvo Networks")
set(CPACK_PACKAGE_VERSION ${RANVO_RELEASE_VERSION})
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "${PROJECT_DESCRIPTION}")
set(CPACK_PACKAGE_DESCRIPTION [=[
Ranvo Setup Utility finds the Ranvo appliances on the local network segment
(UDP port 9100 broadcasts) and gives them their first settings: a new IPv4
address, or their factory defaults. It lists the name, address with web port
and MAC address of each, and opens the web page of an appliance in the browser.]=])
if(TARGET ranvo-setup)
    string(APPEND CPACK_PACKAGE_DESCRIPTION [=[

ranvo-setup does the same from the command line.]=])
endif()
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
# Checked when cpack runs, not when the project is configured: a build without the
# manual pages is fine for running and installing, but not as a package.
configure_file(${CMAKE_CURRENT_LIST_DIR}/CPackProjectConfig.cmake.in
    ${PROJECT_BINARY_DIR}/packaging/CPackProjectConfig.cmake @ONLY)
set(CPACK_PROJECT_CONFIG_FILE ${PROJECT_BINARY_DIR}/packaging/CPackProjectConfig.cmake)

include(CPack)
