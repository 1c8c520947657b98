#pragma once

#include <QString>
#include <QStringList>

// A new message in the user's mail program, through xdg-email. The files go
// in as separate arguments, never through a shell, so blanks, quotes and
// other characters in a path reach the program as they are.
namespace MailComposer {

// The program run (looked up on PATH) and its arguments for the files.
QString program();
QStringList arguments(const QStringList& attachments);

// Starts the program and waits up to timeoutMs for it to hand the message
// over. False when it could not start, did not finish in time or reported
// failure; `error` then says why.
bool compose(const QStringList& attachments, int timeoutMs = 5000, QString* error = nullptr);

} // namespace MailComposer
