# Provides GTest::gtest and GTest::gtest_main to a cross build that has no
# GoogleTest built for its target: builds the sources Debian ships in
# /usr/src/googletest (package googletest) as part of the build, and makes the
# project's own find_package(GTest) resolve to them.
# Runs right after project(), before the project's options exist: only an
# explicit -DKLEEVO_TESTS=OFF is seen here.
if(DEFINED KLEEVO_TESTS AND NOT KLEEVO_TESTS)
    return()
endif()

find_package(GTest QUIET)
if(GTest_FOUND)
    return()
endif()

set(KLEEVO_GOOGLETEST_SOURCE_DIR /usr/src/googletest
    CACHE PATH "GoogleTest sources built when the target has no GoogleTest")
if(NOT EXISTS ${KLEEVO_GOOGLETEST_SOURCE_DIR}/CMakeLists.txt)
    message(FATAL_ERROR "No GoogleTest for the target and no sources in "
                        "${KLEEVO_GOOGLETEST_SOURCE_DIR} (apt-get install googletest)")
endif()

set(BUILD_GMOCK OFF CACHE BOOL "" FORCE)
set(INSTALL_GTEST OFF CACHE BOOL "" FORCE)

include(FetchContent)
# SOURCE_DIR names sources already on disk, so nothing is downloaded.
# OVERRIDE_FIND_PACKAGE answers a later find_package(GTest) with these targets.
FetchContent_Declare(GTest SOURCE_DIR ${KLEEVO_GOOGLETEST_SOURCE_DIR} OVERRIDE_FIND_PACKAGE)
FetchContent_MakeAvailable(GTest)
