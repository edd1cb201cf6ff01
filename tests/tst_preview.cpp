/*
 * Tests the print preview window. Each test builds a document of numbered one-line pages, loads it
 * into TfrmPreview through a callback, and checks the window title, the navigation buttons, the
 * status text, the page box, the zoom list, printing and PDF saving. The print dialog and the
 * save-name prompt are replaced through static hooks on TfrmPreview, so no real dialog opens. The
 * lambdas set there capture test locals by reference, which is why cleanup clears both hooks after
 * every test. Printed and saved output is checked by counting page objects in the PDF file that
 * gets written.
 */
#include "promptrecorder.h"
#include "reports/renderer.h"
#include "reports/tfrmpreview.h"
#include "widgetlookup.h"

#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QPrinter>
#include <QRegularExpression>
#include <QScrollArea>
#include <QSpinBox>
#include <QTemporaryDir>
#include <QTest>
#include <QToolButton>

using namespace Reports;

class TestPreview : public QObject
{
    Q_OBJECT

private slots:
    void cleanup();
    void onePageDocument();
    void navigationRules();
    void typedPageIsClampedToBounds();
    void zoomList();
    void printsChosenRangeAndCopies();
    void cancelledPrintPrintsNothing();
    void savesPdfUnderProposedName();
};

namespace
{

// Builds a document titled as the window title expects, with one text item per page reading "page
// 1", "page 2" and so on; a count of 0 gives a document with no pages.
Document pages(int count)
{
    Document doc;
    doc.title = QStringLiteral("Facture de vente");
    for (int i = 1; i <= count; ++i) {
        Page p;
        Item item;
        item.rect = QRectF(10, 10, 100, 10);
        item.text = QStringLiteral("page %1").arg(i);
        p.items << item;
        doc.pages << p;
    }
    return doc;
}

int pdfPages(const QString &path)
{
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly))
        return -1;
    // The negative lookahead counts each "/Type /Page" object but not "/Pages" tree nodes. A file
    // that cannot be opened returns -1, so a missing PDF fails any comparison against a positive
    // count.
    static const QRegularExpression page(QStringLiteral("/Type\\s*/Page(?![s\\w])"));
    return int(QString::fromLatin1(f.readAll()).count(page));
}

// Enabled state of the four navigation buttons and of the page spin box, read from the widgets by
// object name.
struct Nav {
    bool first, previous, next, last, box;
};

Nav nav(TfrmPreview &w)
{
    return {child<QToolButton>(&w, "sbFirstPage")->isEnabled(),
            child<QToolButton>(&w, "sbPreviousPage")->isEnabled(),
            child<QToolButton>(&w, "sbNextPage")->isEnabled(),
            child<QToolButton>(&w, "sbLastPage")->isEnabled(), child<QSpinBox>(&w, "sePage")->isEnabled()};
}

} // namespace

// Clears the hooks so a later test neither calls a lambda whose captured locals are gone nor
// inherits another test's dialog behaviour.
void TestPreview::cleanup()
{
    TfrmPreview::setPrintDialogRunner(nullptr);
    TfrmPreview::setSaveNameAsker(nullptr);
}

void TestPreview::onePageDocument()
{
    TfrmPreview w;
    QCOMPARE(w.windowTitle(), QStringLiteral("Aperçu avant impression"));
    w.load([] { return pages(1); });
    QCOMPARE(w.windowTitle(), QStringLiteral("Facture de vente - 1 page"));
    const Nav n = nav(w);
    // With a single page every navigation control is disabled, the page box too, while printing
    // stays available.
    QVERIFY(!n.first && !n.previous && !n.next && !n.last && !n.box);
    QCOMPARE(w.statusText(1), QStringLiteral("Page : 1/1"));
    QCOMPARE(w.statusText(2), QString());
    QVERIFY(child<QToolButton>(&w, "Print")->isEnabled());
    QVERIFY(child<QSpinBox>(&w, "SpinEditCopies")->isEnabled());
    QCOMPARE(child<QToolButton>(&w, "btnClose")->toolTip(), QStringLiteral("Quitter cette fenêtre"));
}

