/*
 * Checks the wilaya reference list and the client screens against a fresh test database for each
 * test. A wilaya that some client's WIL column points at cannot be deleted, either from the
 * TfrmRef screen or through Records::DeleteRefEntry, while the same code in another FREF list can
 * still be deleted. The other tests store accented names in a scrambled order and read them back
 * from three places: the reference grid, the client screen's cmbVille drop-down and the client
 * list grid. Each place must give the same order, with accents and case ignored. Rows are written
 * with plain SQL through TestDatabase, and the screens are then opened and read by object name.
 */
#include "masters/tfrmclient.h"
#include "masters/tfrmlistclient.h"
#include "masters/tfrmref.h"
#include "promptrecorder.h"
#include "records/wilayarecords.h"
#include "testdirs.h"
#include "widgets/widgetlistgrid.h"

#include <QComboBox>
#include <QLineEdit>
#include <QToolButton>
#include <QtTest>

#include <memory>

// Wilayas and names as a French clerk expects them: a wilaya that clients live in stays,
// and accented names sort and are found with their plain letters.
class TestWilayas : public QObject
{
    Q_OBJECT
private:
    // Rebuilt by init() and dropped by cleanup(), so each test starts from an empty database and
    // no rows carry over from one test to the next.
    std::unique_ptr<TestDatabase> m_db;

    void addWilaya(const QString &code, const QString &label)
    {
        // A wilaya is an FREF row whose ID_REF is 'WILAYA'; the code and the label are bound as
        // parameters.
        m_db->exec(QStringLiteral("INSERT INTO FREF (ID_REF, CODE, LIBELLE) VALUES ('WILAYA', ?, ?)"),
                   {code, label});
    }
    int wilayaCount() const
    {
        return m_db->scalar(QStringLiteral("SELECT COUNT(*) FROM FREF WHERE ID_REF='WILAYA'")).toInt();
    }
    std::unique_ptr<TfrmRef> openWilayas()
    {
        auto screen = std::make_unique<TfrmRef>();
        // Table, list id and caption are all set before show(), so the screen is configured by the
        // time it is displayed and its grid is read.
        screen->ListTable = QStringLiteral("FREF");
        screen->ListId = QStringLiteral("WILAYA");
        screen->ListCaption = QStringLiteral("Saisie des Wilayates");
        screen->show();
        return screen;
    }
    static QStringList column(MasterGrid *grid, const QString &field)
    {
        // fetchAll() comes first so that rowCount() counts every row, not only those the model has
        // fetched so far.
        grid->listModel()->fetchAll();
        QStringList out;
        for (int r = 0; r < grid->model()->rowCount(); ++r)
            out << grid->listModel()->value(r, field).toString();
        return out;
    }
    // Wilayas given in an order that neither codes nor raw characters would keep.
    void addAccentedWilayas()
    {
        addWilaya(QStringLiteral("19"), QStringLiteral("SÉTIF"));
        addWilaya(QStringLiteral("08"), QStringLiteral("BÉCHAR"));
        addWilaya(QStringLiteral("44"), QStringLiteral("AÏN DEFLA"));
        addWilaya(QStringLiteral("20"), QStringLiteral("SAIDA"));
        addWilaya(QStringLiteral("06"), QStringLiteral("BEJAIA"));
        addWilaya(QStringLiteral("46"), QStringLiteral("AIN TEMOUCHENT"));
        addWilaya(QStringLiteral("01"), QStringLiteral("ADRAR"));
    }
    // Names compare on their plain letters first, so AÏN DEFLA (D) comes before AIN TEMOUCHENT (T)
    // and BÉCHAR before BEJAIA (C before J); sorted by code, the list would start ADRAR, BEJAIA,
    // BÉCHAR instead.
    const QStringList FrenchOrder{"ADRAR",  "AÏN DEFLA", "AIN TEMOUCHENT", "BÉCHAR",
                                  "BEJAIA", "SAIDA",     "SÉTIF"};

private slots:
    void init() { m_db = std::make_unique<TestDatabase>(); }
    void cleanup() { m_db.reset(); }

