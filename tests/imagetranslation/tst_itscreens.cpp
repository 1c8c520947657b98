// The image translation app's screens, loaded from its QML on the software
// scene graph and driven through the C++ objects behind them.
#include "image_translation/app/exportpanel.h"
#include "image_translation/app/exportwriter.h"
#include "image_translation/app/imagestore.h"
#include "image_translation/app/tencenttranslateservice.h"
#include "tests/imagetranslation/itapp.h"
#include "tests/support/localcloud.h"
#include "tests/support/testsupport.h"

#include <QApplication>
#include <QClipboard>
#include <QProcess>
#include <QSemaphore>
#include <QSettings>
#include <QThreadPool>
#include <QtConcurrent>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QtTest>

using namespace ItTest;

// Runs the image translation app and checks what it shows, sends, copies and writes. Tests of
// whole screens build a RunningApp from launch arguments and a FakeTranslator, drive the workspace
// or shell by direct calls, and answer the recorded requests by hand, so a translation ends
// exactly where the test says. Two tests build a TranslationWorkspace alone to count decodes, and
// the last two use a local server and the installed program. Qt Test calls init() before and
// cleanup() after each data row; both empty the shared message recorder, so a QML warning fails
// the test during which it came.
class TestItScreens : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void cleanup();
    void startsWithLaunchDocuments();
    void chooseLanguage_data();
    void chooseLanguage();
    void selectTranslateAndCache();
    void requestNamesPictureType_data();
    void requestNamesPictureType();
    void busyLocksActions();
    void backAndCloseAbortRunningRequest();
    void failedTranslationInvitesRetry();
    void undecodableTranslatedPicture();
    void decodesThumbnailOnceAndPicturesWhenShown();
    void fullPicturesOnlyOfTheShownDocument_data();
    void fullPicturesOnlyOfTheShownDocument();
    void copyAndExportHintsAreLocked();
    void addFile();
    void homeScreenPicks_data();
    void homeScreenPicks();
    void launchFileThatCannotBeRead();
    void launchSkipsOtherTypes();
    void closeOnHome();
    void endToEndAgainstStandIn();
    void hostProgramStarts();

private:
    QString writePicture(const QString& name, const QByteArray& bytes);
    QStringList qmlWarnings();

    // The space and the dot in the directory's name are part of every path the tests hand over, so
    // argument parsing and extension checks meet both. QTemporaryDir replaces the X's and removes
    // the directory when the test object goes.
    QTemporaryDir m_dir{QDir::tempPath() + QStringLiteral("/it screens.x-XXXXXX")};
    // Null until initTestCase() has run; init(), cleanup() and the tests use it without a check.
    std::unique_ptr<QxTest::MessageRecorder> m_messages;
};

// Runs once, before the first test. If the directory could not be made, the failed check keeps Qt
// Test from running the test functions at all.
void TestItScreens::initTestCase()
{
    QVERIFY(m_dir.isValid());
    m_messages = std::make_unique<QxTest::MessageRecorder>();
}

void TestItScreens::init()
{
    // The exported file names carry a number, and endToEndAgainstStandIn() expects "-01". Without
    // the reset that number could depend on which tests ran before.
    ExportWriter::resetCounters();
    // The result is dropped on purpose: the call empties the recorder, so that cleanup() does not
    // blame this test for earlier messages.
    qmlWarnings();
}

void TestItScreens::cleanup()
{
    // A screen that binds to something missing, or a type error in QML,
    // only shows as a warning at run time.
    const QStringList warnings = qmlWarnings();
    // Qt Test calls cleanup() after a failed test too, so the warnings behind a failure are
    // reported with it. They are joined one to a line as the failure text.
    QVERIFY2(warnings.isEmpty(), qPrintable(warnings.join(QLatin1Char('\n'))));
}

// Takes everything recorded so far and keeps the lines about QML. The other lines are gone after
// the call, so a test that expects a certain message has to take it itself before cleanup() runs.
QStringList TestItScreens::qmlWarnings()
{
    QStringList out;
    for (const QString& line : m_messages->take()) {
        // A warning counts if it names one of the app's own QML files by resource path or mentions
        // QML at all; the second half catches those that come without a file.
        if (line.contains(QLatin1String("qrc:/qxit")) || line.contains(QLatin1String("QML")))
            out << line;
    }
    return out;
}

// Writes the bytes as they are, whatever the extension says; tests use this for PNG bytes named
// .jpg or .gif and for a .png that is no picture. The name may hold a subdirectory. A name used
// again, such as a.png, overwrites the earlier test's file.
QString TestItScreens::writePicture(const QString& name, const QByteArray& bytes)
{
    const QString path = m_dir.filePath(name);
    QxTest::writeFile(path, bytes);
    return path;
}

void TestItScreens::startsWithLaunchDocuments()
{
    const QString a = writePicture(QStringLiteral("page one.png"), samplePicture("PNG"));
    const QString b = writePicture(QStringLiteral("page.two.jpg"), samplePicture("JPEG", Qt::darkGreen));
    FakeTranslator translator;
    // The list ends in a semicolon, as the arguments can. Two previews are expected below, so the
    // empty piece after the last semicolon must not become a document.
    RunningApp app({QStringLiteral("language=CN"), QStringLiteral("accountid=u1"),
                    QStringLiteral("filespath=") + a + QLatin1Char(';') + b + QLatin1Char(';')},
                   &translator);
    QVERIFY(app.started);
    QTRY_VERIFY_WITH_TIMEOUT(app.window()->isVisible(), 10000);
    // The whole list is compared, so an extra, missing or reordered step fails. The window is
    // given its minimum size and maximized before it is shown.
    QCOMPARE(app.services.windows.steps,
             QStringList({"init", "maximizable", "minimum 800x600", "title", "ready", "maximize", "show", "focus"}));
    QCOMPARE(app.window()->title(), QStringLiteral("Quorlix Image Translation"));
    QCOMPARE(app.services.registry.registrationOrder(),
             QStringList({"file_picker", "screen_info", "preferences", "url_launcher", "window_manager"}));
    // The launch value CN is turned into the app's own code zh, and it is that code which is saved
    // to the preferences, not the text from the command line.
    QCOMPARE(app.texts()->language(), QStringLiteral("zh"));
    QCOMPARE(app.services.preferences.values.value(QStringLiteral("language")), QStringLiteral("zh"));

    // The shell has started before its documents are loaded, so the workspace and then its screen
    // have to be waited for.
    QTRY_VERIFY_WITH_TIMEOUT(app.workspace(), 10000);
    QTRY_VERIFY(app.item(QStringLiteral("workspaceScreen")));
    TranslationWorkspace* ws = app.workspace();
    QCOMPARE(ws->previewCount(), 2);
    QCOMPARE(ws->selectedIndex(), -1);
    QVERIFY(translator.requests.isEmpty()); // nothing is sent before a selection
    // Two documents made in one loop still have ids of their own.
    QVERIFY(ws->files().at(0).id != ws->files().at(1).id);
    QVERIFY(app.item(QStringLiteral("noSelection")));
}