void TestPreview::navigationRules()
{
    TfrmPreview w;
    w.load([] { return pages(3); });
    QCOMPARE(w.windowTitle(), QStringLiteral("Facture de vente - 3 pages"));
    auto *sePage = child<QSpinBox>(&w, "sePage");
    QCOMPARE(sePage->maximum(), 3);
    Nav n = nav(w);
    QVERIFY(!n.first && !n.previous && n.next && n.last && n.box);

    w.sbPreviousPageClick(); // below 2: nothing
    QCOMPARE(w.shownPage(), 1);
    QTest::mouseClick(child<QToolButton>(&w, "sbNextPage"), Qt::LeftButton);
    QCOMPARE(w.shownPage(), 2);
    QCOMPARE(sePage->value(), 2);
    QCOMPARE(w.statusText(1), QStringLiteral("Page : 2/3"));
    n = nav(w);
    QVERIFY(n.first && n.previous && n.next && n.last);

    w.sbLastPageClick();
    QCOMPARE(w.shownPage(), 3);
    n = nav(w);
    QVERIFY(n.first && n.previous && !n.next && !n.last);
    w.sbNextPageClick(); // at the count: nothing
    QCOMPARE(w.shownPage(), 3);
    QCOMPARE(w.statusText(1), QStringLiteral("Page : 3/3"));

    w.sbPreviousPageClick();
    QCOMPARE(w.shownPage(), 2);
    w.sbFirstPageClick();
    QCOMPARE(w.shownPage(), 1);
    QCOMPARE(w.statusText(1), QStringLiteral("Page : 1/3"));
}

void TestPreview::typedPageIsClampedToBounds()
{
    TfrmPreview w;
    w.load([] { return pages(3); });
    auto *sePage = child<QSpinBox>(&w, "sePage");
    // Selecting the text first makes the typed digit replace the current value. The spin box
    // maximum is 3, so typing "7" settles on 3.
    sePage->findChild<QLineEdit *>()->selectAll();
    QTest::keyClicks(sePage, QStringLiteral("7"));
    QCOMPARE(sePage->value(), 3);
    QCOMPARE(sePage->text(), QStringLiteral("3"));
    QCOMPARE(w.shownPage(), 3);
    QCOMPARE(w.statusText(1), QStringLiteral("Page : 1/3")); // typing leaves the status alone

    sePage->findChild<QLineEdit *>()->selectAll();
    QTest::keyClicks(sePage, QStringLiteral("0"));
    // "0" is below the minimum of 1, so the box settles on 1 and the shown page follows it.
    QCOMPARE(sePage->value(), 1);
    QCOMPARE(w.shownPage(), 1);

    sePage->findChild<QLineEdit *>()->selectAll();
    QTest::keyClicks(sePage, QStringLiteral("2"));
    QCOMPARE(w.shownPage(), 2);
}

void TestPreview::zoomList()
{
    TfrmPreview w;
    w.resize(900, 700);
    w.load([] { return pages(1); });
    auto *zoom = child<QComboBox>(&w, "cmbZoom");
    QStringList entries;
    for (int i = 0; i < zoom->count(); ++i)
        entries << zoom->itemText(i);
    QCOMPARE(entries, (QStringList{QStringLiteral("200 %"), QStringLiteral("150 %"), QStringLiteral("100 %"),
                                   QStringLiteral(" 75 %"), QStringLiteral(" 50 %"), QStringLiteral(" 25 %"),
                                   QStringLiteral("Largeur de page")}));
    QCOMPARE(zoom->currentText(), QStringLiteral("100 %"));
    // "100 %" is 96 dpi and "200 %" doubles it. An A4 page 210 mm wide at 192 dpi is 210 * 192 /
    // 25.4 ≈ 1587.4, which rounds to 1587 pixels.
    QCOMPARE(w.shownDpi(), 96.0);
    zoom->setCurrentIndex(0);
    QCOMPARE(w.shownDpi(), 192.0);
    auto *view = child<QLabel>(&w, "PageView");
    QCOMPARE(view->pixmap().width(), qRound(210 * 192 / 25.4));

    // The window is shown before choosing "Largeur de page" so that the scroll area's viewport has
    // its real width. The allowed 2-pixel gap absorbs rounding.
    w.show();
    QVERIFY(QTest::qWaitForWindowExposed(&w));
    zoom->setCurrentIndex(6);
    const int viewport = child<QScrollArea>(&w, "ScrollBox")->viewport()->width();
    QVERIFY2(qAbs(view->pixmap().width() - viewport) <= 2,
             qPrintable(QStringLiteral("%1 vs %2").arg(view->pixmap().width()).arg(viewport)));
}

