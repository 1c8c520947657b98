// Where sockets, locks and key files go: a folder only this user can enter,
// never a well-known name in the shared temporary folder.
#include "core/runguard.h"
#include "platform/localsocketname.h"
#include "platform/runtimefolder.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QTemporaryDir>
#include <QtTest>

#include <sys/stat.h>
#include <unistd.h>

namespace {

// The real user id makes the name differ per user: uid 1000 gives "quorlix-runtime-1000".
QString ownName()
{
    return QStringLiteral("quorlix-runtime-") + QString::number(::getuid());
}

// Uses lstat so that a link is judged by itself and not by its target. The mask keeps just the
// permission bits; a path that cannot be read gives -1, which equals no real mode.
int modeOf(const QString& path)
{
    struct stat st;
    return ::lstat(QFile::encodeName(path).constData(), &st) == 0 ? int(st.st_mode & 0777) : -1;
}

// The chmod is needed because the mode of a folder made by mkpath depends on the umask. It also
// sets the mode when the folder already exists.
bool makeFolder(const QString& path, int mode)
{
    return QDir().mkpath(path) && ::chmod(QFile::encodeName(path).constData(), mode_t(mode)) == 0;
}

} // namespace

class TestRuntimeFolder : public QObject
{
    Q_OBJECT

private slots:
    // Qt Test runs this before every test function and every data row, so each row of choice()
    // starts with empty folders and no XDG folder.
    void init()
    {
        // Made while TMPDIR still has its ordinary value. Were it still pointing into the previous
        // case's folder, reset() would delete the new folder together with the old one.
        m_case.reset(new QTemporaryDir);
        QVERIFY(m_case->isValid());
        m_savedXdg = qgetenv("XDG_RUNTIME_DIR");
        m_savedTmp = qgetenv("TMPDIR");
        m_savedHome = qgetenv("HOME");
        QVERIFY(QDir().mkpath(tmp()) && QDir().mkpath(home()));
        qputenv("TMPDIR", QFile::encodeName(tmp()));
        qputenv("HOME", QFile::encodeName(home()));
        qunsetenv("XDG_RUNTIME_DIR");
    }
    void cleanup()
    {
        qputenv("XDG_RUNTIME_DIR", m_savedXdg);
        qputenv("TMPDIR", m_savedTmp);
        qputenv("HOME", m_savedHome);
    }

    // Which folder is chosen, and what is done to the ones passed over.
    void choice_data()
    {
        QTest::addColumn<QString>("setup");
        QTest::addColumn<QString>("expected"); // xdg, tmp or home
        QTest::newRow("private XDG folder") << "xdg 0700" << "xdg";
        QTest::newRow("XDG folder others can enter") << "xdg 0755" << "tmp";
        QTest::newRow("XDG unset") << "" << "tmp";
        QTest::newRow("XDG names a missing folder") << "xdg missing" << "tmp";
        QTest::newRow("our folder left open is closed") << "tmp 0777" << "tmp";
        // The link's target gets mode 0700, so it would pass as private if followed. Being a link
        // is the one thing that rules it out.
        QTest::newRow("a link in the temporary folder") << "tmp link" << "home";
        QTest::newRow("a file in the temporary folder") << "tmp file" << "home";
    }
    void choice()
    {
        QFETCH(QString, setup);
        QFETCH(QString, expected);
        const QString xdg = m_case->filePath(QStringLiteral("xdg"));
        const QString ours = tmp() + QLatin1Char('/') + ownName();
        if (setup.startsWith(QLatin1String("xdg"))) {
            // The "missing" row sets the variable too, but leaves the path uncreated.
            if (setup != QLatin1String("xdg missing"))
                QVERIFY(makeFolder(xdg, setup.endsWith(QLatin1String("0700")) ? 0700 : 0755));
            qputenv("XDG_RUNTIME_DIR", QFile::encodeName(xdg));
        } else if (setup == QLatin1String("tmp 0777")) {
            QVERIFY(makeFolder(ours, 0777));
        } else if (setup == QLatin1String("tmp link")) {
            const QString elsewhere = m_case->filePath(QStringLiteral("elsewhere"));
            QVERIFY(makeFolder(elsewhere, 0700));
            QVERIFY(QFile::link(elsewhere, ours));
        } else if (setup == QLatin1String("tmp file")) {
            QFile file(ours);
            QVERIFY(file.open(QIODevice::WriteOnly));
        }

        const QString chosen = RuntimeFolder::path();
        // The expected word becomes a full path: "xdg" is the folder itself, while "tmp" and
        // "home" end in the per-user name, the latter below .cache.
        const QString want = expected == QLatin1String("xdg") ? xdg
            : expected == QLatin1String("tmp")                 ? ours
                                                               : home() + QStringLiteral("/.cache/") + ownName();
        QCOMPARE(chosen, want);
        QVERIFY(RuntimeFolder::isPrivate(chosen));
        QCOMPARE(modeOf(chosen), 0700);
        QVERIFY(LocalSocketName::forProgram(QStringLiteral("Quorlix")).startsWith(chosen + QLatin1Char('/')));
    }

    // The guard's lock and key files land in the private folder, and nothing
    // of ours in the shared temporary folder itself.
    void guardFilesStayPrivate()
    {
        const QString chosen = RuntimeFolder::path();
        QVERIFY(!chosen.isEmpty());
        RunGuard guard(QStringLiteral("qx-runtime-test"));
        QVERIFY(guard.tryToRun());
        // A second guard on the same key adds no files of its own: the count below stays at two
        // with both alive.
        RunGuard second(QStringLiteral("qx-runtime-test"));
        QVERIFY(second.isAnotherRunning());
        // The lock file and the segment's key file.
        const QStringList privateFiles = QDir(chosen).entryList(QDir::Files);
        QVERIFY2(privateFiles.filter(QStringLiteral("qx-runguard-")).size() == 2, qPrintable(privateFiles.join(',')));
        // The private folder lies inside this one here, as XDG is unset. Listing files but not
        // folders leaves it out, while hidden files still count.
        const QStringList shared = QDir(tmp()).entryList(QDir::Files | QDir::Hidden);
        QVERIFY2(shared.isEmpty(), qPrintable(shared.join(',')));
    }

private:
    // The space in the name puts every path built from it through the code with a blank inside.
    QString tmp() const { return m_case->filePath(QStringLiteral("shared tmp")); }
    QString home() const { return m_case->filePath(QStringLiteral("home")); }

    std::unique_ptr<QTemporaryDir> m_case;
    QByteArray m_savedXdg;
    QByteArray m_savedTmp;
    QByteArray m_savedHome;
};

QTEST_GUILESS_MAIN(TestRuntimeFolder)
#include "tst_runtimefolder.moc"
