# Debian's hardening flags (fortify, stack protector, relro and BIND_NOW, PIE) from
# dpkg-buildflags, for the builds that make packages. The sanitizer build keeps its own flags:
# fortify and the sanitizers do not mix.
find_program(TAVIK_DPKG_BUILDFLAGS_PROGRAM dpkg-buildflags)
set(_tavik_hardening_default OFF)
if(TAVIK_DPKG_BUILDFLAGS_PROGRAM AND NOT TAVIK_SANITIZE AND NOT TAVIK_FUZZ
    AND CMAKE_BUILD_TYPE MATCHES "^(Release|RelWithDebInfo|MinSizeRel)$")
  set(_tavik_hardening_default ON)
endif()
option(TAVIK_HARDENING "Compile and link with dpkg-buildflags' hardening flags"
  ${_tavik_hardening_default})

if(TAVIK_HARDENING)
  if(NOT TAVIK_DPKG_BUILDFLAGS_PROGRAM)
    message(FATAL_ERROR "TAVIK_HARDENING needs dpkg-buildflags (package dpkg-dev)")
  endif()
  function(tavik_buildflag name out)
    execute_process(
      COMMAND ${CMAKE_COMMAND} -E env DEB_BUILD_MAINT_OPTIONS=hardening=+all
              ${TAVIK_DPKG_BUILDFLAGS_PROGRAM} --get ${name}
      OUTPUT_VARIABLE value OUTPUT_STRIP_TRAILING_WHITESPACE RESULT_VARIABLE status)
    if(NOT status EQUAL 0)
      message(FATAL_ERROR "dpkg-buildflags --get ${name} failed")
    endif()
    # The optimisation level is the build type's.
    string(REGEX REPLACE "(^| )-O[0-9s]( |$)" " " value "${value}")
    set(${out} "${value}" PARENT_SCOPE)
  endfunction()
  tavik_buildflag(CPPFLAGS _cppflags)
  tavik_buildflag(CFLAGS _cflags)
  tavik_buildflag(CXXFLAGS _cxxflags)
  tavik_buildflag(LDFLAGS _ldflags)
  string(APPEND CMAKE_C_FLAGS " ${_cppflags} ${_cflags}")
  string(APPEND CMAKE_CXX_FLAGS " ${_cppflags} ${_cxxflags}")
  foreach(kind EXE SHARED MODULE)
    string(APPEND CMAKE_${kind}_LINKER_FLAGS " ${_ldflags}")
  endforeach()
  set(CMAKE_POSITION_INDEPENDENT_CODE ON)
  include(CheckPIESupported)
  check_pie_supported()
endif()
