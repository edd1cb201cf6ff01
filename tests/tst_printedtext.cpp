/*
 * Builds each printed document from the widest values its fields can hold and checks the layout:
 * no text item outgrows its box, boxes meant for amounts keep the form's type size, the contract
 * conditions sit at even gaps with amounts that cannot break across lines, and an Arabic client
 * name gets real glyphs, ink on the rendered page, and comes back out of the PDF. The helpers
 * build a company, invoice, contract front, vouchers, price detail and technical sheet filled to
 * their limits, and overflowing lists every text item that textFits rejects, with its measured and
 * allowed size in millimetres.
 */
#include "core/money.h"
#include "reports/contractforms.h"
#include "reports/invoicereport.h"
#include "reports/pricedetail.h"
#include "reports/renderer.h"
#include "reports/techsheet.h"
#include "reports/textlayout.h"
#include "reports/vouchers.h"

#include <QGlyphRun>
#include <QProcess>
#include <QRegularExpression>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>
#include <QTextLayout>

using namespace Reports;

class TestPrintedText : public QObject
{
    Q_OBJECT

private slots:
    void everyTextFitsItsBoxAtWidestValues();
    void amountsAndDashesKeepTheirTypeSize();
    void conditionsEvenlySpacedWithUnbrokenAmounts();
    void arabicNameIsDrawnAndFoundInPdf();
};

namespace
{

// Capitals are the widest letters; W the widest of them.
QString wide(int n)
{
    return QString(n, QLatin1Char('W'));
}

// The largest amount the forms are tested with, 9 999 999 999.99.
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

// The client name is a parameter so the same invoice serves both the widest case and the Arabic
// name test.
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
    // The second line keeps the first line's quantity and prices but takes a real designation and
    // a ten-digit total.
    line.total = Money::fromDouble(12345678.90);
    inv.lines << line;
    line.designation = QStringLiteral("LOCATION RENAULT CLIO 4 DU 01/03/2024 AU 15/03/2024 14 JOURS");
    line.total = Money::fromDouble(8000000000);
    inv.lines << line;
    return inv;
}

DriverColumn wideDriver()
{
    DriverColumn c;
    c.name = wide(40);
    c.birth = QStringLiteral("28/12/2000 à ") + wide(20);
    c.nationality = wide(20);
    c.permit = wide(20) + QStringLiteral(" du 28/12/2000");
    c.permitAt = wide(30);
    c.passport = wide(20) + QStringLiteral(" du 28/12/2000");
    c.passportAt = wide(30);
    c.expiry = QStringLiteral("28/12/2005");
    return c;
}

ContractFront wideFront()
{
    ContractFront f;
    f.number = QStringLiteral("999999/2024");
    f.clientName = wide(40);
    f.clientAddress = wide(40);
    f.designation = wide(30);
    f.chassis = wide(30);
    f.plate = wide(15);
    f.policy = wide(20);
    f.allowedKm = QStringLiteral("99999");
    f.driver1 = f.driver2 = wideDriver();
    // The largest 32-bit signed integer, the widest mileage the front is tested with.
    f.departureKm = QStringLiteral("2147483647");
    f.dateStart = f.dateEnd = QStringLiteral("28/12/2024");
    f.timeStart = f.timeEnd = QStringLiteral("23:59:59");
    f.duration = QStringLiteral("9999 jour(s) et 23 Heure(s)");
    f.placeDate = QStringLiteral("Bordj Bou Arreridj, le 28/12/2024");
    return f;
}

