# The ZIP for Windows: varnidex.exe, varnidex-cli.exe, README.txt, LICENSE.txt
# and the manual pages as text, all with Windows line ends, in one folder. The
# texts speak of Windows: README.txt is the README's opening and its Windows
# part up to the building of the programs, and the manual pages are set with
# the register W, which leaves out what only a terminal on Linux has.
install(TARGETS varnidex varnidex-cli RUNTIME DESTINATION .)

find_program(VARNIDEX_GROFF groff REQUIRED)
find_program(VARNIDEX_AWK awk REQUIRED)
set(text_dir ${PROJECT_BINARY_DIR}/docs)
set(to_crlf sed -e "s/$/\\r/")
add_custom_command(OUTPUT ${text_dir}/README.txt
  COMMAND ${CMAKE_COMMAND} -E make_directory ${text_dir}
  COMMAND ${VARNIDEX_AWK} [[BEGIN {part = 1} /^## / {part = $0 == "## Windows"} /^### Building/ {part = 0} part]]
          ${PROJECT_SOURCE_DIR}/README.md | ${to_crlf} > ${text_dir}/README.txt
  DEPENDS ${PROJECT_SOURCE_DIR}/README.md VERBATIM)
add_custom_command(OUTPUT ${text_dir}/LICENSE.txt
  COMMAND ${CMAKE_COMMAND} -E make_directory ${text_dir}
  COMMAND ${to_crlf} ${PROJECT_SOURCE_DIR}/LICENSE > ${text_dir}/LICENSE.txt
  DEPENDS ${PROJECT_SOURCE_DIR}/LICENSE VERBATIM)
set(texts ${text_dir}/README.txt ${text_dir}/LICENSE.txt)
foreach(page varnidex varnidex-cli)
  set(source ${PROJECT_SOURCE_DIR}/docs/${page}.1)
  set(text ${text_dir}/${page}.txt)
  # Plain text: no overstriking for bold and underline, no escape sequences.
  add_custom_command(OUTPUT ${text}
    COMMAND ${CMAKE_COMMAND} -E make_directory ${text_dir}
    COMMAND ${CMAKE_COMMAND} -E env GROFF_NO_SGR=1
            ${VARNIDEX_GROFF} -t -man -Tascii -P-bcou -rW1 ${source} | ${to_crlf} > ${text}
    DEPENDS ${source} VERBATIM)
  list(APPEND texts ${text})
endforeach()
add_custom_target(varnidex_text_docs ALL DEPENDS ${texts})
install(FILES ${texts} DESTINATION .)

set(CPACK_GENERATOR ZIP)
set(CPACK_PACKAGE_NAME varnidex)
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_SYSTEM_NAME windows-x86_64)
set(CPACK_INCLUDE_TOPLEVEL_DIRECTORY ON)
set(CPACK_STRIP_FILES ON)
include(CPack)
