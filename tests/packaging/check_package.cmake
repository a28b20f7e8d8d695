# Builds the Debian package from the build folder and runs lintian on it: an
# error or a warning fails; info tags are printed but pass, as they depend on
# the flags of the build being packaged (hardening, the compiler's .comment).
file(REMOVE_RECURSE "${OUT}")
execute_process(COMMAND "${CPACK}" --config "${BUILD_DIR}/CPackConfig.cmake" -B "${OUT}"
  RESULT_VARIABLE status OUTPUT_VARIABLE out ERROR_VARIABLE out)
if(NOT status EQUAL 0)
  message(FATAL_ERROR "cpack failed: ${status}\n${out}")
endif()

# The name the README gives, with the one version of the build.
file(GLOB debs "${OUT}/*.deb")
if(NOT debs MATCHES "/korvelin_${VERSION}_[a-z0-9]+\\.deb$")
  message(FATAL_ERROR "expected one korvelin_${VERSION}_ARCH.deb, got: ${debs}")
endif()

execute_process(COMMAND "${LINTIAN}" --display-info "${debs}"
  RESULT_VARIABLE status OUTPUT_VARIABLE out ERROR_VARIABLE err)
message("${out}")
string(REGEX MATCHALL "(^|\n)[EW]: [^\n]*" faults "${out}")
if(faults OR NOT status EQUAL 0)
  message(FATAL_ERROR "lintian (status ${status}) on ${debs}:\n${out}${err}")
endif()
