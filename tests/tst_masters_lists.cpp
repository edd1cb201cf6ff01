#include "masters/tfrmlistclient.h"
#include "masters/tfrmlistdepense.h"
#include "widgets/widgetlistgrid.h"
#include "testdirs.h"

#include <QHeaderView>
#include <QLineEdit>
#include <QtTest>

// What the clerk meets on opening a list: where the focus is, where Tab goes, where a
// found row lands, whether a long label shows whole.
class TestMasterLists : public QObject
{
    Q_OBJECT
private slots:
    void init() { m_db = std::make_unique<TestDatabase>(); }
    void cleanup() { m_db.reset(); }

    void searchBoxHasFocusAndFollowsGrid()
    {
        m_db->exec(QStringLiteral("INSERT INTO FCLD (CODE, NOM) VALUES ('0001', 'ALPHA')"));
        TfrmListClient list;
        list.show();
        QVERIFY(QTest::qWaitForWindowExposed(&list));
        auto *search = list.findChild<QLineEdit *>(QStringLiteral("rNom"));
        QVERIFY(search);
        QTRY_COMPARE(QApplication::focusWidget(), static_cast<QWidget *>(search));
        list.grid()->setFocus();
        QTest::keyClick(list.grid(), Qt::Key_Tab);
        QTRY_COMPARE(QApplication::focusWidget(), static_cast<QWidget *>(search));
    }

    void foundRowScrolledToMiddle()
    {
        for (int i = 1; i <= 300; ++i)
            m_db->exec(QStringLiteral("INSERT INTO FCLD (CODE, NOM) VALUES (?, ?)"),
                       {QStringLiteral("%1").arg(i, 4, 10, QLatin1Char('0')),
                        QStringLiteral("CLIENT %1").arg(i, 3, 10, QLatin1Char('0'))});
        TfrmListClient list;
        list.show();
        QVERIFY(QTest::qWaitForWindowExposed(&list));
        QTest::keyClicks(list.findChild<QLineEdit *>(QStringLiteral("rNom")), QStringLiteral("CLIENT 150"));
        MasterGrid *grid = list.grid();
        QCOMPARE(grid->currentText(QStringLiteral("NOM")), QStringLiteral("CLIENT 150"));
        const QRect rowRect = grid->visualRect(grid->currentIndex());
        const int viewportMiddle = grid->viewport()->height() / 2;
        QVERIFY2(qAbs(rowRect.center().y() - viewportMiddle) <= rowRect.height(),
                 qPrintable(QStringLiteral("row at %1, middle %2").arg(rowRect.center().y()).arg(viewportMiddle)));
    }

    void expenseLabelShowsWhole()
    {
        const QString label(40, QLatin1Char('W'));
        m_db->exec(QStringLiteral("INSERT INTO FDEP (CODE, DATEDEP, LIBELLE, MONTANT) VALUES ('000001', '2026-01-05', ?, 10000)"),
                   {label});
        TfrmListDepense list;
        list.show();
        QVERIFY(QTest::qWaitForWindowExposed(&list));
        MasterGrid *grid = list.grid();
        int labelColumn = -1;
        for (int c = 0; c < grid->model()->columnCount(); ++c)
            if (grid->model()->headerData(c, Qt::Horizontal).toString() == QStringLiteral("Libellé"))
                labelColumn = c;
        QVERIFY(labelColumn >= 0);
        const QString typical(40, QLatin1Char('E'));
        QVERIFY(grid->columnWidth(labelColumn) > grid->fontMetrics().horizontalAdvance(typical));
        QVERIFY(grid->horizontalHeader()->length() <= grid->viewport()->width());
    }

private:
    std::unique_ptr<TestDatabase> m_db;
};

QTEST_MAIN(TestMasterLists)
#include "tst_masters_lists.moc"
