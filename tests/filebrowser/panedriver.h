#pragma once

// Driving the file pane as a user does, for tests on an X server: clicks
// delivered through the window with the cursor moved there first (the pane
// reads where a click landed from the cursor), typed text, and the pane's
// confirmation prompts.

#include "sync/fileitemrole.h"
#include "tests/support/testsupport.h"
#include "widgets/remindmessagebox.h"

#include <QAbstractItemView>
#include <QCoreApplication>
#include <QMenu>
#include <QStandardItemModel>
#include <QCursor>
#include <QDeadlineTimer>
#include <QGuiApplication>
#include <QProcess>
#include <QStandardPaths>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QInputMethodEvent>
#include <QLineEdit>
#include <QTextEdit>
#include <QToolButton>
#include <QWidget>
#include <QWindow>
#include <QtTest>

namespace PaneDriver {

// The names of the checked rows, sorted.
inline QStringList checkedNames(const QStandardItemModel* model)
{
    QStringList out;
    for (int row = 0; row < model->rowCount(); ++row) {
        if (model->item(row, 0)->data(Qt::CheckStateRole).toInt() == Qt::Checked)
            out << model->item(row, 0)->data(ROLE_NAME).toString();
    }
    out.sort();
    return out;
}

// A stand-in for a desktop program, first on PATH while it lives: `name`
// writes each argument it is started with on a line of its record.
class RecordingProgram
{
public:
    explicit RecordingProgram(const QString& name)
        : m_dir(QDir::tempPath() + QStringLiteral("/fake bin.XXXXXX"))
        , m_oldPath(qgetenv("PATH"))
    {
        const QString script = m_dir.filePath(name);
        const QByteArray text = QStringLiteral("#!/bin/sh\nfor a in \"$@\"; do printf '%s\\n' \"$a\" >> '%1'; done\n")
                                    .arg(record())
                                    .toUtf8();
        m_valid = m_dir.isValid() && QxTest::writeFile(script, text)
            && QFile::setPermissions(script, QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
        qputenv("PATH", QFile::encodeName(m_dir.path()) + ':' + m_oldPath);
    }
    ~RecordingProgram() { qputenv("PATH", m_oldPath); }

    bool isValid() const { return m_valid; }
    QString record() const { return m_dir.filePath(QStringLiteral("argv.txt")); }
    bool started() const { return QFileInfo::exists(record()); }
    QStringList arguments() const
    {
        return QString::fromUtf8(QxTest::readFile(record())).split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    }

private:
    QTemporaryDir m_dir;
    QByteArray m_oldPath;
    bool m_valid = false;
};

// A click as the window system delivers it, with the cursor moved there
// first: the pane reads the position of a click from the cursor.
inline void click(QWidget* widget, const QPoint& pos, Qt::MouseButton button = Qt::LeftButton,
           Qt::KeyboardModifiers modifiers = Qt::NoModifier)
{
    QCursor::setPos(widget->mapToGlobal(pos));
    QTRY_COMPARE(QCursor::pos(), widget->mapToGlobal(pos));
    QTest::mouseClick(widget->window()->windowHandle(), button, modifiers, widget->mapTo(widget->window(), pos));
}

inline void doubleClick(QWidget* widget, const QPoint& pos)
{
    QCursor::setPos(widget->mapToGlobal(pos));
    QTest::mouseDClick(widget->window()->windowHandle(), Qt::LeftButton, Qt::NoModifier,
                       widget->mapTo(widget->window(), pos));
}

// Typed text: keys for what a keyboard sends, an input method's commit for
// the rest (Chinese, emoji), as the desktop delivers them.
inline void typeText(QLineEdit* editor, const QString& text)
{
    for (int i = 0; i < text.size(); ++i) {
        const QChar c = text.at(i);
        if (c.unicode() >= 0x20 && c.unicode() < 0x7F) {
            QTest::keyClicks(editor, QString(c));
            continue;
        }
        QString piece(c);
        if (c.isHighSurrogate() && i + 1 < text.size())
            piece += text.at(++i);
        QInputMethodEvent commit;
        commit.setCommitString(piece);
        QCoreApplication::sendEvent(editor, &commit);
    }
}

inline ReMindMessageBox* openPrompt(const QWidget& pane)
{
    for (ReMindMessageBox* box : pane.findChildren<ReMindMessageBox*>()) {
        if (box->isVisible())
            return box;
    }
    return nullptr;
}

inline QString promptText(ReMindMessageBox* box)
{
    return box->findChild<QTextEdit*>()->toPlainText();
}

inline void answer(ReMindMessageBox* box, bool confirm)
{
    const QString text = confirm ? QStringLiteral("Confirm") : QStringLiteral("Cancel");
    for (QToolButton* button : box->findChildren<QToolButton*>()) {
        if (button->text() == text) {
            QTest::mouseClick(button, Qt::LeftButton);
            return;
        }
    }
    QFAIL("no such button");
}

// Opens the pane's context menu at `at` in the view and clicks one entry.
inline void menuEntry(QWidget& pane, QAbstractItemView* view, const QPoint& at, const QString& entry)
{
    click(view->viewport(), at, Qt::RightButton);
    auto* menu = pane.findChild<QMenu*>(QStringLiteral("FileWidgetMenu"));
    QVERIFY(menu);
    QTRY_VERIFY(menu->isVisible());
    auto* button = menu->findChild<QToolButton*>(entry);
    QVERIFY(button);
    QTest::mouseClick(button, Qt::LeftButton);
    QTRY_VERIFY(!menu->isVisible());
}

// Input from outside the program, as a user's hands give it: xdotool sends
// it to the X server, which hands it to whatever window and widget has the
// keyboard focus or lies under the pointer. The program keeps running while
// xdotool does, and has taken in all of it when these return true.
namespace XInput {

constexpr int kRunWait = 60000;

inline bool xdotool(const QStringList& arguments)
{
    return QxTest::xdotool(arguments, nullptr, kRunWait);
}

inline bool available()
{
    return !QStandardPaths::findExecutable(QStringLiteral("xdotool")).isEmpty();
}

// A click of that button (1 left, 3 right) at pos in the widget.
inline bool click(QWidget* widget, const QPoint& pos, int button = 1)
{
    const QPoint at = widget->mapToGlobal(pos);
    return xdotool({QStringLiteral("mousemove"), QString::number(at.x()), QString::number(at.y()),
                    QStringLiteral("click"), QString::number(button)});
}

// Keys by their X names: "Return", "KP_Enter", "Escape", "Delete", "ctrl+a".
inline bool key(const QString& keys)
{
    return xdotool({QStringLiteral("key"), QStringLiteral("--clearmodifiers"), keys});
}

// Typed text: what a keyboard sends through xdotool, and the rest (Chinese,
// emoji) as a desktop's input method hands it over, to whatever holds the
// focus.
inline bool type(const QString& text)
{
    QString keys;
    const auto flush = [&keys] {
        const bool ok = keys.isEmpty()
            || xdotool({QStringLiteral("type"), QStringLiteral("--delay"), QStringLiteral("15"), keys});
        keys.clear();
        return ok;
    };
    for (int i = 0; i < text.size(); ++i) {
        const QChar c = text.at(i);
        if (c.unicode() >= 0x20 && c.unicode() < 0x7F) {
            keys += c;
            continue;
        }
        if (!flush())
            return false;
        QString piece(c);
        if (c.isHighSurrogate() && i + 1 < text.size())
            piece += text.at(++i);
        QObject* target = QGuiApplication::focusObject();
        if (!target)
            return false;
        QInputMethodEvent commit;
        commit.setCommitString(piece);
        QCoreApplication::sendEvent(target, &commit);
    }
    return flush();
}

} // namespace XInput

// The middle of the rename editor's confirm or cancel button of the item
// at r, in the icon view or in the table's name column.
inline QPoint renameButton(const QRect& r, bool table, bool cancel)
{
    if (table)
        return QPoint(r.x() + r.width() - 1 - (cancel ? 22 : 66) + 11, r.y() + (r.height() - 22) / 2 + 11);
    return QPoint(r.x() + r.width() - (cancel ? 36 : 58) + 11, r.y() + r.height() - 28 + 11);
}

} // namespace PaneDriver
