# Compiler settings in one place, each guarded by the compiler it belongs to. Every target of
# the project links quillon_warnings: the warning set, -Werror, the sanitizers and, on Linux,
# the hardening of the programs.
add_library(quillon_warnings INTERFACE)

if(QUILLON_FUZZ)
    if(NOT CMAKE_CXX_COMPILER_ID STREQUAL "Clang")
        message(FATAL_ERROR "QUILLON_FUZZ: libFuzzer comes with clang (CXX=clang++)")
    endif()
    set(QUILLON_SANITIZE ON)
    # Every library the targets reach is instrumented for coverage; only the targets link the
    # fuzzer's main.
    target_compile_options(quillon_warnings INTERFACE -fsanitize=fuzzer-no-link)
endif()

if(MSVC)
    target_compile_options(quillon_warnings INTERFACE /W4 /permissive- /utf-8 /Zc:__cplusplus)
    if(QUILLON_WERROR)
        target_compile_options(quillon_warnings INTERFACE /WX)
    endif()
    if(QUILLON_SANITIZE)
        # MSVC has AddressSanitizer only.
        target_compile_options(quillon_warnings INTERFACE /fsanitize=address)
    endif()
elseif(CMAKE_CXX_COMPILER_ID MATCHES "GNU|Clang")
    # GCC and Clang, MinGW-w64's GCC among them.
    target_compile_options(quillon_warnings INTERFACE
        -Wall -Wextra -Wpedantic -Wconversion -Wsign-conversion -Wshadow
        -Wnon-virtual-dtor -Wold-style-cast -Woverloaded-virtual -Wnull-dereference
        -Wformat=2 -Wimplicit-fallthrough)
    if(QUILLON_WERROR)
        target_compile_options(quillon_warnings INTERFACE -Werror)
    endif()
    if(QUILLON_SANITIZE)
        if(MINGW)
            message(FATAL_ERROR "QUILLON_SANITIZE: MinGW-w64 has no AddressSanitizer")
        endif()
        target_compile_options(quillon_warnings INTERFACE
            -fsanitize=address,undefined -fno-sanitize-recover=all -fno-omit-frame-pointer)
        target_link_options(quillon_warnings INTERFACE -fsanitize=address,undefined)
    endif()
endif()

# On Linux every program is built as Debian builds its own packages (dpkg-buildflags with
# hardening=+all), in the build tree as in the package, so that what the tests try is what is
# installed: position-independent executables (ASLR), relocations made read-only and every
# symbol bound at start-up (full RELRO, BIND_NOW), the C library's checked string and memory
# functions, the stack protector and stack clash protection, and control-flow protection where
# the processor has it. The arp and route tools carry a capability: a hole in them is a hole
# for every member of the tools' group. MinGW-w64's programs keep the linker's ASLR and NX.
if(LINUX AND CMAKE_CXX_COMPILER_ID MATCHES "GNU|Clang")
    include(CheckPIESupported)
    check_pie_supported(LANGUAGES C CXX)
    set(CMAKE_POSITION_INDEPENDENT_CODE ON)
    target_compile_options(quillon_warnings INTERFACE
        -fstack-protector-strong -fstack-clash-protection)
    include(CheckCXXCompilerFlag)
    check_cxx_compiler_flag(-fcf-protection QUILLON_HAVE_CF_PROTECTION)
    if(QUILLON_HAVE_CF_PROTECTION)
        target_compile_options(quillon_warnings INTERFACE -fcf-protection)
    endif()
    # The checked functions need the optimiser; AddressSanitizer (the fuzz builds' too) checks
    # the same calls itself and must see the plain ones. A compiler that defines the macro by
    # itself gets it redefined, not warned about.
    if(NOT QUILLON_SANITIZE)
        target_compile_options(quillon_warnings INTERFACE
            "$<$<NOT:$<CONFIG:Debug>>:-U_FORTIFY_SOURCE;-D_FORTIFY_SOURCE=2>")
    endif()
    target_link_options(quillon_warnings INTERFACE LINKER:-z,relro LINKER:-z,now)
endif()

if(WIN32)
    # The code itself does not depend on these; they keep <windows.h> small and its min and
    # max macros away from everything that includes it.
    target_compile_definitions(quillon_warnings INTERFACE NOMINMAX WIN32_LEAN_AND_MEAN)
endif()

# quillon_link_runtime_statically(<target>): on Windows the program carries the C++ runtime
# inside, so that it starts without the runtime's DLLs beside it. On Linux programs link the
# system's shared libstdc++ and libgcc, so that the distribution's updates of them reach the
# programs too. Not under the sanitizers, whose runtimes must be shared.
function(quillon_link_runtime_statically target)
    if(QUILLON_SANITIZE OR NOT WIN32)
        return()
    endif()
    if(MSVC)
        set_target_properties(${target} PROPERTIES
            MSVC_RUNTIME_LIBRARY "MultiThreaded$<$<CONFIG:Debug>:Debug>")
    elseif(CMAKE_CXX_COMPILER_ID MATCHES "GNU|Clang")
        # MinGW-w64's GCC, or Clang with its runtime.
        target_link_options(${target} PRIVATE -static-libstdc++ -static-libgcc)
    endif()
endfunction()
