#include "core/money.h"
#include "reports/invoicereport.h"
#include "reports/renderer.h"
#include "reports/textlayout.h"

#include <QGlyphRun>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTextLayout>
#include <QTest>

using namespace Reports;

class TestPrintedText : public QObject
{
    Q_OBJECT

private slots:
    void arabicNameIsDrawnAndFoundInPdf();
};

namespace {

// Capitals are the widest letters; W the widest of them.
QString wide(int n)
{
    return QString(n, QLatin1Char('W'));
}

const Money Largest = Money::fromDouble(9999999999.99);

Company wideCompany()
{
    Company c;
    c.name = QStringLiteral("KALVIS LOCATION DE VEHICULES");
    c.params.Statut = QStringLiteral("SARL");
    c.params.Adr = QStringLiteral("CITE 1250 LOGEMENTS BT 12 N 4 BIR EL DJIR ORAN");
    c.params.Tel = c.params.Mob = c.params.Fax = QStringLiteral("0550 00 00 00");
    c.params.RC = c.params.MF = c.params.AI = QStringLiteral("00 B 0000000 00/00");
    c.params.RIB = QStringLiteral("000 00000 0000000000 00");
    c.params.Capital = QStringLiteral("Capital 10 000 000 DA");
    c.params.Ville = QStringLiteral("Bordj Bou Arreridj");
    return c;
}

InvoiceReport wideInvoice(const QString &clientName)
{
    InvoiceReport inv;
    inv.recordKey = QStringLiteral("999999");
    inv.workYear = 2024;
    inv.invoiceDate = QStringLiteral("28/12/2024");
    inv.paymentText = QStringLiteral("Espèces");
    inv.paymentRef = wide(20);
    inv.tvaRate = Money::fromDouble(19);
    inv.remise = Money::fromDouble(1234567.89);
    inv.mp = QStringLiteral("0");
    inv.clientCode = QStringLiteral("9999");
    inv.clientName = clientName;
    inv.clientAddress = wide(40);
    inv.wilaya = wide(50);
    InvoiceReportLine line;
    line.designation = wide(60);
    line.quantity = Largest;
    line.unitPrice = Largest;
    line.tva = Money::fromDouble(19);
    line.total = Money::fromDouble(12345678.90);
    inv.lines << line;
    line.designation = QStringLiteral("LOCATION RENAULT CLIO 4 DU 01/03/2024 AU 15/03/2024 14 JOURS");
    line.total = Largest;
    inv.lines << line;
    return inv;
}

} // namespace

void TestPrintedText::arabicNameIsDrawnAndFoundInPdf()
{
    const QString name = QStringLiteral("سعيد بن علي");
    const QString pdftotext = QStandardPaths::findExecutable(QStringLiteral("pdftotext"));
    QVERIFY2(!pdftotext.isEmpty(), "pdftotext (poppler-utils) is needed: run scripts/deps.sh");

    const Document doc = invoiceDocument(wideInvoice(name), wideCompany());
    const Item *item = doc.named(QStringLiteral("lNomClient"));
    QVERIFY(item);
    QVERIFY(textFits(*item));

    // Every letter has a glyph of its own: none falls back to the empty box (glyph 0).
    QTextLayout layout(name, printFont(item->font, true));
    layout.beginLayout();
    layout.createLine();
    layout.endLayout();
    int glyphs = 0;
    for (const QGlyphRun &run : layout.glyphRuns())
        for (quint32 glyph : run.glyphIndexes()) {
            QVERIFY(glyph != 0);
            ++glyphs;
        }
    QVERIFY(glyphs >= 9);

    // Drawn: ink inside the name's box.
    const QImage page = pageImage(doc, 0, 150);
    const double k = 150 / 25.4;
    const QRect box(qRound(item->rect.x() * k), qRound(item->rect.y() * k), qRound(item->rect.width() * k),
                    qRound(item->rect.height() * k));
    int dark = 0;
    for (int y = box.top(); y <= box.bottom(); ++y)
        for (int x = box.left(); x <= box.right(); ++x)
            dark += qGray(page.pixel(x, y)) < 128;
    QVERIFY(dark > 100);

    QTemporaryDir dir;
    const QString pdf = dir.filePath(QStringLiteral("facture.pdf"));
    QString error;
    QVERIFY2(writePdf(doc, pdf, &error), qPrintable(error));
    QProcess p;
    p.start(pdftotext, {QStringLiteral("-enc"), QStringLiteral("UTF-8"), pdf, QStringLiteral("-")});
    QVERIFY(p.waitForFinished(30000));
    QCOMPARE(p.exitCode(), 0);
    const QString text = QString::fromUtf8(p.readAllStandardOutput()).normalized(QString::NormalizationForm_KC);
    // Shaped letters come back as presentation forms; their compatibility form is the name, in reading order.
    QVERIFY2(text.contains(name), qPrintable(text));
}

QTEST_MAIN(TestPrintedText)
#include "tst_printedtext.moc"
