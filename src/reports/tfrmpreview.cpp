/*
 * Shows a built report page by page as rendered images and sends it to a printer or a PDF file.
 * load stores the document and resets the page box, zoom and buttons. Each navigation handler sets
 * the page box with its signal blocked, renders through showPage, then refreshes the buttons and
 * status. The zoom sets m_dpi, which showPage uses for every render. Printing and saving go
 * through the replaceable dialog functions when they are set, and through the standard Qt dialogs
 * otherwise.
 */
#include "tfrmpreview.h"

#include "core/prompt.h"
#include "renderer.h"
#include "widgets/widgetmodal.h"

#include <QApplication>
#include <QComboBox>
#include <QDir>
#include <QFileDialog>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPrintDialog>
#include <QPrinter>
#include <QRegularExpression>
#include <QScrollArea>
#include <QScrollBar>
#include <QShortcut>
#include <QSpinBox>
#include <QStandardPaths>
#include <QStatusBar>
#include <QStyle>
#include <QToolButton>
#include <QVBoxLayout>

namespace
{

// A function-local static, empty until a test sets it; while it is empty, PrintClick uses the Qt
// print dialog.
TfrmPreview::PrintDialogRunner &printRunner()
{
    static TfrmPreview::PrintDialogRunner runner;
    return runner;
}

// Empty until set; while it is empty, btnPdfClick asks through QFileDialog.
TfrmPreview::SaveNameAsker &saveAsker()
{
    static TfrmPreview::SaveNameAsker asker;
    return asker;
}

// Zoom value that marks "Largeur de page"; every other entry carries a percentage.
const int FitWidth = 0;

// A page box that takes any typed number and brings it back inside its bounds, instead of
// refusing what lies outside them.
class PageSpinBox : public QSpinBox
{
public:
    using QSpinBox::QSpinBox;

protected:
    QValidator::State validate(QString &input, int &) const override
    {
        // Digits only. An empty box is Intermediate so the user can clear it before typing.
        static const QRegularExpression digits(QStringLiteral("^\\d*$"));
        if (!digits.match(input).hasMatch())
            return QValidator::Invalid;
        return input.isEmpty() ? QValidator::Intermediate : QValidator::Acceptable;
    }
    int valueFromText(const QString &text) const override
    {
        // Out-of-range numbers are clamped, not refused: with pages 1 to 3, typing 9 gives 3. A
        // number too long for qlonglong keeps the current value.
        bool ok = false;
        const qlonglong v = text.toLongLong(&ok);
        if (!ok)
            return value();
        return int(qBound<qlonglong>(qlonglong(minimum()), v, qlonglong(maximum())));
    }
};

QToolButton *toolButton(QWidget *parent, const char *name, const QString &text, const QString &hint,
                        QStyle::StandardPixmap icon = QStyle::SP_CustomBase)
{
    auto *b = new QToolButton(parent);
    b->setObjectName(QLatin1String(name));
    b->setText(text);
    b->setToolTip(hint);
    b->setStatusTip(hint);
    // SP_CustomBase stands for "no icon": such buttons show their text alone.
    if (icon != QStyle::SP_CustomBase) {
        b->setIcon(parent->style()->standardIcon(icon));
        b->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
    }
    b->setAutoRaise(true);
    return b;
}

} // namespace

void TfrmPreview::setPrintDialogRunner(PrintDialogRunner runner)
{
    printRunner() = std::move(runner);
}

void TfrmPreview::setSaveNameAsker(SaveNameAsker asker)
{
    saveAsker() = std::move(asker);
}

