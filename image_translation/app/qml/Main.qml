import QtQuick 2.15
import QtQuick.Controls 2.15
import QtQuick.Window 2.15

ApplicationWindow {
    id: win
    objectName: "appWindow"
    width: 1280
    height: 800
    visible: false
    title: "Quorlix Image Translation"
    font.family: T.fontFamily
    color: "white"
    Behavior on color { ColorAnimation { duration: 200 } }

    onWidthChanged: S.setSize(width, height)
    onHeightChanged: S.setSize(width, height)
    Component.onCompleted: S.setSize(width, height)

    StackView {
        id: stack
        objectName: "stack"
        anchors.fill: parent
        initialItem: home
        // Screens change at once; the workspace lies on top of the home screen.
        pushEnter: Transition {}
        pushExit: Transition {}
        popEnter: Transition {}
        popExit: Transition {}
    }

    Component {
        id: home
        Rectangle {
            objectName: "homeScreen"
            color: "white"
            SubTitleWidget {
                id: header
                anchors { left: parent.left; right: parent.right; top: parent.top }
            }
            EmptyStateWidget {
                anchors { left: parent.left; right: parent.right; top: header.bottom; bottom: parent.bottom }
            }
        }
    }

    Component {
        id: workspaceScreen
        TranslationScreen {}
    }

    Connections {
        target: shell
        function onWorkspaceChanged() {
            if (shell.workspace)
                stack.push(workspaceScreen, { "ws": shell.workspace })
            else
                stack.pop(null)
        }
        function onToast(text, ms) { toast.show(text, ms) }
        function onDialogRequested(title, text, button) { messageBox.ask(title, text, button) }
    }

    Toast { id: toast }
    MessageBox { id: messageBox }
}
