# Zips each unpacked template folder (a folder named like the file it
# becomes, ending in .dotx or .docx) into the blank files: folders under
# sibling/ go to the sibling programs' blank folder, the others to the
# program folder's blank layout. Appends the outputs to TEMPLATE_OUTPUTS.

find_program(QOLVA_ZIP zip REQUIRED)
set(QOLVA_TEMPLATE_ROOT ${CMAKE_CURRENT_LIST_DIR})
file(GLOB_RECURSE _template_files CONFIGURE_DEPENDS LIST_DIRECTORIES true
  RELATIVE ${QOLVA_TEMPLATE_ROOT} ${QOLVA_TEMPLATE_ROOT}/*)
set(_template_dirs)
foreach(rel IN LISTS _template_files)
  if(IS_DIRECTORY ${QOLVA_TEMPLATE_ROOT}/${rel} AND rel MATCHES "\\.(dotx|docx)$")
    list(APPEND _template_dirs ${rel})
  endif()
endforeach()

foreach(rel IN LISTS _template_dirs)
  if(rel MATCHES "^sibling/(.*)$")
    set(out ${QOLVA_SIBLING_DIR}/${CMAKE_MATCH_1})
  else()
    set(out ${QOLVA_BLANK_DIR}/${rel})
  endif()
  set(src ${QOLVA_TEMPLATE_ROOT}/${rel})
  file(GLOB_RECURSE parts CONFIGURE_DEPENDS ${src}/*)
  get_filename_component(outdir ${out} DIRECTORY)
  add_custom_command(OUTPUT ${out}
    COMMAND ${CMAKE_COMMAND} -E make_directory ${outdir}
    COMMAND ${CMAKE_COMMAND} -E rm -f ${out}
    COMMAND ${CMAKE_COMMAND} -E chdir ${src} ${QOLVA_ZIP} -q -X -r -D ${out} .
    DEPENDS ${parts}
    COMMENT "Packing template ${rel}" VERBATIM)
  list(APPEND TEMPLATE_OUTPUTS ${out})
endforeach()
