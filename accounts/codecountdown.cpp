/*
 * Runs the wait on a button, with the button's own property as the running mark and a shared clock
 * as the measure of time.
 */
#include "accounts/codecountdown.h"

#include <QElapsedTimer>
#include <QPushButton>
#include <QTimer>
#include <QVariant>

#include <atomic>
#include <memory>

namespace {

const char kRunning[] = "isTimerRunning";
std::atomic<int> tickMs{1000};

} // namespace

namespace CodeCountdown {

bool start(QPushButton* button, int seconds, const std::function<QString()>& idleCaption)
{
    if (!button || isRunning(button))
        return false;
    button->setProperty(kRunning, true);
    button->setEnabled(false);

    const int interval = tickInterval();
    auto* timer = new QTimer(button);
    timer->setInterval(interval);
    auto clock = std::make_shared<QElapsedTimer>();
    clock->start();
    QObject::connect(timer, &QTimer::timeout, button, [=] {
        // Measured rather than counted, so late ticks do not lengthen the wait: with 300 seconds
        // and 4200 ms gone, 4 have passed and "296s" is shown.
        const qint64 passed = clock->elapsed() / interval;
        if (passed < seconds) {
            button->setText(QStringLiteral("%1s").arg(seconds - passed));
            button->setEnabled(false);
            return;
        }
        timer->stop();
        // Deferred, because this code runs inside the timer's own signal.
        timer->deleteLater();
        button->setText(idleCaption());
        button->setEnabled(true);
        button->setProperty(kRunning, false);
    });
    timer->start();
    return true;
}

bool isRunning(const QPushButton* button)
{
    return button && button->property(kRunning).toBool();
}

void setTickInterval(int ms)
{
    // Zero or less falls back to 1000, as the interval is also a divisor.
    tickMs.store(ms > 0 ? ms : 1000);
}

int tickInterval()
{
    return tickMs.load();
}

} // namespace CodeCountdown
