# Run by `cmake --install` when QUILLON_INSTALL_PRIVILEGES is on, with QUILLON_TOOLS_GROUP and
# QUILLON_TOOL_DIR set: the group, and the arp, route and listen tools given to it.

if(DEFINED ENV{DESTDIR} AND NOT "$ENV{DESTDIR}" STREQUAL "")
    message(WARNING "QUILLON_INSTALL_PRIVILEGES does nothing under DESTDIR: a staged tree is "
                    "not the system whose group and files it would change")
    return()
endif()

function(quillon_run)
    execute_process(COMMAND ${ARGV} RESULT_VARIABLE status ERROR_VARIABLE error)
    if(NOT status EQUAL 0)
        string(REPLACE ";" " " command "${ARGV}")
        message(FATAL_ERROR "${command} failed (${status}): ${error}"
                            "QUILLON_INSTALL_PRIVILEGES needs root and setcap (libcap2-bin).")
    endif()
endfunction()

execute_process(COMMAND getent group "${QUILLON_TOOLS_GROUP}" OUTPUT_QUIET
                RESULT_VARIABLE missing)
if(NOT missing EQUAL 0)
    message(STATUS "Creating the system group ${QUILLON_TOOLS_GROUP}")
    quillon_run(groupadd --system "${QUILLON_TOOLS_GROUP}")
endif()

foreach(tool arp:cap_net_admin route:cap_net_admin listen:cap_net_raw)
    string(REPLACE ":" ";" tool "${tool}")
    list(GET tool 1 capability)
    list(GET tool 0 tool)
    set(path "${QUILLON_TOOL_DIR}/${tool}")
    message(STATUS "Giving ${path} to the group ${QUILLON_TOOLS_GROUP} with ${capability}")
    # The owner first: changing it clears a file's capabilities.
    quillon_run(chown "root:${QUILLON_TOOLS_GROUP}" "${path}")
    quillon_run(chmod 0750 "${path}")
    quillon_run(setcap "${capability}=ep" "${path}")
endforeach()
message(STATUS "Members of ${QUILLON_TOOLS_GROUP} can now set addresses with Quillon "
               "(adduser <user> ${QUILLON_TOOLS_GROUP}, then log in again)")
