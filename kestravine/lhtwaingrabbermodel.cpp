/*
 * Loads a grabber library at run time and passes the model's calls on to it. Init picks the path,
 * loads the library and fills a set of function pointers by name; each forwarding method then
 * tests its pointer and either calls through it or reports -1. The pointers are shared by all
 * instances, while each instance has its own QLibrary, so UnInit on one clears the pointers for
 * the others too. Init has to succeed before the calls have any effect, and UnInit ends that
 * state.
 */
#include "kestravine/lhtwaingrabbermodel.h"

#include <QCoreApplication>
#include <QDebug>

namespace {

using CountFn = int (*)();
using AtFn = int (*)(int, wchar_t*);
using SetFn = int (*)(int);
using TextFn = void (*)(wchar_t*);
using PathFn = int (*)(wchar_t*);
using AnyFn = void (*)();

// Shared by every instance, as the library itself is.
CountFn GetDSCountFun = nullptr;
AtFn GetDSAtFun = nullptr;
// The AnyFn entries are resolved and counted like the rest, but the type is only a placeholder: a
// call needs a cast to the real signature first.
AnyFn GetCurDSFun = nullptr;
SetFn SetCurDSFun = nullptr;
CountFn GetImageTypeCountFun = nullptr;
AtFn GetImageTypeAtFun = nullptr;
AnyFn GetCurImageTypeFun = nullptr;
SetFn SetCurImageTypeFun = nullptr;
AnyFn GetCurImageTypePropertyEnableFun = nullptr;
CountFn GetImageTypePropertyCountFun = nullptr;
AtFn GetImageTypePropertyAtFun = nullptr;
AnyFn GetCurImageTypePropertyFun = nullptr;
SetFn SetCurImageTypePropertyFun = nullptr;
AnyFn GetNamePrefixFun = nullptr;
TextFn SetNamePrefixFun = nullptr;
AnyFn GetNameIndexFun = nullptr;
TextFn SetNameIndexFun = nullptr;
CountFn StartScanFun = nullptr;
PathFn SetSavePathFun = nullptr;

// An empty path stands for the default beside the program.
QString& pathOverride()
{
    static QString path;
    return path;
}

// The pointer's declared type decides the cast, and nothing checks it against the library, so each
// declaration must match the exported function. A missing name leaves the pointer null. The result
// adds 0 or 1 to Init's count.
template <typename Fn>
bool lookUp(QLibrary& library, Fn& pointer, const char* name)
{
    pointer = reinterpret_cast<Fn>(library.resolve(name));
    return pointer != nullptr;
}

// Needs a line for each pointer above; one left out would still point into the library after it is
// unloaded.
void forgetAll()
{
    GetDSCountFun = nullptr;
    GetDSAtFun = nullptr;
    GetCurDSFun = nullptr;
    SetCurDSFun = nullptr;
    GetImageTypeCountFun = nullptr;
    GetImageTypeAtFun = nullptr;
    GetCurImageTypeFun = nullptr;
    SetCurImageTypeFun = nullptr;
    GetCurImageTypePropertyEnableFun = nullptr;
    GetImageTypePropertyCountFun = nullptr;
    GetImageTypePropertyAtFun = nullptr;
    GetCurImageTypePropertyFun = nullptr;
    SetCurImageTypePropertyFun = nullptr;
    GetNamePrefixFun = nullptr;
    SetNamePrefixFun = nullptr;
    GetNameIndexFun = nullptr;
    SetNameIndexFun = nullptr;
    StartScanFun = nullptr;
    SetSavePathFun = nullptr;
}

} // namespace

// Takes effect at the next Init, which is where the path is read; an empty path brings the default
// back.
void LhTWAINGrabberModel::setLibraryPathOverride(const QString& path)
{
    pathOverride() = path;
}