TfrmPreview::TfrmPreview(QWidget *parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("TfrmPreview"));
    setWindowTitle(QStringLiteral("Aperçu avant impression"));
    setWindowFlags(windowFlags() | Qt::WindowMaximizeButtonHint | Qt::WindowMinimizeButtonHint);

    m_toolBar = new QWidget(this);
    m_toolBar->setObjectName(QStringLiteral("ToolBar"));
    m_sbFirstPage =
        toolButton(m_toolBar, "sbFirstPage", QStringLiteral("|<"), QStringLiteral("premiére page"));
    m_sbPreviousPage =
        toolButton(m_toolBar, "sbPreviousPage", QStringLiteral("<"), QStringLiteral("page précédente"));
    m_sbNextPage = toolButton(m_toolBar, "sbNextPage", QStringLiteral(">"), QStringLiteral("page suivante"));
    m_sbLastPage = toolButton(m_toolBar, "sbLastPage", QStringLiteral(">|"), QStringLiteral("derniére page"));

    m_sePage = new PageSpinBox(m_toolBar);
    m_sePage->setObjectName(QStringLiteral("sePage"));
    m_sePage->setToolTip(QStringLiteral("aller à cette page"));
    // One page until load sets the real count.
    m_sePage->setRange(1, 1);
    m_sePage->setKeyboardTracking(true);
    auto *lPage = new QLabel(QStringLiteral("&Page"), m_toolBar);
    lPage->setBuddy(m_sePage);

    m_cmbZoom = new QComboBox(m_toolBar);
    m_cmbZoom->setObjectName(QStringLiteral("cmbZoom"));
    m_cmbZoom->setToolTip(QStringLiteral("Adapter l'affichage"));
    const QList<QPair<QString, int>> zooms = {{QStringLiteral("200 %"), 200},
                                              {QStringLiteral("150 %"), 150},
                                              {QStringLiteral("100 %"), 100},
                                              {QStringLiteral(" 75 %"), 75},
                                              {QStringLiteral(" 50 %"), 50},
                                              {QStringLiteral(" 25 %"), 25},
                                              {QStringLiteral("Largeur de page"), FitWidth}};
    for (const auto &z : zooms)
        m_cmbZoom->addItem(z.first, z.second);
    // Index 2 is 100 %.
    m_cmbZoom->setCurrentIndex(2);
    auto *lZoom = new QLabel(QStringLiteral("&Zoom"), m_toolBar);
    lZoom->setBuddy(m_cmbZoom);

    m_SpinEditCopies = new QSpinBox(m_toolBar);
    m_SpinEditCopies->setObjectName(QStringLiteral("SpinEditCopies"));
    m_SpinEditCopies->setToolTip(QStringLiteral("nombre de copies à imprimer"));
    m_SpinEditCopies->setRange(1, 99);
    m_SpinEditCopies->setValue(1);
    auto *lCopies = new QLabel(QStringLiteral("&Copies"), m_toolBar);
    lCopies->setBuddy(m_SpinEditCopies);

    m_Print = toolButton(m_toolBar, "Print", QStringLiteral("Imprimer"),
                         QStringLiteral("lancer l'impression"), QStyle::SP_DialogOkButton);
    m_btnPdf = toolButton(m_toolBar, "btnPdf", QStringLiteral("Enregistrer en PDF"),
                          QStringLiteral("enregistrer le document dans un fichier PDF"),
                          QStyle::SP_DialogSaveButton);
    m_btnClose = toolButton(m_toolBar, "btnClose", QStringLiteral("Fermer"),
                            QStringLiteral("Quitter cette fenêtre"), QStyle::SP_DialogCloseButton);

    auto *bar = new QHBoxLayout(m_toolBar);
    bar->setContentsMargins(4, 2, 4, 2);
    for (QWidget *w : std::initializer_list<QWidget *>{
             m_sbFirstPage, m_sbPreviousPage, m_sbNextPage, m_sbLastPage, lPage, m_sePage, lZoom, m_cmbZoom,
             lCopies, m_SpinEditCopies, m_Print, m_btnPdf, m_btnClose})
        bar->addWidget(w);
    bar->addStretch();

    m_pageView = new QLabel;
    m_pageView->setObjectName(QStringLiteral("PageView"));
    m_pageView->setAlignment(Qt::AlignCenter);
    m_scroll = new QScrollArea(this);
    m_scroll->setObjectName(QStringLiteral("ScrollBox"));
    m_scroll->setWidget(m_pageView);
    m_scroll->setWidgetResizable(true);
    m_scroll->setBackgroundRole(QPalette::Dark);

    auto *status = new QStatusBar(this);
    status->setSizeGripEnabled(false);
    m_status1 = new QLabel(status);
    m_status1->setObjectName(QStringLiteral("StatusPanel1"));
    m_status1->setMinimumWidth(120);
    m_status2 = new QLabel(status);
    m_status2->setObjectName(QStringLiteral("StatusPanel2"));
    status->addWidget(m_status1);
    status->addWidget(m_status2, 1);

    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->addWidget(m_toolBar);
    layout->addWidget(m_scroll, 1);
    layout->addWidget(status);

    connect(m_sbFirstPage, &QToolButton::clicked, this, &TfrmPreview::sbFirstPageClick);
    connect(m_sbPreviousPage, &QToolButton::clicked, this, &TfrmPreview::sbPreviousPageClick);
    connect(m_sbNextPage, &QToolButton::clicked, this, &TfrmPreview::sbNextPageClick);
    connect(m_sbLastPage, &QToolButton::clicked, this, &TfrmPreview::sbLastPageClick);
    connect(m_sePage, &QSpinBox::valueChanged, this, &TfrmPreview::sePageChange);
    connect(m_cmbZoom, &QComboBox::currentIndexChanged, this, &TfrmPreview::cmbZoomChange);
    connect(m_Print, &QToolButton::clicked, this, &TfrmPreview::PrintClick);
    connect(m_btnPdf, &QToolButton::clicked, this, &TfrmPreview::btnPdfClick);
    connect(m_btnClose, &QToolButton::clicked, this, &QDialog::reject);
    auto *f10 = new QShortcut(QKeySequence(Qt::Key_F10), this);
    f10->setContext(Qt::WindowShortcut);
    // The button is disabled along with its tool bar while a document builds, so F10 does nothing
    // then.
    connect(f10, &QShortcut::activated, this, [this] {
        if (m_Print->isEnabled())
            PrintClick();
    });

    setWindowState(windowState() | Qt::WindowMaximized);
    resize(1000, 750);
}

