#pragma once

#include "app/appcontext.h"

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
