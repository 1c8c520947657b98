// Quorlix_AI: asks the AI chat service about documents the main program
// hands over on the launch line, and shows the streamed answers.
#include "quorlix_ai/commandlineparser.h"
#include "quorlix_ai/contentwidget.h"
#include "quorlix_ai/fonthelper.h"
#include "quorlix_ai/language.h"
#include "quorlix_ai/mainwindow.h"

#include <QApplication>
#include <QDebug>
#include <QTimer>

int main(int argc, char* argv[])
{
    QApplication app(argc, argv);
    // The names come before the first use of PathHelper, which builds the program folder from the
    // application name and caches it.
    QApplication::setApplicationName(QStringLiteral("Zuvex"));
    QApplication::setOrganizationName(QStringLiteral("Quorlix"));
    Q_INIT_RESOURCE(quorlix_ai_images);
    FontHelper::getInstance()->setGlobalFont();

    CommandLineParser parser;
    const CommandLineParser::ParseResult parsed = parser.parse(argc, argv);
    if (!parsed.success)
        return 1;
    // The language goes in before MainWindow is made, because the header bar's constructor already
    // calls tr(). A code that installs nothing does not stop the start.
    if (!parsed.language.isEmpty())
        applyLanguage(parsed.language);
    else
        applyDefaultLanguage();

    MainWindow mainWindow;
    MainWindow* window = &mainWindow;
    if (!parsed.accountId.isEmpty()) {
        // Timers fire only once exec() runs, with the window built. At 0 ms the account id is set
        // ahead of the files, which follow at 100 ms.
        QTimer::singleShot(0, [window, parsed] {
            if (window->contentWidget()) {
                window->contentWidget()->setAccountId(parsed.accountId);
                qDebug() << "AccountId set to ContentWidget:" << parsed.accountId;
            }
        });
    }
    if (!parsed.filePaths.isEmpty()) {
        qDebug() << "Auto loading files:" << parsed.filePaths;
        QTimer::singleShot(100, [window, parsed] {
            window->addFiles(parsed.filePaths);
            qDebug() << "Files to add:" << parsed.filePaths;
        });
    }
    window->show();
    return app.exec();
}
