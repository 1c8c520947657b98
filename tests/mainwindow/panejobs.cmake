# Move, copy and the recycle bin in the running main window of a stand-in
# account, with real input on a 1920x1080 Xvfb, each command followed by a
# round and a second device.
qx_test(tst_panejobs SOURCES mainwindow/tst_panejobs.cpp mainwindow/mainwindowtest.h sync/rounddriver.cpp
  sync/rounddriver.h filebrowser/panedriver.h filejobs/jobfixture.h support/foldertree.h
  LIBS quorlix_mainwindow quorlix_filebrowser quorlix_filejobs quorlix_accounts quorlix_widgets quorlix_sync
  quorlix_library quorlix_core qxcore qxplatform Qt5::Network DEPENDS quorlix-localcloud LABELS xvfb TIMEOUT 900)
set_target_properties(tst_panejobs PROPERTIES
  CROSSCOMPILING_EMULATOR "${CMAKE_CURRENT_SOURCE_DIR}/widgets/run-under-xvfb.sh")