QList<QPair<QString, Document>> widestDocuments()
{
    const Company co = wideCompany();
    ReservationVoucher r;
    r.number = QStringLiteral("999999/2024");
    r.date = QStringLiteral("28/12/2024");
    r.clientName = r.clientAddress = wide(40);
    r.make = wide(20);
    r.designation = r.chassis = wide(30);
    r.plate = wide(15);
    r.rate = r.advance = Largest.toText();
    r.dateStart = r.dateEnd = QStringLiteral("28/12/2024");
    r.timeStart = r.timeEnd = QStringLiteral("23:59 ");
    PaymentVoucher p;
    p.number = QStringLiteral("999999/2024");
    p.clientName = wide(40);
    p.duration = QStringLiteral("9999 jour(s) et 23 Heure(s)");
    p.amountToPay = Largest;
    p.placeDate = QStringLiteral("Bordj Bou Arreridj, le 28/12/2024");
    QMap<QString, QString> labels;
    // Every price detail label gets the largest amount first; the inserts after it replace the
    // labels that hold a number, name, duration or mileage instead.
    for (const QString &n : priceDetailLabels())
        labels.insert(n, Largest.toText());
    labels.insert(QStringLiteral("lNoCtr"), QStringLiteral("999999/2024"));
    labels.insert(QStringLiteral("lNom"), wide(40));
    labels.insert(QStringLiteral("lDuree"), QStringLiteral("9999 jour(s) et 23 Heure(s)"));
    labels.insert(QStringLiteral("lKmSup"), QStringLiteral("99999"));
    TechSheet t;
    t.inspection = QStringLiteral("AU RETOUR DU 28/12/2024");
    t.number = QStringLiteral("999999");
    t.date = QStringLiteral("28/12/2024");
    t.clientName = t.clientAddress = wide(40);
    t.designation = wide(30);
    t.plate = wide(15);
    // The default ContractFront gives the zero-mileage page whose dashes
    // amountsAndDashesKeepTheirTypeSize checks.
    return {{QStringLiteral("invoice"), invoiceDocument(wideInvoice(wide(40)), co)},
            {QStringLiteral("reservation voucher"), reservationVoucherDocument(r, co)},
            {QStringLiteral("payment voucher"), paymentVoucherDocument(p, co)},
            {QStringLiteral("price detail"), priceDetailDocument(labels, co)},
            {QStringLiteral("contract front"), contractFrontDocument(wideFront(), co)},
            {QStringLiteral("contract front, zero mileage"), contractFrontDocument(ContractFront(), co)},
            {QStringLiteral("blank contract"), blankContractDocument(co)},
            {QStringLiteral("contract back"), contractBackDocument()},
            {QStringLiteral("technical sheet"), techSheetDocument(t, co)}};
}

// Only text items are measured; for each one textFits rejects, the first 40 characters and the
// item name are reported with its size and its box.
QStringList overflowing(const Document &doc)
{
    QStringList out;
    for (const Page &page : doc.pages)
        for (const Item &item : page.items)
            if (item.kind == Item::Kind::Text && !textFits(item)) {
                const QSizeF s = textSize(item);
                out << QStringLiteral("'%1' (%2) %3x%4 mm in %5x%6")
                           .arg(item.text.left(40), item.name)
                           .arg(s.width(), 0, 'f', 1)
                           .arg(s.height(), 0, 'f', 1)
                           .arg(item.rect.width(), 0, 'f', 1)
                           .arg(item.rect.height(), 0, 'f', 1);
            }
    return out;
}

} // namespace

void TestPrintedText::everyTextFitsItsBoxAtWidestValues()
{
    QStringList report;
    // Every document is checked before failing, so one run reports every overflow rather than
    // stopping at the first.
    for (const auto &[name, doc] : widestDocuments()) {
        const QStringList over = overflowing(doc);
        if (!over.isEmpty())
            report << name + QStringLiteral(":\n  ") + over.join(QStringLiteral("\n  "));
    }
    if (!report.isEmpty())
        qWarning().noquote() << report.join(QLatin1Char('\n'));
    QVERIFY(report.isEmpty());
}

void TestPrintedText::amountsAndDashesKeepTheirTypeSize()
{
    // A box made for a value prints it at the form's size; only outsized texts are shrunk.
    const Company co = wideCompany();
    InvoiceReport plain = wideInvoice(QStringLiteral("BENALI AHMED"));
    plain.lines.first().designation = QStringLiteral("LOCATION");
    const Document big = invoiceDocument(wideInvoice(wide(40)), co);
    // The same invoice with plain values: if the widest values had forced a smaller font, the
    // point sizes of the two would differ.
    const Document small = invoiceDocument(plain, co);
    for (const QString &name :
         {QStringLiteral("Tot"), QStringLiteral("lTotalHT"), QStringLiteral("lTotalAPayer")})
        QCOMPARE(big.named(name)->font.points, small.named(name)->font.points);
    QCOMPARE(big.named(QStringLiteral("Tot"))->font.points, 10.0);

    const Document zero = contractFrontDocument(ContractFront(), co);
    // A zero departure mileage prints as a line of 37 dashes, which must still take the size of
    // the hour next to it.
    QCOMPARE(zero.value(QStringLiteral("lKmDep")), QString(37, QLatin1Char('-')));
    QCOMPARE(zero.named(QStringLiteral("lKmDep"))->font.points,
             zero.named(QStringLiteral("lHeureD"))->font.points);
    const Document blank = blankContractDocument(co);
    QCOMPARE(blank.named(QStringLiteral("lDateF"))->font.points,
             blank.named(QStringLiteral("lDateD"))->font.points);
}

