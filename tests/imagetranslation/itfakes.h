/*
 * Stands in for the file dialogs, screen, settings, browser, window manager and translator with
 * scripted or recorded behaviour. A test sets the public fields, runs App, then reads back what
 * was asked; Services holds one of each platform fake and registers them together. The translator
 * is not part of Services and works the other way round: a request returns a pending call, and
 * nothing is answered until the test calls succeed or fail on it.
 */
#pragma once

// Stand-ins for the platform services and the translator, for driving App
// from a test without dialogs, a desktop or a network.
#include "image_translation/app/appservices.h"
#include "image_translation/app/tencenttranslateservice.h"

#include <QBuffer>
#include <QHash>
#include <QImage>
#include <QPainter>
#include <QList>
#include <QPointer>
#include <QWindow>

namespace ItTest {

class FakePicker : public FilePickerService
{
public:
    // What the next pickFile / saveFile returns.
    Outcome pickOutcome = Cancelled;
    Picked picked;
    Outcome saveOutcome = Cancelled;
    QString savePath;
    QString error = QStringLiteral("picker broke");
    // What the last save dialog was asked.
    QString lastSaveTitle;
    QString lastSuggestedName;
    QString lastExtension;
    int pickCalls = 0;

    // Both outputs are written whatever the outcome, Cancelled included, so a caller has to look
    // at the outcome before using them. Neither pointer may be null.
    Outcome pickFile(const QStringList&, Picked* out, QString* err) override
    {
        ++pickCalls;
        *out = picked;
        *err = error;
        return pickOutcome;
    }
    Outcome saveFile(const QString& title, const QString& suggestedName, const QString& extension, QString* path,
                     QString* err) override
    {
        lastSaveTitle = title;
        lastSuggestedName = suggestedName;
        lastExtension = extension;
        *path = savePath;
        *err = error;
        return saveOutcome;
    }
};

class FakeScreen : public ScreenInfoService
{
public:
    // A ratio of 1.0 makes logical and physical pixels the same, so expected sizes do not depend
    // on the machine.
    qreal devicePixelRatio() const override { return 1.0; }
};

class FakePreferences : public PreferenceService
{
public:
    QHash<QString, QString> values;
    // A key that was never set gives a null string, since QHash falls back to a
    // default-constructed value.
    QString value(const QString& key) const override { return values.value(key); }
    void setValue(const QString& key, const QString& value) override { values.insert(key, value); }
};

class FakeUrlLauncher : public UrlLauncherService
{
public:
    bool openUrl(const QUrl&) override { return true; }
};

// Carries the steps out on the window like the host does, and records them.
class RecordingWindowManager : public WindowManagerService
{
public:
    QStringList steps;
    QPointer<QWindow> window;
    // Has to come before the minimum size, title and show steps, which use the stored window
    // without a check. The QPointer turns null if the window is destroyed first.
    void ensureInitialized(QWindow* w) override { window = w; steps << QStringLiteral("init"); }
    void setMaximizable(bool) override { steps << QStringLiteral("maximizable"); }
    void setMinimumSize(const QSize& s, qreal) override
    {
        window->setMinimumSize(s);
        // The size is part of the step text: QSize(800, 600) is recorded as "minimum 800x600".
        steps << QStringLiteral("minimum %1x%2").arg(s.width()).arg(s.height());
    }
    void setTitle(const QString& t) override
    {
        window->setTitle(t);
        steps << QStringLiteral("title");
    }
    void readyToShow() override { steps << QStringLiteral("ready"); }
    // Recorded only; the window keeps its size, so a test checks the step and not the window
    // state.
    void maximize() override { steps << QStringLiteral("maximize"); }
    void show() override
    {
        window->show();
        steps << QStringLiteral("show");
    }
    void focus() override { steps << QStringLiteral("focus"); }
};

class FakeCall : public TranslateCall
{
public:
    bool aborted = false;
    void abort() override { aborted = true; }
    void succeed(const TranslateResult& r) { emit finished(r); }
    void fail(const QString& e, bool timedOut = false)
    {
        // Set before the signal, because a directly connected slot runs inside the emit and would
        // otherwise still see the old value.
        m_timedOut = timedOut;
        emit failed(e);
    }
};

// Records every request; the test answers them through the calls.
class FakeTranslator : public ImageTranslator
{
public:
    struct Request
    {
        QString image;
        QString target;
        // The call is created without a parent and the list does not own it; the pointer turns
        // null once the receiver deletes it, so check it before answering late.
        QPointer<FakeCall> call;
    };
    QList<Request> requests;
    TranslateCall* sendImageTranslate(const QString& image, const QString& target) override
    {
        auto* call = new FakeCall;
        requests.append({image, target, call});
        return call;
    }
};

struct Services
{
    FakePicker picker;
    FakeScreen screen;
    FakePreferences preferences;
    FakeUrlLauncher urls;
    RecordingWindowManager windows;
    ServiceRegistry registry;
    // The registry is given addresses of this object's own members, so the object must stay in
    // place and outlive whatever uses the registry.
    Services()
    {
        registry.registerFilePicker(&picker);
        registry.registerScreenInfo(&screen);
        registry.registerPreferences(&preferences);
        registry.registerUrlLauncher(&urls);
        registry.registerWindowManager(&windows);
    }
};

// A picture with a few coloured blocks that reads like a document page.
inline QByteArray samplePicture(const char* format, QColor tint = QColor(81, 141, 246), QSize size = QSize(640, 420))
{
    QImage image(size, QImage::Format_RGB32);
    image.fill(Qt::white);
    QPainter p(&image);
    p.fillRect(QRect(40, 40, size.width() - 80, 40), tint);
    // At the default width of 640 the bars are 520, 460 and 400 wide, then the same again. The
    // last one starts at 320 and ends at 336, inside the height of 420.
    for (int i = 0; i < 6; ++i)
        p.fillRect(QRect(40, 120 + i * 40, size.width() - 120 - (i % 3) * 60, 16), QColor(120, 120, 120));
    // Painting is ended by hand because the image is saved below while the painter is still in
    // scope.
    p.end();
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, format);
    return bytes;
}

} // namespace ItTest
