# Pictures the common widgets show, drawn as SVG under resources/images and
# compiled into resource libraries that quorlix_widgets links. Each block is
# one library; code that shows its pictures calls Q_INIT_RESOURCE(<name>).

# Base widgets, toast, reminder box, busy overlay, header and tree delegates.
set(widget_img "${PROJECT_SOURCE_DIR}/resources/images")
qx_image_library(widget_images PREFIX /images
  SVG
    "Others/tooltip/Complete_82x82.svg|${widget_img}/Others/tooltip/Complete_82x82.svg"
    "Others/tooltip/Error_82x82.svg|${widget_img}/Others/tooltip/Error_82x82.svg"
    "Others/tooltip/No Internet_82x82.svg|${widget_img}/Others/tooltip/No Internet_82x82.svg"
    "Others/tooltip/Sync_normal_pressed_72x72.svg|${widget_img}/Others/tooltip/Sync_normal_pressed_72x72.svg"
    "Others/tooltip/Download_Pressed_72x72.svg|${widget_img}/Others/tooltip/Download_Pressed_72x72.svg"
    "Login/Close.svg|${widget_img}/Login/Close.svg"
    "Custom/logging in.svg|${widget_img}/Custom/logging in.svg"
    "Custom/CheckBox_chk.svg|${widget_img}/Custom/CheckBox_chk.svg"
    "Custom/CheckBox_unchk.svg|${widget_img}/Custom/CheckBox_unchk.svg"
    "MainWindow/FolderWidget/arrowRight.svg|${widget_img}/MainWindow/FolderWidget/arrowRight.svg"
    "MainWindow/FolderWidget/arrowDown.svg|${widget_img}/MainWindow/FolderWidget/arrowDown.svg"
    "MainWindow/FolderWidget/myFolder.svg|${widget_img}/MainWindow/FolderWidget/myFolder.svg"
  PNG
    "MainWindow/FolderWidget/myFolder.png|${widget_img}/MainWindow/FolderWidget/myFolder.svg|64")
target_link_libraries(quorlix_widgets PUBLIC widget_images)

# Upload-to-cloud dialog, folder chooser, download and share dialogs. Two of
# their pictures are named without an extension, so they get aliases.
qx_image_library(widget_dialog_images PREFIX /images
  SVG
    "Others/tooltip/Upload.svg|${PROJECT_SOURCE_DIR}/resources/images/Others/tooltip/Upload.svg"
    "Login/Close|${PROJECT_SOURCE_DIR}/resources/images/Login/Close.svg"
    "MainWindow/ToolsManage/More_normal_36x36|${PROJECT_SOURCE_DIR}/resources/images/MainWindow/ToolsManage/More_normal_36x36.svg"
    "MainWindow/FolderWidget/myFolder_pressed.svg|${PROJECT_SOURCE_DIR}/resources/images/MainWindow/FolderWidget/myFolder_pressed.svg"
    "MainWindow/FolderWidget/myDocuments.svg|${PROJECT_SOURCE_DIR}/resources/images/MainWindow/FolderWidget/myDocuments.svg"
    "MainWindow/FolderWidget/myDocuments_pressed.svg|${PROJECT_SOURCE_DIR}/resources/images/MainWindow/FolderWidget/myDocuments_pressed.svg"
    "MainWindow/FolderWidget/myBooks.svg|${PROJECT_SOURCE_DIR}/resources/images/MainWindow/FolderWidget/myBooks.svg"
    "MainWindow/FolderWidget/myBooks_pressed.svg|${PROJECT_SOURCE_DIR}/resources/images/MainWindow/FolderWidget/myBooks_pressed.svg"
    "MainWindow/FolderWidget/myScans.svg|${PROJECT_SOURCE_DIR}/resources/images/MainWindow/FolderWidget/myScans.svg"
    "MainWindow/FolderWidget/myScans_pressed.svg|${PROJECT_SOURCE_DIR}/resources/images/MainWindow/FolderWidget/myScans_pressed.svg"
    "MainWindow/FolderWidget/myInput.svg|${PROJECT_SOURCE_DIR}/resources/images/MainWindow/FolderWidget/myInput.svg"
    "MainWindow/FolderWidget/myInput_pressed.svg|${PROJECT_SOURCE_DIR}/resources/images/MainWindow/FolderWidget/myInput_pressed.svg"
    "MainWindow/FolderWidget/myDevices.svg|${PROJECT_SOURCE_DIR}/resources/images/MainWindow/FolderWidget/myDevices.svg"
    "MainWindow/FolderWidget/myDevices_pressed.svg|${PROJECT_SOURCE_DIR}/resources/images/MainWindow/FolderWidget/myDevices_pressed.svg")
target_link_libraries(quorlix_widgets PUBLIC widget_dialog_images)
