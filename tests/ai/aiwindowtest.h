#pragma once

#include "quorlix_ai/aiserviceclient.h"
#include "quorlix_ai/answerview.h"
#include "quorlix_ai/contentwidget.h"
#include "quorlix_ai/mainwindow.h"
#include "tests/ai/aistandin.h"

#include <QCoreApplication>
#include <QListWidget>
#include <QPushButton>
#include <QSignalSpy>
#include <QTest>
#include <QTextEdit>

#include <memory>

// Outside any namespace, as the resource's initialiser is.
inline void qxInitAiImages()
{
    Q_INIT_RESOURCE(quorlix_ai_images);
}

namespace QxTest {

// The program's window as start-up builds it, talking to a stand-in; names
// and settings as the program sets them.
struct AiWindow
{
    static void prepareApplication()
    {
        QCoreApplication::setApplicationName(QStringLiteral("Zuvex"));
        QCoreApplication::setOrganizationName(QStringLiteral("Quorlix"));
        qxInitAiImages();
    }

    explicit AiWindow(const AiStandIn& standIn)
    {
        pointAiSettingsAt(standIn, QStringLiteral("00112233445566778899aabbccddeeff"));
        window = std::make_unique<MainWindow>();
        content = window->contentWidget();
        answer = content->findChild<QTextEdit*>(QStringLiteral("AiAnswer"));
        question = content->findChild<QTextEdit*>(QStringLiteral("AiQuestion"));
        send = content->findChild<QPushButton*>(QStringLiteral("AiSend"));
        files = content->findChild<QListWidget*>(QStringLiteral("AiFileList"));
    }

    bool waitConnected()
    {
        // The spy sees only signals emitted after it is made, so a connection already up has to be
        // noticed here.
        if (content->aiClient()->isConnected())
            return true;
        QSignalSpy connected(content->aiClient(), &AiServiceClient::connected);
        return connected.wait(20000) || content->aiClient()->isConnected();
    }

    // Types the question and presses Return, as a user would.
    void ask(const QString& text)
    {
        question->setFocus();
        question->setPlainText(text);
        QTest::keyClick(question, Qt::Key_Return);
    }

    // The cast needs the widget named AiAnswer to be an AnswerView, whose text() gives the answer
    // as written.
    QString shown() const { return qobject_cast<AnswerView*>(answer)->text(); }

    std::unique_ptr<MainWindow> window;
    ContentWidget* content = nullptr;
    QTextEdit* answer = nullptr;
    QTextEdit* question = nullptr;
    QPushButton* send = nullptr;
    QListWidget* files = nullptr;
};

} // namespace QxTest
