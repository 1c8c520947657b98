#include "kestravine/helper.h"
#include "kestravine/launchline.h"
#include "kestravine/scannerloadwidget.h"

#include "core/commonfunc.h"
#include "core/runguard.h"

#include <QApplication>
#include <QDebug>
#include <QTextCodec>

int kestravineMain(int& argc, char** argv)
{
    QApplication app(argc, argv);
    RunGuard guard(QStringLiteral("Kestravine"));
    if (!guard.tryToRun())
        return -1;

    qDebug() << "argc =" << argc;
    QStringList words;
    for (int i = 0; i < argc; ++i) {
        const QString word = QString::fromLocal8Bit(argv[i]);
        qDebug() << "argv[" << i << "] =" << word;
        if (i > 0)
            words << word;
    }

    Helper::InitConf();
    Helper::InitQSS();
    Helper::ReadLogConfIni();

    const LaunchLine line = LaunchLine::parse(words, CommonFunc::getDocumentsLocation());
    if (!line.ignored.isEmpty())
        qWarning() << "Kestravine: launch line pieces without a known key ignored:" << line.ignored;

    int result = 0;
    {
        ScannerLoadWidget dialog(nullptr);
        dialog.setParam(line.path, line.language);
        // Unattended scans for tests and benchmarks: the value names the
        // source ("1" keeps the scanner's own).
        const QString unattended = qEnvironmentVariable("KESTRAVINE_UNATTENDED_SCAN");
        if (!unattended.isEmpty())
            dialog.scanUnattended(unattended == QLatin1String("1") ? QString() : unattended);
        dialog.show();
        result = app.exec();
    }
    guard.release();
    return result;
}