void TfrmPreview::setBuilding(bool building)
{
    // Disabling the tool bar disables every control on it, Print included.
    m_toolBar->setEnabled(!building);
    m_status2->setText(building ? QStringLiteral("Impression en cours ...") : QString());
}

void TfrmPreview::load(const std::function<Reports::Document()> &build)
{
    // Each document starts back at 100 %; the zoom is applied again at the end, once the document
    // is stored.
    m_cmbZoom->setCurrentIndex(2);
    m_sePage->setMinimum(1);
    setBuilding(true);
    QApplication::setOverrideCursor(Qt::WaitCursor);
    // Lets the disabled tool bar, the status text and the wait cursor appear before the build
    // runs.
    QApplication::processEvents();
    m_doc = build();
    const int n = m_doc.pageCount();
    // An empty document keeps the previous title.
    if (n > 0)
        setWindowTitle(m_doc.title + QStringLiteral(" - ") + QString::number(n) +
                       (n == 1 ? QStringLiteral(" page") : QStringLiteral(" pages")));
    {
        // Blocked so that setting the value renders nothing before m_shown and the zoom are set.
        // The maximum is at least 1 so the range stays valid with no pages.
        const QSignalBlocker block(m_sePage);
        m_sePage->setMaximum(qMax(1, n));
        m_sePage->setValue(1);
    }
    m_shown = 1;
    setBuilding(false);
    updateNavigation();
    // Sets m_dpi and renders page 1.
    cmbZoomChange();
    QApplication::restoreOverrideCursor();
}

QString TfrmPreview::statusText(int panel) const
{
    return panel == 1 ? m_status1->text() : m_status2->text();
}

void TfrmPreview::updateNavigation()
{
    const int count = m_doc.pageCount();
    const int page = m_sePage->value();
    // Navigation is enabled only with more than one page: with 5 pages and page 1 shown, first and
    // previous are off while next and last are on.
    const bool many = count > 1;
    m_sbPreviousPage->setEnabled(many && page > 1);
    m_sbFirstPage->setEnabled(many && page > 1);
    m_sbNextPage->setEnabled(many && page < count);
    m_sbLastPage->setEnabled(many && page < count);
    m_sePage->setEnabled(many);
    // The copies box follows the Print button's state.
    m_SpinEditCopies->setEnabled(m_Print->isEnabled());
    m_status1->setText(QStringLiteral("Page : %1/%2").arg(page).arg(count));
}

