# The account panel's pictures: avatars, the storage area's cloud and sync
# animation, the menu's language button.
set(ap_img "${PROJECT_SOURCE_DIR}/resources/images")
qx_image_library(accountpanel_images PREFIX /images
  SVG
    "MainWindow/FolderWidget/Folder_signout.svg|${ap_img}/MainWindow/FolderWidget/Folder_signout.svg"
    "MainWindow/FolderWidget/Folder_signin.svg|${ap_img}/MainWindow/FolderWidget/Folder_signin.svg"
    "MainWindow/FolderWidget/cloud.svg|${ap_img}/MainWindow/FolderWidget/cloud.svg"
    "MainWindow/language_black.svg|${ap_img}/MainWindow/language_black.svg"
    "Others/Sync_Process2.gif|${ap_img}/Others/Sync_Process2.gif")
target_link_libraries(quorlix_mainwindow PUBLIC accountpanel_images)
