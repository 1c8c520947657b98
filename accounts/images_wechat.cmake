# Pictures of the WeChat and Google sign-in pages and of the look they share
# with the account login page: logo, Google mark, field icons, the
# show/hide-password marks and the close mark under the name without an
# extension that the pages' style sheets use.
set(wechat_img "${PROJECT_SOURCE_DIR}/resources/images/Login")
qx_image_library(accounts_wechat_images PREFIX /images
  SVG
    "Login/Logo.svg|${wechat_img}/Logo.svg"
    "Login/Google.svg|${wechat_img}/Google.svg"
    "Login/User_normal_24x24.svg|${wechat_img}/User_normal_24x24.svg"
    "Login/Password_normal_24x24.svg|${wechat_img}/Password_normal_24x24.svg"
    "Login/Show Password_normal_36x36.svg|${wechat_img}/Show Password_normal_36x36.svg"
    "Login/Hide Password_normal_36x36.svg|${wechat_img}/Hide Password_normal_36x36.svg"
    "Login/ComboDown.svg|${wechat_img}/ComboDown.svg"
    "Login/Close|${wechat_img}/Close.svg")
target_link_libraries(quorlix_accounts PUBLIC accounts_wechat_images)
