/*
 * Builds a read-only dialog of right-aligned value labels, each registered in m_labels under its
 * object name, and fills them from a PriceStatement. fill writes the contract number and client
 * name, then copies Rentals::statementTexts into every label whose key matches, after moving the
 * tax text from "lTVA" to this window's "lTva". reportTexts reads the labels back out under the
 * report's names, and btnPrintClick hands those texts to a price-detail document for preview.
 * Labels only hold values once fill has run, and a label with no matching text keeps what it had.
 */
#include "tfrmdetctr.h"

#include "contractentry.h"
#include "reports/pricedetail.h"
#include "reports/tfrmpreview.h"

#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

TfrmDetCtr::TfrmDetCtr(QWidget *parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("frmDetCtr"));
    setWindowTitle(QStringLiteral("Détails du paiement"));

    // Creates a label and registers it in m_labels under its object name, so fill and reportTexts
    // can reach it by that name. Bold marks the number, the client and the two headline totals.
    const auto value = [this](const char *name, bool bold = false) {
        auto *l = new QLabel(this);
        l->setObjectName(QLatin1String(name));
        l->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
        l->setMinimumWidth(110);
        if (bold) {
            QFont f = l->font();
            f.setBold(true);
            l->setFont(f);
        }
        m_labels.insert(QLatin1String(name), l);
        return l;
    };
    auto *grid = new QGridLayout;
    int row = 0;
    // Puts the caption in column 0 and the value in column 2. With a second label, the first goes
    // to column 1 and the second to column 2, as for "Km en sus", where the quantity sits beside
    // its total. row is captured by reference, so each call moves on to the next row.
    const auto line = [&](const char *caption, QLabel *label, QLabel *second = nullptr) {
        grid->addWidget(new QLabel(QString::fromUtf8(caption), this), row, 0);
        if (second) {
            grid->addWidget(label, row, 1);
            grid->addWidget(second, row, 2);
        } else {
            grid->addWidget(label, row, 2);
        }
        ++row;
    };
    line("Contrat n° : ", value("lNumCtr", true));
    QLabel *client = value("lClient1", true);
    client->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    // The client name spans all three columns on a row of its own and, unlike the amounts, reads
    // from the left.
    grid->addWidget(client, row++, 0, 1, 3);
    grid->addWidget(new QLabel(QStringLiteral("Détails : "), this), row++, 0);
    line("Durée : ", value("lNbDays"));
    line("Tarif : ", value("lTarif"));
    line("Montant H.T : ", value("lHT"));
    line("Km en sus : ", value("lKmSup"), value("lTotKmSup"));
    line("Dommages : ", value("lDommage"));
    line("Total H.T : ", value("lHtBrut"));
    line("Remise : ", value("lRem"));
    line("H.T Net : ", value("lHTNet"));
    line("T.V.A : ", value("lTva"));
    line("Timbre : ", value("lTmb"));
    line("Total T.T.C : ", value("lTTC", true));
    line("Avance : ", value("lAvance"));
    line("Caution : ", value("lCaution"));
    line("Total à payer : ", value("lAPayer", true));

    m_btnPrint = new QPushButton(QStringLiteral("Imprimer"), this);
    m_btnPrint->setObjectName(QStringLiteral("btnPrint"));
    m_btnClose = new QPushButton(QStringLiteral("Fermer"), this);
    m_btnClose->setObjectName(QStringLiteral("btnClose"));
    m_btnClose->setDefault(true);
    connect(m_btnClose, &QPushButton::clicked, this, &QDialog::accept);
    connect(m_btnPrint, &QPushButton::clicked, this, &TfrmDetCtr::btnPrintClick);
    auto *buttons = new QHBoxLayout;
    buttons->addWidget(m_btnPrint);
    buttons->addStretch();
    buttons->addWidget(m_btnClose);

    auto *layout = new QVBoxLayout(this);
    layout->addLayout(grid);
    layout->addLayout(buttons);
}

void TfrmDetCtr::fill(const QString &contractNumber, const QString &clientName,
                      const PriceStatement &statement)
{
    // Both keys are created in the constructor, so these lookups find a label.
    m_labels.value(QStringLiteral("lNumCtr"))->setText(contractNumber);
    m_labels.value(QStringLiteral("lClient1"))->setText(clientName);
    QMap<QString, QString> texts = Rentals::statementTexts(statement);
    // If the statement has no "lTVA" entry, take yields an empty string and the tax label is
    // cleared. Removing the old key also keeps it out of the loop below.
    texts.insert(QStringLiteral("lTva"), texts.take(QStringLiteral("lTVA")));
    // Keys with no label in this window are skipped.
    for (auto it = texts.cbegin(); it != texts.cend(); ++it)
        if (QLabel *label = m_labels.value(it.key()))
            label->setText(it.value());
}

QMap<QString, QString> TfrmDetCtr::reportTexts() const
{
    // The report names a few labels differently from this window.
    const QMap<QString, QString> renamed{{QStringLiteral("lNumCtr"), QStringLiteral("lNoCtr")},
                                         {QStringLiteral("lClient1"), QStringLiteral("lNom")},
                                         {QStringLiteral("lNbDays"), QStringLiteral("lDuree")},
                                         {QStringLiteral("lTva"), QStringLiteral("lTVA")}};
    QMap<QString, QString> texts;
    for (auto it = m_labels.cbegin(); it != m_labels.cend(); ++it)
        texts.insert(renamed.value(it.key(), it.key()), it.value()->text());
    return texts;
}

void TfrmDetCtr::btnPrintClick()
{
    const QMap<QString, QString> texts = reportTexts();
    // The contract number, read under the report's name lNoCtr, is passed along with the document
    // callback.
    previewReport(
        this,
        [&texts](Reports::Document *doc, QString *) {
            *doc = Reports::priceDetailDocument(texts, Reports::Company::current());
            return true;
        },
        texts.value(QStringLiteral("lNoCtr")));
}
