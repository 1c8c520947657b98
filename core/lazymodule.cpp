#include "core/lazymodule.h"

#include <QCoreApplication>
#include <QLibrary>

LazyModule::LazyModule(const char* fileName, const char* entry)
    : m_fileName(fileName)
    , m_entryName(entry)
{
}

QString LazyModule::path() const
{
    if (!m_path.isEmpty())
        return m_path;
    return QCoreApplication::applicationDirPath() + QLatin1Char('/') + QLatin1String(m_fileName);
}

void LazyModule::setPath(const QString& path)
{
    m_path = path;
}

QFunctionPointer LazyModule::entry()
{
    if (m_entry)
        return m_entry;
    // The QLibrary object may go: the module stays loaded until the process
    // ends, since nothing calls unload().
    QLibrary module(path());
    m_entry = module.resolve(m_entryName);
    if (!m_entry) {
        m_error = module.errorString();
        qWarning("Module %s not usable: %s", m_fileName, qUtf8Printable(m_error));
    } else {
        m_error.clear();
    }
    return m_entry;
}
