/*
 * Reads every .h and .cpp file under the source root and fails when an include or a word breaks
 * the layering stated on the class. includesPointDown resolves each quoted include to a path under
 * the root and checks its folder against allowedFolders. It also keeps logic files off screen
 * files and sends any cross-subsystem screen include through allowedScreenIncludes, recording each
 * one found so that an unused list entry fails too. coreRunsNoSql scans core/ for Qt SQL headers,
 * and engineNamedInStoreOnly searches every file outside store/ for engine words. Each test
 * gathers all faults before one final check, so a failure lists them together.
 */
#include <QDirIterator>
#include <QFile>
#include <QRegularExpression>
#include <QSet>
#include <QTest>

// Includes point only down the layers: core, store, widgets, the subsystems, the shell on top;
// logic never needs a screen file; a subsystem includes another's screen only where listed
// below, and opens the others through the command registry.
class TestLayers : public QObject
{
    Q_OBJECT

private slots:
    void includesPointDown();
    void coreRunsNoSql();
    void engineNamedInStoreOnly();
};

namespace
{

// The six subsystem folders; in allowedFolders a subsystem may include any of them, and only the
// top layer may include a subsystem from outside this list.
const QStringList subsystems = {QStringLiteral("masters"),     QStringLiteral("rentals"),
                                QStringLiteral("planning"),    QStringLiteral("reports"),
                                QStringLiteral("maintenance"), QStringLiteral("owner")};

// One exception: files in folder may include header, a path relative to the source root, written
// the way includesPointDown resolves includes.
struct AllowedScreenInclude {
    const char *folder;
    const char *header;
};

// Screens a subsystem may include from another: pickers that hand a choice back, and what is
// used like one.
constexpr AllowedScreenInclude allowedScreenIncludes[] = {
    {"rentals", "masters/tfrmlistclient.h"}, // client picker
    {"rentals", "masters/tfrmlistcars.h"},   // car picker
    {"rentals", "masters/tfrmlistdriver.h"}, // driver picker
    {"rentals", "reports/tfrmpreview.h"},    // modal document viewer, returns once closed
    {"owner", "reports/tfrmpreview.h"},      // the same viewer for the dashboard
};

// Both fields must match exactly: "rentals" including "masters/tfrmlistclient.h" passes, while
// "planning" including the same header does not.
bool screenIncludeAllowed(const QString &folder, const QString &includedPath)
{
    for (const AllowedScreenInclude &allowed : allowedScreenIncludes)
        if (folder == QLatin1String(allowed.folder) && includedPath == QLatin1String(allowed.header))
            return true;
    return false;
}

// A file is a screen by its path: main.cpp at the root, anything under widgets/, or a file name
// starting with tfrm or widget in any folder. For example, "reports/tfrmpreview.h" is a screen and
// "masters/client.h" is not.
bool isScreenFile(const QString &relativePath)
{
    // The last path segment; a file at the root is its own name.
    const QString name = relativePath.section(QLatin1Char('/'), -1);
    return relativePath == QLatin1String("main.cpp") || relativePath.startsWith(QLatin1String("widgets/")) ||
           name.startsWith(QLatin1String("tfrm")) || name.startsWith(QLatin1String("widget"));
}

// Folders a file of the given folder may include from.
QStringList allowedFolders(const QString &folder)
{
    // core is the bottom layer and reads only itself.
    if (folder == QLatin1String("core"))
        return {QStringLiteral("core")};
    if (folder == QLatin1String("store"))
        return {QStringLiteral("core"), QStringLiteral("store")};
    // records and widgets sit side by side: each may include core and store, but neither may
    // include the other.
    if (folder == QLatin1String("records"))
        return {QStringLiteral("core"), QStringLiteral("store"), QStringLiteral("records")};
    if (folder == QLatin1String("widgets"))
        return {QStringLiteral("core"), QStringLiteral("store"), QStringLiteral("widgets")};
    // A subsystem may name every subsystem folder here; the screen checks in includesPointDown
    // narrow this for screens.
    if (subsystems.contains(folder))
        return QStringList{QStringLiteral("core"), QStringLiteral("store"), QStringLiteral("records"),
                           QStringLiteral("widgets")} +
               subsystems;
    // Any other folder, including the root files filed as "app", is the top layer and may include
    // from every folder listed.
    return QStringList{QStringLiteral("core"), QStringLiteral("store"), QStringLiteral("records"),
                       QStringLiteral("widgets"), QStringLiteral("app")} +
           subsystems;
}

} // namespace

