# Writes OUT from the template IN with the MIME types of the formats Korvelin
# reads, as the program's own list of formats gives them (TOOL): as the
# desktop entry's MimeType value and as the metainfo's mediatype lines.
# Run by the build whenever the program's core changes.
execute_process(COMMAND "${TOOL}" OUTPUT_VARIABLE types RESULT_VARIABLE status)
if(NOT status EQUAL 0)
  message(FATAL_ERROR "${TOOL} failed: ${status}")
endif()
string(STRIP "${types}" types)
string(REPLACE "\n" ";" types "${types}")
set(KORVELIN_MIME_TYPES "")
set(KORVELIN_MEDIATYPES "")
foreach(type IN LISTS types)
  string(APPEND KORVELIN_MIME_TYPES "${type};")
  if(KORVELIN_MEDIATYPES)
    string(APPEND KORVELIN_MEDIATYPES "\n")
  endif()
  string(APPEND KORVELIN_MEDIATYPES "    <mediatype>${type}</mediatype>")
endforeach()
configure_file("${IN}" "${OUT}" @ONLY)
