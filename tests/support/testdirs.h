#pragma once

#include "core/appcontext.h"

#include <QSqlDatabase>
#include <QTemporaryDir>

// A program directory in a fresh temporary directory, installed as the application's context.
class TestProgramDir
{
public:
    TestProgramDir();
    ~TestProgramDir();
    const AppContext &context() const { return m_context; }
    QString path() const { return m_dir.path(); }

private:
    QTemporaryDir m_dir;
    AppContext m_context;
};

// A program directory whose D1000 holds every table, empty, with "RentDB" open on it.
class TestDatabase : public TestProgramDir
{
public:
    TestDatabase();
    QSqlDatabase db() const;
    // Runs a statement (with positional "?" values) and fails the test on error.
    void exec(const QString &sql, const QVariantList &values = {}) const;
    // First column of the first row, or an invalid QVariant.
    QVariant scalar(const QString &sql, const QVariantList &values = {}) const;
};
