# Pictures the library database stores in its rows: the tool catalogue's
# SVG drawings, taken as they are, and the built-in folders' icon, a PNG
# rendered from its SVG source. quorlix_library links them.
set(libimg_src "${CMAKE_CURRENT_SOURCE_DIR}/images/MainWindow")
file(GLOB libimg_tools CONFIGURE_DEPENDS "${libimg_src}/ToolsManage/Tools/*.svg")
set(libimg_svgs)
foreach(svg ${libimg_tools})
  get_filename_component(n "${svg}" NAME)
  list(APPEND libimg_svgs "ToolsManage/Tools/${n}|${svg}")
endforeach()
qx_image_library(library_images PREFIX /images/MainWindow
  SVG ${libimg_svgs}
  PNG "FolderWidget/File Management_normal_36x36.png|${libimg_src}/FolderWidget/File Management_normal_36x36.svg|36")
# quorlix_library is declared in library/, before this folder is read.
target_link_libraries(quorlix_library PUBLIC library_images)
