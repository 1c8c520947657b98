#include "kestravine/helper.h"
#include "kestravine/launchline.h"
#include "kestravine/scannerloadwidget.h"

#include "core/commonfunc.h"
#include "core/runguard.h"

#include <QApplication>
#include <QDebug>
#include <QFile>
#include <QTextCodec>

#include <chrono>
#include <future>
#include <thread>

#include <dlfcn.h>
#include <link.h>
#include <unistd.h>

namespace {

// Once the dialog is gone the pages are written, the scanner is let go of
// and the guard is released: nothing is left that the teardown after it
// must finish. The toolkit's teardown was seen to wait for good there (the
// display's close unloading the GL client library, which waited for the
// dynamic loader's lock), and a program that never ends never has its pages
// brought into the library. So it ends within this bound whatever the
// teardown does.
constexpr int kEndBoundMs = 3000;

void endWithin(int ms, int status)
{
    // Taken now: a call through it needs no symbol lookup later, while the
    // loader's locks may be held.
    void (*const end)(int) = &_exit;
    std::thread([ms, status, end]() {
        std::this_thread::sleep_for(std::chrono::milliseconds(ms));
        end(status);
    }).detach();
}

// Tests only: the teardown stops for good the way it was seen to, the main
// thread waiting for the dynamic loader's lock that another thread keeps.
void hangInTeardown()
{
    std::promise<void> holding;
    std::thread([&holding]() {
        dl_iterate_phdr([](dl_phdr_info*, size_t, void* promise) -> int {
            static_cast<std::promise<void>*>(promise)->set_value();
            for (;;)
                pause();
        }, &holding);
    }).detach();
    holding.get_future().wait();
    // A library not loaded yet: loading it waits for the lock held above.
    const QByteArray library = QFile::encodeName(CommonFunc::getTheSoftPath() + QStringLiteral("/LhTWAINGrabber.dll"));
    dlopen(library.constData(), RTLD_NOW);
    for (;;)
        pause();
}

} // namespace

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
    // Ends the process, not only this function: the rest is teardown. Tests
    // that need the program to stay once its pages are written ("forever")
    // leave the bound out.
    const QString hang = qEnvironmentVariable("KESTRAVINE_TEST_HANG_AT_EXIT");
    if (hang != QLatin1String("forever"))
        endWithin(kEndBoundMs, result);
    if (!hang.isEmpty())
        hangInTeardown();
    return result;
}
