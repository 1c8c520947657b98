#pragma once

// Shared by the dialog tests: an install folder with the staged
// configuration and font, the glow check of action buttons and a log of
// signals in the order they came.

#include "core/helper.h"
#include "tests/support/testsupport.h"

#include <QApplication>
#include <QColor>
#include <QDir>
#include <QFile>
#include <QGraphicsDropShadowEffect>
#include <QHoverEvent>
#include <QMouseEvent>
#include <QStringList>
#include <QtTest>

namespace DialogTest {

// Points the program at a private copy of the staged configuration (so
// tests may change it) with the staged application font beside it.
inline bool useInstallFolder(const QString& dir)
{
    QxTest::makeInstallFolder(dir);
    QDir().mkpath(dir + QStringLiteral("/fonts"));
    const QString font = QStringLiteral("/fonts/SourceHanSansCN-Regular.ttf");
    QFile::link(QxTest::stageDir() + font, dir + font);
    return Helper::InitConf();
}

inline QGraphicsDropShadowEffect* shadowOf(QWidget* widget)
{
    return qobject_cast<QGraphicsDropShadowEffect*>(widget->graphicsEffect());
}

inline void send(QWidget* target, QEvent::Type type)
{
    if (type == QEvent::HoverEnter || type == QEvent::HoverLeave) {
        QHoverEvent event(type, QPointF(2, 2), QPointF(-1, -1));
        QApplication::sendEvent(target, &event);
        return;
    }
    // A release outside the widget, so that no button counts it as a click.
    const QPointF pos = type == QEvent::MouseButtonPress ? QPointF(2, 2) : QPointF(-50, -50);
    QMouseEvent event(type, pos, target->mapToGlobal(pos.toPoint()), Qt::LeftButton,
                      type == QEvent::MouseButtonPress ? Qt::LeftButton : Qt::NoButton, Qt::NoModifier);
    QApplication::sendEvent(target, &event);
}

// A widget that glows: blue while hovered, dark blue while pressed, nothing
// in between; one that does not never gets an effect.
inline void checkGlow(QWidget* target, bool glows)
{
    const struct {
        QEvent::Type type;
        const char* colour;
    } steps[] = {
        {QEvent::HoverEnter, "#5193F7"},
        {QEvent::HoverLeave, nullptr},
        {QEvent::MouseButtonPress, "#3A5BBB"},
        {QEvent::MouseButtonRelease, nullptr},
    };
    for (const auto& step : steps) {
        send(target, step.type);
        QGraphicsDropShadowEffect* shadow = shadowOf(target);
        if (!glows || !step.colour) {
            QVERIFY2(!target->graphicsEffect(), qPrintable(target->objectName()));
            continue;
        }
        QVERIFY2(shadow, qPrintable(target->objectName()));
        QCOMPARE(shadow->color(), QColor(QLatin1String(step.colour)));
        QCOMPARE(shadow->blurRadius(), 15.0);
        QCOMPARE(shadow->offset(), QPointF(0, 0));
    }
}

// Names of signals in the order they were emitted.
class SignalLog : public QObject
{
public:
    template <typename Sender, typename Signal>
    void watch(Sender* sender, Signal signal, const QString& name)
    {
        connect(sender, signal, this, [this, name] { names << name; });
    }
    QStringList names;
};

} // namespace DialogTest
