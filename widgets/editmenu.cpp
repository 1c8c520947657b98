/*
 * Builds a line edit's right-click menu afresh for each request, so that the entries are enabled
 * to suit the field at that moment. `attach` routes the field's request signal to `create`, which
 * styles the menu and fills it through `addEntry`; each entry calls the matching QLineEdit slot.
 * Menu and connections belong to the field and go with it at the latest.
 */
#include "widgets/editmenu.h"

#include "core/commonfunc.h"
#include "core/confighelper.h"

#include <QApplication>
#include <QClipboard>
#include <QCoreApplication>
#include <QKeySequence>
#include <QLineEdit>
#include <QMenu>

namespace {

// A free function has no class to name its translation context, so the lookup names "EditMenu"
// itself.
QString tr(const char* text)
{
    return QCoreApplication::translate("EditMenu", text);
}

// The key is only text after a tab, which the menu draws in its shortcut column; no shortcut is
// registered on the action. "Cu&t" with Ctrl+X becomes "Cu&t", a tab and "Ctrl+X". Without a
// binding on the platform the text stays bare.
QString withShortcut(const QString& text, QKeySequence::StandardKey key)
{
    const QString keys = QKeySequence(key).toString(QKeySequence::NativeText);
    return keys.isEmpty() ? text : text + QLatin1Char('\t') + keys;
}

// With `edit` as the connection's context, the entry can no longer fire once the field is
// destroyed.
template <typename Run>
void addEntry(QMenu* menu, const QString& text, QKeySequence::StandardKey key, bool enabled, QLineEdit* edit,
              Run run)
{
    QAction* action = menu->addAction(withShortcut(text, key));
    action->setEnabled(enabled);
    QObject::connect(action, &QAction::triggered, edit, run);
}

} // namespace

namespace EditMenu {

QMenu* create(QLineEdit* edit)
{
    auto* menu = new QMenu(edit);
    menu->setObjectName(QStringLiteral("EditMenu"));
    // The menu's own sheet wins over every sheet around the field.
    menu->setStyleSheet(QStringLiteral("QMenu{background:#FFFFFF;color:#1B1D1F;border:1px solid #E0E0E0;"
                                       "padding:%1px 0px;font-family:'%2';font-size:%3px;}"
                                       "QMenu::item{background:transparent;padding:%4px %5px;}"
                                       "QMenu::item:selected{background:#ECF2FE;color:#2473F6;}"
                                       "QMenu::item:disabled{color:#A8A8A8;}"
                                       "QMenu::separator{height:1px;background:#E0E0E0;margin:%1px %4px;}")
                            .arg(CommonFunc::sizeScale(4))
                            .arg(ConfigHelper::getFontFamillyName())
                            .arg(CommonFunc::sizeScale(14))
                            .arg(CommonFunc::sizeScale(6))
                            .arg(CommonFunc::sizeScale(20)));
    const bool writable = !edit->isReadOnly();
    // A password field must not give its text to the clipboard, so Cut and Copy need the normal
    // echo mode; Delete reveals nothing and does without it.
    const bool shown = edit->echoMode() == QLineEdit::Normal;
    const bool selection = edit->hasSelectedText();
    const QClipboard* clipboard = QApplication::clipboard();
    addEntry(menu, tr("&Undo"), QKeySequence::Undo, writable && edit->isUndoAvailable(), edit, &QLineEdit::undo);
    addEntry(menu, tr("&Redo"), QKeySequence::Redo, writable && edit->isRedoAvailable(), edit, &QLineEdit::redo);
    menu->addSeparator();
    addEntry(menu, tr("Cu&t"), QKeySequence::Cut, writable && selection && shown, edit, &QLineEdit::cut);
    addEntry(menu, tr("&Copy"), QKeySequence::Copy, selection && shown, edit, &QLineEdit::copy);
    addEntry(menu, tr("&Paste"), QKeySequence::Paste,
             writable && clipboard && !clipboard->text().isEmpty(), edit, &QLineEdit::paste);
    addEntry(menu, tr("Delete"), QKeySequence::Delete, writable && selection, edit, &QLineEdit::del);
    menu->addSeparator();
    addEntry(menu, tr("Select All"), QKeySequence::SelectAll,
             !edit->text().isEmpty() && edit->selectedText() != edit->text(), edit, &QLineEdit::selectAll);
    return menu;
}

// Call it once per field: each call adds a connection, and each connection opens a menu. A null
// field is ignored.
void attach(QLineEdit* edit)
{
    if (!edit)
        return;
    edit->setContextMenuPolicy(Qt::CustomContextMenu);
    QObject::connect(edit, &QWidget::customContextMenuRequested, edit, [edit](const QPoint& pos) {
        QMenu* menu = create(edit);
        // `popup` returns at once, so the menu has to delete itself on closing; otherwise one more
        // would stay with the field after every right click.
        menu->setAttribute(Qt::WA_DeleteOnClose);
        menu->popup(edit->mapToGlobal(pos));
    });
}

} // namespace EditMenu
