// Invoice of 200 lines: its page model, its PDF, and the first page drawn for the preview.
// KALVIS_KEEP_PDF=dir also writes every document there, to be looked at.
#include "reports/contractforms.h"
#include "reports/invoicereport.h"
#include "reports/pricedetail.h"
#include "reports/renderer.h"
#include "reports/techsheet.h"
#include "reports/vouchers.h"

#include <QDir>
#include <QGuiApplication>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

using namespace Reports;

namespace
{

// Fills the company header shared by the invoice benchmarks and by every sample that keepSamples
// writes, so all of them are drawn with the same fixed text.
Company sampleCompany()
{
    Company c;
    c.name = QStringLiteral("KALVIS AUTO");
    c.params.Statut = QStringLiteral("SARL");
    c.params.Adr = QStringLiteral("12 RUE DES ROSES ORAN");
    c.params.Tel = QStringLiteral("041 00 00 00");
    c.params.Mob = QStringLiteral("0550 00 00 00");
    c.params.Fax = QStringLiteral("041 11 11 11");
    c.params.RC = QStringLiteral("31/00-0000000B12");
    c.params.MF = QStringLiteral("000031000000000");
    c.params.AI = QStringLiteral("31000000000");
    c.params.RIB = QStringLiteral("00400 0000000000000 00");
    c.params.Capital = QStringLiteral("Capital social : 1 000 000.00 DA");
    c.params.Ville = QStringLiteral("Oran");
    return c;
}

// Builds an invoice with the given number of lines. Quantities cycle from 1 to 9 through i % 9 +
// 1, and each total is that quantity times 3500: i = 10 gives 2 days and 7000. A 200-line invoice
// therefore repeats the same nine line shapes.
InvoiceReport sampleInvoice(int lines)
{
    InvoiceReport inv;
    inv.recordKey = QStringLiteral("0012");
    inv.workYear = 2024;
    inv.invoiceDate = QStringLiteral("15/03/2024");
    inv.paymentText = QStringLiteral("Espèces");
    inv.paymentRef = QStringLiteral("REF 2024/03");
    inv.mp = QStringLiteral("0");
    inv.stampFormula = QStringLiteral("TTC * 0.01");
    inv.tvaRate = Money::fromUnits(19);
    inv.remise = Money::fromUnits(1000);
    inv.clientCode = QStringLiteral("0001");
    inv.clientName = QStringLiteral("BENALI AHMED");
    inv.clientAddress = QStringLiteral("5 RUE KHEMISTI");
    inv.wilaya = QStringLiteral("ORAN");
    for (int i = 0; i < lines; ++i) {
        InvoiceReportLine l;
        // The day count in the wording is the same i % 9 + 1 as the quantity, so the text and the
        // figures of a line agree.
        l.designation = QStringLiteral("LOCATION CLIO 4 - %1 JOURS").arg(i % 9 + 1);
        l.quantity = Money::fromUnits(i % 9 + 1);
        l.unitPrice = Money::fromUnits(3500);
        l.tva = Money::fromUnits(19);
        l.total = Money::fromUnits((i % 9 + 1) * 3500);
        inv.lines << l;
    }
    return inv;
}

void BM_InvoiceModel(benchmark::State &state)
{
    // The invoice and the company are built before the loop, so only invoiceDocument is timed.
    const InvoiceReport inv = sampleInvoice(200);
    const Company company = sampleCompany();
    for (auto _ : state) {
        Document doc = invoiceDocument(inv, company);
        // Keeps the built document from being discarded as unused.
        benchmark::DoNotOptimize(doc);
    }
}
BENCHMARK(BM_InvoiceModel)->Unit(benchmark::kMillisecond);

void BM_InvoicePdf(benchmark::State &state)
{
    // The page model is built once, so each iteration times only the PDF writing. Every iteration
    // rewrites the same file in a temporary directory, which is removed when dir goes out of
    // scope.
    const Document doc = invoiceDocument(sampleInvoice(200), sampleCompany());
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("facture.pdf"));
    QString error;
    for (auto _ : state) {
        if (!writePdf(doc, path, &error))
            state.SkipWithError(qPrintable(error));
    }
    // Reported from the document, so the page count of 200 lines shows beside the time.
    state.counters["pages"] = doc.pageCount();
}
BENCHMARK(BM_InvoicePdf)->Unit(benchmark::kMillisecond);

