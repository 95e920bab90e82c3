# Compiling C# assemblies with the system's compiler (KORVA_MCS, found by
# Managed/, which also sets the flags of the engine's own assemblies).
#
# korva_add_managed_assembly(NAME file TARGET exe|library SOURCES ... [OUTPUT_DIRECTORY dir]
#                            [REFERENCES path ...] [DEPENDS target ...] [DEBUG_SYMBOLS])
# Test programs use it for assemblies of their own. DEBUG_SYMBOLS writes the
# symbol file "<file>.mdb" beside the assembly, so script stack traces name
# files and lines.
function(korva_add_managed_assembly)
  cmake_parse_arguments(ARG "DEBUG_SYMBOLS" "NAME;TARGET;OUTPUT_DIRECTORY" "SOURCES;REFERENCES;DEPENDS" ${ARGN})
  if(NOT ARG_OUTPUT_DIRECTORY)
    set(ARG_OUTPUT_DIRECTORY ${KORVA_MANAGED_OUTPUT_DIR})
  endif()
  set(output ${ARG_OUTPUT_DIRECTORY}/${ARG_NAME})
  set(sources "")
  foreach(source IN LISTS ARG_SOURCES)
    get_filename_component(absolute ${source} ABSOLUTE)
    list(APPEND sources ${absolute})
  endforeach()
  set(references "")
  foreach(reference IN LISTS ARG_REFERENCES)
    list(APPEND references -r:${reference})
  endforeach()
  set(outputs ${output})
  set(flags ${KORVA_MCS_FLAGS})
  if(ARG_DEBUG_SYMBOLS)
    list(REMOVE_ITEM flags -debug-)
    list(APPEND flags -debug+)
    list(APPEND outputs ${output}.mdb)
  endif()
  add_custom_command(
    OUTPUT ${outputs}
    COMMAND ${KORVA_MCS} ${flags} -target:${ARG_TARGET} -out:${output} ${references} ${sources}
    DEPENDS ${sources} ${ARG_REFERENCES} ${ARG_DEPENDS}
    COMMENT "Compiling ${ARG_NAME}"
    VERBATIM)
endfunction()