// A launch language wins over a saved one and is saved in turn: JP is neither Chinese nor English,
// gives en, and en is stored. Without a launch language the saved value decides if it is one the
// app has. With "fr" saved the choice falls through to the system and gives en, and the stored
// "fr" is left alone.
void TestItScreens::chooseLanguage_data()
{
    QTest::addColumn<QString>("launch");
    QTest::addColumn<QString>("saved");
    QTest::addColumn<QString>("language");
    QTest::addColumn<QString>("savedAfter");
    QTest::newRow("CN") << "CN" << "" << "zh" << "zh";
    QTest::newRow("zh in lower case") << "zh" << "en" << "zh" << "zh";
    QTest::newRow("en") << "en" << "zh" << "en" << "en";
    QTest::newRow("JP gives English") << "JP" << "" << "en" << "en";
    QTest::newRow("saved Chinese, no launch language") << "" << "zh" << "zh" << "zh";
    QTest::newRow("saved value of another language") << "" << "fr" << "en" << "fr";
    // The tests run with LANG=C.UTF-8: a system that prefers neither.
    QTest::newRow("nothing: the system decides") << "" << "" << "en" << "";
}

void TestItScreens::chooseLanguage()
{
    QFETCH(QString, launch);
    QFETCH(QString, saved);
    QFETCH(QString, language);
    QFETCH(QString, savedAfter);
    FakeTranslator translator;
    QHash<QString, QString> preferences;
    // An empty column means that the key is absent, not that it is stored with an empty value. The
    // launch language below is treated alike: no argument is passed rather than "language=" with
    // nothing after it.
    if (!saved.isEmpty())
        preferences.insert(QStringLiteral("language"), saved);
    RunningApp app(launch.isEmpty() ? QStringList() : QStringList{QStringLiteral("language=") + launch}, &translator,
                   preferences);
    QVERIFY(app.started);
    QCOMPARE(app.texts()->language(), language);
    // Where nothing was saved, value() returns a null string for the missing key, and that
    // compares equal to the empty string in the table.
    QCOMPARE(app.services.preferences.values.value(QStringLiteral("language")), savedAfter);
    QTRY_VERIFY(app.window()->isVisible());
    QCOMPARE(app.texts()->t(QStringLiteral("addFromLocal")),
             language == QLatin1String("zh") ? QStringLiteral("从本地添加") : QStringLiteral("Add From Local"));
    QVERIFY(app.item(QStringLiteral("uploadScreen")));
    // The first entry of the list that the app can serve decides: fr-FR is passed over, zh-Hant-TW
    // matches by its language part, and the later en is not reached.
    QCOMPARE(AppShell::systemLocale({QStringLiteral("fr-FR"), QStringLiteral("zh-Hant-TW"), QStringLiteral("en")}),
             QStringLiteral("zh"));
}

// Follows two documents through request, answer, cache and repeated translation. The fake
// translator keeps each request in order, so the size of its list shows whether a step went to the
// service or was served from the cache.
void TestItScreens::selectTranslateAndCache()
{
    const QString a = writePicture(QStringLiteral("a.png"), samplePicture("PNG"));
    const QString b = writePicture(QStringLiteral("b.PNG"), samplePicture("PNG", Qt::red));
    FakeTranslator translator;
    RunningApp app({QStringLiteral("language=EN"), QStringLiteral("filespath=") + a + QLatin1Char(';') + b}, &translator);
    QTRY_VERIFY(app.workspace());
    TranslationWorkspace* ws = app.workspace();
    QCOMPARE(ws->previewCount(), 2); // upper-case PNG counts

    ws->selectPreview(0);
    // The request goes out within selectPreview() itself, which is why it can be checked without
    // waiting.
    QCOMPARE(translator.requests.size(), 1);
    QVERIFY(ws->isTranslating());
    QVERIFY(app.item(QStringLiteral("translatingOverlay")));
    const QByteArray translated = samplePicture("JPEG", Qt::darkBlue);
    // The answer is handled before succeed() returns, so the texts and the busy state can be
    // checked at once. Only the picture, sent as base64 text, takes longer.
    translator.requests.at(0).call->succeed({QString::fromLatin1(translated.toBase64()), "src A", "dst A"});
    QVERIFY(!ws->isTranslating());
    QCOMPARE(ws->viewMode(), int(TranslationWorkspace::Translation));
    // The picture is decoded away from the window's thread.
    QTRY_COMPARE(ws->translatedState(), int(TranslationWorkspace::Picture));
    QCOMPARE(ws->targetText(), QStringLiteral("dst A"));
    QVERIFY(ws->cacheEntry(ws->files().at(0).id).isTranslated);

    ws->selectPreview(1);
    QCOMPARE(translator.requests.size(), 2);
    QCOMPARE(ws->targetText(), QString()); // cleared while the new one comes
    translator.requests.at(1).call->succeed({QString::fromLatin1(translated.toBase64()), "src B", "dst B"});
    QCOMPARE(ws->targetText(), QStringLiteral("dst B"));

    // Back to the first: shown from the cache at once, nothing sent.
    ws->setViewMode(TranslationWorkspace::Original);
    ws->selectPreview(0);
    QCOMPARE(translator.requests.size(), 2);
    QCOMPARE(ws->viewMode(), int(TranslationWorkspace::Translation));
    QCOMPARE(ws->sourceText(), QStringLiteral("src A"));
    QCOMPARE(ws->targetText(), QStringLiteral("dst A"));
    // The previews are reached through the general model interface, so the roles are read the way
    // a QML view reads them.
    const auto* model = qobject_cast<QAbstractItemModel*>(ws->previews());
    QVERIFY(model->data(model->index(0, 0), PreviewModel::TranslatedRole).toBool());
    QVERIFY(model->data(model->index(0, 0), PreviewModel::SelectedRole).toBool());
    // The shown number counts from one: row 1 has number 2.
    QCOMPARE(model->data(model->index(1, 0), PreviewModel::NumberRole).toInt(), 2);

    // A new target language leaves the cache as it is until Translate Again.
    ws->setTargetLanguage(Language::all().indexOf(Language{QStringLiteral("en"), {}}) - 1);
    QCOMPARE(ws->targetLanguageCode(), QStringLiteral("en"));
    QCOMPARE(ws->targetText(), QStringLiteral("dst A"));
    QCOMPARE(translator.requests.size(), 2);
    ws->retranslate();
    QCOMPARE(translator.requests.size(), 3);
    QCOMPARE(translator.requests.at(2).target, QStringLiteral("en"));
    // The old result goes as soon as the new request is sent, not when its answer comes. If the
    // new request fails, no translation in the former target language is left behind.
    QVERIFY(!ws->hasCacheEntry(ws->files().at(0).id));
    QVERIFY(!ws->hasTranslatedImage());
    QCOMPARE(ws->targetText(), QString());

    // All three views show on the scene.
    translator.requests.at(2).call->succeed({QString::fromLatin1(translated.toBase64()), "s", "d"});
    QSignalSpy frames(app.window(), &QQuickWindow::frameSwapped);
    for (int mode : {0, 1, 2}) {
        ws->setViewMode(mode);
        QCOMPARE(ws->viewMode(), mode);
        // Counted before update(), so a frame drawn for the previous view cannot end the wait.
        // Drawing each view for real also brings out its binding errors, which cleanup() then
        // finds.
        const int before = frames.count();
        app.window()->update();
        QTRY_VERIFY_WITH_TIMEOUT(frames.count() > before, 30000);
    }
    QTRY_COMPARE(ws->originalState(), int(TranslationWorkspace::Picture));
}

