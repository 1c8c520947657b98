/*
 * Hands the command line to kestravineMain, whose result becomes the exit code.
 */
#include "kestravine/launchline.h"

int main(int argc, char* argv[])
{
    return kestravineMain(argc, argv);
}
