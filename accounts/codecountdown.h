#pragma once

#include <QString>

#include <functional>

class QPushButton;

// The 300-second wait on a "Send" button after a verification code went
// out: the button is disabled and shows the seconds left followed by "s",
// one tick a second; at the end it shows its idle caption again and is
// enabled. The timer is a child of the button, so a button that goes away
// takes its countdown with it.
namespace CodeCountdown {

// Starts a countdown on the button; false, and nothing changes, while one
// already runs there (the button's property "isTimerRunning"). The idle
// caption is asked for when the countdown ends, so that it is in the
// language shown then, not the one of its start.
bool start(QPushButton* button, int seconds, const std::function<QString()>& idleCaption);

bool isRunning(const QPushButton* button);

// The length of one tick in milliseconds (1000); tests shorten it so that
// a whole countdown passes in moments.
void setTickInterval(int ms);
int tickInterval();

} // namespace CodeCountdown
