#pragma once

#include <QtGlobal>
#include <QString>

// A module of the program's own that sits beside it and is loaded the first
// time one of its parts is needed, so that what it links (a browser engine,
// the camera and printing libraries) is not loaded and relocated at every
// start-up. Once loaded it stays for the process's life: the libraries it
// brings in keep threads and global state that cannot be unloaded.
class LazyModule
{
public:
    // `fileName` is the module's file in the program's folder; `entry` the
    // exported C function that hands out its parts.
    LazyModule(const char* fileName, const char* entry);

    // The entry, loading the module on the first call; nullptr when the
    // module is missing or unusable (errorString() says why, and a warning
    // goes to the log).
    QFunctionPointer entry();
    QString errorString() const { return m_error; }

    // The module's file: `fileName` in the program's folder unless a program
    // that does not sit in the installed layout (a test) names another.
    QString path() const;
    void setPath(const QString& path);

private:
    const char* m_fileName;
    const char* m_entryName;
    QString m_path;
    QString m_error;
    QFunctionPointer m_entry = nullptr;
};
