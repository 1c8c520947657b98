#pragma once

#include "core/helper.h"

#include <QByteArray>
#include <QMetaObject>
#include <QString>
#include <QStringList>

// For a sign-in page, which reads a few cloud replies as text and lives on,
// hidden, behind the main window: its slot gets the replies whose URL
// contains one of `paths`, turned into text for it alone. Every other reply,
// the pull's tens of megabytes among them, costs it nothing (a receiver of
// Helper's text signal would have each one converted).
template <typename Receiver>
QMetaObject::Connection connectTextReplies(Receiver* receiver, void (Receiver::*slot)(QString, int, QString),
                                           const QStringList& paths)
{
    return QObject::connect(Helper::getInstance(), &Helper::signalExternalHttpData, receiver,
                            [receiver, slot, paths](const QString& url, int code, const QByteArray& reply) {
                                for (const QString& path : paths) {
                                    if (url.contains(path)) {
                                        (receiver->*slot)(url, code, QString::fromUtf8(reply));
                                        return;
                                    }
                                }
                            });
}
