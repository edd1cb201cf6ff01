#include "testdirs.h"

#include "store/rentdb.h"

TestProgramDir::TestProgramDir() : m_context(AppContext::forDirectory(m_dir.path()))
{
    setAppContext(m_context);
}

TestProgramDir::~TestProgramDir()
{
    RentDb::close();
}
