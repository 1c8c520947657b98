#include "mainwindow/initwidget.h"

#include "core/commonfunc.h"
#include "core/helper.h"
#include "core/loghelper.h"

#include <QDebug>
#include <QLabel>
#include <QVBoxLayout>

#include <algorithm>

namespace {

QString withoutLeadingV(QString text)
{
    if (text.startsWith(QLatin1Char('v')) || text.startsWith(QLatin1Char('V')))
        text.remove(0, 1);
    return text;
}

} // namespace

InitWidget::InitWidget(QWidget* parent)
    : QWidget(parent)
{
    // The first call loads the chosen language into the shared translator.
    Helper::getTranslatorInstance();

    setObjectName(QStringLiteral("InitWidget"));
    setAttribute(Qt::WA_StyledBackground);
    setWindowTitle(tr("Quorlix"));

    m_titleLabel = new QLabel(tr("Quorlix"), this);
    m_titleLabel->setObjectName(QStringLiteral("InitTitleLabel"));
    m_titleLabel->setAlignment(Qt::AlignCenter);
    QFont titleFont = m_titleLabel->font();
    titleFont.setPixelSize(CommonFunc::sizeScale(40));
    m_titleLabel->setFont(titleFont);

    m_sloganLabel = new QLabel(tr("Your documents, organised and in sync."), this);
    m_sloganLabel->setObjectName(QStringLiteral("InitSloganLabel"));
    m_sloganLabel->setAlignment(Qt::AlignCenter);

    m_copyrightLabel = new QLabel(Helper::ReadConfIni(QStringLiteral("Describe"), QStringLiteral("VersionCopyright")), this);
    m_copyrightLabel->setObjectName(QStringLiteral("InitCopyrightLabel"));
    m_copyrightLabel->setAlignment(Qt::AlignCenter);

    auto* layout = new QVBoxLayout(this);
    layout->addStretch(2);
    layout->addWidget(m_titleLabel);
    layout->addSpacing(CommonFunc::sizeScale(12));
    layout->addWidget(m_sloganLabel);
    layout->addStretch(3);
    layout->addWidget(m_copyrightLabel);
    layout->setContentsMargins(CommonFunc::sizeScale(24), CommonFunc::sizeScale(24),
                               CommonFunc::sizeScale(24), CommonFunc::sizeScale(24));

    resize(CommonFunc::sizeScale(980), CommonFunc::sizeScale(600));
    CommonFunc::moveToScreenCenter(this);
}

InitWidget::~InitWidget()
{
    qDebug() << "~InitWidget";
}

QString InitWidget::newerVersion(const QString& user, const QString& install)
{
    const QString u = withoutLeadingV(user);
    const QString i = withoutLeadingV(install);
    if (i.isEmpty())
        return user;
    if (u.isEmpty())
        return install;
    const QStringList up = u.split(QLatin1Char('.'));
    const QStringList ip = i.split(QLatin1Char('.'));
    const int parts = std::max(up.size(), ip.size());
    for (int n = 0; n < parts; ++n) {
        const int a = n < up.size() ? up.at(n).toInt() : 0;
        const int b = n < ip.size() ? ip.at(n).toInt() : 0;
        if (a != b)
            return b > a ? install : user;
    }
    return user;
}

void InitWidget::checkConfig()
{
    const QString user = Helper::ReadUserSettingConfIni(QStringLiteral("VersionNumber"), QStringLiteral("version"));
    const QString install = Helper::ReadConfIni(QStringLiteral("Describe"), QStringLiteral("VersionNumber"));
    const QString final = newerVersion(user, install);
    if (final != user) {
        Helper::WriteUserSettingConfIni(QStringLiteral("VersionNumber"), QStringLiteral("version"), final);
        QXLOG_INFO("Sync user setting version: %s -> %s", user.toUtf8().constData(), final.toUtf8().constData());
    }
    if (final != install) {
        Helper::WriteConfIni(QStringLiteral("Describe"), QStringLiteral("VersionNumber"), final);
        QXLOG_INFO("Sync install config version: %s -> %s", install.toUtf8().constData(), final.toUtf8().constData());
    }
    if (final.isEmpty() && install.isEmpty())
        QXLOG_INFO("Both user and install version are empty, skip version check.");
    // The update check joins here once the update service client exists.
}
