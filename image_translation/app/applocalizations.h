#pragma once

#include "image_translation/app/appexport.h"

#include <QObject>
#include <QString>
#include <QVariantMap>

// The app's texts in English and Chinese, one per key. Chinese is chosen by
// the language code only: "zh", "zh_TW" and "zh-Hant-TW" all give the
// simplified texts of the table.
class QX_APP_EXPORT AppLocalizations : public QObject
{
    Q_OBJECT
    // key -> text of the language in force; QML binds to T.s.<key>.
    Q_PROPERTY(QVariantMap s READ texts NOTIFY languageChanged)
    Q_PROPERTY(QString language READ language NOTIFY languageChanged)
    Q_PROPERTY(QString fontFamily READ fontFamily CONSTANT)
public:
    explicit AppLocalizations(QObject* parent = nullptr);

    static bool isSupported(const QString& locale);
    // "zh" or "en": only the language code of the locale counts.
    static QString languageOf(const QString& locale);
    static QString text(const QString& language, const QString& key);
    static QStringList keys();

    QString language() const { return m_language; }
    void setLocale(const QString& locale);
    Q_INVOKABLE QString t(const QString& key) const { return text(m_language, key); }
    QVariantMap texts() const { return m_texts; }
    QString fontFamily() const;

signals:
    void languageChanged();

private:
    QString m_language = QStringLiteral("en");
    QVariantMap m_texts;
};
