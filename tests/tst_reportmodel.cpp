/*
 * Checks the report layout model. A builder takes a title band, per-page header and footer
 * callbacks and detail bands, and finish() yields a Document of pages that hold positioned text
 * items. The tests read the result back through pageCount(), texts(), value() and the items'
 * rectangles. They then write the same Document to PDF and paint a page of it to an image.
 */
#include "reports/document.h"
#include "reports/renderer.h"

#include <QFile>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTest>

using namespace Reports;

class TestReportModel : public QObject
{
    Q_OBJECT

private slots:
    void bandsOnPages_data();
    void bandsOnPages();
    void footerShowsTotalsSoFar();
    void emptyDataSetPrintsDetailOnce();
    void printSequence_data();
    void printSequence();
    void pdfHasOnePagePerModelPage_data();
    void pdfHasOnePagePerModelPage();
};

namespace
{

// Makes one band that holds a single text item 50 wide at its top left; the optional name lets a
// test read that item back through Document::value().
Band textBand(const QString &text, double height, const QString &name = {})
{
    Band b;
    b.height = height;
    b.text(QRectF(0, 0, 50, height), text, Font(), Qt::AlignLeft, name);
    return b;
}

// Each page: title (first only) 40, header 20, footer 15 on A4 with 10 mm margins:
// 297 - 20 - 40 - 20 - 15 = 202 mm of details on page 1, 242 on the others.
Document build(int details, double detailHeight)
{
    // The header and footer callbacks receive the page number counted from 1, as the "EN-TETE %1"
    // and "PIED %1" checks expect; the title prints on the first page only.
    ReportBuilder builder(QStringLiteral("Essai"), Paper::A4);
    builder.setTitleBand(textBand(QStringLiteral("TITRE"), 40));
    builder.setPageHeader([](int page) { return textBand(QStringLiteral("EN-TETE %1").arg(page), 20); });
    builder.setPageFooter([](int page) { return textBand(QStringLiteral("PIED %1").arg(page), 15); });
    for (int i = 1; i <= details; ++i)
        builder.addDetail(textBand(QStringLiteral("L%1").arg(i), detailHeight));
    return builder.finish();
}

// Counts page objects in a PDF; the lookahead rejects "/Pages" and any longer name, so each page
// counts once. Latin-1 maps every byte to one character, so binary streams cannot upset the scan.
// A file that cannot be opened gives -1, which never equals a page count.
int pdfPages(const QString &path)
{
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly))
        return -1;
    const QByteArray bytes = f.readAll();
    static const QRegularExpression page(QStringLiteral("/Type\\s*/Page(?![s\\w])"));
    return int(QString::fromLatin1(bytes).count(page));
}

} // namespace

void TestReportModel::bandsOnPages_data()
{
    QTest::addColumn<int>("details");
    QTest::addColumn<double>("height");
    QTest::addColumn<int>("pages");
    QTest::addColumn<int>("onFirstPage");
    // Worked rows: 20 × 10.1 = 202 fills page 1 exactly, so a 21st row starts page 2. With rows 10
    // high, page 2 holds 242 / 10 = 24, so row 45 opens page 3. A detail 300 high fits on no page,
    // so each of the two takes a page of its own.
    QTest::newRow("one detail") << 1 << 10.0 << 1 << 1;
    QTest::newRow("first page exactly full") << 20 << 10.1 << 1 << 20;
    QTest::newRow("one more goes to page 2") << 21 << 10.1 << 2 << 20;
    QTest::newRow("later pages hold more") << 20 + 24 + 1 << 10.0 << 3 << 20;
    QTest::newRow("detail taller than a page") << 2 << 300.0 << 2 << 1;
}

void TestReportModel::bandsOnPages()
{
    QFETCH(int, details);
    QFETCH(double, height);
    QFETCH(int, pages);
    QFETCH(int, onFirstPage);
    const Document doc = build(details, height);
    QCOMPARE(doc.pageCount(), pages);
    QCOMPARE(doc.texts(0).count(QStringLiteral("TITRE")), 1);
    // Counting over all pages checks that the title is not repeated after page 1.
    QCOMPARE(doc.texts().count(QStringLiteral("TITRE")), 1);
    int placed = 0;
    for (int p = 0; p < pages; ++p) {
        const QStringList texts = doc.texts(p);
        // header first, footer last, on every page
        QCOMPARE(texts.at(p == 0 ? 1 : 0), QStringLiteral("EN-TETE %1").arg(p + 1));
        QCOMPARE(texts.last(), QStringLiteral("PIED %1").arg(p + 1));
        const int here = int(texts.filter(QRegularExpression(QStringLiteral("^L\\d+$"))).size());
        if (p == 0)
            QCOMPARE(here, onFirstPage);
        placed += here;
        // The footer sits on the bottom margin at 297 - 10 = 287. Every other item must end above
        // the footer's top at 287 - 15 = 272, with slack for summed doubles. A detail taller than
        // the page is exempt.
        for (const Item &item : doc.pages.at(p).items) {
            if (item.text == QStringLiteral("PIED %1").arg(p + 1))
                QCOMPARE(item.rect.bottom(), 287.0);
            else if (height < 290)
                QVERIFY2(item.rect.bottom() <= 272.0 + 1e-6, qPrintable(item.text)); // above the footer
        }
    }
    QCOMPARE(placed, details);
}

