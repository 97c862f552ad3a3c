# JUCE for the 32-bit x86 build. Debian's JUCE package declares itself 64-bit
# only, but what a plug-in build uses from it is architecture-neutral: the
# module sources, the CMake functions and juceaide, which runs on the build
# machine. This takes them from the package as they are, in place of its
# config file.
set(juce_package_dir /usr/lib/x86_64-linux-gnu/cmake/JUCE-7.0.5)
set(juce_juceaide /usr/lib/x86_64-linux-gnu/juce/juceaide)
set(JUCE_MODULES_DIR /usr/share/juce/modules CACHE INTERNAL "The path to JUCE modules")
foreach(path ${juce_package_dir}/JUCEUtils.cmake ${juce_juceaide} ${JUCE_MODULES_DIR}/juce_core)
  if(NOT EXISTS ${path})
    message(FATAL_ERROR "${path} is missing: install juce-modules-source (scripts/deps.sh)")
  endif()
endforeach()

# JUCE looks its system libraries up quietly and would leave a library with
# unresolved symbols behind; the i386 packages must be there.
find_package(PkgConfig REQUIRED)
pkg_check_modules(juce_i386_libraries REQUIRED alsa freetype2 libpng libjpeg)

add_executable(juce::juceaide IMPORTED)
set_target_properties(juce::juceaide PROPERTIES IMPORTED_LOCATION ${juce_juceaide})

include(${juce_package_dir}/JUCEModuleSupport.cmake)
include(${juce_package_dir}/JUCEUtils.cmake)

foreach(module juce_core juce_events juce_data_structures juce_graphics juce_gui_basics juce_gui_extra
               juce_audio_basics juce_audio_devices juce_audio_formats juce_audio_processors
               juce_audio_utils juce_audio_plugin_client)
  juce_add_module(${JUCE_MODULES_DIR}/${module} ALIAS_NAMESPACE juce)
endforeach()
