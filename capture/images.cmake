# The camera window's pictures, drawn as SVG under resources/images/camera;
# the application style sheet puts them on the buttons and combo boxes.
set(camera_img "${PROJECT_SOURCE_DIR}/resources/images/camera")
set(camera_svgs)
foreach(n shot_normal shot_hover export_normal export_hover selectAll_normal unSelectAll_normal
          trash_normal checked unchecked nocamera comboxDown comboxUp)
  list(APPEND camera_svgs "camera/${n}.svg|${camera_img}/${n}.svg")
endforeach()
qx_image_library(camera_images PREFIX /images SVG ${camera_svgs})
target_link_libraries(quorlix_capture PUBLIC camera_images)
