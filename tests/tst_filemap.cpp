/*
 * Checks that docs/ARCHITECTURE.md and the source tree agree. Each .h and .cpp under the source
 * directory becomes a file group by dropping its extension, and each line "- `group`:" in the "##
 * File map" section names one group. The test fails if either set holds a name the other lacks.
 * sourceFileGroups walks the tree, mappedFileGroups parses the section, and sorted orders the
 * differences so the failure messages are stable.
 */
#include <QDirIterator>
#include <QFile>
#include <QRegularExpression>
#include <QSet>
#include <QTest>

// docs/ARCHITECTURE.md keeps one line per file group of src/ (a pair foo.h/foo.cpp, named by
// its path without extension): a newcomer finds every file there, and nothing that is gone.
class TestFileMap : public QObject
{
    Q_OBJECT

private slots:
    void everyFileGroupIsMapped();
};

namespace
{

QSet<QString> sourceFileGroups()
{
    // Ending in a slash means that cutting root.size() characters leaves a path relative to the
    // source directory.
    const QString root = QStringLiteral(KALVIS_SOURCE_DIR) + QLatin1Char('/');
    QSet<QString> groups;
    QDirIterator it(root, {QStringLiteral("*.h"), QStringLiteral("*.cpp")}, QDir::Files,
                    QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString path = it.next().mid(root.size());
        // Cutting at the last point merges foo.h and foo.cpp into one group, e.g.
        // store/recordmapper.
        groups.insert(path.left(path.lastIndexOf(QLatin1Char('.'))));
    }
    return groups;
}

// The groups the lines of the section "## File map" name, one a line:
// "- `store/recordmapper`: ...".
QSet<QString> mappedFileGroups(const QString &doc)
{
    // A missing heading yields an empty set, which the test reports as a failed check.
    const qsizetype start = doc.indexOf(QLatin1String("\n## File map\n"));
    if (start < 0)
        return {};
    // Searching from start + 1 skips the section's own heading; with no later heading, the section
    // runs to the end of the document.
    const qsizetype end = doc.indexOf(QLatin1String("\n## "), start + 1);
    const QString map = doc.mid(start, end < 0 ? -1 : end - start);
    static const QRegularExpression line(QStringLiteral("^- `([^`]+)`:"),
                                         QRegularExpression::MultilineOption);
    QSet<QString> groups;
    for (auto lines = line.globalMatch(map); lines.hasNext();)
        groups.insert(lines.next().captured(1));
    return groups;
}

QStringList sorted(const QSet<QString> &names)
{
    QStringList list(names.cbegin(), names.cend());
    list.sort();
    return list;
}

} // namespace

void TestFileMap::everyFileGroupIsMapped()
{
    QFile doc(QStringLiteral(KALVIS_REPO_DIR "/docs/ARCHITECTURE.md"));
    QVERIFY2(doc.open(QIODevice::ReadOnly | QIODevice::Text), qPrintable(doc.fileName()));
    const QSet<QString> mapped = mappedFileGroups(QString::fromUtf8(doc.readAll()));
    QVERIFY2(!mapped.isEmpty(), "no section \"## File map\" with lines \"- `folder/name`: ...\"");
    const QSet<QString> sources = sourceFileGroups();
    QVERIFY2(!sources.isEmpty(), qPrintable(QStringLiteral("sources not found under ") + KALVIS_SOURCE_DIR));

    // Checked both ways: sources missing from the map, then mapped names with no source left.
    const QStringList unmapped = sorted(sources - mapped);
    QVERIFY2(unmapped.isEmpty(), qPrintable(QStringLiteral("not in docs/ARCHITECTURE.md: ") +
                                            unmapped.join(QStringLiteral(", "))));
    const QStringList gone = sorted(mapped - sources);
    QVERIFY2(gone.isEmpty(), qPrintable(QStringLiteral("in docs/ARCHITECTURE.md but not in src/: ") +
                                        gone.join(QStringLiteral(", "))));
}

QTEST_GUILESS_MAIN(TestFileMap)
#include "tst_filemap.moc"
