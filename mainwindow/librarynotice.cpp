#include "mainwindow/librarynotice.h"

#include "core/commonfunc.h"
#include "widgets/remindmessagebox.h"

#include <QCoreApplication>
#include <QDir>
#include <QLayout>
#include <QTextDocument>
#include <QTextEdit>

#include <cmath>

namespace LibraryNotice {

namespace {

QString tr(const char* text)
{
    return QCoreApplication::translate("LibraryNotice", text);
}

} // namespace

QString damagedTitle()
{
    return tr("Library damaged");
}

QString damagedHeadline()
{
    return tr("Your library database is damaged and cannot be used.");
}

QString damagedText(const QString& databasePath)
{
    return tr("Nothing was written to it, and your documents are still in your folder. The file is %1. "
              "To start afresh, move that file somewhere else (keep it as a copy) and sign in again: "
              "you get a new library, which the next sync of an account fills from the cloud.")
        .arg(QDir::toNativeSeparators(QDir::cleanPath(databasePath)));
}

namespace {

ReMindMessageBox* showBox(QWidget* parent, const QString& objectName, const QString& title, const QString& headline,
                          const QString& text)
{
    auto* box = new ReMindMessageBox(parent);
    box->setObjectName(objectName);
    box->setAttribute(Qt::WA_DeleteOnClose);
    box->setTitle(title);
    box->setReMindType(ReMindMessageBox::REMIND_INFO);
    box->setReMindIcon(ReMindMessageBox::REMIND_ICON_ERROR);
    box->setTextColor(headline, true, false, ReMindMessageBox::REMIND_BLACK);
    box->setTextColor(text, false, false, ReMindMessageBox::REMIND_BLACK);
    // Taller than a question: the path and the way out must be read whole,
    // and a long path takes more lines still. The text takes the height its
    // lines need at the width the layout gives it, and the box grows to hold
    // it; all before it shows, so that it appears once, where it belongs.
    if (auto* edit = box->findChild<QTextEdit*>()) {
        box->layout()->activate();
        const QRect inner = edit->contentsRect();
        edit->document()->setTextWidth(inner.width());
        edit->setFixedHeight(int(std::ceil(edit->document()->size().height())) + edit->height() - inner.height());
        box->setFixedHeight(qMax(box->height(), box->layout()->minimumSize().height()));
    }
    CommonFunc::moveToScreenCenter(box);
    box->show();
    box->raise();
    return box;
}

} // namespace

ReMindMessageBox* showDamaged(QWidget* parent, const QString& databasePath)
{
    return showBox(parent, QStringLiteral("DamagedLibraryBox"), damagedTitle(), damagedHeadline(),
                   damagedText(databasePath));
}

QString unsyncedTitle()
{
    return tr("Library not synchronised");
}

QString unsyncedHeadline()
{
    return tr("Your library could not be brought up to date with the cloud.");
}

QString unsyncedText(const QString& reason)
{
    return tr("%1. Nothing in your library was changed or lost. Once that is put right (on a full disk: make "
              "room), press the sync button; the next sync brings the library up to date.")
        .arg(reason);
}

ReMindMessageBox* showUnsynced(QWidget* parent, const QString& reason)
{
    return showBox(parent, QStringLiteral("UnsyncedLibraryBox"), unsyncedTitle(), unsyncedHeadline(),
                   unsyncedText(reason));
}

} // namespace LibraryNotice
