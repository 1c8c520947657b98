#pragma once

#include <QObject>
#include <QPointer>
#include <QString>

class QLineEdit;
class QModelIndex;
class QStyledItemDelegate;
class QWidget;

// The checks a name gets while it is typed into the rename editor: no
// character a file system path would take apart, and a file keeps its type.
namespace RenameCheck {

enum Message {
    NoMessage,
    ForbiddenCharacter,
    SuffixChanged,
};

struct Result {
    QString text;
    int cursor = 0;
    Message message = NoMessage;
    bool changed = false;
};

// The protected tail of a name: from its last "." for a file, nothing for a
// folder or a name without a dot.
QString protectedSuffix(const QString& name, const QString& kind);
// The text after a change, with the cursor where it stood after the change.
Result check(const QString& text, int cursor, const QString& suffix);

} // namespace RenameCheck

// The inline rename editor both file views share: made for the one item
// being renamed, it starts with the name's base selected and keeps checking
// what is typed. Messages are translated in the context of the delegate
// that shows the editor.
class RenameEditor : public QObject
{
    Q_OBJECT
public:
    enum { MAX_LENGTH = 64 };

    // A line edit for the item at index, or null when the item is not the
    // one being renamed.
    static QLineEdit* create(QWidget* parent, const QModelIndex& index);
    // Starts the checks on an editor made by create(); returns false for any
    // other editor. Calling it again for the same editor adds nothing.
    static bool watch(QWidget* editor, const QModelIndex& index, const QStyledItemDelegate* delegate);
    static bool isRenaming(const QModelIndex& index);

private:
    RenameEditor(QLineEdit* editor, const QString& suffix, const QStyledItemDelegate* delegate);
    void onTextChanged(const QString& text);

    QLineEdit* m_editor;
    QString m_suffix;
    QPointer<const QStyledItemDelegate> m_delegate;
};
