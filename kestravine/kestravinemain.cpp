#include "kestravine/helper.h"
#include "kestravine/launchline.h"
#include "kestravine/lhsaneimagemodel.h"
#include "kestravine/partfiles.h"
#include "kestravine/sanescanner.h"
#include "kestravine/scannerloadwidget.h"

#include "core/commonfunc.h"
#include "core/runguard.h"
#include "platform/quitrequest.h"

#include <QApplication>
#include <QDebug>
#include <QFile>
#include <QTextCodec>

#include <chrono>
#include <cstdio>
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

// Tests and benchmarks only: SANE whose device listing takes ms longer (-1:
// never ends), as where scanners are looked for on the network.
class SlowListing : public ISaneApi
{
public:
    SlowListing(std::shared_ptr<ISaneApi> api, int ms)
        : m_api(std::move(api))
        , m_ms(ms)
    {
    }
    SANE_Status init(SANE_Int* version) override { return m_api->init(version); }
    void exit() override { m_api->exit(); }
    SANE_Status getDevices(const SANE_Device*** list, SANE_Bool localOnly) override
    {
        do
            std::this_thread::sleep_for(std::chrono::milliseconds(m_ms < 0 ? 60000 : m_ms));
        while (m_ms < 0);
        return m_api->getDevices(list, localOnly);
    }
    SANE_Status open(SANE_String_Const name, SANE_Handle* handle) override { return m_api->open(name, handle); }
    void close(SANE_Handle handle) override { m_api->close(handle); }
    const SANE_Option_Descriptor* optionDescriptor(SANE_Handle handle, SANE_Int option) override
    {
        return m_api->optionDescriptor(handle, option);
    }
    SANE_Status controlOption(SANE_Handle handle, SANE_Int option, SANE_Action action, void* value,
                              SANE_Int* info) override
    {
        return m_api->controlOption(handle, option, action, value, info);
    }
    SANE_Status parameters(SANE_Handle handle, SANE_Parameters* params) override
    {
        return m_api->parameters(handle, params);
    }
    SANE_Status start(SANE_Handle handle) override { return m_api->start(handle); }
    SANE_Status read(SANE_Handle handle, SANE_Byte* data, SANE_Int maxLength, SANE_Int* length) override
    {
        return m_api->read(handle, data, maxLength, length);
    }
    void cancel(SANE_Handle handle) override { m_api->cancel(handle); }

private:
    std::shared_ptr<ISaneApi> m_api;
    int m_ms;
};

} // namespace

int kestravineMain(int& argc, char** argv)
{
    QApplication app(argc, argv);
    // The main program asks a run to end (a sign-out, "Create from scanner"
    // chosen again) with SIGTERM: it then ends as Cancel ends it, the page
    // being read dropped and every page read whole named, within the grace
    // the main program gives before it kills.
    QuitRequest::quitOnRequest(app);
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
    // What a run ended from outside was writing when it went: no run will
    // name it any more.
    if (const int removed = PartFiles::removeAbandoned(line.path))
        qInfo() << "Kestravine: removed" << removed << "unfinished page file(s) of an earlier run";

    bool slowListing = false;
    const int listingMs = qEnvironmentVariableIntValue("KESTRAVINE_TEST_LISTING_MS", &slowListing);
    if (slowListing)
        ScannerLoadWidget::setModelFactory(
            [listingMs]() { return new LhSaneImageModel(std::make_shared<SlowListing>(systemSaneApi(), listingMs)); });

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
    // The pages are written, the scanner let go of, the guard released: a
    // request to end has nothing left to wait for.
    QuitRequest::endAtOnce();
    // Ends the process, not only this function: the rest is teardown. Tests
    // that need the program to stay once its pages are written ("forever")
    // leave the bound out.
    const QString hang = qEnvironmentVariable("KESTRAVINE_TEST_HANG_AT_EXIT");
    if (hang.isEmpty() && SaneScanner::workersLeftBehind() > 0) {
        // A worker still inside SANE (a device listing that was not waited
        // for, a scanner that does not answer) would meet the libraries
        // being unloaded under it. Nothing of the teardown is wanted.
        std::fflush(nullptr);
        _exit(result);
    }
    if (hang != QLatin1String("forever"))
        endWithin(kEndBoundMs, result);
    if (!hang.isEmpty())
        hangInTeardown();
    return result;
}
