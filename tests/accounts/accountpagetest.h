#pragma once

// Shared by the tests of the registration page and the bind dialog: an
// install folder with the staged configuration, font and pages, the toasts
// on screen, and widgets found by object name.

#include "tests/support/testsupport.h"
#include "tests/widgets/dialogtestutil.h"
#include "widgets/tooltipwidget.h"

#include <QApplication>
#include <QFile>
#include <QLabel>
#include <QStringList>
#include <QTextDocumentFragment>
#include <QWidget>

namespace AccountPageTest {

// The staged configuration, font and terms pages in a private install
// folder that CommonFunc::getTheSoftPath() points at.
inline bool useInstallFolder(const QString& dir)
{
    if (!DialogTest::useInstallFolder(dir))
        return false;
    return QFile::link(QxTest::stageDir() + QStringLiteral("/html"), dir + QStringLiteral("/html"));
}

// The plain texts of the toasts on screen, oldest first.
inline QStringList toastTexts()
{
    QStringList texts;
    const QWidgetList windows = QApplication::topLevelWidgets();
    for (QWidget* window : windows) {
        auto* toast = qobject_cast<TooltipWidget*>(window);
        if (!toast || !toast->isVisible())
            continue;
        QStringList pieces;
        const QList<QLabel*> labels = toast->findChildren<QLabel*>();
        for (QLabel* label : labels) {
            const QString text = QTextDocumentFragment::fromHtml(label->text()).toPlainText().trimmed();
            if (!text.isEmpty())
                pieces << text;
        }
        texts << pieces.join(QLatin1Char(' '));
    }
    return texts;
}

// Takes every toast off the screen at once.
inline void closeToasts()
{
    const QWidgetList windows = QApplication::topLevelWidgets();
    for (QWidget* window : windows) {
        if (qobject_cast<TooltipWidget*>(window))
            window->close();
    }
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    QApplication::processEvents();
}

template <typename W>
W* child(QWidget* root, const char* objectName)
{
    return root->findChild<W*>(QLatin1String(objectName));
}

} // namespace AccountPageTest
