# Installs the build into PREFIX and checks that a desktop finds each file where it looks for it, then packs
# the same files as a Debian package into PACKAGES and checks the package holds them, depends on what the
# program runs and passes Debian's checker.
file(REMOVE_RECURSE "${PREFIX}" "${PACKAGES}")
execute_process(COMMAND "${CMAKE_COMMAND}" --install "${BUILD}" --prefix "${PREFIX}" RESULT_VARIABLE installed
  OUTPUT_QUIET)
if(NOT installed EQUAL 0)
  message(FATAL_ERROR "cmake --install failed: ${installed}")
endif()

set(expected
  bin/Mossgate_Clean
  share/applications/com.mossgate.dadov.desktop
  share/metainfo/com.mossgate.dadov.metainfo.xml
  share/icons/hicolor/scalable/apps/com.mossgate.dadov.svg
  share/man/man1/Mossgate_Clean.1.gz)
foreach(file IN LISTS expected)
  if(NOT EXISTS "${PREFIX}/${file}")
    message(FATAL_ERROR "not installed: ${file}")
  endif()
endforeach()

execute_process(COMMAND "${PREFIX}/bin/Mossgate_Clean" --version OUTPUT_VARIABLE version RESULT_VARIABLE ran)
if(NOT ran EQUAL 0 OR NOT version MATCHES "^Mossgate Dadov ")
  message(FATAL_ERROR "the installed program did not answer --version: ${ran} ${version}")
endif()

execute_process(COMMAND cpack -G DEB --config "${BUILD}/CPackConfig.cmake" -B "${PACKAGES}"
  RESULT_VARIABLE packed OUTPUT_VARIABLE packing ERROR_VARIABLE packing)
file(GLOB package "${PACKAGES}/*.deb")
if(NOT packed EQUAL 0 OR NOT package)
  message(FATAL_ERROR "cpack -G DEB made no package: ${packing}")
endif()
execute_process(COMMAND dpkg-deb --contents ${package} OUTPUT_VARIABLE contents)
foreach(file IN LISTS expected)
  string(FIND "${contents}" "/${file}" at)
  if(at EQUAL -1)
    message(FATAL_ERROR "the package lacks ${file}:\n${contents}")
  endif()
endforeach()
# What the program runs must come with it: a machine without ssh could not archive to a server.
execute_process(COMMAND dpkg-deb --field ${package} Depends OUTPUT_VARIABLE depends)
foreach(dependency libqt6svg6 qt6-wayland git procps openssh-client)
  if(NOT depends MATCHES "(^|[ ,])${dependency}([ ,(]|\n|$)")
    message(FATAL_ERROR "the package does not depend on ${dependency}: ${depends}")
  endif()
endforeach()
# Debian's own checker: a package it finds errors in (no copyright, no changelog, a description that
# repeats its synopsis) is refused by the archive and warned about by package managers.
find_program(LINTIAN lintian)
if(NOT LINTIAN)
  message(FATAL_ERROR "lintian is not installed (scripts/setup --tests installs it)")
endif()
execute_process(COMMAND ${LINTIAN} --fail-on error ${package} RESULT_VARIABLE linted OUTPUT_VARIABLE lint
  ERROR_QUIET)
if(NOT linted EQUAL 0)
  message(FATAL_ERROR "lintian finds errors in the package:\n${lint}")
endif()
file(REMOVE_RECURSE "${PREFIX}" "${PACKAGES}")
