# tavik_add_test(NAME tst_x SOURCES a.cpp ... LIBS lib ... [UMOCKDEV] [TIMEOUT s])
# Builds a QtTest executable and registers it with CTest under the offscreen
# platform. UMOCKDEV tests run under umockdev-wrapper, whose preload must not
# trip AddressSanitizer's link-order check.
function(tavik_add_test)
  cmake_parse_arguments(T "UMOCKDEV" "NAME;TIMEOUT" "SOURCES;LIBS;ENV" ${ARGN})
  add_executable(${T_NAME} ${T_SOURCES})
  # Every test gets the same Qt modules, so that one precompiled header fits them all.
  target_link_libraries(${T_NAME} PRIVATE Qt::Test Qt::Widgets ${T_LIBS})
  if(TAVIK_PCH)
    target_precompile_headers(${T_NAME} REUSE_FROM tavik_test_pch)
  endif()
  if(T_UMOCKDEV)
    target_link_libraries(${T_NAME} PRIVATE PkgConfig::UMOCKDEV)
    add_test(NAME ${T_NAME} COMMAND ${UMOCKDEV_WRAPPER} $<TARGET_FILE:${T_NAME}>)
  else()
    add_test(NAME ${T_NAME} COMMAND ${T_NAME})
  endif()
  if(NOT T_TIMEOUT)
    set(T_TIMEOUT 120)
  endif()
  # The long tests (those given a longer time-out) start first under ctest -j, so that a
  # clean run (no cost data yet) does not end with one long test running alone.
  # Every test runs with HOME and the XDG homes in a scratch folder of the build tree that must
  # stay empty (see tavik_add_test_home_check): a test that writes settings, backups or anything
  # else outside its own temporary folders fails the run instead of touching the user's files.
  # Caches of the system's libraries (fonts) go to a folder nobody checks.
  set(home "${TAVIK_TEST_HOME}")
  set(homes "HOME=${home};XDG_CONFIG_HOME=${home}/.config;XDG_DATA_HOME=${home}/.local/share;XDG_STATE_HOME=${home}/.local/state;XDG_CACHE_HOME=${CMAKE_BINARY_DIR}/test-cache")
  set_tests_properties(${T_NAME} PROPERTIES
    TIMEOUT ${T_TIMEOUT}
    COST ${T_TIMEOUT}
    FIXTURES_REQUIRED tavik_test_home
    ENVIRONMENT "QT_QPA_PLATFORM=offscreen;ASAN_OPTIONS=verify_asan_link_order=0:detect_leaks=0;UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1;TAVIK_BUILD_DIR=${CMAKE_BINARY_DIR};${homes};${T_ENV}")
endfunction()

set(TAVIK_TEST_HOME "${CMAKE_BINARY_DIR}/test-home")

# The fixture round every test: empties the scratch home before the first test and fails after
# the last one if anything appeared in it. ctest runs it with any selection of tests (-R).
function(tavik_add_test_home_check)
  add_test(NAME tavik_test_home_prepare COMMAND ${CMAKE_COMMAND} -DHOME_DIR=${TAVIK_TEST_HOME}
           -DMODE=prepare -P ${PROJECT_SOURCE_DIR}/cmake/TavikTestHome.cmake)
  add_test(NAME tavik_test_home_check COMMAND ${CMAKE_COMMAND} -DHOME_DIR=${TAVIK_TEST_HOME}
           -DMODE=check -P ${PROJECT_SOURCE_DIR}/cmake/TavikTestHome.cmake)
  set_tests_properties(tavik_test_home_prepare PROPERTIES FIXTURES_SETUP tavik_test_home)
  set_tests_properties(tavik_test_home_check PROPERTIES FIXTURES_CLEANUP tavik_test_home)
endfunction()