int LhTWAINGrabberModel::Init()
{
    const QString path = pathOverride().isEmpty()
                             ? QCoreApplication::applicationDirPath() + QStringLiteral("/LhTWAINGrabber.dll")
                             : pathOverride();
    qWarning("***************path=%s\n", qUtf8Printable(path));
    library.setFileName(path);
    // On failure no lookup has run, so the pointers keep the values they had before.
    if (!library.load()) {
        qWarning("LhTWAINGrabberModel::init error=%s\n", qUtf8Printable(library.errorString()));
        return -1;
    }
    int found = 0;
    found += lookUp(library, GetDSCountFun, "GetDSCount");
    found += lookUp(library, GetDSAtFun, "GetDSAt");
    found += lookUp(library, GetCurDSFun, "GetCurDS");
    found += lookUp(library, SetCurDSFun, "SetCurDS");
    found += lookUp(library, GetImageTypeCountFun, "GetImageTypeCount");
    found += lookUp(library, GetImageTypeAtFun, "GetImageTypeAt");
    found += lookUp(library, GetCurImageTypeFun, "GetCurImageType");
    found += lookUp(library, SetCurImageTypeFun, "SetCurImageType");
    found += lookUp(library, GetCurImageTypePropertyEnableFun, "GetCurImageTypePropertyEnable");
    found += lookUp(library, GetImageTypePropertyCountFun, "GetImageTypePropertyCount");
    found += lookUp(library, GetImageTypePropertyAtFun, "GetImageTypePropertyAt");
    found += lookUp(library, GetCurImageTypePropertyFun, "GetCurImageTypeProperty");
    found += lookUp(library, SetCurImageTypePropertyFun, "SetCurImageTypeProperty");
    found += lookUp(library, GetNamePrefixFun, "GetNamePrefix");
    found += lookUp(library, SetNamePrefixFun, "SetNamePrefix");
    found += lookUp(library, GetNameIndexFun, "GetNameIndex");
    found += lookUp(library, SetNameIndexFun, "SetNameIndex");
    found += lookUp(library, StartScanFun, "StartScan");
    found += lookUp(library, SetSavePathFun, "SetSavePath");
    // Only a library with none of the names is turned down. If it has, say, 18 of the 19, Init
    // succeeds and the method for the missing one returns -1 or does nothing.
    if (found == 0) {
        qWarning("LhTWAINGrabberModel::init load failed\n");
        return -1;
    }
    return 0;
}

int LhTWAINGrabberModel::UnInit()
{
    // Cleared before the unload, so that no pointer refers to code that is no longer mapped; later
    // calls fall back to -1.
    forgetAll();
    library.unload();
    return 0;
}

// A null pointer means Init has not run, UnInit has, or the library lacks the name. The -1 is also
// what the grabber library returns for a refused index, so callers cannot tell the two apart.
int LhTWAINGrabberModel::GetDSCount() { return GetDSCountFun ? GetDSCountFun() : -1; }
int LhTWAINGrabberModel::GetDSAt(int index, wchar_t* name) { return GetDSAtFun ? GetDSAtFun(index, name) : -1; }
int LhTWAINGrabberModel::SetCurDS(int index) { return SetCurDSFun ? SetCurDSFun(index) : -1; }
int LhTWAINGrabberModel::GetImageTypeCount() { return GetImageTypeCountFun ? GetImageTypeCountFun() : -1; }
int LhTWAINGrabberModel::GetImageTypeAt(int index, wchar_t* name)
{
    return GetImageTypeAtFun ? GetImageTypeAtFun(index, name) : -1;
}
int LhTWAINGrabberModel::SetCurImageType(int index) { return SetCurImageTypeFun ? SetCurImageTypeFun(index) : -1; }
int LhTWAINGrabberModel::GetImageTypePropertyCount()
{
    return GetImageTypePropertyCountFun ? GetImageTypePropertyCountFun() : -1;
}
int LhTWAINGrabberModel::GetImageTypePropertyAt(int index, wchar_t* name)
{
    return GetImageTypePropertyAtFun ? GetImageTypePropertyAtFun(index, name) : -1;
}
int LhTWAINGrabberModel::SetCurImageTypeProperty(int index)
{
    return SetCurImageTypePropertyFun ? SetCurImageTypePropertyFun(index) : -1;
}
// There is no result to report through, so without the entry point the prefix is silently ignored.
void LhTWAINGrabberModel::SetNamePrefix(wchar_t* prefix)
{
    if (SetNamePrefixFun)
        SetNamePrefixFun(prefix);
}
void LhTWAINGrabberModel::SetNameIndex(wchar_t* index)
{
    if (SetNameIndexFun)
        SetNameIndexFun(index);
}
int LhTWAINGrabberModel::SetSavePath(wchar_t* folder) { return SetSavePathFun ? SetSavePathFun(folder) : -1; }
// Here -1 means there is nothing to call, which is distinct from the grabber library's own codes,
// 0 for success and positive numbers for failures.
int LhTWAINGrabberModel::StartScan() { return StartScanFun ? StartScanFun() : -1; }
// From here on nothing is forwarded, as no entry point is looked up for these operations. The
// count is always 0, even after a successful scan.
int LhTWAINGrabberModel::GetResultFileCount() { return 0; }
// Returns 0 without writing to the buffer, so the count has to be consulted first.
int LhTWAINGrabberModel::GetResultFileAt(int, wchar_t*) { return 0; }
QList<ScanParameter> LhTWAINGrabberModel::discoverAllCapabilities() { return {}; }
void LhTWAINGrabberModel::setScanParameters(const QMap<QString, QString>&) {}
