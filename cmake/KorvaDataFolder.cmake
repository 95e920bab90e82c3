# Lays out a player data folder at build time:
#   <folder>/korva/mono-1-vc.dll   the scripting runtime library
#   <folder>/korva/wrap_oal.dll    the audio library wrapper
#   <folder>/lib/                  the managed assemblies
#   <folder>/lib/mono -> the system runtime's class libraries
#   <folder>/etc/mono -> the system runtime's configuration
#   <folder>/lib/lib*.so -> the runtime's native helpers, which its
#                       configuration names relative to "lib"
# The runtime is started on "<folder>/lib" with "<folder>/etc" as its
# configuration folder, and looks for "mono/4.5/mscorlib.dll" and
# "mono/config" under them.
#
# korva_add_data_folder(TARGET name FOLDER path
#                       [ASSEMBLIES file ...]   further assemblies for lib/
#                       [FILES file ...]        files copied into the folder itself
#                       [KORVA_FILES file ...]  files copied into <folder>/korva (the
#                                               built-in resources file)
#                       [DEPENDS target ...])
# The target is built with ALL; a test target that needs the folder adds a
# dependency on it.

find_package(PkgConfig REQUIRED)
pkg_get_variable(KORVA_MONO_PREFIX monosgen-2 prefix)
get_filename_component(KORVA_MONO_PREFIX "${KORVA_MONO_PREFIX}" REALPATH)
set(KORVA_MONO_CLASS_LIBRARIES "${KORVA_MONO_PREFIX}/lib/mono" CACHE PATH "The runtime's class library folder")
if(KORVA_MONO_PREFIX STREQUAL "/usr")
  set(korva_default_mono_config "/etc/mono")
else()
  set(korva_default_mono_config "${KORVA_MONO_PREFIX}/etc/mono")
endif()
set(KORVA_MONO_CONFIGURATION "${korva_default_mono_config}" CACHE PATH "The runtime's configuration folder")
if(NOT EXISTS "${KORVA_MONO_CLASS_LIBRARIES}/4.5/mscorlib.dll")
  message(FATAL_ERROR "No runtime class libraries at ${KORVA_MONO_CLASS_LIBRARIES} (install mono-runtime)")
endif()

set(KORVA_MONO_NATIVE_HELPERS "")
foreach(helper libmono-native.so libMonoPosixHelper.so libmono-btls-shared.so)
  if(EXISTS "${KORVA_MONO_PREFIX}/lib/${helper}")
    list(APPEND KORVA_MONO_NATIVE_HELPERS "${KORVA_MONO_PREFIX}/lib/${helper}")
  endif()
endforeach()
set(KORVA_MONO_NATIVE_HELPERS "${KORVA_MONO_NATIVE_HELPERS}" CACHE INTERNAL "")

function(korva_add_data_folder)
  cmake_parse_arguments(ARG "" "TARGET;FOLDER" "ASSEMBLIES;FILES;KORVA_FILES;DEPENDS" ${ARGN})
  set(folder ${ARG_FOLDER})
  set(assemblies ${KORVA_MANAGED_OUTPUT_DIR}/KorvaDomainLoad.exe ${KORVA_MANAGED_OUTPUT_DIR}/KorvaEngine.dll
                 ${ARG_ASSEMBLIES})
  set(stamp ${CMAKE_CURRENT_BINARY_DIR}/${ARG_TARGET}.stamp)
  set(commands
    COMMAND ${CMAKE_COMMAND} -E make_directory ${folder}/korva ${folder}/lib ${folder}/etc
    COMMAND ${CMAKE_COMMAND} -E copy_if_different $<TARGET_FILE:KorvaMonoShim> ${folder}/korva/mono-1-vc.dll
    COMMAND ${CMAKE_COMMAND} -E copy_if_different $<TARGET_FILE:KorvaOpenALWrapper> ${folder}/korva/wrap_oal.dll
    COMMAND ${CMAKE_COMMAND} -E copy_if_different ${assemblies} ${folder}/lib
    COMMAND ${CMAKE_COMMAND} -E create_symlink ${KORVA_MONO_CLASS_LIBRARIES} ${folder}/lib/mono
    COMMAND ${CMAKE_COMMAND} -E create_symlink ${KORVA_MONO_CONFIGURATION} ${folder}/etc/mono)
  foreach(helper IN LISTS KORVA_MONO_NATIVE_HELPERS)
    get_filename_component(helper_name ${helper} NAME)
    list(APPEND commands COMMAND ${CMAKE_COMMAND} -E create_symlink ${helper} ${folder}/lib/${helper_name})
  endforeach()
  if(ARG_FILES)
    list(APPEND commands COMMAND ${CMAKE_COMMAND} -E copy_if_different ${ARG_FILES} ${folder})
  endif()
  if(ARG_KORVA_FILES)
    list(APPEND commands COMMAND ${CMAKE_COMMAND} -E copy_if_different ${ARG_KORVA_FILES} ${folder}/korva)
  endif()
  add_custom_command(
    OUTPUT ${stamp}
    ${commands}
    COMMAND ${CMAKE_COMMAND} -E touch ${stamp}
    DEPENDS KorvaMonoShim KorvaOpenALWrapper KorvaManagedAssemblies ${assemblies} ${ARG_FILES} ${ARG_KORVA_FILES}
            ${ARG_DEPENDS}
    COMMENT "Laying out data folder ${folder}"
    VERBATIM)
  add_custom_target(${ARG_TARGET} ALL DEPENDS ${stamp})
endfunction()
