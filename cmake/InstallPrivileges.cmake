# QUILLON_INSTALL_PRIVILEGES: `cmake --install` does what the Debian package's maintainer
# scripts do: creates the system group QUILLON_TOOLS_GROUP when missing and gives it the arp and
# route tools (owner root, mode 0750, CAP_NET_ADMIN) and the listen tool (the same, CAP_NET_RAW). Needs root and setcap (libcap2-bin).
option(QUILLON_INSTALL_PRIVILEGES
       "cmake --install creates the tools' group and gives the arp and route tools to it" OFF)

if(QUILLON_INSTALL_PRIVILEGES)
    install(CODE "
        set(QUILLON_TOOLS_GROUP \"${QUILLON_TOOLS_GROUP}\")
        set(QUILLON_TOOL_DIR \"\${CMAKE_INSTALL_PREFIX}/${QUILLON_TOOL_SUBDIR}\")
        include(\"${CMAKE_CURRENT_LIST_DIR}/GrantToolPrivileges.cmake\")")
endif()