    void wilayaOfAClientIsNotDeleted()
    {
        addWilaya(QStringLiteral("16"), QStringLiteral("ALGER"));
        addWilaya(QStringLiteral("31"), QStringLiteral("ORAN"));
        // Client 0001 lives in wilaya 16, and that is what blocks the deletion of ALGER below.
        m_db->exec(QStringLiteral("INSERT INTO FCLD (CODE, NOM, WIL) VALUES ('0001', 'BENALI', '16')"));
        PromptRecorder prompts;
        auto s = openWilayas();
        auto *grid = s->findChild<MasterGrid *>(QStringLiteral("grdMoney"));
        auto *btnDelete = s->findChild<QToolButton *>(QStringLiteral("btnDelete"));
        // The grid opens on ALGER, the first row by name, so the delete button acts on the wilaya
        // that is in use.
        QCOMPARE(grid->currentText(QStringLiteral("LIBELLE")), QStringLiteral("ALGER"));
        btnDelete->click();
        // Only the error is recorded: the usage check refuses before any confirmation question is
        // asked.
        QCOMPARE(prompts.entries(), QStringList{"error: Cette wilaya est utilisée par des clients !"});
        QCOMPARE(wilayaCount(), 2);
        QCOMPARE(m_db->scalar(QStringLiteral("SELECT WIL FROM FCLD")).toString(), QStringLiteral("16"));

        // The logic refuses it as well, whoever calls it.
        QString error;
        QVERIFY(!Records::DeleteRefEntry(m_db->db(), QStringLiteral("FREF"), QStringLiteral("WILAYA"),
                                         QStringLiteral("16"), &error));
        QCOMPARE(error, QStringLiteral("Cette wilaya est utilisée par des clients !"));
        QCOMPARE(wilayaCount(), 2);

        // A wilaya nobody lives in goes after the usual question.
        prompts.clear();
        // Row 1 is ORAN, which no client uses; once Yes is answered it is deleted, and only code
        // 16 remains.
        grid->goToRow(1);
        prompts.answer(Prompt::Answer::Yes);
        btnDelete->click();
        QCOMPARE(prompts.entries(),
                 QStringList{"confirmDelete: Etes-vous sûr de vouloir supprimer cet enregistrement ?"});
        QCOMPARE(m_db->scalar(QStringLiteral("SELECT GROUP_CONCAT(CODE) FROM FREF")).toString(),
                 QStringLiteral("16"));
    }

    // The guard follows the client's wilaya, not a code of another list.
    void sameCodeInAnotherListIsFree()
    {
        m_db->exec(QStringLiteral("INSERT INTO FREF (ID_REF, CODE, LIBELLE) VALUES ('AUTRE', '16', 'X')"));
        m_db->exec(QStringLiteral("INSERT INTO FCLD (CODE, NOM, WIL) VALUES ('0001', 'BENALI', '16')"));
        // Starts as true, so the assertion below passes only if the check really writes false.
        bool used = true;
        QString error;
        // Client 0001 has WIL '16', but the list asked about is 'AUTRE', so the entry counts as
        // unused and the only FREF row can be deleted.
        QVERIFY(Records::RefEntryIsUsed(m_db->db(), QStringLiteral("FREF"), QStringLiteral("AUTRE"),
                                        QStringLiteral("16"), &used, &error));
        QVERIFY(!used);
        QVERIFY(Records::DeleteRefEntry(m_db->db(), QStringLiteral("FREF"), QStringLiteral("AUTRE"),
                                        QStringLiteral("16"), &error));
        QCOMPARE(m_db->scalar(QStringLiteral("SELECT COUNT(*) FROM FREF")).toInt(), 0);
    }

    void wilayaListInFrenchOrder()
    {
        addAccentedWilayas();
        auto s = openWilayas();
        QCOMPARE(column(s->findChild<MasterGrid *>(QStringLiteral("grdMoney")), QStringLiteral("LIBELLE")),
                 FrenchOrder);
    }

    void clientWilayaDropDownInFrenchOrder()
    {
        addAccentedWilayas();
        TfrmClient screen;
        screen.show();
        auto *cmbVille = screen.findChild<QComboBox *>(QStringLiteral("cmbVille"));
        QStringList items;
        for (int i = 0; i < cmbVille->count(); ++i)
            items << cmbVille->itemText(i);
        QCOMPARE(items, FrenchOrder);
    }

    // The client list sorts names in French order, and its search box goes to the first
    // row of that order that starts with the text, accents and case ignored.
    void clientListOrderAndSearch()
    {
        // Stored in a scrambled order: ébrahim is in lower case, and BÉNALI and ÉCHIKH carry
        // accents.
        const QStringList names{"ZERROUK", "ÉCHIKH", "EDDINE", "BÉNALI", "BENAISSA", "BELKACEM", "ébrahim"};
        int code = 0;
        // Client codes run from 0001 to 0007, padded with zeros to four digits.
        for (const QString &n : names)
            m_db->exec(QStringLiteral("INSERT INTO FCLD (CODE, NOM) VALUES (?, ?)"),
                       {QStringLiteral("%1").arg(++code, 4, 10, QLatin1Char('0')), n});
        TfrmListClient list;
        list.show();
        auto *grid = list.findChild<MasterGrid *>(QStringLiteral("grdClient"));
        QCOMPARE(column(grid, QStringLiteral("NOM")),
                 (QStringList{"BELKACEM", "BENAISSA", "BÉNALI", "ébrahim", "ÉCHIKH", "EDDINE", "ZERROUK"}));
        auto *rNom = list.findChild<QLineEdit *>(QStringLiteral("rNom"));
        // Each search lands on the first row in list order whose name starts with the text once
        // accents and case are ignored: BÉNA finds BENAISSA before BÉNALI, and E finds ébrahim
        // before ÉCHIKH.
        const QList<QPair<QString, QString>> searches{
            {"BEN", "BENAISSA"}, {"BÉNA", "BENAISSA"}, {"BENAL", "BÉNALI"}, {"E", "ébrahim"},
            {"EC", "ÉCHIKH"},    {"ÉD", "EDDINE"},     {"Z", "ZERROUK"}};
        for (const auto &s : searches) {
            rNom->setText(s.first);
            QCOMPARE(grid->currentText(QStringLiteral("NOM")), s.second);
        }
    }
};

QTEST_MAIN(TestWilayas)
#include "tst_masters_wilayas.moc"