// The type named in the request follows the file name's extension, in either case. The test writes
// PNG bytes under each of the names, so x.jpg is sent as image/jpeg although its content is PNG.
void TestItScreens::requestNamesPictureType_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("prefix");
    QTest::newRow("jpg") << "x.jpg" << "data:image/jpeg;base64,";
    QTest::newRow("jpeg") << "x.JPEG" << "data:image/jpeg;base64,";
    QTest::newRow("png") << "x.png" << "data:image/png;base64,";
}

void TestItScreens::requestNamesPictureType()
{
    QFETCH(QString, name);
    QFETCH(QString, prefix);
    const QByteArray bytes = samplePicture("PNG");
    const QString path = writePicture(name, bytes);
    FakeTranslator translator;
    RunningApp app({QStringLiteral("filespath=") + path}, &translator);
    QTRY_VERIFY(app.workspace());
    app.workspace()->selectPreview(0);
    QCOMPARE(translator.requests.size(), 1);
    // The picture is compared whole: the file's own bytes go out in base64, neither decoded nor
    // scaled on the way.
    QCOMPARE(translator.requests.at(0).image, prefix + QString::fromLatin1(bytes.toBase64()));
    // No target was chosen, and Chinese is the one a workspace begins with. busyLocksActions()
    // sees the same with the app in English.
    QCOMPARE(translator.requests.at(0).target, QStringLiteral("zh"));
}

// The first request is never answered, so the workspace stays busy to the end. The methods are
// called directly, past the disabled buttons, to show that the C++ side refuses by itself.
void TestItScreens::busyLocksActions()
{
    const QString a = writePicture(QStringLiteral("a.png"), samplePicture("PNG"));
    const QString b = writePicture(QStringLiteral("b.png"), samplePicture("PNG"));
    FakeTranslator translator;
    RunningApp app({QStringLiteral("language=EN"), QStringLiteral("filespath=") + a + QLatin1Char(';') + b}, &translator);
    QTRY_VERIFY(app.workspace());
    TranslationWorkspace* ws = app.workspace();
    QSignalSpy toasts(app.shell(), &AppShell::toast);
    ws->selectPreview(0);
    ws->selectPreview(1);
    ws->setViewMode(TranslationWorkspace::Comparison);
    ws->setTargetLanguage(3);
    ws->retranslate();
    ws->addFile();
    ws->requestExport();
    // One hint for each of the six calls after the first selection: choosing another document,
    // view, target language, translating again, adding and exporting. The first selection gives
    // none.
    QCOMPARE(toasts.count(), 6);
    for (const auto& t : toasts) {
        QCOMPARE(t.at(0).toString(), QStringLiteral("Translating..."));
        QCOMPARE(t.at(1).toInt(), 1000);
    }
    // Nothing the refused calls asked for may have happened, at once or in part: same document,
    // view and language, one request, and the file picker not opened.
    QCOMPARE(ws->selectedIndex(), 0);
    QCOMPARE(ws->viewMode(), int(TranslationWorkspace::Translation));
    QCOMPARE(ws->targetLanguageCode(), QStringLiteral("zh"));
    QCOMPARE(translator.requests.size(), 1);
    QCOMPARE(app.services.picker.pickCalls, 0);
    QVERIFY(!app.item(QStringLiteral("translateAgain"))->property("enabled").toBool());
    QVERIFY(!app.item(QStringLiteral("copyText"))->property("enabled").toBool());
}

// Leaving the workspace by either way must end the request in flight, since its answer would come
// to an object that is going away.
void TestItScreens::backAndCloseAbortRunningRequest()
{
    const QString a = writePicture(QStringLiteral("a.png"), samplePicture("PNG"));
    FakeTranslator translator;
    RunningApp app({QStringLiteral("filespath=") + a}, &translator);
    QTRY_VERIFY(app.workspace());
    app.workspace()->selectPreview(0);
    QVERIFY(app.workspace()->isTranslating());
    // A QPointer, because the call may be deleted along with the workspace. It then reads as null,
    // and a call that is gone counts as ended just as an aborted one does.
    QPointer<FakeCall> call = translator.requests.at(0).call;
    app.workspace()->back();
    QVERIFY(!call || call->aborted);
    // back() is called on the workspace itself, and the shell drops it and brings up the upload
    // screen afterwards, so both are waited for.
    QTRY_VERIFY(!app.workspace());
    QTRY_VERIFY(app.item(QStringLiteral("uploadScreen")));

    // Close too, from a fresh workspace.
    FakeTranslator translator2;
    RunningApp app2({QStringLiteral("filespath=") + a}, &translator2);
    QTRY_VERIFY(app2.workspace());
    QSignalSpy closing(app2.shell(), &AppShell::closeRequested);
    app2.workspace()->selectPreview(0);
    QPointer<FakeCall> call2 = translator2.requests.at(0).call;
    app2.workspace()->close();
    // close() asks the shell to close before it returns. The signal comes once and carries 0.
    QCOMPARE(closing.count(), 1);
    QCOMPARE(closing.at(0).at(0).toInt(), 0);
    QVERIFY(!call2 || call2->aborted);
}

// Two ways to fail: an error from the service is logged and shown by the view alone, while a
// time-out, marked by the second argument of fail(), also brings a message. Either way the
// workspace is free again and has no translated picture.
void TestItScreens::failedTranslationInvitesRetry()
{
    const QString a = writePicture(QStringLiteral("a.png"), samplePicture("PNG"));
    FakeTranslator translator;
    RunningApp app({QStringLiteral("language=EN"), QStringLiteral("filespath=") + a}, &translator);
    QTRY_VERIFY(app.workspace());
    QSignalSpy toasts(app.shell(), &AppShell::toast);
    app.workspace()->selectPreview(0);
    translator.requests.at(0).call->fail(QStringLiteral("HTTP 500: boom"));
    QVERIFY(!app.workspace()->isTranslating());
    QCOMPARE(toasts.count(), 0); // no message: the view invites a retry
    // take() hands over all that was recorded so far, so what cleanup() sees later is only what
    // came after this point.
    QVERIFY(m_messages->take().contains(QStringLiteral("Translation error: HTTP 500: boom")));
    QCOMPARE(app.workspace()->translatedState(), int(TranslationWorkspace::NoPicture));

    // A service that never answered: the user is told, once the time-out ends it.
    app.workspace()->retranslate();
    // Translate Again works though the first attempt left nothing in the cache, and it sends a new
    // request.
    QCOMPARE(translator.requests.size(), 2);
    translator.requests.at(1).call->fail(QStringLiteral("No answer"), true);
    QVERIFY(!app.workspace()->isTranslating());
    QCOMPARE(toasts.count(), 1);
    QCOMPARE(toasts.at(0).at(0).toString(),
             QStringLiteral("The translation service did not answer in time. Please try again."));
    m_messages->take();
    QTRY_VERIFY(app.item(QStringLiteral("pictureHint")));
    // More than one view can have an item of this name, and some may be hidden. It is enough that
    // one of them is visible with the invitation; the check would be too strict on whichever item
    // came first.
    bool invited = false;
    for (QObject* hint : app.objects(QStringLiteral("pictureHint")))
        invited = invited || (qobject_cast<QQuickItem*>(hint)->isVisible()
                              && hint->property("text").toString() == QLatin1String("Click 'Translate Again' to start"));
    QVERIFY(invited);
}