// What the preview does before showing anything: build the model and draw page 1 at 100 %.
void BM_InvoiceFirstPageShown(benchmark::State &state)
{
    const InvoiceReport inv = sampleInvoice(200);
    const Company company = sampleCompany();
    for (auto _ : state) {
        // The model is rebuilt inside the loop, unlike BM_InvoicePdf, because the preview builds
        // it before drawing. Page index 0 is the first page.
        const Document doc = invoiceDocument(inv, company);
        QImage page = pageImage(doc, 0, 96);
        benchmark::DoNotOptimize(page);
    }
}
BENCHMARK(BM_InvoiceFirstPageShown)->Unit(benchmark::kMillisecond);

// Writes one PDF per sample document into dir, each named after its key. A failed write prints its
// message to stderr and the remaining documents are still written.
void keepSamples(const QString &dir)
{
    const Company c = sampleCompany();
    ReservationVoucher rv;
    rv.number = QStringLiteral("0015/2024");
    rv.date = QStringLiteral("15/03/2024");
    rv.clientName = QStringLiteral("BENALI AHMED");
    rv.clientAddress = QStringLiteral("5 RUE KHEMISTI ORAN");
    rv.make = QStringLiteral("RENAULT");
    rv.designation = QStringLiteral("CLIO 4");
    rv.chassis = QStringLiteral("VF1ABC123");
    rv.plate = QStringLiteral("12345-116-31");
    rv.rate = QStringLiteral("3 500.00");
    rv.advance = QStringLiteral("1 000.00");
    rv.dateStart = QStringLiteral("20/03/2024");
    rv.timeStart = QStringLiteral("08:00 ");
    rv.dateEnd = QStringLiteral("23/03/2024");
    rv.timeEnd = QStringLiteral("17:30 ");
    // Aggregate initialisation, so the values follow the order in which PaymentVoucher declares
    // its members.
    PaymentVoucher pv{QStringLiteral("0012"), QStringLiteral("BENALI AHMED"),
                      QStringLiteral("3 jours  et 02 heures"), Money::fromUnits(35000),
                      QStringLiteral("Oran, le 15/03/2024")};
    QMap<QString, QString> labels;
    // Every label the price detail knows gets the same amount, so each of its fields is drawn
    // filled.
    for (const QString &n : priceDetailLabels())
        labels.insert(n, QStringLiteral("1 000.00"));
    ContractFront front;
    front.number = QStringLiteral("0012/2024");
    front.clientName = QStringLiteral("BENALI AHMED");
    front.duration = QStringLiteral("3 jour(s) et 02 Heure(s)");
    TechSheet sheet;
    sheet.inspection = inspectionLine(QStringLiteral("RETOUR"), QDate(2024, 3, 15));
    // Both the 3-line and the 200-line invoice are kept, to compare a single page with the long
    // multi-page layout.
    const QList<QPair<QString, Document>> docs = {
        {QStringLiteral("reservation"), reservationVoucherDocument(rv, c)},
        {QStringLiteral("paiement"), paymentVoucherDocument(pv, c)},
        {QStringLiteral("facture"), invoiceDocument(sampleInvoice(3), c)},
        {QStringLiteral("facture200"), invoiceDocument(sampleInvoice(200), c)},
        {QStringLiteral("detail"), priceDetailDocument(labels, c)},
        {QStringLiteral("recto"), contractFrontDocument(front, c)},
        {QStringLiteral("vierge"), blankContractDocument(c)},
        {QStringLiteral("verso"), contractBackDocument()},
        {QStringLiteral("fiche"), techSheetDocument(sheet, c)}};
    QString error;
    // error is reused for every write; each failure overwrites it before it is printed.
    for (const auto &d : docs)
        if (!writePdf(d.second, QDir(dir).filePath(d.first + QStringLiteral(".pdf")), &error))
            std::fprintf(stderr, "%s\n", qPrintable(error));
}

} // namespace

int main(int argc, char **argv)
{
    // Created before any document or page image is drawn.
    QGuiApplication app(argc, argv);
    const QString keep = qEnvironmentVariable("KALVIS_KEEP_PDF");
    // The samples are written before the benchmark flags are read, so they are produced even when
    // a filter runs no benchmark.
    if (!keep.isEmpty())
        keepSamples(keep);
    // Removes the benchmark's own flags from argc and argv before the benchmarks run.
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    // Returns 0 even when a benchmark was skipped with an error.
    return 0;
}
