/*
 * Scans the source tree for screen files and fails if any of their lines builds a query object or
 * holds a string literal that opens with a statement keyword. sqlLines does the line-by-line
 * matching. The data-driven pair sqlInTextIsFound_data and sqlInTextIsFound pins that matching on
 * sample lines, including French interface text and calls into records/ that must pass.
 * screensHoldNoSql then walks every .h and .cpp under the root, keeps only screen paths, and
 * gathers every hit into one failure message.
 */
#include <QDirIterator>
#include <QFile>
#include <QRegularExpression>
#include <QTest>

// Screens show what records/ reads and writes: no screen file runs a statement of its own or
// holds the text of one, list statements included.
class TestScreenSql : public QObject
{
    Q_OBJECT

private slots:
    void sqlInTextIsFound_data();
    void sqlInTextIsFound();
    void screensHoldNoSql();
};

namespace
{

// A path counts as a screen when it starts with widgets/ at the root, or when its file name (the
// part after the last slash) starts with tfrm or widget. For example, app/tfrmmain.h and
// widgets/x.cpp qualify, but store/rentdb.cpp does not.
bool isScreenFile(const QString &relativePath)
{
    const QString name = relativePath.section(QLatin1Char('/'), -1);
    return relativePath.startsWith(QLatin1String("widgets/")) || name.startsWith(QLatin1String("tfrm")) ||
           name.startsWith(QLatin1String("widget"));
}

// The lines of the text that run or spell a statement: a query object, or a string literal
// opening with a statement's keyword.
QStringList sqlLines(const QString &text)
{
    // The keyword must come after a double quote and optional spaces, and must be followed by
    // whitespace, so prose such as Sélectionner never matches. DELETE, INSERT and REPLACE also
    // need their second word. Matching is case-sensitive, and QSqlQuery matches anywhere, so its
    // #include line counts as well.
    static const QRegularExpression sql(QStringLiteral(
        "QSqlQuery|\"\\s*(SELECT|UPDATE|DELETE\\s+FROM|INSERT\\s+INTO|REPLACE\\s+INTO|WITH)\\s"));
    QStringList found;
    const QStringList lines = text.split(QLatin1Char('\n'));
    // Each hit is reported as its 1-based line number and trimmed text. A match on the first line
    // gives "1: QSqlQuery q(...);".
    for (int i = 0; i < lines.size(); ++i)
        if (sql.match(lines.at(i)).hasMatch())
            found << QStringLiteral("%1: %2").arg(i + 1).arg(lines.at(i).trimmed());
    return found;
}

} // namespace

void TestScreenSql::sqlInTextIsFound_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<bool>("found");
    QTest::newRow("select literal") << "model->setSource(QStringLiteral(\"SELECT CODE FROM FCARS\"), key);"
                                    << true;
    QTest::newRow("update literal") << "q.prepare(\"UPDATE FCLD SET NOM=:NOM\");" << true;
    QTest::newRow("delete literal") << "const char *sql = \"DELETE FROM FDEP WHERE CODE=:CODE\";" << true;
    QTest::newRow("insert literal") << "QStringLiteral(\"INSERT INTO FREF (CODE) VALUES (:CODE)\")" << true;
    QTest::newRow("statement on its own line") << "    \"  SELECT A.NUMCTR FROM FCTR A \"" << true;
    QTest::newRow("query object") << "QSqlQuery q(RentDb::database());" << true;
    QTest::newRow("query header") << "#include <QSqlQuery>" << true;
    QTest::newRow("french text") << "setToolTip(QStringLiteral(\"Sélectionner un véhicule\"));" << false;
    QTest::newRow("delete question") << "confirmDelete(QStringLiteral(\"Supprimer l'enregistrement ?\"));"
                                     << false;
    QTest::newRow("records call") << "Records::SetCarListSource(model);" << false;
    QTest::newRow("database handle") << "const QSqlDatabase db = RentDb::database();" << false;
}

void TestScreenSql::sqlInTextIsFound()
{
    QFETCH(QString, text);
    QFETCH(bool, found);
    // A row passes when at least one line is reported exactly when found is true.
    QCOMPARE(!sqlLines(text).isEmpty(), found);
}

void TestScreenSql::screensHoldNoSql()
{
    const QString root = QStringLiteral(KALVIS_SOURCE_DIR);
    QStringList faults;
    int screensRead = 0;
    QDirIterator it(root, {QStringLiteral("*.h"), QStringLiteral("*.cpp")}, QDir::Files,
                    QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString path = it.next();
        // The root must not end with a slash; otherwise one more character would be cut from every
        // relative path and isScreenFile would misjudge widgets/.
        const QString relative = path.mid(root.size() + 1);
        if (!isScreenFile(relative))
            continue;
        QFile file(path);
        // A screen file that cannot be opened stops the test, and the message carries its path.
        QVERIFY2(file.open(QIODevice::ReadOnly), qPrintable(path));
        ++screensRead;
        for (const QString &line : sqlLines(QString::fromUtf8(file.readAll())))
            faults << relative + QLatin1Char(':') + line;
    }
    // Fifty or fewer screens means the walk found the wrong tree, so the test fails instead of
    // passing on an empty scan.
    QVERIFY(screensRead > 50);
    // Every hit is listed on its own line as path:line: text, so one run shows them all.
    QVERIFY2(faults.isEmpty(),
             qPrintable(QStringLiteral("SQL belongs in records/:\n") + faults.join(QLatin1Char('\n'))));
}

QTEST_GUILESS_MAIN(TestScreenSql)
#include "tst_screensql.moc"
