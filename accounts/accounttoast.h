#pragma once

#include <QString>

// The account pages' short notices: a parentless toast that nobody keeps,
// with the text in white, closing by itself.
namespace AccountToast {

void error(const QString& text, int closeMs = 3000);
void success(const QString& text, int closeMs = 3000);

} // namespace AccountToast
