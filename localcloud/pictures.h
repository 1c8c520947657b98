#pragma once

#include <QByteArray>

// Pictures the service hands out: the code picture of a share link and the
// avatar of a WeChat user. Both are drawn from a hash of their text, so the
// same text always gives the same picture.
namespace Pictures {
// A square, code-like JPEG picture (three corner marks and a pattern of
// modules). It stands for a scannable code; it encodes nothing.
QByteArray codeJpeg(const QByteArray& text);
// A round, coloured PNG avatar.
QByteArray avatarPng(const QByteArray& seed);
}
