# Pictures the library database stores in its rows: the tool catalogue's
# SVG drawings, taken as they are, and the built-in folders' icon, a PNG
# rendered from its SVG source by qx_svg2png. They are compiled into a static
# library of their own that quorlix_library links; the code that reads them
# calls Q_INIT_RESOURCE(library_images).
set(libimg_src "${CMAKE_CURRENT_SOURCE_DIR}/images/MainWindow")
set(libimg_out "${CMAKE_CURRENT_BINARY_DIR}/library_images")
set(libimg_qrc "${libimg_out}/library_images.qrc")
set(libimg_cpp "${libimg_out}/qrc_library_images.cpp")

file(GLOB libimg_tools CONFIGURE_DEPENDS "${libimg_src}/ToolsManage/Tools/*.svg")
set(libimg_folder_svg "${libimg_src}/FolderWidget/File Management_normal_36x36.svg")
set(libimg_folder_png "${libimg_out}/File Management_normal_36x36.png")
add_custom_command(OUTPUT "${libimg_folder_png}"
  COMMAND ${CMAKE_COMMAND} -E make_directory "${libimg_out}"
  COMMAND qx_svg2png "${libimg_folder_svg}" "${libimg_folder_png}" 36
  DEPENDS qx_svg2png "${libimg_folder_svg}"
  VERBATIM)

set(libimg_lines "<RCC>\n  <qresource prefix=\"/images/MainWindow\">\n")
foreach(svg ${libimg_tools})
  get_filename_component(n "${svg}" NAME)
  string(APPEND libimg_lines "    <file alias=\"ToolsManage/Tools/${n}\">${svg}</file>\n")
endforeach()
string(APPEND libimg_lines
  "    <file alias=\"FolderWidget/File Management_normal_36x36.png\">${libimg_folder_png}</file>\n")
string(APPEND libimg_lines "  </qresource>\n</RCC>\n")
file(GENERATE OUTPUT "${libimg_qrc}" CONTENT "${libimg_lines}")

add_custom_command(OUTPUT "${libimg_cpp}"
  COMMAND Qt5::rcc --name library_images --output "${libimg_cpp}" "${libimg_qrc}"
  DEPENDS ${libimg_tools} "${libimg_folder_png}" "${libimg_qrc}"
  VERBATIM)
set_source_files_properties("${libimg_cpp}" PROPERTIES GENERATED ON SKIP_AUTOGEN ON)
qx_library(qx_library_images SOURCES "${libimg_cpp}" LIBS Qt5::Core)
# quorlix_library is declared in library/, before this folder is read.
target_link_libraries(quorlix_library PUBLIC qx_library_images)
