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

ReMindMessageBox* showDamaged(QWidget* parent, const QString& databasePath)
{
    auto* box = new ReMindMessageBox(parent);
    box->setObjectName(QStringLiteral("DamagedLibraryBox"));
    box->setAttribute(Qt::WA_DeleteOnClose);
    box->setTitle(damagedTitle());
    box->setReMindType(ReMindMessageBox::REMIND_INFO);
    box->setReMindIcon(ReMindMessageBox::REMIND_ICON_ERROR);
    box->setTextColor(damagedHeadline(), true, false, ReMindMessageBox::REMIND_BLACK);
    box->setTextColor(damagedText(databasePath), false, false, ReMindMessageBox::REMIND_BLACK);
    // Taller than a question: the path and the way out must be read whole,
    // and a long path takes more lines still. The text takes the height its
    // lines need at the width the layout gives it, and the box grows to hold
    // it; all before it shows, so that it appears once, where it belongs.
    if (auto* text = box->findChild<QTextEdit*>()) {
        box->layout()->activate();
        const QRect inner = text->contentsRect();
        text->document()->setTextWidth(inner.width());
        text->setFixedHeight(int(std::ceil(text->document()->size().height())) + text->height() - inner.height());
        box->setFixedHeight(qMax(box->height(), box->layout()->minimumSize().height()));
    }
    CommonFunc::moveToScreenCenter(box);
    box->show();
    box->raise();
    return box;
}

} // namespace LibraryNotice
