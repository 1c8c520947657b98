// Preloaded into every process of scripts/asan.sh: libraries opened at run
// time stay loaded until the process ends. A library that is closed takes
// its name with it, and LeakSanitizer can then neither name nor suppress
// what the library itself left allocated (SANE closes its backends in
// sane_exit, for one).
extern "C" int dlclose(void*)
{
    return 0;
}