// The request itself succeeds, but its picture is no base64. The state must become Undecodable,
// which differs from the NoPicture of a failed request, and it is reached only after a decode
// attempt, hence the wait.
void TestItScreens::undecodableTranslatedPicture()
{
    const QString a = writePicture(QStringLiteral("a.png"), samplePicture("PNG"));
    FakeTranslator translator;
    RunningApp app({QStringLiteral("filespath=") + a}, &translator);
    QTRY_VERIFY(app.workspace());
    app.workspace()->selectPreview(0);
    translator.requests.at(0).call->succeed({QStringLiteral("%%% not base64 %%%"), "s", "t"});
    QTRY_COMPARE(app.workspace()->translatedState(), int(TranslationWorkspace::Undecodable));
}

// Counts decodes step by step on a workspace without a window. The expected sums are 2 thumbnails,
// 2 pictures for each of the two documents shown, 2 again for the return to the first, and 1
// thumbnail for the added file.
void TestItScreens::decodesThumbnailOnceAndPicturesWhenShown()
{
    // Away from the window's thread, each document is decoded once for its
    // thumbnail, and its original and translated pictures each time it is
    // shown; not again for a refresh, a change of view or an added file.
    QList<FileItem> files;
    for (const auto& [name, colour] : {std::pair<const char*, QColor>{"once a.png", Qt::blue},
                                       std::pair<const char*, QColor>{"once b.jpg", Qt::darkGreen}}) {
        FileItem file;
        // The workspace is given finished FileItems here, with the ids, bytes and paths that are
        // otherwise filled in when files are loaded.
        file.id = FileItem::newId();
        file.name = QString::fromUtf8(name);
        file.bytes = samplePicture(file.name.endsWith(QLatin1String("png")) ? "PNG" : "JPEG", colour);
        file.hasBytes = true;
        file.path = writePicture(file.name, file.bytes);
        files << file;
    }
    FakeTranslator translator;
    Services services;
    AppLocalizations texts;
    // Declared before the workspace, which holds the bare pointer, so the store is destroyed after
    // it.
    std::unique_ptr<ImageStore> store(new ImageStore);
    // The counter belongs to the class and runs on from earlier tests, so only differences mean
    // anything. It is read before the workspace is made, because making it starts the thumbnails.
    int before = ImageStore::decodeCount();
    TranslationWorkspace ws(files, &translator, &services.picker, store.get(), &texts);
    const auto* model = qobject_cast<QAbstractItemModel*>(ws.previews());
    const auto thumbState = [model](int row) {
        return model->data(model->index(row, 0), PreviewModel::ThumbStateRole).toInt();
    };
    // Each call gives the decodes since the call before and moves the base along, so every step is
    // checked on its own rather than as a running total.
    const auto decodedSince = [&before] {
        const int n = ImageStore::decodeCount() - before;
        before = ImageStore::decodeCount();
        return n;
    };
    // Nothing is decoded while the screen is being made.
    QCOMPARE(thumbState(0), int(TranslationWorkspace::Decoding));
    QCOMPARE(thumbState(1), int(TranslationWorkspace::Decoding));
    QTRY_COMPARE(thumbState(0), int(TranslationWorkspace::Picture));
    QTRY_COMPARE(thumbState(1), int(TranslationWorkspace::Picture));
    // One thumbnail for each of the two documents, and no full pictures, as nothing is selected
    // yet.
    QCOMPARE(decodedSince(), 2);

    const QString translated = QString::fromLatin1(samplePicture("JPEG", Qt::darkBlue).toBase64());
    for (int i : {0, 1}) {
        ws.selectPreview(i);
        // Each selection sends one request, so request i belongs to document i.
        translator.requests.at(i).call->succeed({translated, "s", "t"});
        QTRY_COMPARE(ws.translatedState(), int(TranslationWorkspace::Picture));
        QTRY_COMPARE(ws.originalState(), int(TranslationWorkspace::Picture));
        // The three views use the same two decoded pictures. The count after them stays at 2: one
        // original and one translation.
        for (int mode : {0, 2, 1})
            ws.setViewMode(mode);
        QCOMPARE(decodedSince(), 2);
    }
    ws.selectPreview(0); // from the cache: the texts at once, the pictures decoded again
    QCOMPARE(ws.targetText(), QStringLiteral("t"));
    QTRY_COMPARE(ws.translatedState(), int(TranslationWorkspace::Picture));
    QTRY_COMPARE(ws.originalState(), int(TranslationWorkspace::Picture));
    QCOMPARE(decodedSince(), 2);

    const QString c = writePicture(QStringLiteral("once c.png"), samplePicture("PNG", Qt::red));
    services.picker.pickOutcome = FilePickerService::Chosen;
    // The last member says that the bytes came with the pick.
    services.picker.picked = {c, QStringLiteral("once c.png"), QxTest::readFile(c), true};
    ws.addFile();
    QTRY_COMPARE(thumbState(2), int(TranslationWorkspace::Picture));
    QCOMPARE(thumbState(0), int(TranslationWorkspace::Picture));
    QCOMPARE(ws.originalState(), int(TranslationWorkspace::Picture));
    // The new document's thumbnail is the one decode. The finished thumbnail of row 0 and the
    // original on show are still there and were not made again.
    QCOMPARE(decodedSince(), 1);
}