void TfrmPreview::showPage(int page)
{
    // Pages outside 1..count are ignored, so an empty document shows nothing. pageImage takes a
    // zero-based index.
    if (page < 1 || page > m_doc.pageCount())
        return;
    m_shown = page;
    m_pageView->setPixmap(QPixmap::fromImage(Reports::pageImage(m_doc, page - 1, m_dpi)));
}

void TfrmPreview::sbFirstPageClick()
{
    QApplication::processEvents();
    // With the signal blocked, sePageChange does not render a second time; this handler renders
    // and refreshes the buttons itself.
    const QSignalBlocker block(m_sePage);
    m_sePage->setValue(1);
    showPage(1);
    updateNavigation();
}

void TfrmPreview::sbPreviousPageClick()
{
    QApplication::processEvents();
    // Already on page 1, so there is nothing to do.
    if (m_sePage->value() < 2)
        return;
    const QSignalBlocker block(m_sePage);
    m_sePage->setValue(m_sePage->value() - 1);
    showPage(m_sePage->value());
    updateNavigation();
}

void TfrmPreview::sbNextPageClick()
{
    QApplication::processEvents();
    // Already on the last page.
    if (m_sePage->value() >= m_doc.pageCount())
        return;
    const QSignalBlocker block(m_sePage);
    m_sePage->setValue(m_sePage->value() + 1);
    showPage(m_sePage->value());
    updateNavigation();
}

void TfrmPreview::sbLastPageClick()
{
    QApplication::processEvents();
    const QSignalBlocker block(m_sePage);
    m_sePage->setValue(m_doc.pageCount());
    showPage(m_sePage->value());
    updateNavigation();
}

void TfrmPreview::sePageChange(int value)
{
    // A typed number outside the bounds was brought back inside them: show it so.
    auto *edit = m_sePage->findChild<QLineEdit *>();
    // Rewritten only when it differs, so typing a number within range is not disturbed.
    if (edit && edit->text() != QString::number(value))
        edit->setText(QString::number(value));
    showPage(value);
}

void TfrmPreview::cmbZoomChange()
{
    const int zoom = m_cmbZoom->currentData().toInt();
    if (zoom == FitWidth) {
        // Viewport width in pixels divided by page width in inches: a 794-pixel viewport and a 210
        // mm (8.27 in) A4 page give 96 dpi. The floor of 10 keeps a very narrow window rendering.
        const int width = m_scroll->viewport()->width() - 2 * m_scroll->widget()->contentsMargins().left();
        m_dpi = qMax(10.0, width / (m_doc.size().width() / 25.4));
    } else {
        // A percentage of 96 dpi: 150 % gives 144.
        m_dpi = 96.0 * zoom / 100.0;
    }
    showPage(m_shown);
}

void TfrmPreview::resizeEvent(QResizeEvent *event)
{
    QDialog::resizeEvent(event);
    // Only the page-width zoom depends on the window's size.
    if (m_cmbZoom->currentData().toInt() == FitWidth)
        cmbZoomChange();
}

