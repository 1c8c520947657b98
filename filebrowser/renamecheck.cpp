/*
 * Keeps a name valid while it is typed. create() makes the line edit, watch() hangs a RenameEditor
 * on it, and each text change then goes through RenameCheck::check, which touches no widget and
 * returns the text, cursor and message to put back. watch() has to follow create(), since it knows
 * the editor by the object name set there.
 */
#include "filebrowser/renamecheck.h"

#include "sync/fileitemrole.h"
#include "widgets/editmenu.h"

#include <QCoreApplication>
#include <QCursor>
#include <QLineEdit>
#include <QModelIndex>
#include <QSignalBlocker>
#include <QStyledItemDelegate>
#include <QToolTip>

#include <algorithm>

namespace RenameCheck {

namespace {

bool isForbidden(QChar c)
{
    // The message in onTextChanged spells out these nine characters; the two have to change
    // together.
    static const QString forbidden = QStringLiteral("\\/:*?\"<>|");
    return forbidden.contains(c);
}

} // namespace

QString protectedSuffix(const QString& name, const QString& kind)
{
    // The last dot counts: archive.tar.gz protects .gz, and .profile is protected whole.
    const int dot = name.lastIndexOf(QLatin1Char('.'));
    if (kind == QLatin1String("Folder") || dot < 0)
        return QString();
    return name.mid(dot);
}

Result check(const QString& text, int cursor, const QString& suffix)
{
    Result result{text, cursor, NoMessage, false};
    if (std::any_of(text.cbegin(), text.cend(), isForbidden)) {
        // The character just typed (or the first of a pasted text that holds
        // one) goes; anything else left would be caught by the next change.
        int at = cursor - 1;
        if (at < 0 || at >= text.size() || !isForbidden(text.at(at)))
            at = int(std::find_if(text.cbegin(), text.cend(), isForbidden) - text.cbegin());
        result.text.remove(at, 1);
        result.cursor = qBound(0, cursor - 1, result.text.size());
        result.message = ForbiddenCharacter;
        result.changed = true;
        return result;
    }
    if (suffix.isEmpty())
        return result;
    // The type comes back behind the cursor as soon as the old name is typed
    // over; a user who goes on to type it too (the whole name with its type)
    // means one type, not two.
    if (cursor > suffix.size() && text.mid(cursor).compare(suffix, Qt::CaseInsensitive) == 0
        && text.leftRef(cursor).endsWith(suffix, Qt::CaseInsensitive)) {
        // With .txt protected, new.txt.txt and the cursor at 7 becomes new.txt. The suffix is put
        // back in its old spelling, even if .TXT was typed.
        result.text = text.left(cursor - suffix.size()) + suffix;
        result.cursor = result.text.size();
        result.changed = true;
        return result;
    }
    // Case counts here: a.TXT against .txt goes on and gets its old type back.
    if (text.endsWith(suffix))
        return result;
    const int dot = text.lastIndexOf(QLatin1Char('.'));
    if (dot < 0) {
        // The whole name was typed over: the type comes back behind the
        // cursor, which stays where the typing goes on.
        result.text = text + suffix;
        result.cursor = qBound(0, cursor, result.text.size());
    } else {
        // For example, report.txtx with the cursor at 11 becomes report.txt with it at 10.
        result.text = text.left(dot) + suffix;
        result.message = SuffixChanged;
        result.cursor = qBound(0, cursor - 1, result.text.size());
    }
    result.changed = true;
    return result;
}

} // namespace RenameCheck

bool RenameEditor::isRenaming(const QModelIndex& index)
{
    return index.isValid() && (index.flags() & Qt::ItemIsEditable);
}

QLineEdit* RenameEditor::create(QWidget* parent, const QModelIndex& index)
{
    if (!isRenaming(index))
        return nullptr;
    auto* editor = new QLineEdit(parent);
    editor->setObjectName(QStringLiteral("RenameLineEdit"));
    editor->setMaxLength(MAX_LENGTH);
    EditMenu::attach(editor);
    const QString name = index.data(ROLE_NAME).toString();
    editor->setText(name);
    const int dot = name.lastIndexOf(QLatin1Char('.'));
    // photo.jpg starts with photo selected, ready to be typed over; with a leading dot only, or
    // none, nothing is selected.
    if (dot > 0)
        editor->setSelection(0, dot);
    else
        editor->setCursorPosition(0);
    return editor;
}

bool RenameEditor::watch(QWidget* widget, const QModelIndex& index, const QStyledItemDelegate* delegate)
{
    auto* editor = qobject_cast<QLineEdit*>(widget);
    if (!editor || editor->objectName() != QLatin1String("RenameLineEdit"))
        return false;
    if (editor->findChild<RenameEditor*>(QString(), Qt::FindDirectChildrenOnly))
        return true;
    // setText cuts at MAX_LENGTH, so a long name may have lost its dot in the editor; its type is
    // then left unprotected.
    const QString suffix = editor->text().contains(QLatin1Char('.'))
        ? RenameCheck::protectedSuffix(index.data(ROLE_NAME).toString(), index.data(ROLE_KIND).toString())
        : QString();
    // The line edit is the parent: it deletes this object with itself, and the search above finds
    // it there.
    new RenameEditor(editor, suffix, delegate);
    return true;
}

RenameEditor::RenameEditor(QLineEdit* editor, const QString& suffix, const QStyledItemDelegate* delegate)
    : QObject(editor)
    , m_editor(editor)
    , m_suffix(suffix)
    , m_delegate(delegate)
{
    connect(editor, &QLineEdit::textChanged, this, &RenameEditor::onTextChanged, Qt::DirectConnection);
}

void RenameEditor::onTextChanged(const QString& text)
{
    // Held to the end of the function: setText below would otherwise emit textChanged and enter
    // this method again.
    const QSignalBlocker blocker(m_editor);
    const RenameCheck::Result result = RenameCheck::check(text, m_editor->cursorPosition(), m_suffix);
    if (!result.changed)
        return;
    m_editor->setText(result.text);
    // setText moves the cursor to the end, so its place is set afterwards.
    m_editor->setCursorPosition(result.cursor);
    // m_delegate turns null if the delegate is destroyed before the editor.
    const char* context = m_delegate ? m_delegate->metaObject()->className() : "RenameEditor";
    QString message;
    if (result.message == RenameCheck::ForbiddenCharacter)
        message = QCoreApplication::translate(context, "File names should not contain the following characters: "
                                                       "\\ / : * ? \" < > |");
    else if (result.message == RenameCheck::SuffixChanged)
        message = QCoreApplication::translate(context, "File type can not be modified");
    if (!message.isEmpty())
        QToolTip::showText(QCursor::pos(), message, m_editor);
}
