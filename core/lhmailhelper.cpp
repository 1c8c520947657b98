#include "core/lhmailhelper.h"

#include "core/lhmail.h"
#include "core/loghelper.h"

#include <QByteArray>
#include <QString>
#include <QTextCodec>

namespace {

// Each failure line carries a fixed line number of its own, so a line in
// the log names the operation whatever this file looks like.
int checked(int result, int line, const char* text)
{
    if (result != 0)
        LogHelper::log(LogHelper::RERROR, "", "", line, "%s", text);
    return result;
}

} // namespace

CLhMailHelper::CLhMailHelper()
    : m_factory([] { return new LhMail_Linux; })
{
}

CLhMailHelper::CLhMailHelper(BackendFactory factory)
    : m_factory(std::move(factory))
{
}

CLhMailHelper::~CLhMailHelper() = default;

int CLhMailHelper::lhInit_email()
{
    // A second init replaces the back end; the earlier one is deleted.
    m_mail.reset(m_factory ? m_factory() : nullptr);
    const int result = m_mail ? m_mail->init_email() : kFailed;
    return checked(result, 21, "CLhMailHelper:: init_email error... ");
}

int CLhMailHelper::lhAddImage_email(char* path)
{
    int result = kFailed;
    if (m_mail) {
        // Bytes in any other code page, or with a character GBK lacks put
        // in as "?", would name a different file: such a path is refused.
        if (QTextCodec* gbk = QTextCodec::codecForName("GBK")) {
            const QString text = QString::fromUtf8(path ? path : "");
            QTextCodec::ConverterState state;
            QByteArray bytes = gbk->fromUnicode(text.constData(), text.size(), &state);
            if (state.invalidChars == 0)
                result = m_mail->addImage_email(bytes.data());
        }
    }
    return checked(result, 32, "CLhMailHelper:: lhAddImage_email error... ");
}

int CLhMailHelper::lhClear_email()
{
    const int result = m_mail ? m_mail->clear_email() : kFailed;
    return checked(result, 40, "CLhMailHelper:: lhClear_email error... ");
}

int CLhMailHelper::lhSend_email()
{
    const int result = m_mail ? m_mail->send_email() : kFailed;
    return checked(result, 48, "CLhMailHelper:: lhSend_email error... ");
}

int CLhMailHelper::lhUnInit_email()
{
    // The back end stays with the facade until it is destroyed.
    const int result = m_mail ? m_mail->unInit_email() : kFailed;
    return checked(result, 56, "CLhMailHelper:: lhUnInit_email error... ");
}
