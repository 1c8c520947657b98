# The registration page's own picture: the back arrow beside "Back". Its
# close mark and check boxes come from the common widgets' pictures.
qx_image_library(account_register_images PREFIX /images
  SVG
    "Login/Register/Back.svg|${PROJECT_SOURCE_DIR}/resources/images/Login/Register/Back.svg")
target_link_libraries(quorlix_accounts PUBLIC account_register_images)
