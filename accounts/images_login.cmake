# Pictures of the account login page: the logo, the field decorations, the
# show / hide password marks and the WeChat and Google buttons.
set(login_img "${PROJECT_SOURCE_DIR}/resources/images/Login")
qx_image_library(login_images PREFIX /images
  SVG
    "Login/Logo.svg|${login_img}/Logo.svg"
    "Login/Account_normal_24x24.svg|${login_img}/Account_normal_24x24.svg"
    "Login/Password_normal_24x24.svg|${login_img}/Password_normal_24x24.svg"
    "Login/Show Password_normal_36x36.svg|${login_img}/Show Password_normal_36x36.svg"
    "Login/Hide Password_normal_36x36.svg|${login_img}/Hide Password_normal_36x36.svg"
    "Login/WeChat_normal_40x40.svg|${login_img}/WeChat_normal_40x40.svg"
    "Login/Google_normal_40x40.svg|${login_img}/Google_normal_40x40.svg")
target_link_libraries(quorlix_accounts PUBLIC login_images)