void TestPreview::printsChosenRangeAndCopies()
{
    QTemporaryDir dir;
    const QString out = dir.filePath(QStringLiteral("imprime.pdf"));
    int asked = 0;
    int offeredCopies = 0, offeredFrom = 0, offeredTo = 0;
    // The runner first records what the preview preset: the copy count from SpinEditCopies and the
    // full page range 1 to 3. It then overrides them with pages 2 to 3, two copies and PDF output.
    TfrmPreview::setPrintDialogRunner([&](QPrinter *printer, QWidget *) {
        ++asked;
        offeredCopies = printer->copyCount();
        offeredFrom = printer->fromPage();
        offeredTo = printer->toPage();
        printer->setOutputFormat(QPrinter::PdfFormat);
        printer->setOutputFileName(out);
        printer->setPrintRange(QPrinter::PageRange);
        printer->setFromTo(2, 3);
        printer->setCopyCount(2);
        return true;
    });
    TfrmPreview w;
    w.load([] { return pages(3); });
    child<QSpinBox>(&w, "SpinEditCopies")->setValue(5);
    w.show();
    QVERIFY(QTest::qWaitForWindowExposed(&w));
    // F10 starts printing. The dialog is asked exactly once, and the window stays open afterwards.
    QTest::keyClick(&w, Qt::Key_F10);
    QCOMPARE(asked, 1);
    QCOMPARE(offeredCopies, 5);
    QCOMPARE(offeredFrom, 1);
    QCOMPARE(offeredTo, 3);
    // Pages 2 and 3, printed twice each as the runner set, give 4 page objects.
    QCOMPARE(pdfPages(out), 4);
    QVERIFY(w.isVisible()); // the preview stays open
}

void TestPreview::cancelledPrintPrintsNothing()
{
    QTemporaryDir dir;
    const QString out = dir.filePath(QStringLiteral("rien.pdf"));
    // Returning false stands for a cancelled dialog. Even though an output file name was set, no
    // file may be created.
    TfrmPreview::setPrintDialogRunner([&](QPrinter *printer, QWidget *) {
        printer->setOutputFormat(QPrinter::PdfFormat);
        printer->setOutputFileName(out);
        return false;
    });
    TfrmPreview w;
    w.load([] { return pages(2); });
    QTest::mouseClick(child<QToolButton>(&w, "Print"), Qt::LeftButton);
    QVERIFY(!QFile::exists(out));
}

void TestPreview::savesPdfUnderProposedName()
{
    // The title and the number are joined with a space, the number is left out when it is empty,
    // and a slash becomes a hyphen.
    QCOMPARE(reportFileBaseName(QStringLiteral("Facture de vente"), QStringLiteral("0012")),
             QStringLiteral("Facture de vente 0012"));
    QCOMPARE(reportFileBaseName(QStringLiteral("Contrat de location - vierge"), QString()),
             QStringLiteral("Contrat de location - vierge"));
    QCOMPARE(reportFileBaseName(QStringLiteral("A/B"), QStringLiteral("7")), QStringLiteral("A-B 7"));

    QTemporaryDir dir;
    QString suggested;
    // The target has no extension; the checks below expect the preview to append ".pdf" to it.
    const QString target = dir.filePath(QStringLiteral("facture"));
    TfrmPreview::setSaveNameAsker([&](QWidget *, const QString &s) {
        suggested = s;
        return target;
    });
    TfrmPreview w;
    w.setPdfBaseName(reportFileBaseName(QStringLiteral("Facture de vente"), QStringLiteral("0012")));
    w.load([] { return pages(2); });
    // Records every message box as "kind: text", so the confirmation and error prompts can be
    // compared as strings.
    PromptRecorder prompts;
    QTest::mouseClick(child<QToolButton>(&w, "btnPdf"), Qt::LeftButton);
    QVERIFY2(suggested.endsWith(QStringLiteral("/Facture de vente 0012.pdf")), qPrintable(suggested));
    QCOMPARE(pdfPages(target + QStringLiteral(".pdf")), 2);
    // The clerk is told where the file went.
    QCOMPARE(prompts.entries(), QStringList{QStringLiteral("information: Document enregistré dans : ") +
                                            QDir::toNativeSeparators(target + QStringLiteral(".pdf"))});

    prompts.clear();
    // The path lies in a subdirectory "no" that does not exist inside the temporary folder, so the
    // save fails and exactly one error prompt is expected.
    TfrmPreview::setSaveNameAsker(
        [&](QWidget *, const QString &) { return dir.filePath(QStringLiteral("no/x.pdf")); });
    w.btnPdfClick();
    QCOMPARE(prompts.entries().size(), 1);
    QVERIFY(prompts.entries().first().startsWith(QStringLiteral("error: ")));
}

QTEST_MAIN(TestPreview)
#include "tst_preview.moc"
