#pragma once

#include <QApplication>
#include <QPointer>

class QLocalServer;

// The main program's application object. It listens on a per-user local
// socket named after the executable; a later copy that connects makes it
// bring its first window to the front.
class VApplication : public QApplication
{
    Q_OBJECT
public:
    VApplication(int& argc, char** argv);

    bool isRunning() const;
    void ActivateWindow();
    // The window brought forward when another copy connects.
    void setActivationWindow(QWidget* window);
    // Brings a window to the front: on top for a moment, shown, raised
    // and activated, so that window managers that refuse a plain raise
    // still show it.
    static void bringToFront(QWidget* window);
    // Where the listener lives (empty when none was created).
    QString listeningName() const;
    // Stops answering later copies: this copy is ending, and a copy started
    // now must not give way to it.
    void stopListening();

private slots:
    void NewLocalConnection();

private:
    void InitLocalConnection();
    void NewLocalServer();

    QPointer<QWidget> activationWindow;
    QLocalServer* localServer = nullptr;
    QString serverName;
    bool instanceRunning = false;
};