void TestReportModel::footerShowsTotalsSoFar()
{
    ReportBuilder builder(QStringLiteral("Totaux"), Paper::A5);
    int total = 0;
    // total is captured by reference, so each footer shows the count at the moment the builder
    // builds it. Page 1's footer is made when the 19th detail overflows, before total counts that
    // detail, giving 18; the last footer, built in finish(), gives 30.
    builder.setPageFooter(
        [&total](int) { return textBand(QString::number(total), 10, QStringLiteral("total")); });
    for (int i = 0; i < 30; ++i) {
        builder.addDetail(textBand(QStringLiteral("x"), 10));
        total += 1;
    }
    const Document doc = builder.finish();
    // A5: 210 - 20 - 10 = 180 mm, 18 rows a page.
    QCOMPARE(doc.pageCount(), 2);
    QCOMPARE(doc.texts(0).last(), QStringLiteral("18"));
    QCOMPARE(doc.texts(1).last(), QStringLiteral("30"));
    QCOMPARE(doc.size(), QSizeF(148, 210));
}

void TestReportModel::emptyDataSetPrintsDetailOnce()
{
    ReportBuilder builder(QStringLiteral("Vide"), Paper::A4);
    // With no details, the empty-detail band prints once in their place; no header is set, so only
    // that band and the footer appear, in that order.
    builder.setEmptyDetail(textBand(QStringLiteral("???"), 10, QStringLiteral("nom")));
    builder.setPageFooter([](int) { return textBand(QStringLiteral("pied"), 10); });
    const Document doc = builder.finish();
    QCOMPARE(doc.pageCount(), 1);
    QCOMPARE(doc.value(QStringLiteral("nom")), QStringLiteral("???"));
    QCOMPARE(doc.texts(), (QStringList{QStringLiteral("???"), QStringLiteral("pied")}));
}

void TestReportModel::printSequence_data()
{
    QTest::addColumn<int>("count");
    QTest::addColumn<int>("from");
    QTest::addColumn<int>("to");
    QTest::addColumn<int>("copies");
    QTest::addColumn<QList<int>>("expected");
    // from and to are 1-based and inclusive, and copies repeat the whole range (2, 3, 2, 3). A
    // value of to past count is cut to count; zero copies, or from after to, give nothing.
    QTest::newRow("range 2-3 twice") << 3 << 2 << 3 << 2 << QList<int>{2, 3, 2, 3};
    QTest::newRow("all once") << 2 << 1 << 2 << 1 << QList<int>{1, 2};
    QTest::newRow("range past the end clamped") << 2 << 1 << 9 << 1 << QList<int>{1, 2};
    QTest::newRow("no copies") << 2 << 1 << 2 << 0 << QList<int>{};
    QTest::newRow("empty range") << 3 << 3 << 2 << 1 << QList<int>{};
}

void TestReportModel::printSequence()
{
    QFETCH(int, count);
    QFETCH(int, from);
    QFETCH(int, to);
    QFETCH(int, copies);
    QFETCH(QList<int>, expected);
    QCOMPARE(Reports::printSequence(count, from, to, copies), expected);
}

void TestReportModel::pdfHasOnePagePerModelPage_data()
{
    QTest::addColumn<int>("details");
    QTest::newRow("one page") << 1;
    QTest::newRow("three pages") << 20 + 24 + 1;
}

void TestReportModel::pdfHasOnePagePerModelPage()
{
    QFETCH(int, details);
    const Document doc = build(details, 10.0);
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("essai.pdf"));
    QString error;
    QVERIFY2(writePdf(doc, path, &error), qPrintable(error));
    QCOMPARE(pdfPages(path), doc.pageCount());

    // Writing into a directory that does not exist must fail with an error that names the path.
    QVERIFY(!writePdf(doc, dir.filePath(QStringLiteral("absent/essai.pdf")), &error));
    QVERIFY(error.contains(QStringLiteral("absent")));

    // The painted page is not blank.
    const QImage image = pageImage(doc, 0, 30);
    // At 30 dpi, A4 is 210 × 30 / 25.4 ≈ 248 by 297 × 30 / 25.4 ≈ 351 pixels.
    QCOMPARE(image.size(), QSize(qRound(210 * 30 / 25.4), qRound(297 * 30 / 25.4)));
    bool dark = false;
    for (int y = 0; y < image.height() && !dark; ++y)
        for (int x = 0; x < image.width() && !dark; ++x)
            dark = qGray(image.pixel(x, y)) < 128;
    QVERIFY(dark);
}

// QTEST_MAIN supplies main(); the .moc include that follows is needed because a Q_OBJECT class is
// declared in this .cpp.
QTEST_MAIN(TestReportModel)
#include "tst_reportmodel.moc"
