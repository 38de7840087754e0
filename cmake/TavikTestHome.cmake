# Run as a script (cmake -DHOME_DIR=... -DMODE=prepare|check -P TavikTestHome.cmake) by the
# fixture round every test: "prepare" empties the home folder the tests are given, "check" fails,
# naming them, if any files appeared there, which means a test wrote outside its own temporary
# folders (into what would be the user's settings, data or home).
if(NOT HOME_DIR OR NOT MODE)
  message(FATAL_ERROR "HOME_DIR and MODE are required")
endif()
if(MODE STREQUAL "prepare")
  file(REMOVE_RECURSE "${HOME_DIR}")
  file(MAKE_DIRECTORY "${HOME_DIR}")
elseif(MODE STREQUAL "check")
  file(GLOB_RECURSE written LIST_DIRECTORIES true "${HOME_DIR}/*")
  if(written)
    list(SORT written)
    string(REPLACE ";" "\n  " listed "${written}")
    message(FATAL_ERROR "Tests wrote into the home folder they were given (use a QTemporaryDir, "
                        "or testsupport::WindowTestHome for a window):\n  ${listed}")
  endif()
  message(STATUS "Nothing was written into ${HOME_DIR}")
else()
  message(FATAL_ERROR "Unknown MODE ${MODE}")
endif()