void TestItScreens::fullPicturesOnlyOfTheShownDocument_data()
{
    // Steps: "N" selects thumbnail N (its translation answered at once, when
    // one is asked for), "again" translates the shown one again, "back"
    // leaves the workspace, "decoded" lets the decodes started so far run to
    // their end, while what they made still waits to be taken in. No other
    // decode finishes before the last step.
    QTest::addColumn<QStringList>("steps");
    QTest::addColumn<int>("shown"); // -1: the workspace is gone
    QTest::addColumn<bool>("translatedAgain");
    QTest::addColumn<int>("decodes"); // only what shows at the end, or ran before a "decoded", is decoded
    // For "0", "1" the first document's two decodes are still queued when the second is chosen,
    // and they are dropped there: 2 in all. With "decoded" between, those two have already run,
    // which makes 4. "again" keeps the waiting original and replaces the waiting translation, so
    // it stays at 2. After "back" nothing is left to decode.
    QTest::newRow("one shown") << QStringList{"0"} << 0 << false << 2;
    QTest::newRow("another chosen before the first decodes") << QStringList{"0", "1"} << 1 << false << 2;
    QTest::newRow("back to the first before either decodes") << QStringList{"0", "1", "0"} << 0 << false << 2;
    QTest::newRow("translated again before the first translation decodes") << QStringList{"0", "again"} << 0
                                                                            << true << 2;
    QTest::newRow("workspace left while decoding") << QStringList{"0", "back"} << -1 << false << 0;
    QTest::newRow("another chosen once the first's pictures are decoded") << QStringList{"0", "decoded", "1"} << 1
                                                                          << false << 4;
}

// Checks that a late decode never shows up under another document. Timing is taken out of it by
// blocking the pool's single thread: decodes queue behind the blocker and run just when a step or
// the end of the test lets them.
void TestItScreens::fullPicturesOnlyOfTheShownDocument()
{
    QFETCH(QStringList, steps);
    QFETCH(int, shown);
    QFETCH(bool, translatedAgain);
    // The seven colours all differ, so the tint of a picture tells which document it belongs to
    // and whether it is the original, the first translation or the repeated one.
    const QList<QColor> tints{Qt::blue, Qt::red, Qt::darkGreen};
    const QList<QColor> translatedTints{Qt::cyan, Qt::magenta, Qt::darkYellow};
    const QColor againTint = Qt::darkRed;
    QList<FileItem> files;
    for (int i = 0; i < tints.size(); ++i) {
        FileItem file;
        file.id = FileItem::newId();
        file.name = QStringLiteral("shown %1.png").arg(i);
        file.bytes = samplePicture("PNG", tints.at(i));
        file.hasBytes = true;
        file.path = writePicture(file.name, file.bytes);
        files << file;
    }
    // PNG keeps the colours exactly; the tints are compared for equality, which JPEG's rounding
    // could upset.
    const auto translation = [](const QColor& tint) {
        return TranslateResult{QString::fromLatin1(samplePicture("PNG", tint).toBase64()), "s", "t"};
    };
    // The band at the top of a sample picture shows its tint.
    const auto tintOf = [](const QImage& picture) { return picture.isNull() ? QColor() : picture.pixelColor(320, 60); };
    FakeTranslator translator;
    Services services;
    AppLocalizations texts;
    std::unique_ptr<ImageStore> store(new ImageStore);
    // Held by pointer so that the "back" step can destroy it in the middle of the test, while the
    // store lives on and can be examined.
    auto ws = std::make_unique<TranslationWorkspace>(files, &translator, &services.picker, store.get(), &texts);
    const auto* model = qobject_cast<QAbstractItemModel*>(ws->previews());
    // The thumbnails are decoded on the same pool. They must be done before the pool is blocked,
    // or they would wait behind the blocker and be counted with the steps.
    for (int row = 0; row < files.size(); ++row)
        QTRY_COMPARE(model->data(model->index(row, 0), PreviewModel::ThumbStateRole).toInt(),
                     int(TranslationWorkspace::Picture));
    // The ids of the documents that have a full picture of the given kind in the store, in the
    // order of the files. The kind includes its slash, as in "original/", because it is put
    // straight before the id.
    const auto held = [&](const QString& kind) {
        QStringList ids;
        for (const FileItem& file : files) {
            if (!store->image(kind + file.id).isNull())
                ids << file.id;
        }
        return ids;
    };
    // Open, the workspace holds thumbnails only.
    QCOMPARE(held(QStringLiteral("original/")), QStringList());
    for (const FileItem& file : files)
        QVERIFY(qMax(store->image(QStringLiteral("thumb/") + file.id).width(),
                     store->image(QStringLiteral("thumb/") + file.id).height()) <= 400);

    // The thread pool held, so that every decode the steps start is still
    // running when the next step comes.
    QThreadPool* pool = QThreadPool::globalInstance();
    const int threads = pool->maxThreadCount();
    QSemaphore running;
    QSemaphore gate;
    pool->setMaxThreadCount(1);
    // Runs on an early return from a failed check too. Without it the blocked task would never end
    // and the global pool would stay at one thread for the tests that follow. It is declared after
    // the semaphores and so acts before they are destroyed. After a normal run the additional
    // release has no one waiting for it.
    const auto release = qScopeGuard([&] {
        gate.release();
        pool->setMaxThreadCount(threads);
    });
    // Puts a task on the single thread that stays there until the gate opens, and returns once
    // that task is really running. It gives false if the thread did not become free within 30
    // seconds.
    const auto hold = [&] {
        QtConcurrent::run(pool, [&running, &gate] {
            running.release();
            gate.acquire();
        });
        return running.tryAcquire(1, 30000);
    };
    QVERIFY(hold());
    // Read after the thumbnails are finished and the thread is held, so the difference at the end
    // covers the steps alone.
    const int before = ImageStore::decodeCount();

    for (const QString& step : steps) {
        // Compared after the step to see whether it asked for a translation. In "0", "1", "0" the
        // last step is served from the cache, the number stays at 2, and there is nothing to
        // answer.
        const int sent = translator.requests.size();
        if (step == QLatin1String("back")) {
            // The workspace goes while its decodes are still queued. The checks further down use
            // the pointer, so the step ends here.
            ws.reset();
            continue;
        }
        if (step == QLatin1String("decoded")) {
            // Run on the pool; their results are handed over by events,
            // which wait for the steps after this one.
            gate.release();
            // The blocker ends, the queued decodes run, and the wait returns when the pool is
            // empty. waitForDone() handles no events, so the results stay posted. The thread is
            // then blocked again before the next step can start a decode.
            QVERIFY(pool->waitForDone(30000));
            QVERIFY(hold());
            continue;
        }
        if (step == QLatin1String("again"))
            ws->retranslate();
        else
            ws->selectPreview(step.toInt());
        QCOMPARE(ws->originalState(), int(TranslationWorkspace::Decoding));
        if (translator.requests.size() > sent) {
            translator.requests.last().call->succeed(
                translation(step == QLatin1String("again") ? againTint : translatedTints.at(step.toInt())));
        }
        // Whatever came in meanwhile: until its own pictures are decoded,
        // the document shows none, least of all another one's.
        QxTest::processPostedEvents();
        QCOMPARE(ws->originalState(), int(TranslationWorkspace::Decoding));
        QCOMPARE(ws->translatedState(), int(TranslationWorkspace::Decoding));
        QCOMPARE(ws->originalUrl(), QString());
        QCOMPARE(ws->translatedUrl(), QString());
    }
    gate.release();
    QVERIFY(pool->waitForDone(30000));
    // The last decodes have run, but their results reach the workspace only through events.
    QxTest::processPostedEvents();
    // QTEST compares with the column of that name in the current data row.
    QTEST(ImageStore::decodeCount() - before, "decodes");

    // With the workspace gone there is no state to ask, so the store is what counts: nothing may
    // have been put there on behalf of the destroyed workspace.
    if (shown < 0) {
        QCOMPARE(held(QStringLiteral("original/")), QStringList());
        QCOMPARE(held(QStringLiteral("translated/")), QStringList());
        return;
    }
    QTRY_COMPARE(ws->originalState(), int(TranslationWorkspace::Picture));
    QTRY_COMPARE(ws->translatedState(), int(TranslationWorkspace::Picture));
    const QString id = files.at(shown).id;
    // The list is compared whole, so a picture left over from a document shown earlier fails as
    // much as a missing one.
    QCOMPARE(held(QStringLiteral("original/")), QStringList{id});
    QCOMPARE(held(QStringLiteral("translated/")), QStringList{id});
    // The address is checked up to the question mark; what follows it is left open.
    QVERIFY(ws->originalUrl().startsWith(QStringLiteral("image://qxit/original/") + id + QLatin1Char('?')));
    QVERIFY(ws->translatedUrl().startsWith(QStringLiteral("image://qxit/translated/") + id + QLatin1Char('?')));
    // The id in the address proves little about the content, so the pixels are looked at too: the
    // right colour must be stored under the right id.
    QCOMPARE(tintOf(store->image(QStringLiteral("original/") + id)), tints.at(shown));
    QCOMPARE(tintOf(store->image(QStringLiteral("translated/") + id)),
             translatedAgain ? againTint : translatedTints.at(shown));
}

