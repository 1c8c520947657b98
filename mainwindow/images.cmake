# The title bar's pictures, compiled into a resource library that the main
# program's windows link; code that shows them calls
# Q_INIT_RESOURCE(mainwindow_images).
set(mw_img "${PROJECT_SOURCE_DIR}/resources/images/MainWindow")
qx_image_library(mainwindow_images PREFIX /images/MainWindow
  SVG
    "search.svg|${mw_img}/search.svg"
    "language.svg|${mw_img}/language.svg"
    "min.svg|${mw_img}/min.svg"
    "max.svg|${mw_img}/max.svg"
    "restore.svg|${mw_img}/restore.svg"
    "close.svg|${mw_img}/close.svg")
target_link_libraries(quorlix_mainwindow PUBLIC mainwindow_images)
