# Cross build for 64-bit Windows with mingw-w64, tests run through Wine. The whole program, with a
# Qt for Windows (scripts/build-qt-windows.sh builds one; scripts/build-windows.sh does all this):
#   cmake -S . -B build/windows -DCMAKE_TOOLCHAIN_FILE=cmake/mingw-w64-x86_64.cmake \
#         -DCMAKE_PREFIX_PATH=/path/to/qt-windows
# Only the core, the window services and their tests, with no Qt:
#   cmake -S . -B build/win32 -DCMAKE_TOOLCHAIN_FILE=cmake/mingw-w64-x86_64.cmake -DKLEEVO_WITH_QT=OFF
set(CMAKE_SYSTEM_NAME Windows)
set(CMAKE_SYSTEM_PROCESSOR x86_64)

set(KLEEVO_MINGW_TRIPLET x86_64-w64-mingw32)

# The posix-threads compilers: the win32-threads ones have no std::thread or std::mutex.
set(CMAKE_C_COMPILER ${KLEEVO_MINGW_TRIPLET}-gcc-posix)
set(CMAKE_CXX_COMPILER ${KLEEVO_MINGW_TRIPLET}-g++-posix)
set(CMAKE_RC_COMPILER ${KLEEVO_MINGW_TRIPLET}-windres)

# The prefixes given by CMAKE_PREFIX_PATH (a Qt for Windows, say) are roots of their own: with only
# the sysroot as root, every search of a package for the target is re-rooted under the sysroot,
# and Qt finds its own config file but none of its components.
set(CMAKE_FIND_ROOT_PATH /usr/${KLEEVO_MINGW_TRIPLET} ${CMAKE_PREFIX_PATH})
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)

# Without Qt, a static runtime: else an executable needs the mingw runtime DLLs
# beside it, and without them it exits 53 under Wine with no message at all.
# With a shared Qt, whose DLLs need those runtime DLLs anyway, the program and
# its tests use them too, so that a process holds one C++ runtime, not two.
if(DEFINED KLEEVO_WITH_QT AND NOT KLEEVO_WITH_QT)
    set(CMAKE_EXE_LINKER_FLAGS_INIT "-static")
endif()
list(APPEND CMAKE_TRY_COMPILE_PLATFORM_VARIABLES KLEEVO_WITH_QT)

# Lets ctest and gtest_discover_tests run the test executables.
set(CMAKE_CROSSCOMPILING_EMULATOR wine)

# No GoogleTest is built for mingw on this machine, so the cross build compiles
# Debian's sources right after project(Kleevo); find_package(GTest) then finds
# that. Named after the project so that try_compile projects do not pull it in.
set(CMAKE_PROJECT_Kleevo_INCLUDE ${CMAKE_CURRENT_LIST_DIR}/CrossGTest.cmake)