void TfrmPreview::PrintClick()
{
    QApplication::processEvents();
    const int count = m_doc.pageCount();
    if (count < 1)
        return;
    // Full page, so the document's coordinates start at the paper's edge rather than inside the
    // printer margins.
    QPrinter printer(QPrinter::HighResolution);
    printer.setPageSize(QPageSize(m_doc.paper == Reports::Paper::A5 ? QPageSize::A5 : QPageSize::A4));
    printer.setPageOrientation(QPageLayout::Portrait);
    printer.setFullPage(true);
    printer.setDocName(m_doc.title);
    // Prefills the dialog with the whole document and with the copies from the tool bar.
    printer.setFromTo(1, count);
    printer.setCopyCount(m_SpinEditCopies->value());
    bool accepted = false;
    if (printRunner()) {
        accepted = printRunner()(&printer, this);
    } else {
        QPrintDialog dialog(&printer, this);
        dialog.setOption(QAbstractPrintDialog::PrintPageRange, true);
        dialog.setMinMax(1, count);
        accepted = dialog.exec() == QDialog::Accepted;
    }
    if (!accepted)
        return;
    int from = printer.fromPage();
    int to = printer.toPage();
    // All pages, or a range the dialog left at 0, prints the whole document, from 1 to count.
    if (printer.printRange() == QPrinter::AllPages || from == 0) {
        from = 1;
        to = count;
    }
    // Read after the dialog, which may have changed the count.
    const int copies = printer.copyCount();
    // Copies are painted here so that every printer gives the same count.
    printer.setCopyCount(1);
    QApplication::setOverrideCursor(Qt::WaitCursor);
    // The order of pages and copies comes from printSequence, and the printer itself prints a
    // single copy.
    const bool ok = Reports::paintPages(&printer, m_doc, Reports::printSequence(count, from, to, copies));
    QApplication::restoreOverrideCursor();
    if (!ok)
        ShowError(QStringLiteral("L'impression n'a pas pu être lancée."));
}

void TfrmPreview::btnPdfClick()
{
    const QString dir = QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation);
    // Proposed in the Documents folder, or in the home folder when the system gives none, under
    // the base name or else the document title.
    const QString suggested =
        QDir(dir.isEmpty() ? QDir::homePath() : dir)
            .filePath((m_pdfBaseName.isEmpty() ? m_doc.title : m_pdfBaseName) + QStringLiteral(".pdf"));
    QString path;
    if (saveAsker())
        path = saveAsker()(this, suggested);
    else
        path = QFileDialog::getSaveFileName(this, QStringLiteral("Enregistrer en PDF"), suggested,
                                            QStringLiteral("Documents PDF (*.pdf)"));
    // An empty path means the user cancelled.
    if (path.isEmpty())
        return;
    // The test ignores case, so "devis.PDF" is kept as it is.
    if (!path.endsWith(QLatin1String(".pdf"), Qt::CaseInsensitive))
        path += QStringLiteral(".pdf");
    QString error;
    QApplication::setOverrideCursor(Qt::WaitCursor);
    const bool ok = Reports::writePdf(m_doc, path, &error);
    QApplication::restoreOverrideCursor();
    // On failure writePdf's own message is shown; on success the user sees where the file went,
    // with the platform's separators.
    if (!ok)
        ShowError(error);
    else
        prompt().information(QStringLiteral("Document enregistré dans : ") + QDir::toNativeSeparators(path));
}

QString reportFileBaseName(const QString &title, const QString &number)
{
    QString name = title;
    // The trimmed number is added only when it is not blank.
    if (!number.trimmed().isEmpty())
        name += QLatin1Char(' ') + number.trimmed();
    // Backslash, slash, colon, star, question mark, quote, angle brackets and bar each become '-',
    // then simplified trims and collapses the spaces: "Facture" and " 12/A " give "Facture 12-A".
    static const QRegularExpression refused(QStringLiteral("[\\\\/:*?\"<>|]"));
    name.replace(refused, QStringLiteral("-"));
    return name.simplified();
}

void previewReport(QWidget *parent, const std::function<bool(Reports::Document *, QString *)> &build,
                   const QString &number)
{
    Reports::Document doc;
    QString error;
    QApplication::setOverrideCursor(Qt::WaitCursor);
    const bool ok = build(&doc, &error);
    QApplication::restoreOverrideCursor();
    // A failed build with an empty message ends silently; nothing is previewed in either case.
    if (!ok) {
        if (!error.isEmpty())
            ShowError(error);
        return;
    }
    TfrmPreview preview(parent);
    preview.setPdfBaseName(reportFileBaseName(doc.title, number));
    // The document is already built; the lambda hands load a copy of it.
    preview.load([&doc] { return doc; });
    // Blocks until the preview is closed; the dialog lives on this stack frame.
    ExecModal(&preview);
}
