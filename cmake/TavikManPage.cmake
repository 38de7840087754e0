# Writes a manual page from a program's own --help text, so that the page and the help never
# differ. Run as a script:
#   cmake -DPROGRAM=path -DNAME=tavik-x -DSUMMARY="what it does" -DVERSION=1.2.3
#         -DOUTPUT=tavik-x.1.gz -P TavikManPage.cmake
foreach(var PROGRAM NAME SUMMARY VERSION OUTPUT)
  if(NOT DEFINED ${var})
    message(FATAL_ERROR "TavikManPage.cmake needs -D${var}=...")
  endif()
endforeach()

# The help needs no display; a sanitizer build must not fail on the leaks of a short run.
execute_process(
  COMMAND ${CMAKE_COMMAND} -E env ASAN_OPTIONS=detect_leaks=0 QT_QPA_PLATFORM=offscreen
          ${PROGRAM} --help
  OUTPUT_VARIABLE help RESULT_VARIABLE status TIMEOUT 60)
if(NOT status EQUAL 0 OR help STREQUAL "")
  message(FATAL_ERROR "${PROGRAM} --help failed (${status})")
endif()

# The usage line may carry the path the program was started with.
string(REGEX REPLACE "Usage: [^ \n]*${NAME}" "Usage: ${NAME}" help "${help}")
# roff: backslashes, minus signs, and lines that would read as requests.
string(REPLACE "\\" "\\e" help "${help}")
string(REPLACE "-" "\\-" help "${help}")
string(REGEX REPLACE "(^|\n)([.'])" "\\1\\\\&\\2" help "${help}")
string(TOUPPER "${NAME}" title)
string(REPLACE "-" "\\-" summary "${SUMMARY}")
set(page ".TH ${title} 1 \"\" \"tavik ${VERSION}\" \"User Commands\"
.SH NAME
${NAME} \\- ${summary}
.SH DESCRIPTION
The text of
.B ${NAME} \\-\\-help:
.PP
.nf
${help}.fi
")
get_filename_component(dir "${OUTPUT}" DIRECTORY)
string(REGEX REPLACE "\\.gz$" "" plain "${OUTPUT}")
file(WRITE "${plain}" "${page}")
# -n: no name or time stamp in the archive, so the same page gives the same bytes.
execute_process(COMMAND gzip -9nf "${plain}" RESULT_VARIABLE status)
if(NOT status EQUAL 0)
  message(FATAL_ERROR "gzip failed on ${plain}")
endif()
