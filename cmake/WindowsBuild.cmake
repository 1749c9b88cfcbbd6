# Windows builds (MinGW-w64 cross builds from Linux among them): the Windows version the
# programs are written for, and Wine to run the tests where the build machine is not Windows.

# Windows 7 and later; the wide (UTF-16) functions unless a call names the other kind.
add_compile_definitions(_WIN32_WINNT=0x0601 WINVER=0x0601 UNICODE _UNICODE)

if(CMAKE_CROSSCOMPILING)
    # Every test program runs under Wine in this build tree's own prefix; see
    # scripts/wine-prefix.sh for booting it before ctest.
    set(QUILLON_WINEPREFIX "${PROJECT_BINARY_DIR}/wineprefix")
    # Debian keeps both loaders in /usr/lib/wine; elsewhere `wine` is the loader itself.
    if(CMAKE_SIZEOF_VOID_P EQUAL 4)
        set(QUILLON_WINEARCH win32)
        set(loader_name wine)
    else()
        set(QUILLON_WINEARCH win64)
        set(loader_name wine64)
    endif()
    if(EXISTS "/usr/lib/wine/${loader_name}")
        set(QUILLON_WINELOADER "/usr/lib/wine/${loader_name}")
    else()
        find_program(QUILLON_WINE_ON_PATH NAMES ${loader_name} wine)
        set(QUILLON_WINELOADER "${QUILLON_WINE_ON_PATH}")
    endif()
    set(QUILLON_WINE_BIN "${PROJECT_BINARY_DIR}/wine-bin")
    configure_file("${CMAKE_CURRENT_LIST_DIR}/wine-loader.in" "${QUILLON_WINE_BIN}/wine" @ONLY
                   FILE_PERMISSIONS OWNER_READ OWNER_WRITE OWNER_EXECUTE GROUP_READ GROUP_EXECUTE
                                    WORLD_READ WORLD_EXECUTE)
    configure_file("${CMAKE_CURRENT_LIST_DIR}/wine-env.sh.in" "${PROJECT_BINARY_DIR}/wine-env.sh" @ONLY)
    configure_file("${CMAKE_CURRENT_LIST_DIR}/wine-run.in" "${PROJECT_BINARY_DIR}/wine-run" @ONLY
                   FILE_PERMISSIONS OWNER_READ OWNER_WRITE OWNER_EXECUTE GROUP_READ GROUP_EXECUTE
                                    WORLD_READ WORLD_EXECUTE)
    set(CMAKE_CROSSCOMPILING_EMULATOR "${PROJECT_BINARY_DIR}/wine-run")
endif()
