#pragma once

#include "document.h"

#include <QDialog>

#include <functional>

class QComboBox;
class QLabel;
class QPrinter;
class QScrollArea;
class QSpinBox;
class QToolButton;

// The preview of every printed document: page navigation, zoom, copies, printing through
// the system print dialog and saving as PDF.
class TfrmPreview : public QDialog
{
    Q_OBJECT

public:
    explicit TfrmPreview(QWidget *parent = nullptr);

    // Builds the document with the tool bar disabled and the wait cursor, then shows page 1.
    void load(const std::function<Reports::Document()> &build);
    // The name proposed by "Enregistrer en PDF", without directory or extension.
    void setPdfBaseName(const QString &name) { m_pdfBaseName = name; }

    const Reports::Document &document() const { return m_doc; }
    int shownPage() const { return m_shown; }
    // Device pixels per inch of the page as shown.
    double shownDpi() const { return m_dpi; }
    QString statusText(int panel) const;

    // Seams for tests: the print dialog (true when the user confirms; it may change the
    // printer's range, copies and output) and the save dialog (an empty name cancels).
    using PrintDialogRunner = std::function<bool(QPrinter *, QWidget *)>;
    using SaveNameAsker = std::function<QString(QWidget *, const QString &suggested)>;
    static void setPrintDialogRunner(PrintDialogRunner runner);
    static void setSaveNameAsker(SaveNameAsker asker);

    void sbFirstPageClick();
    void sbPreviousPageClick();
    void sbNextPageClick();
    void sbLastPageClick();
    void PrintClick();
    void btnPdfClick();

protected:
    void resizeEvent(QResizeEvent *event) override;

private:
    void sePageChange(int value);
    void cmbZoomChange();
    void setBuilding(bool building);
    void updateNavigation();
    void showPage(int page);

    QToolButton *m_sbFirstPage, *m_sbPreviousPage, *m_sbNextPage, *m_sbLastPage, *m_Print, *m_btnPdf,
        *m_btnClose;
    QSpinBox *m_sePage, *m_SpinEditCopies;
    QComboBox *m_cmbZoom;
    QWidget *m_toolBar;
    QScrollArea *m_scroll;
    QLabel *m_pageView;
    QLabel *m_status1, *m_status2;

    Reports::Document m_doc;
    QString m_pdfBaseName;
    int m_shown = 0;
    double m_dpi = 96;
};

// A file name made of the title and the rental number, without characters a file system
// refuses: "Facture de vente 0012".
QString reportFileBaseName(const QString &title, const QString &number);

// Runs a report as every print command does: builds it (an error reaches the user and
// nothing is shown) and shows it in the preview until the user closes it.
void previewReport(QWidget *parent, const std::function<bool(Reports::Document *, QString *)> &build,
                   const QString &number);
