# The file pane's commands (tst_panecommands) and its move, copy and
# recycle-bin jobs (tst_panejobs) in the running main window of a stand-in
# account, with real input on a 1920x1080 Xvfb; every change followed by a
# round and a second device.
foreach(pane_test tst_panecommands tst_panejobs)
  qx_test(${pane_test} SOURCES mainwindow/${pane_test}.cpp mainwindow/panewindow.h mainwindow/mainwindowtest.h
    sync/rounddriver.cpp sync/rounddriver.h filebrowser/panedriver.h filejobs/jobfixture.h support/foldertree.h
    LIBS quorlix_mainwindow quorlix_filebrowser quorlix_filejobs quorlix_accounts quorlix_widgets quorlix_sync
    quorlix_library quorlix_core qxcore qxplatform Qt5::Network DEPENDS quorlix-localcloud LABELS xvfb TIMEOUT 900)
  set_target_properties(${pane_test} PROPERTIES
    CROSSCOMPILING_EMULATOR "${CMAKE_CURRENT_SOURCE_DIR}/widgets/run-under-xvfb.sh")
  target_compile_definitions(${pane_test} PRIVATE QX_SHOT_DIR="${CMAKE_BINARY_DIR}/test-artifacts/mainwindow")
endforeach()
