#include "testdirs.h"

#include "store/rentdb.h"
#include "store/structurecheck.h"

#include <QDir>
#include <QSqlError>
#include <QSqlQuery>
#include <QTest>

TestProgramDir::TestProgramDir() : m_context(AppContext::forDirectory(m_dir.path()))
{
    setAppContext(m_context);
}

TestProgramDir::~TestProgramDir()
{
    RentDb::close();
}

TestDatabase::TestDatabase()
{
    QDir().mkpath(context().dataDir());
    QDir().mkpath(context().tempDir());
    QDir().mkpath(context().pictureDir());
    const StructureCheckReport report = checkStructure(context().dataDir());
    if (!report.ok())
        qFatal("cannot create the test tables: %s", qPrintable(report.failures.join(QLatin1Char('\n'))));
    QStringList problems;
    QString error;
    if (!RentDb::open(context().dataDir(), context().tempDir(), &problems, &error) || !problems.isEmpty())
        qFatal("cannot open RentDB: %s %s", qPrintable(error), qPrintable(problems.join(QLatin1Char('\n'))));
}

QSqlDatabase TestDatabase::db() const
{
    return RentDb::database();
}

void TestDatabase::exec(const QString &sql, const QVariantList &values) const
{
    QSqlQuery q(db());
    if (!q.prepare(sql))
        qFatal("prepare failed: %s: %s", qPrintable(sql), qPrintable(q.lastError().text()));
    for (const QVariant &v : values)
        q.addBindValue(v);
    if (!q.exec())
        qFatal("exec failed: %s: %s", qPrintable(sql), qPrintable(q.lastError().text()));
}

QVariant TestDatabase::scalar(const QString &sql, const QVariantList &values) const
{
    QSqlQuery q(db());
    q.prepare(sql);
    for (const QVariant &v : values)
        q.addBindValue(v);
    if (!q.exec())
        qFatal("query failed: %s: %s", qPrintable(sql), qPrintable(q.lastError().text()));
    return q.next() ? q.value(0) : QVariant();
}
