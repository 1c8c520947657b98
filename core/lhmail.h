#pragma once

// The back end that sends images by e-mail. Every operation returns 0 on
// success; paths arrive as zero-terminated bytes in the GBK code page.
class ILhMail
{
public:
    // Back ends are owned and deleted through this interface.
    virtual ~ILhMail() = default;

    virtual int init_email() = 0;
    virtual int unInit_email() = 0;
    virtual int addImage_email(char* path) = 0;
    virtual int clear_email() = 0;
    virtual int send_email() = 0;
};

// Mail from the file pane goes through the desktop's mail program on Linux,
// so this back end has nothing to do and reports success for every call.
class LhMail_Linux : public ILhMail
{
public:
    LhMail_Linux() = default;

    int init_email() override;
    int unInit_email() override;
    int addImage_email(char* path) override;
    int clear_email() override;
    int send_email() override;
};
