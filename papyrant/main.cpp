#include "papyrant/papyrantcommand.h"
#include "platform/quitrequest.h"

#include <QGuiApplication>
#include <QStringList>

#include <malloc.h>

namespace {

// Without a command the program only waits; a termination request ends that
// wait as a normal quit, with the event loop's status.
int waitUntilAskedToQuit(QGuiApplication& app)
{
    QuitRequest::quitOnRequest(app);
    return app.exec();
}

} // namespace

int main(int argc, char* argv[])
{
    Papyrant::reserveStandardOutput();

    // A page rendered for printing takes about 175 MB in a few blocks (A4 at
    // 600 dpi). Served from the heap and kept after release, the memory of
    // one page is reused by the next instead of being mapped, faulted in and
    // unmapped again for every page.
    mallopt(M_MMAP_MAX, 0);
    mallopt(M_TRIM_THRESHOLD, 1 << 30);

    // Nothing is ever shown: painting and PDF output only need a platform.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");

    // Taken before the application object strips the words it knows.
    QStringList words;
    for (int i = 0; i < argc; ++i)
        words << QString::fromLocal8Bit(argv[i]);

    QGuiApplication app(argc, argv);
    if (words.size() < 2)
        return waitUntilAskedToQuit(app);
    return Papyrant::run(Papyrant::parseArguments(words));
}