void TestLayers::includesPointDown()
{
    // KALVIS_SOURCE_DIR gives the source root; every path below is made relative to it.
    const QString root = QStringLiteral(KALVIS_SOURCE_DIR);
    // Only quoted includes at the start of a line are checked; angle-bracket includes of Qt or
    // system headers are never looked at.
    const QRegularExpression includeLine(QStringLiteral("^#include \"([^\"]+)\""),
                                         QRegularExpression::MultilineOption);
    QStringList faults;
    QSet<QString> screenIncludesUsed;
    int filesRead = 0;
    QDirIterator it(root, {QStringLiteral("*.h"), QStringLiteral("*.cpp")}, QDir::Files,
                    QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString path = it.next();
        // Drops the root and its separator, so "<root>/rentals/x.cpp" becomes "rentals/x.cpp".
        const QString relative = path.mid(root.size() + 1);
        // A file directly in the root counts as folder "app", the top layer in allowedFolders.
        const QString folder = relative.contains(QLatin1Char('/')) ? relative.section(QLatin1Char('/'), 0, 0)
                                                                   : QStringLiteral("app");
        QFile file(path);
        // An unreadable file stops the test rather than being passed over.
        QVERIFY2(file.open(QIODevice::ReadOnly), qPrintable(path));
        ++filesRead;
        const QString text = QString::fromUtf8(file.readAll());
        auto matches = includeLine.globalMatch(text);
        while (matches.hasNext()) {
            const QString included = matches.next().captured(1);
            // Generated .moc files are not in the source tree, so the existence check below would
            // report them.
            if (included.endsWith(QLatin1String(".moc")))
                continue;
            // An include with no slash is taken as a sibling in the includer's folder: "tfrmcar.h"
            // in masters/x.cpp becomes "masters/tfrmcar.h".
            const QString includedPath =
                included.contains(QLatin1Char('/')) ? included : folder + QLatin1Char('/') + included;
            // A path that does not exist is reported and skips the layer checks, which would
            // otherwise read a folder from a path that is not there.
            if (!QFile::exists(root + QLatin1Char('/') + includedPath)) {
                faults << relative + QLatin1String(" includes a missing ") + included;
                continue;
            }
            const QString includedFolder = includedPath.section(QLatin1Char('/'), 0, 0);
            if (!allowedFolders(folder).contains(includedFolder))
                faults << relative + QLatin1String(" includes ") + includedPath +
                              QLatin1String(" from a layer above");
            // Screens may include logic, but a logic file may not include a screen, whichever
            // folders the two files sit in.
            if (!isScreenFile(relative) && isScreenFile(includedPath))
                faults << relative + QLatin1String(" is logic but includes the screen file ") + includedPath;
            // Only includes between two different subsystems go through the list; a subsystem's
            // own screens, and screens from widgets/, pass here.
            if (subsystems.contains(folder) && subsystems.contains(includedFolder) &&
                includedFolder != folder && isScreenFile(includedPath)) {
                if (screenIncludeAllowed(folder, includedPath))
                    screenIncludesUsed << folder + QLatin1String(" -> ") + includedPath;
                else
                    faults << relative + QLatin1String(" includes the screen ") + includedPath +
                                  QLatin1String(
                                      " of another subsystem: open it through the command registry");
            }
        }
    }
    // A listed include nothing uses any more is taken off the list.
    for (const AllowedScreenInclude &allowed : allowedScreenIncludes) {
        // The key is built the same way as the entries recorded in the loop, so a listed include
        // that is used always matches.
        const QString entry =
            QLatin1String(allowed.folder) + QLatin1String(" -> ") + QLatin1String(allowed.header);
        if (!screenIncludesUsed.contains(entry))
            faults << QLatin1String("allowed screen include no longer used: ") + entry;
    }
    // Guards against a wrong root: a walk that finds only a few files would otherwise pass with no
    // faults.
    QVERIFY(filesRead > 50);
    QVERIFY2(faults.isEmpty(), qPrintable(faults.join(QLatin1Char('\n'))));
}

