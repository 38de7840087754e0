# The Qt major version the whole tree builds with: 5 (Qt 5.15, the default) or 6. Targets link
# Qt's version-less names (Qt::Core, Qt::Widgets, ...), so this file is the one place that
# names a major version.
set(TAVIK_QT_VERSION 5 CACHE STRING "Qt major version to build with: 5 or 6")
set_property(CACHE TAVIK_QT_VERSION PROPERTY STRINGS 5 6)
if(TAVIK_QT_VERSION STREQUAL "5")
  set(TAVIK_QT_MINIMUM 5.15)
  # Debian's package of the SVG icon engine, a plugin nothing links against.
  set(TAVIK_QT_SVG_PACKAGE libqt5svg5)
elseif(TAVIK_QT_VERSION STREQUAL "6")
  # Debian 12 ships 6.4; nothing newer is needed.
  set(TAVIK_QT_MINIMUM 6.4)
  set(TAVIK_QT_SVG_PACKAGE libqt6svg6)
else()
  message(FATAL_ERROR "TAVIK_QT_VERSION must be 5 or 6, not '${TAVIK_QT_VERSION}'")
endif()

# tavik_find_qt(Core Widgets ...): finds these modules of the chosen Qt in the calling folder.
# A macro, not a function: AUTOMOC reads the version variables find_package() sets in the
# folder's scope.
macro(tavik_find_qt)
  find_package(Qt${TAVIK_QT_VERSION} ${TAVIK_QT_MINIMUM} REQUIRED COMPONENTS ${ARGN})
  if(TARGET Qt6::Test)
    tavik_drop_testcase_dirs()
  endif()
endmacro()

# Qt 6's Test module defines each test's own build and source folders (for QFINDTESTDATA, which
# no test here uses), so no two test folders could share the tests' precompiled header. Without
# them QtTest behaves as under Qt 5.
function(tavik_drop_testcase_dirs)
  get_target_property(defs Qt6::Test INTERFACE_COMPILE_DEFINITIONS)
  if(defs)
    list(FILTER defs EXCLUDE REGEX "^QT_TESTCASE_(BUILD|SOURCE)DIR=")
    set_target_properties(Qt6::Test PROPERTIES INTERFACE_COMPILE_DEFINITIONS "${defs}")
  endif()
endfunction()