// Repeated hints and copies are held back for a while after the first. The second half then opens
// the export panel and closes it again by mouse.
void TestItScreens::copyAndExportHintsAreLocked()
{
    const QString a = writePicture(QStringLiteral("a.png"), samplePicture("PNG"));
    FakeTranslator translator;
    RunningApp app({QStringLiteral("language=EN"), QStringLiteral("filespath=") + a}, &translator);
    QTRY_VERIFY(app.workspace());
    TranslationWorkspace* ws = app.workspace();
    QSignalSpy toasts(app.shell(), &AppShell::toast);
    ws->requestExport();
    ws->requestExport();
    // The second call comes while the first hint's lock is on and stays silent.
    QCOMPARE(toasts.count(), 1);
    QCOMPARE(toasts.at(0).at(0).toString(), QStringLiteral("No translation result to export"));
    QVERIFY(!ws->exportPanel());

    ws->selectPreview(0);
    translator.requests.at(0).call->succeed({QString::fromLatin1(samplePicture("JPEG").toBase64()), "s", "copied"});
    toasts.clear();
    // Marks the clipboard to see which calls write to it. The first copyText() puts "copied" there
    // and takes the lock, the test replaces that by "changed", and the second call must leave
    // "changed" in place without another message.
    QGuiApplication::clipboard()->setText(QStringLiteral("before"));
    ws->copyText();
    QGuiApplication::clipboard()->setText(QStringLiteral("changed"));
    ws->copyText();
    QCOMPARE(QGuiApplication::clipboard()->text(), QStringLiteral("changed"));
    QCOMPARE(toasts.count(), 1);
    QCOMPARE(toasts.at(0).at(0).toString(), QStringLiteral("Copied to clipboard"));
    // The lock ends by itself after a time; then the same call copies again.
    QTRY_VERIFY_WITH_TIMEOUT(!ws->copyLocked(), 20000);
    ws->copyText();
    QCOMPARE(QGuiApplication::clipboard()->text(), QStringLiteral("copied"));

    // With a translated picture Export opens the panel over the workspace.
    ws->requestExport();
    QVERIFY(ws->exportPanel());
    QTRY_VERIFY(app.item(QStringLiteral("exportPanel")));
    auto* panel = qobject_cast<ExportPanel*>(ws->exportPanel());
    QCOMPARE(panel->documentName(), QStringLiteral("a.png"));

    // A refused export shows its error box; closing the box leaves the
    // panel open, and a click beside the panel closes it.
    app.window()->setGeometry(0, 0, 1600, 900);
    QTRY_COMPARE(app.window()->size(), QSize(1600, 900));
    // A name of nothing but spaces is refused, which is the simplest way to get the error box.
    panel->setFileName(QStringLiteral("  "));
    panel->exportNow();
    QObject* button = nullptr;
    // The item is assigned within the condition, so the button found by the last try is the one
    // used. The inner brackets mark the assignment as meant.
    QTRY_VERIFY((button = app.item(QStringLiteral("messageBoxButton"))));
    auto* buttonItem = qobject_cast<QQuickItem*>(button);
    // Until it is laid out the button has no width, and the computed centre would be its corner.
    QTRY_VERIFY(buttonItem->width() > 0);
    // Scene coordinates are those of the window's content, which is what mouseClick() takes.
    const QPoint centre = buttonItem->mapToScene(QPointF(buttonItem->width() / 2, buttonItem->height() / 2)).toPoint();
    QTest::mouseClick(app.window(), Qt::LeftButton, Qt::NoModifier, centre);
    QTRY_VERIFY(!app.item(QStringLiteral("messageBoxButton")));
    // Lets anything the click has queued take effect first. A panel that was about to close with
    // the box would otherwise still be found.
    QxTest::processPostedEvents();
    QVERIFY(ws->exportPanel());
    QVERIFY(app.item(QStringLiteral("exportPanel")));
    QTest::mouseClick(app.window(), Qt::LeftButton, Qt::NoModifier, QPoint(600, 500));
    QTRY_VERIFY(!ws->exportPanel());
}

void TestItScreens::addFile()
{
    const QString a = writePicture(QStringLiteral("a.png"), samplePicture("PNG"));
    const QString b = writePicture(QStringLiteral("b.jpg"), samplePicture("JPEG"));
    FakeTranslator translator;
    RunningApp app({QStringLiteral("language=EN"), QStringLiteral("filespath=") + a}, &translator);
    QTRY_VERIFY(app.workspace());
    TranslationWorkspace* ws = app.workspace();
    QSignalSpy toasts(app.shell(), &AppShell::toast);

    app.services.picker.pickOutcome = FilePickerService::Chosen;
    // The picker gives only the path here and says that no bytes came with it, so the workspace
    // has to take the picture from the file.
    app.services.picker.picked = {b, QStringLiteral("b.jpg"), {}, false};
    ws->addFile();
    QCOMPARE(ws->previewCount(), 2);
    QCOMPARE(ws->selectedIndex(), -1); // the new one is not selected
    QVERIFY(ws->files().at(0).id != ws->files().at(1).id);

    // A failed pick shows a short message and puts the detail, here the fake picker's own text,
    // into the log. The document list is not touched.
    app.services.picker.pickOutcome = FilePickerService::Failed;
    ws->addFile();
    QCOMPARE(toasts.count(), 1);
    QCOMPARE(toasts.at(0).at(0).toString(), QStringLiteral("Failed to pick file"));
    QCOMPARE(toasts.at(0).at(1).toInt(), 4000);
    QVERIFY(m_messages->take().contains(QStringLiteral("Error picking file: picker broke")));

    // Cancelling is no error; the list keeps its two documents.
    app.services.picker.pickOutcome = FilePickerService::Cancelled;
    ws->addFile();
    QCOMPARE(ws->previewCount(), 2);
}