// Rows are read and written from records/ and store/ only: core holds no database code.
void TestLayers::coreRunsNoSql()
{
    // The iterator has no Subdirectories flag, so only files directly in core/ are scanned.
    const QString root = QStringLiteral(KALVIS_SOURCE_DIR) + QStringLiteral("/core");
    // Matches lines such as "#include <QSqlQuery>" or "#include <QtSql/QSqlDatabase>" at the start
    // of any line of the file.
    const QRegularExpression sqlInclude(QStringLiteral("^#include <(QtSql/)?QSql[A-Za-z]*>"),
                                        QRegularExpression::MultilineOption);
    QStringList faults;
    int filesRead = 0;
    QDirIterator it(root, {QStringLiteral("*.h"), QStringLiteral("*.cpp")}, QDir::Files);
    while (it.hasNext()) {
        QFile file(it.next());
        QVERIFY2(file.open(QIODevice::ReadOnly), qPrintable(file.fileName()));
        ++filesRead;
        // One match anywhere is enough, and each file is reported at most once.
        if (sqlInclude.match(QString::fromUtf8(file.readAll())).hasMatch())
            faults << file.fileName();
    }
    QVERIFY(filesRead > 10);
    QVERIFY2(faults.isEmpty(), qPrintable(faults.join(QLatin1Char('\n'))));
}

// Above store/ the code asks store/ what the source can do, never which engine it is: a
// third engine is an addition to store/ alone. The backup archive reads and writes its own
// table files with the files' engine, and only that.
void TestLayers::engineNamedInStoreOnly()
{
    const QString root = QStringLiteral(KALVIS_SOURCE_DIR);
    // Each line is matched on its own, so no multiline option is needed. Because of \b, "pg_" must
    // start a word: "pg_dump" matches and "mypg_x" does not.
    const QRegularExpression engineWord(QStringLiteral("isServer|QPSQL|QSQLITE|\\bpg_|Engine::"));
    // In these three files the word QSQLITE alone is let through; any other engine word there
    // still counts as a fault.
    const QSet<QString> archiveFiles = {QStringLiteral("maintenance/backuparchive.cpp"),
                                        QStringLiteral("maintenance/restorearchive.cpp"),
                                        QStringLiteral("maintenance/tablefilecheck.cpp")};
    QStringList faults;
    int filesRead = 0;
    QDirIterator it(root, {QStringLiteral("*.h"), QStringLiteral("*.cpp")}, QDir::Files,
                    QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString path = it.next();
        const QString relative = path.mid(root.size() + 1);
        // store/ is the only folder allowed to name the engine.
        if (relative.startsWith(QLatin1String("store/")))
            continue;
        QFile file(path);
        QVERIFY2(file.open(QIODevice::ReadOnly), qPrintable(path));
        ++filesRead;
        // Splitting into lines lets each fault carry its 1-based line number, i + 1.
        const QStringList lines = QString::fromUtf8(file.readAll()).split(QLatin1Char('\n'));
        for (int i = 0; i < lines.size(); ++i) {
            auto matches = engineWord.globalMatch(lines.at(i));
            while (matches.hasNext()) {
                const QString word = matches.next().captured(0);
                if (archiveFiles.contains(relative) && word == QLatin1String("QSQLITE"))
                    continue;
                // Every match counts, so a line naming two engines gives two faults, such as
                // "rentals/x.cpp:12 names the engine (QPSQL)".
                faults << QStringLiteral("%1:%2 names the engine (%3)").arg(relative).arg(i + 1).arg(word);
            }
        }
    }
    QVERIFY(filesRead > 50);
    QVERIFY2(faults.isEmpty(), qPrintable(faults.join(QLatin1Char('\n'))));
}

// The tests only read files, so no GUI application is created.
QTEST_GUILESS_MAIN(TestLayers)
#include "tst_layers.moc"
