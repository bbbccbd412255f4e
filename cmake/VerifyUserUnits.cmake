# Checks the systemd user units with `systemd-analyze verify`, as systemd
# would read them once installed, but with vidlark-cli at another path (the
# build's, or a package's before it is installed):
#   cmake -DUNITS=<unit;unit> -DINSTALLED_CLI=/usr/bin/vidlark-cli -DCLI=<path>
#         -DWORK=<folder> -P VerifyUserUnits.cmake
# Fails naming every finding; says "skipped" where systemd is not installed.
cmake_minimum_required(VERSION 3.25)
find_program(ANALYZE systemd-analyze)
if(NOT ANALYZE)
  message(STATUS "systemd-analyze is not installed: skipped")
  return()
endif()

# systemd takes only an absolute runtime folder.
get_filename_component(WORK "${WORK}" ABSOLUTE)
file(REMOVE_RECURSE "${WORK}")
file(MAKE_DIRECTORY "${WORK}/units" "${WORK}/runtime")
# A user manager's runtime folder, which verify --user asks for.
file(CHMOD "${WORK}/runtime" DIRECTORY_PERMISSIONS OWNER_READ OWNER_WRITE OWNER_EXECUTE)
set(copies "")
foreach(unit IN LISTS UNITS)
  get_filename_component(name "${unit}" NAME)
  file(READ "${unit}" text)
  string(REPLACE "${INSTALLED_CLI}" "${CLI}" text "${text}")
  file(WRITE "${WORK}/units/${name}" "${text}")
  list(APPEND copies "${WORK}/units/${name}")
endforeach()

execute_process(COMMAND ${CMAKE_COMMAND} -E env XDG_RUNTIME_DIR=${WORK}/runtime
                        ${ANALYZE} verify --user --man=no ${copies}
                RESULT_VARIABLE status OUTPUT_VARIABLE said ERROR_VARIABLE said)
if(NOT status EQUAL 0 OR NOT said STREQUAL "")
  message(FATAL_ERROR "systemd-analyze verify (status ${status}):\n${said}")
endif()
message(STATUS "systemd-analyze verify accepts ${UNITS}")