void TestItScreens::homeScreenPicks_data()
{
    // The outcome travels as an int and is cast back in the test, so the enum need not be known to
    // the meta-type system. An empty title or toast means that none may appear.
    QTest::addColumn<int>("outcome");
    QTest::addColumn<QString>("name");
    QTest::addColumn<bool>("opens");
    QTest::addColumn<QString>("dialogTitle");
    QTest::addColumn<QString>("toast");
    QTest::newRow("JPG in capitals") << int(FilePickerService::Chosen) << "SHOT.JPG" << true << "" << "";
    QTest::newRow("no image extension") << int(FilePickerService::Chosen) << "notes.txt" << false
                                        << "Unsupported Format" << "";
    QTest::newRow("picker fails") << int(FilePickerService::Failed) << "" << false << "" << "Failed to pick file";
    QTest::newRow("cancelled") << int(FilePickerService::Cancelled) << "" << false << "" << "";
}

void TestItScreens::homeScreenPicks()
{
    QFETCH(int, outcome);
    QFETCH(QString, name);
    QFETCH(bool, opens);
    QFETCH(QString, dialogTitle);
    QFETCH(QString, toast);
    FakeTranslator translator;
    RunningApp app({QStringLiteral("language=CN")}, &translator);
    QTRY_VERIFY(app.window()->isVisible());
    QSignalSpy dialogs(app.shell(), &AppShell::dialogRequested);
    QSignalSpy toasts(app.shell(), &AppShell::toast);
    app.services.picker.pickOutcome = FilePickerService::Outcome(outcome);
    const QString path = m_dir.filePath(name);
    // No file of this name is written; the content comes along with the pick. Each row gets the
    // same JPEG bytes, so the name alone makes notes.txt an unsupported format.
    app.services.picker.picked = {path, name, samplePicture("JPEG"), true};
    // Called by name, as QML does. In the same thread the call runs to its end before it returns,
    // so the workspace and the signals are checked at once.
    QMetaObject::invokeMethod(app.shell(), "pickFile");
    QCOMPARE(app.workspace() != nullptr, opens);
    QCOMPARE(dialogs.count(), dialogTitle.isEmpty() ? 0 : 1);
    if (!dialogTitle.isEmpty()) {
        QCOMPARE(dialogs.at(0).at(0).toString(), dialogTitle);
        // The app runs in Chinese: the text of the dialog is translated, while its title is
        // expected in English.
        QCOMPARE(dialogs.at(0).at(1).toString(),
                 QStringLiteral("图片翻译服务仅支持 PNG 和 JPG/JPEG 格式的图片。\n\n请选择 PNG 或 JPG 格式的图片文件。"));
        QTRY_VERIFY(app.item(QStringLiteral("messageBox")));
    }
    QCOMPARE(toasts.count(), toast.isEmpty() ? 0 : 1);
    if (!toast.isEmpty())
        QCOMPARE(toasts.at(0).at(0).toString(), toast); // English in both languages
    if (opens)
        QTRY_VERIFY(app.item(QStringLiteral("workspaceScreen")));
}

// Builds the shell directly from prepared arguments, because the missing path has to get past the
// parser.
void TestItScreens::launchFileThatCannotBeRead()
{
    // The parser only lets existing files through; one that goes away (or
    // cannot be opened) before it is read is listed in the failure dialog.
    const QString a = writePicture(QStringLiteral("ok.png"), samplePicture("PNG"));
    const QString gone = m_dir.filePath(QStringLiteral("gone.png"));
    CommandLineArgs args;
    args.filePaths = QStringList{a, gone};
    FakeTranslator translator;
    Services services;
    AppLocalizations texts;
    ImageStore* store = new ImageStore;
    // Owns the store that the shell is given as a bare pointer, and is declared before the shell
    // so that it outlives it.
    std::unique_ptr<ImageStore> owner(store);
    AppShell shell(args, &services.registry, &texts, store, &translator);
    QSignalSpy dialogs(&shell, &AppShell::dialogRequested);
    shell.loadInitialFiles();
    // One unreadable file does not stop the launch: the workspace opens with the other one. The
    // dialog follows later and is waited for.
    QVERIFY(shell.translationWorkspace());
    QCOMPARE(shell.translationWorkspace()->previewCount(), 1);
    QTRY_COMPARE(dialogs.count(), 1);
    // The texts are used as constructed, with no language set, and they are Chinese then.
    QCOMPARE(dialogs.at(0).at(0).toString(), QStringLiteral("文件加载失败"));
    QCOMPARE(dialogs.at(0).at(1).toString(), QStringLiteral("以下文件无法加载（可能无权限或文件损坏）：\n") + gone);
    QCOMPARE(dialogs.at(0).at(2).toString(), QStringLiteral("确定"));
    m_messages->take();
}

// The extension decides what a launch takes in. anim.gif holds PNG bytes and is still left out
// without a dialog; broken.png holds no picture and is taken, so 2 of the 3 files become
// documents.
void TestItScreens::launchSkipsOtherTypes()
{
    const QString a = writePicture(QStringLiteral("a.png"), samplePicture("PNG"));
    const QString g = writePicture(QStringLiteral("anim.gif"), samplePicture("PNG"));
    const QString broken = writePicture(QStringLiteral("broken.png"), QByteArray("not a picture"));
    FakeTranslator translator;
    RunningApp app({QStringLiteral("language=EN"),
                    QStringLiteral("filespath=") + a + QLatin1Char(';') + g + QLatin1Char(';') + broken},
                   &translator);
    QSignalSpy dialogs(app.shell(), &AppShell::dialogRequested);
    QTRY_VERIFY(app.workspace());
    QCOMPARE(app.workspace()->previewCount(), 2);
    QCOMPARE(dialogs.count(), 0);
    const auto* model = qobject_cast<QAbstractItemModel*>(app.workspace()->previews());
    // Row 1 is broken.png, as the gif between the two files has no row.
    QTRY_COMPARE(model->data(model->index(1, 0), PreviewModel::ThumbStateRole).toInt(),
                 int(TranslationWorkspace::Undecodable));
    // A picture that is not one still goes out; the service's refusal ends
    // the request and the original view says it cannot be shown.
    app.workspace()->selectPreview(1);
    QTRY_COMPARE(app.workspace()->originalState(), int(TranslationWorkspace::Undecodable));

    // Only a gif: the home screen stays. A launch after it with a picture
    // has its workspace once the gif's launch would have had one too.
    RunningApp onlyGif({QStringLiteral("filespath=") + g}, &translator);
    RunningApp after({QStringLiteral("filespath=") + a}, &translator);
    QTRY_VERIFY(after.workspace());
    QVERIFY(!onlyGif.workspace());
}

