#pragma once

#include <functional>
#include <memory>

class ILhMail;

// Owns a mail back end, hands it image paths in the code page it expects and
// logs every failure it reports. GUI thread.
class CLhMailHelper
{
public:
    using BackendFactory = std::function<ILhMail*()>;

    // What a call returns when no back end has been initialised (or a path
    // cannot be put into the back end's code page).
    static constexpr int kFailed = -1;

    CLhMailHelper();
    // Tests hand in the back end lhInit_email will use.
    explicit CLhMailHelper(BackendFactory factory);
    ~CLhMailHelper();

    CLhMailHelper(const CLhMailHelper&) = delete;
    CLhMailHelper& operator=(const CLhMailHelper&) = delete;

    int lhInit_email();
    // path: UTF-8 text.
    int lhAddImage_email(char* path);
    int lhClear_email();
    int lhSend_email();
    int lhUnInit_email();

private:
    BackendFactory m_factory;
    std::unique_ptr<ILhMail> m_mail;
};
