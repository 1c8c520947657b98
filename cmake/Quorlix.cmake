# Helpers that keep adding a program, a library or a test to a few lines.
#
# The build writes the installed layout into QX_STAGE: the main program sits
# directly in it, each companion program in a folder of its own, next to
# "configuration", "fonts" and the translation files. Tests run programs
# from there.

set(QX_STAGE "${CMAKE_BINARY_DIR}/stage" CACHE PATH "Folder that receives the installed layout")
file(MAKE_DIRECTORY "${QX_STAGE}")

# Everything that lands in the stage. qx_stage_data is the installation's
# data (configuration, fonts, translations) that every test reads; programs
# are added to qx_stage, and tests that run a program name it in DEPENDS.
add_custom_target(qx_stage_data)
add_custom_target(qx_stage)
add_dependencies(qx_stage qx_stage_data)

# qx_library(<name> SOURCES <files...> [LIBS <targets...>])
# A static library; its users include headers as "folder/header.h".
function(qx_library name)
  cmake_parse_arguments(A "" "" "SOURCES;LIBS" ${ARGN})
  add_library(${name} STATIC ${A_SOURCES})
  target_include_directories(${name} PUBLIC "${PROJECT_SOURCE_DIR}")
  target_link_libraries(${name} PUBLIC ${A_LIBS})
endfunction()

# qx_program(<name> [FOLDER <sub-folder of the stage>] SOURCES <files...> [LIBS <targets...>])
function(qx_program name)
  cmake_parse_arguments(A "" "FOLDER" "SOURCES;LIBS" ${ARGN})
  add_executable(${name} ${A_SOURCES})
  target_include_directories(${name} PRIVATE "${PROJECT_SOURCE_DIR}")
  target_link_libraries(${name} PRIVATE ${A_LIBS})
  set(dir "${QX_STAGE}")
  if(A_FOLDER)
    set(dir "${QX_STAGE}/${A_FOLDER}")
  endif()
  set_target_properties(${name} PROPERTIES RUNTIME_OUTPUT_DIRECTORY "${dir}")
  add_dependencies(qx_stage ${name})
endfunction()

# qx_stage_files(<target> <sub-folder> <files...>)
# Copies files into the stage whenever they change. A relative name is a
# source file of the calling folder; an absolute one may be a build output.
function(qx_stage_files target folder)
  set(outputs)
  foreach(f ${ARGN})
    get_filename_component(fname "${f}" NAME)
    get_filename_component(src "${f}" ABSOLUTE BASE_DIR "${CMAKE_CURRENT_SOURCE_DIR}")
    set(out "${QX_STAGE}/${folder}/${fname}")
    add_custom_command(OUTPUT "${out}"
      COMMAND ${CMAKE_COMMAND} -E make_directory "${QX_STAGE}/${folder}"
      COMMAND ${CMAKE_COMMAND} -E copy_if_different "${src}" "${out}"
      DEPENDS "${src}"
      VERBATIM)
    list(APPEND outputs "${out}")
  endforeach()
  add_custom_target(${target} ALL DEPENDS ${outputs})
  add_dependencies(qx_stage_data ${target})
endfunction()

