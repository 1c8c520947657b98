# Pictures of the sign-in pages, drawn as SVG under resources/images/Login and
# compiled into one resource library: the logo, the field decorations, the
# show / hide password marks, the WeChat and Google marks, the registration
# page's back arrow, and the close mark under the name without an extension
# that the pages' style sheets use.
set(login_img "${PROJECT_SOURCE_DIR}/resources/images/Login")
qx_image_library(account_images PREFIX /images
  SVG
    "Login/Logo.svg|${login_img}/Logo.svg"
    "Login/Account_normal_24x24.svg|${login_img}/Account_normal_24x24.svg"
    "Login/User_normal_24x24.svg|${login_img}/User_normal_24x24.svg"
    "Login/Password_normal_24x24.svg|${login_img}/Password_normal_24x24.svg"
    "Login/Show Password_normal_36x36.svg|${login_img}/Show Password_normal_36x36.svg"
    "Login/Hide Password_normal_36x36.svg|${login_img}/Hide Password_normal_36x36.svg"
    "Login/WeChat_normal_40x40.svg|${login_img}/WeChat_normal_40x40.svg"
    "Login/Google_normal_40x40.svg|${login_img}/Google_normal_40x40.svg"
    "Login/Google.svg|${login_img}/Google.svg"
    "Login/ComboDown.svg|${login_img}/ComboDown.svg"
    "Login/Close|${login_img}/Close.svg"
    "Login/Register/Back.svg|${login_img}/Register/Back.svg")
target_link_libraries(quorlix_accounts PUBLIC account_images)