void TestPrintedText::conditionsEvenlySpacedWithUnbrokenAmounts()
{
    const Document back = contractBackDocument();
    // Matches a digit, an ordinary space and three digits, or a digit, a space and DA; amounts
    // must use non-breaking spaces so a line never splits inside them.
    static const QRegularExpression brokenAmount(QStringLiteral("\\d \\d{3}\\b|\\d DA\\b"));
    QStringList amounts;
    for (const QString &t : back.texts()) {
        QVERIFY2(!brokenAmount.match(t).hasMatch(), qPrintable(t));
        if (t.contains(QStringLiteral("DA")))
            amounts << t;
    }
    // At least four conditions carry an amount, and one of them must read 30 000.00 DA with
    // non-breaking spaces.
    QVERIFY(amounts.size() >= 4);
    QVERIFY(back.texts().join(QLatin1Char(' ')).contains(QStringLiteral("30\u00A0000.00\u00A0DA")));

    // From one condition's last line to the next, the same gap in both columns.
    QList<const Item *> paragraphs;
    // Conditions are the wrapped text items starting with a dash, in page order.
    for (const Item &it : back.pages.first().items)
        if (it.kind == Item::Kind::Text && it.wrap && it.text.startsWith(QLatin1Char('-')))
            paragraphs << &it;
    QVERIFY(paragraphs.size() > 10);
    QList<double> gaps;
    for (int i = 1; i < paragraphs.size(); ++i) {
        const Item *a = paragraphs.at(i - 1);
        const Item *b = paragraphs.at(i);
        const bool sameColumn = qFuzzyCompare(a->rect.x(), b->rect.x());
        // Within 5 mm of the previous box's bottom counts as the next condition in the column, not
        // the jump to the other column's top.
        const bool adjacent = qAbs(b->rect.top() - a->rect.bottom()) < 5;
        if (sameColumn && adjacent)
            gaps << b->rect.top() - (a->rect.top() + textSize(*a).height());
    }
    QVERIFY(gaps.size() > 8);
    for (double g : gaps)
        QVERIFY2(qAbs(g - gaps.first()) < 0.05,
                 qPrintable(QString::number(g) + QStringLiteral(" vs ") + QString::number(gaps.first())));
}

void TestPrintedText::arabicNameIsDrawnAndFoundInPdf()
{
    const QString name = QStringLiteral("سعيد بن علي");
    const QString pdftotext = QStandardPaths::findExecutable(QStringLiteral("pdftotext"));
    QVERIFY2(!pdftotext.isEmpty(), "pdftotext (poppler-utils) is needed: run scripts/deps.sh");

    const Document doc = invoiceDocument(wideInvoice(name), wideCompany());
    const Item *item = doc.named(QStringLiteral("lNomClient"));
    QVERIFY(item);
    // The name must also fit its box like every other text.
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
    // At least one glyph for each of the name's nine letters.
    QVERIFY(glyphs >= 9);

    // Drawn: ink inside the name's box.
    const QImage page = pageImage(doc, 0, 150);
    // Pixels per millimetre at 150 dpi, about 5.91, used to map the item's box in millimetres onto
    // the page image.
    const double k = 150 / 25.4;
    const QRect box(qRound(item->rect.x() * k), qRound(item->rect.y() * k), qRound(item->rect.width() * k),
                    qRound(item->rect.height() * k));
    int dark = 0;
    for (int y = box.top(); y <= box.bottom(); ++y)
        for (int x = box.left(); x <= box.right(); ++x)
            dark += qGray(page.pixel(x, y)) < 128;
    // More than 100 pixels darker than mid-grey inside the box count as the name being drawn.
    QVERIFY(dark > 100);

    QTemporaryDir dir;
    const QString pdf = dir.filePath(QStringLiteral("facture.pdf"));
    QString error;
    QVERIFY2(writePdf(doc, pdf, &error), qPrintable(error));
    QProcess p;
    // The last argument, a dash, sends the extracted text to standard output, read back after at
    // most 30 seconds.
    p.start(pdftotext, {QStringLiteral("-enc"), QStringLiteral("UTF-8"), pdf, QStringLiteral("-")});
    QVERIFY(p.waitForFinished(30000));
    QCOMPARE(p.exitCode(), 0);
    const QString text =
        QString::fromUtf8(p.readAllStandardOutput()).normalized(QString::NormalizationForm_KC);
    // Shaped letters come back as presentation forms; their compatibility form is the name, in reading order.
    QVERIFY2(text.contains(name), qPrintable(text));
}

QTEST_MAIN(TestPrintedText)
#include "tst_printedtext.moc"
