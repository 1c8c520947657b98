/*
 * Keeps one copy of the program listening on a local socket named after its executable. The
 * constructor probes that name first: if a copy answers, this one doesn't listen and isRunning()
 * turns true; otherwise it starts the server. A later copy's connection then brings the window
 * given to setActivationWindow() to the front. Nothing here ends the second copy; that is left to
 * the caller.
 */
#include "mainwindow/vapplication.h"

#include "platform/localsocketname.h"

#include <QDebug>
#include <QFileInfo>
#include <QLocalServer>
#include <QLocalSocket>
#include <QWidget>

namespace {

constexpr int kProbeTimeoutMs = 500;
constexpr int kReadTimeoutMs = 1000;

} // namespace

VApplication::VApplication(int& argc, char** argv)
    : QApplication(argc, argv)
{
    serverName = QFileInfo(applicationFilePath()).fileName();
    InitLocalConnection();
}

bool VApplication::isRunning() const
{
    return instanceRunning;
}

void VApplication::setActivationWindow(QWidget* window)
{
    activationWindow = window;
}

QString VApplication::listeningName() const
{
    return localServer && localServer->isListening() ? localServer->fullServerName() : QString();
}

void VApplication::stopListening()
{
    // Closing removes the socket's name too: a knock now fails at once.
    if (localServer)
        localServer->close();
}

void VApplication::InitLocalConnection()
{
    instanceRunning = false;
    QLocalSocket probe;
    probe.connectToServer(LocalSocketName::forProgram(serverName), QIODevice::ReadWrite);
    if (probe.waitForConnected(kProbeTimeoutMs)) {
        instanceRunning = true;
        probe.abort();
        return;
    }
    NewLocalServer();
}

void VApplication::NewLocalServer()
{
    const QString name = LocalSocketName::forProgram(serverName);
    localServer = new QLocalServer(this);
    // Must precede listen(), which applies it: only the same user's processes may connect.
    localServer->setSocketOptions(QLocalServer::UserAccessOption);
    connect(localServer, &QLocalServer::newConnection, this, &VApplication::NewLocalConnection);
    if (!localServer->listen(name) && localServer->serverError() == QAbstractSocket::AddressInUseError) {
        // Left behind by a copy that ended abnormally: nobody answered the probe.
        QLocalServer::removeServer(name);
        localServer->listen(name);
    }
}

void VApplication::NewLocalConnection()
{
    QLocalSocket* socket = localServer->nextPendingConnection();
    if (!socket)
        return;
    // Waits up to a second, but whatever arrives goes unread: the connection itself is the
    // request.
    socket->waitForReadyRead(kReadTimeoutMs);
    delete socket;
    if (!activationWindow)
        return;
    qDebug() << "Another copy was started: bringing the first window to the front.";
    bringToFront(activationWindow);
}

void VApplication::ActivateWindow()
{
    if (activationWindow)
        bringToFront(activationWindow);
}

void VApplication::bringToFront(QWidget* window)
{
    // setWindowFlags() hides the window, hence a show() after each change. Staying on top for a
    // moment lifts it above other windows even where activateWindow() alone is refused.
    window->setWindowFlags(window->windowFlags() | Qt::WindowStaysOnTopHint);
    window->show();
    window->setWindowFlags(window->windowFlags() & ~Qt::WindowStaysOnTopHint);
    window->show();
    window->raise();
    window->activateWindow();
}