void TestItScreens::closeOnHome()
{
    FakeTranslator translator;
    RunningApp app({}, &translator);
    QSignalSpy closing(app.shell(), &AppShell::closeRequested);
    // The home button's own signal is emitted, so the QML handler behind it is tested without
    // depending on where the button lies.
    QTRY_VERIFY(app.item(QStringLiteral("homeClose")));
    QMetaObject::invokeMethod(app.item(QStringLiteral("homeClose")), "clicked");
    QCOMPARE(closing.count(), 1);
    QCOMPARE(closing.at(0).at(0).toInt(), 0);
}

// Uses the real translation service class against a server in the test process's reach, from the
// signed request over a verified connection to the exported files. Nothing is answered by hand
// here, so each translation is waited for.
void TestItScreens::endToEndAgainstStandIn()
{
    QxTest::LocalCloud cloud;
    QVERIFY2(cloud.start(), qPrintable(cloud.lastError()));
    // The server writes the key pair it accepts into its data directory, and its port and
    // certificate are asked from it too. So it must be started before the settings are filled in.
    QSettings keys(cloud.dataDir() + QStringLiteral("/translate-key.ini"), QSettings::IniFormat);
    TranslateSettings settings;
    settings.host = QStringLiteral("127.0.0.1:%1").arg(cloud.port());
    settings.secretId = keys.value(QStringLiteral("Tencent/SecretId")).toString();
    settings.secretKey = keys.value(QStringLiteral("Tencent/SecretKey")).toString();
    settings.caFiles = QStringList{cloud.caFile()};
    TencentTranslateService service(settings);

    // Two pictures of the library, as the main program's tool hands them over.
    const QString a = writePicture(QStringLiteral("My Scans/scan 1.png"), samplePicture("PNG"));
    const QString b = writePicture(QStringLiteral("My Scans/photo.jpeg"), samplePicture("JPEG", Qt::darkGreen));
    // The pictures lie in a subdirectory with a space in its name, which writing them has to
    // create. A failure there is caught here and not later as a missing preview.
    QVERIFY(QFileInfo::exists(a) && QFileInfo::exists(b));
    RunningApp app({QStringLiteral("language=EN"), QStringLiteral("accountid=10000001"),
                    QStringLiteral("filespath=") + a + QLatin1Char(';') + b + QLatin1Char(';')},
                   &service);
    QTRY_VERIFY(app.workspace());
    TranslationWorkspace* ws = app.workspace();
    QCOMPARE(ws->previewCount(), 2);
    for (int i : {0, 1}) {
        ws->selectPreview(i);
        QTRY_VERIFY_WITH_TIMEOUT(!ws->isTranslating(), 60000);
        QTRY_COMPARE(ws->translatedState(), int(TranslationWorkspace::Picture));
        QCOMPARE(ws->targetText(), QStringLiteral("你好，世界\n图片翻译"));
    }
    // One request per selection; view changes and the copy need none.
    QCOMPARE(cloud.requests().size(), 2); // both signed well enough for the stand-in
    for (int mode : {0, 2, 1}) {
        ws->setViewMode(mode);
        QCOMPARE(ws->viewMode(), mode);
    }
    ws->copyText();
    QCOMPARE(QGuiApplication::clipboard()->text(), QStringLiteral("你好，世界\n图片翻译"));

    ws->requestExport();
    auto* panel = qobject_cast<ExportPanel*>(ws->exportPanel());
    QVERIFY(panel);
    app.services.picker.saveOutcome = FilePickerService::Chosen;
    // The panel's own suggestion becomes the save path, so that name must be usable as a file
    // name.
    app.services.picker.savePath = m_dir.filePath(panel->fileName());
    panel->exportNow();
    QImage exported;
    // Read back as JPEG explicitly, so a file in another format under that name fails. The file is
    // complete when exportNow() returns; only the closing of the panel is waited for.
    QVERIFY(exported.load(app.services.picker.savePath, "JPEG"));
    QCOMPARE(exported.size(), QSize(640, 420));
    QTRY_VERIFY(!ws->exportPanel());

    ws->requestExport();
    // The first panel is gone after its export, so the pointer has to be fetched again.
    panel = qobject_cast<ExportPanel*>(ws->exportPanel());
    panel->setExportType(ExportWriter::TranslatedText);
    // Changing the type changes the suggested name with it. The number is still 01 after the
    // picture export, counted from the reset in init().
    QVERIFY(panel->fileName().endsWith(QLatin1String("-01.txt")));
    app.services.picker.savePath = m_dir.filePath(panel->fileName());
    panel->exportNow();
    // The bytes are compared as UTF-8 with the line break inside, so the text is written exactly
    // as it was received.
    QCOMPARE(QString::fromUtf8(QxTest::readFile(app.services.picker.savePath)), QStringLiteral("你好，世界\n图片翻译"));
    m_messages->take();
}

void TestItScreens::hostProgramStarts()
{
    // The installed program with the library beside it, as the main
    // program's tool starts it.
    const QString a = writePicture(QStringLiteral("host one.png"), samplePicture("PNG"));
    const QString b = writePicture(QStringLiteral("host two.jpg"), samplePicture("JPEG"));
    QProcess host;
    host.setProgram(QxTest::stageDir() + QStringLiteral("/Verbalune/quorlix_image_translation"));
    host.setArguments({QStringLiteral("language=EN"), QStringLiteral("accountid=10000001"),
                       QStringLiteral("filespath=") + a + QLatin1Char(';') + b + QLatin1Char(';')});
    host.setWorkingDirectory(QxTest::stageDir() + QStringLiteral("/Verbalune"));
    host.start(QIODevice::ReadOnly);
    QVERIFY2(host.waitForStarted(30000), qPrintable(host.errorString()));
    QByteArray out;
    // Each read removes what it returns from the process, so the output is gathered across the
    // tries. A program that ends early stops the wait as well, and the next check then fails at
    // once, with the output as its message.
    QTRY_VERIFY_WITH_TIMEOUT((out += host.readAllStandardOutput()).contains("Window shown")
                                 || host.state() == QProcess::NotRunning,
                             60000);
    QVERIFY2(out.contains("Window shown"), out.constData());
    // Both paths must come back whole: each has a space in it, and the argument had a semicolon at
    // its end.
    QVERIFY(out.contains("File exists: " + a.toUtf8()));
    QVERIFY(out.contains("File exists: " + b.toUtf8()));
    // The program is asked to end and is killed if it has not done so after 30 seconds. How it
    // ends is not part of the test.
    host.terminate();
    if (!host.waitForFinished(30000))
        host.kill();
}

// Written out instead of using QTEST_MAIN, because the variable has to be set before Qt Quick
// makes its first window. The return value is the number of failed tests, so zero means success.
int main(int argc, char* argv[])
{
    // The scene graph without a GPU.
    qputenv("QT_QUICK_BACKEND", "software");
    QApplication app(argc, argv);
    TestItScreens test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_itscreens.moc"
