# The program's terminal options: --version and --help answer and exit 0 with no display
# at all (a window system asked for would abort the program), an unknown argument is
# refused, and --quit-after-start shows the start screen, finds the sample pass and says
# where the working files go.
# cmake -DPROGRAM=<pathvane> -DVERSION=<x.y> -DWORK=<empty folder> -P program_options_check.cmake
set(no_display ${CMAKE_COMMAND} -E env --unset=DISPLAY --unset=WAYLAND_DISPLAY QT_QPA_PLATFORM=xcb)

function(expect_run expected_status)
  execute_process(COMMAND ${ARGN} RESULT_VARIABLE status OUTPUT_VARIABLE out ERROR_VARIABLE err)
  if(NOT status STREQUAL "${expected_status}")
    message(FATAL_ERROR "${ARGN}: exit ${status}, expected ${expected_status}\n${out}\n${err}")
  endif()
  set(out "${out}" PARENT_SCOPE)
  set(err "${err}" PARENT_SCOPE)
endfunction()

expect_run(0 ${no_display} ${PROGRAM} --version)
if(NOT out STREQUAL "pathvane ${VERSION}\n")
  message(FATAL_ERROR "--version printed \"${out}\", expected \"pathvane ${VERSION}\"")
endif()

expect_run(0 ${no_display} ${PROGRAM} --help)
foreach(word "Usage: pathvane" "--version" "--quit-after-start" "PATHVANE_DATA_DIR")
  string(FIND "${out}" "${word}" at)
  if(at LESS 0)
    message(FATAL_ERROR "--help does not name ${word}:\n${out}")
  endif()
endforeach()

file(REMOVE_RECURSE ${WORK})
set(data ${WORK}/data)
expect_run(2 ${CMAKE_COMMAND} -E env QT_QPA_PLATFORM=offscreen PATHVANE_DATA_DIR=${data}
  ${PROGRAM} --no-such-option)
string(FIND "${err}" "unknown argument \"--no-such-option\"" at)
if(at LESS 0)
  message(FATAL_ERROR "an unknown argument was not named:\n${err}")
endif()

expect_run(0 ${CMAKE_COMMAND} -E env QT_QPA_PLATFORM=offscreen PATHVANE_DATA_DIR=${data}
  ${PROGRAM} --quit-after-start)
foreach(line "Start screen: shown" "Working files: ${data}" "(found)")
  string(FIND "${out}" "${line}" at)
  if(at LESS 0)
    message(FATAL_ERROR "--quit-after-start did not say \"${line}\":\n${out}")
  endif()
endforeach()
if(NOT IS_DIRECTORY ${data})
  message(FATAL_ERROR "the working folder ${data} was not made")
endif()
file(REMOVE_RECURSE ${WORK})
