# The Debian package, made by scripts/package.sh with CPack: the programs, the tools, the help
# page, the manual pages and the desktop files, with maintainer scripts that give the arp and
# route tools to the group QUILLON_TOOLS_GROUP and admit it to ICMP datagram sockets where no
# group is admitted. Configure with -DCMAKE_INSTALL_PREFIX=/usr: the
# programs look for the tools under the prefix they were built for.
set(QUILLON_FULL_TOOL_DIR "${CMAKE_INSTALL_PREFIX}/${QUILLON_TOOL_SUBDIR}")
# /usr/share/doc/quillon: the copyright in Debian's machine-readable form and the changelog,
# compressed as Debian installs it. A native package (no Debian revision in its version) names
# it changelog.gz.
set(QUILLON_DOC_DIR "${CMAKE_INSTALL_DATADIR}/doc/quillon")
set(changelog_gz "${PROJECT_BINARY_DIR}/packaging/changelog.gz")
add_custom_command(
    OUTPUT "${changelog_gz}"
    COMMAND "${CMAKE_COMMAND}" -E copy "${PROJECT_SOURCE_DIR}/packaging/debian/changelog"
            "${PROJECT_BINARY_DIR}/packaging/changelog"
    COMMAND "${QUILLON_GZIP}" -9nf "${PROJECT_BINARY_DIR}/packaging/changelog"
    DEPENDS "${PROJECT_SOURCE_DIR}/packaging/debian/changelog"
    VERBATIM)
add_custom_target(quillon_changelog ALL DEPENDS "${changelog_gz}")
install(FILES "${PROJECT_SOURCE_DIR}/packaging/debian/copyright" "${changelog_gz}"
        DESTINATION "${QUILLON_DOC_DIR}")

foreach(script postinst postrm)
    configure_file("${PROJECT_SOURCE_DIR}/packaging/debian/${script}.in"
                   "${PROJECT_BINARY_DIR}/packaging/${script}" @ONLY
                   FILE_PERMISSIONS OWNER_READ OWNER_WRITE OWNER_EXECUTE GROUP_READ GROUP_EXECUTE
                                    WORLD_READ WORLD_EXECUTE)
endforeach()

set(CPACK_GENERATOR "DEB")
set(CPACK_PACKAGE_NAME "quillon")
set(CPACK_PACKAGE_VERSION "${PROJECT_VERSION}")
set(CPACK_PACKAGE_VENDOR "Ostrel")
set(CPACK_PACKAGE_CONTACT "Ostrel <quillon@ostrel.com>")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "give a network device its IPv4 address by its MAC address")
# The extended description as dpkg shows it: lines of at most 80 columns with the leading space.
set(CPACK_PACKAGE_DESCRIPTION
    "Quillon sets a network device's IPv4 address by the ARP/ping method: a static
ARP entry and a host route for the wanted address, then ICMP echo requests that
the device answers once it has taken the address. The window and quillon-cli
run as the user; two helper tools carrying CAP_NET_ADMIN change the ARP table
and routes for members of the group ${QUILLON_TOOLS_GROUP}, and do nothing beyond
what an assignment needs.")
set(CPACK_PACKAGING_INSTALL_PREFIX "${CMAKE_INSTALL_PREFIX}")
set(CPACK_STRIP_FILES TRUE)
set(CPACK_DEBIAN_FILE_NAME "DEB-DEFAULT")
set(CPACK_DEBIAN_PACKAGE_SECTION "net")
set(CPACK_DEBIAN_PACKAGE_PRIORITY "optional")
set(CPACK_DEBIAN_PACKAGE_HOMEPAGE "${QUILLON_HOMEPAGE}")
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
# The maintainer scripts: group (adduser), owner and mode (dpkg), capability (libcap2-bin).
set(CPACK_DEBIAN_PACKAGE_DEPENDS "adduser, libcap2-bin")
# The makers' names that quillon-cli --discover shows come from the IEEE registry it installs.
set(CPACK_DEBIAN_PACKAGE_RECOMMENDS "ieee-data")
set(CPACK_DEBIAN_PACKAGE_CONTROL_EXTRA "${PROJECT_BINARY_DIR}/packaging/postinst"
                                       "${PROJECT_BINARY_DIR}/packaging/postrm")
set(CPACK_DEBIAN_PACKAGE_CONTROL_STRICT_PERMISSION TRUE)
include(CPack)