# qx_test(<name> SOURCES <files...> [LIBS <targets...>] [LABELS <labels...>]
#         [DEPENDS <staged programs...>] [RESOURCE_LOCK <names...>] [TIMEOUT <seconds>])
# A QtTest program registered with CTest. Every test gets a home folder of
# its own (so Documents, settings and logs never touch the real user's), the
# offscreen platform, and QX_STAGE pointing at the installed layout.
# A program whose initTestCase skips ran nothing, yet exits 0: CTest counts it
# as skipped, not passed. A skip of single cases leaves the program passed.
function(qx_test name)
  cmake_parse_arguments(A "" "TIMEOUT" "SOURCES;LIBS;LABELS;RESOURCE_LOCK;DEPENDS" ${ARGN})
  add_executable(${name} ${A_SOURCES})
  target_include_directories(${name} PRIVATE "${PROJECT_SOURCE_DIR}")
  target_link_libraries(${name} PRIVATE qxtestsupport Qt5::Test ${A_LIBS})
  set_target_properties(${name} PROPERTIES RUNTIME_OUTPUT_DIRECTORY "${CMAKE_BINARY_DIR}/tests")
  add_dependencies(${name} qx_stage_data ${A_DEPENDS})
  set(home "${CMAKE_BINARY_DIR}/testhome/${name}")
  add_test(NAME ${name} COMMAND ${name})
  if(NOT A_TIMEOUT)
    set(A_TIMEOUT 300)
  endif()
  # QtTest ends a single test function after 300 s of its own accord; on a
  # loaded or small machine a long function may need more, so one function
  # may take the test's whole bound.
  math(EXPR function_timeout_ms "${A_TIMEOUT} * 1000")
  set_tests_properties(${name} PROPERTIES
    TIMEOUT ${A_TIMEOUT}
    LABELS "${A_LABELS}"
    ENVIRONMENT "QT_QPA_PLATFORM=offscreen;HOME=${home};XDG_CONFIG_HOME=${home}/.config;XDG_DATA_HOME=${home}/.local/share;XDG_RUNTIME_DIR=;TMPDIR=${CMAKE_BINARY_DIR}/testtmp;QX_STAGE=${QX_STAGE};QX_TEST_HOME=${home};LC_ALL=C.UTF-8;LANG=C.UTF-8;QTEST_FUNCTION_TIMEOUT=${function_timeout_ms}"
    FIXTURES_REQUIRED qx_testhome
    SKIP_REGULAR_EXPRESSION "SKIP   : [A-Za-z0-9_:]+::initTestCase\\(\\)")
  if(A_RESOURCE_LOCK)
    set_tests_properties(${name} PROPERTIES RESOURCE_LOCK "${A_RESOURCE_LOCK}")
  endif()
endfunction()

# qx_image_library(<target> PREFIX <resource prefix>
#                  [SVG <alias|svg file>...] [PNG <alias|svg file|side>...])
# Compiles drawings into a static library of resources named <target>. SVG
# entries are embedded as they are; PNG entries are rendered from their SVG
# source at build time by qx_svg2png at side x side pixels. Code that shows
# them calls Q_INIT_RESOURCE(<target>), which also keeps the resource object
# from being dropped at link time.
function(qx_image_library target)
  cmake_parse_arguments(A "" "PREFIX" "SVG;PNG" ${ARGN})
  set(out "${CMAKE_CURRENT_BINARY_DIR}/${target}")
  set(qrc "${out}/${target}.qrc")
  set(cpp "${out}/qrc_${target}.cpp")
  set(inputs)
  set(lines "<RCC>\n  <qresource prefix=\"${A_PREFIX}\">\n")
  foreach(entry ${A_SVG})
    string(REPLACE "|" ";" parts "${entry}")
    list(GET parts 0 alias)
    list(GET parts 1 svg)
    list(APPEND inputs "${svg}")
    string(APPEND lines "    <file alias=\"${alias}\">${svg}</file>\n")
  endforeach()
  foreach(entry ${A_PNG})
    string(REPLACE "|" ";" parts "${entry}")
    list(GET parts 0 alias)
    list(GET parts 1 svg)
    list(GET parts 2 side)
    set(png "${out}/${alias}")
    get_filename_component(png_dir "${png}" DIRECTORY)
    add_custom_command(OUTPUT "${png}"
      COMMAND ${CMAKE_COMMAND} -E make_directory "${png_dir}"
      COMMAND qx_svg2png "${svg}" "${png}" ${side}
      DEPENDS qx_svg2png "${svg}"
      VERBATIM)
    list(APPEND inputs "${png}")
    string(APPEND lines "    <file alias=\"${alias}\">${png}</file>\n")
  endforeach()
  string(APPEND lines "  </qresource>\n</RCC>\n")
  file(GENERATE OUTPUT "${qrc}" CONTENT "${lines}")
  add_custom_command(OUTPUT "${cpp}"
    COMMAND Qt5::rcc --name ${target} --output "${cpp}" "${qrc}"
    DEPENDS ${inputs} "${qrc}"
    VERBATIM)
  set_source_files_properties("${cpp}" PROPERTIES GENERATED ON SKIP_AUTOGEN ON)
  qx_library(${target} SOURCES "${cpp}" LIBS Qt5::Core)
endfunction()
