# Cross build for 64-bit Windows with mingw-w64, tests run through Wine:
#   cmake -S . -B build/win32 -DCMAKE_TOOLCHAIN_FILE=cmake/mingw-w64-x86_64.cmake -DKLEEVO_WITH_QT=OFF
set(CMAKE_SYSTEM_NAME Windows)
set(CMAKE_SYSTEM_PROCESSOR x86_64)

set(KLEEVO_MINGW_TRIPLET x86_64-w64-mingw32)

# The posix-threads compilers: the win32-threads ones have no std::thread or std::mutex.
set(CMAKE_C_COMPILER ${KLEEVO_MINGW_TRIPLET}-gcc-posix)
set(CMAKE_CXX_COMPILER ${KLEEVO_MINGW_TRIPLET}-g++-posix)
set(CMAKE_RC_COMPILER ${KLEEVO_MINGW_TRIPLET}-windres)

set(CMAKE_FIND_ROOT_PATH /usr/${KLEEVO_MINGW_TRIPLET})
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)

# Static runtime: without it an executable needs the mingw runtime DLLs beside
# it, and without them it exits 53 under Wine with no message at all.
set(CMAKE_EXE_LINKER_FLAGS_INIT "-static")

# Lets ctest and gtest_discover_tests run the test executables.
set(CMAKE_CROSSCOMPILING_EMULATOR wine)

# No GoogleTest is built for mingw on this machine, so the cross build compiles
# Debian's sources right after project(Kleevo); find_package(GTest) then finds
# that. Named after the project so that try_compile projects do not pull it in.
set(CMAKE_PROJECT_Kleevo_INCLUDE ${CMAKE_CURRENT_LIST_DIR}/CrossGTest.cmake)
