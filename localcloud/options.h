#pragma once

#include <QString>
#include <QStringList>

// The command line of quorlix-localcloud.
struct Options
{
    QString dataDir;
    int port = 18443;
    QString listen = QStringLiteral("127.0.0.1");
    bool testApi = false;
    bool help = false;
    bool ping = false;
    bool exitWithParent = false;
    // Make sure an account a newcomer can sign in with at once exists, with a
    // fresh password, and print both.
    bool readyAccount = false;
    // Set when the command line is refused; the program then exits with 2.
    QString error;

    static Options parse(const QStringList& arguments);
    static QString usage();
};
