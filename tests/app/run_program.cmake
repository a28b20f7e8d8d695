# Runs PROGRAM with ARGS ("|" between arguments) and checks its exit status
# and what it writes to each stream (regular expressions). With OUTPUT_TO, the
# standard output goes to that file instead and is not checked.
string(REPLACE "|" ";" args "${ARGS}")
if(DEFINED OUTPUT_TO)
  execute_process(COMMAND "${PROGRAM}" ${args}
    RESULT_VARIABLE status OUTPUT_FILE "${OUTPUT_TO}" ERROR_VARIABLE err)
  set(out "")
else()
  execute_process(COMMAND "${PROGRAM}" ${args}
    RESULT_VARIABLE status OUTPUT_VARIABLE out ERROR_VARIABLE err)
endif()
if(NOT status STREQUAL "${EXPECT_STATUS}")
  message(FATAL_ERROR "exit status ${status}, expected ${EXPECT_STATUS}\nstdout: ${out}\nstderr: ${err}")
endif()
if(NOT out MATCHES "${EXPECT_OUT}")
  message(FATAL_ERROR "stdout does not match '${EXPECT_OUT}':\n${out}")
endif()
if(NOT err MATCHES "${EXPECT_ERR}")
  message(FATAL_ERROR "stderr does not match '${EXPECT_ERR}':\n${err}")
endif()
