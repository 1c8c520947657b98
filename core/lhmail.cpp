/*
 * Answers each mail call with a constant 0, holding no state and leaving paths unread.
 */
#include "core/lhmail.h"

int LhMail_Linux::init_email()
{
    return 0;
}

int LhMail_Linux::unInit_email()
{
    return 0;
}

int LhMail_Linux::addImage_email(char* /*path*/)
{
    return 0;
}

int LhMail_Linux::clear_email()
{
    return 0;
}

int LhMail_Linux::send_email()
{
    return 0;
}
