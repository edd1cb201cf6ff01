#include "masters/masterlistmodel.h"
#include "rentals/rentaldeletion.h"
#include "rentals/reservationlist.h"
#include "testdirs.h"

#include <QSqlRecord>
#include <QtTest>

namespace {

const QDate March1(2026, 3, 1);
const QDate March31(2026, 3, 31);

} // namespace

// The reservation list: which rental records a period and a client select, in which order,
// and the delete that takes a record's invoice lines with it.
class TestReservationList : public QObject
{
    Q_OBJECT
private slots:
    void init()
    {
        m_db = std::make_unique<TestDatabase>();
        m_db->exec(QStringLiteral("INSERT INTO FCLD (CODE, NOM) VALUES ('0001', 'ZERROUK'), ('0002', 'AMRANI')"));
        m_db->exec(QStringLiteral("INSERT INTO FCARS (CODE, DESIG, IMMAT) VALUES ('001', 'CLIO', '12345-116-16'), "
                                  "('002', 'POLO', '54321-118-31')"));
        // Starts on both sides of March and on both its bounds; an unknown client and car.
        addRental(QStringLiteral("0001"), QStringLiteral("0001"), QStringLiteral("001"), QDate(2026, 2, 28), QDate(2026, 3, 2));
        addRental(QStringLiteral("0002"), QStringLiteral("0001"), QStringLiteral("001"), March1, QDate(2026, 3, 5), "C");
        addRental(QStringLiteral("0003"), QStringLiteral("0002"), QStringLiteral("002"), QDate(2026, 3, 10), QDate(2026, 3, 20));
        addRental(QStringLiteral("0004"), QStringLiteral("9999"), QStringLiteral("001"), March31, QDate(2026, 4, 2));
        addRental(QStringLiteral("0005"), QStringLiteral("0002"), QStringLiteral("777"), QDate(2026, 3, 15), QDate(2026, 3, 16), "C");
        addRental(QStringLiteral("0006"), QStringLiteral("0001"), QStringLiteral("002"), QDate(2026, 4, 1), QDate(2026, 4, 3));
    }
    void cleanup() { m_db.reset(); }

    void periodAndClient_data()
    {
        QTest::addColumn<QDate>("from");
        QTest::addColumn<QDate>("to");
        QTest::addColumn<QString>("client");
        QTest::addColumn<QStringList>("numbers");
        QTest::newRow("March, bounds included, newest return first")
            << March1 << March31 << QString() << QStringList{"0004", "0003", "0005", "0002"};
        QTest::newRow("one day") << March31 << March31 << QString() << QStringList{"0004"};
        QTest::newRow("client") << March1 << March31 << QStringLiteral("0002") << QStringList{"0003", "0005"};
        QTest::newRow("client without row") << March1 << March31 << QStringLiteral("9999") << QStringList{"0004"};
        QTest::newRow("client outside the period") << QDate(2026, 4, 1) << QDate(2026, 4, 30) << QStringLiteral("0002")
                                                   << QStringList{};
        QTest::newRow("reversed period") << March31 << March1 << QString() << QStringList{};
    }
    void periodAndClient()
    {
        QFETCH(QDate, from);
        QFETCH(QDate, to);
        QFETCH(QString, client);
        QFETCH(QStringList, numbers);
        MasterListModel model;
        ReservationList::prepare(&model, m_db->db(), from, to, client);
        QString error;
        QVERIFY2(model.open(&error), qPrintable(error));
        QCOMPARE(listed(model), numbers);
        QCOMPARE(model.recordCount(), numbers.size());
    }

    void columnsShowJoinedNamesOrNothing()
    {
        MasterListModel model;
        ReservationList::prepare(&model, m_db->db(), March1, March31, QString());
        QString error;
        QVERIFY2(model.open(&error), qPrintable(error));
        QStringList titles;
        for (int c = 0; c < 7; ++c)
            titles << model.headerData(c, Qt::Horizontal).toString();
        QCOMPARE(titles, (QStringList{"Client", "Date Départ", "Heure Dép.", "Date Retour", "Heure Ret.", "Véhicule",
                                      "Immat."}));
        QCOMPARE(shownRow(model, 0), (QStringList{"", "31/03/2026", "08:00", "02/04/2026", "18:30", "CLIO", "12345-116-16"}));
        QCOMPARE(shownRow(model, 1), (QStringList{"AMRANI", "10/03/2026", "08:00", "20/03/2026", "18:30", "POLO",
                                                  "54321-118-31"}));
        QCOMPARE(shownRow(model, 2).mid(5), (QStringList{"", ""}));
        for (int c = 7; c < model.columnCount(); ++c)
            QVERIFY2(!model.column(c), qPrintable(model.record().fieldName(c)));
    }

    void reopeningWithoutClientDropsIt()
    {
        MasterListModel model;
        ReservationList::prepare(&model, m_db->db(), March1, March31, QStringLiteral("0001"));
        QString error;
        QVERIFY2(model.open(&error), qPrintable(error));
        QCOMPARE(listed(model), QStringList{"0002"});
        ReservationList::prepare(&model, m_db->db(), March1, March31, QString());
        QVERIFY2(model.open(&error), qPrintable(error));
        QCOMPARE(listed(model).size(), 4);
    }

    void deleteTakesTheRecordsInvoiceLinesOnly()
    {
        addLines(QStringLiteral("0003"), 3);
        addLines(QStringLiteral("0002"), 2);
        addLines(QStringLiteral("00030"), 1);
        QString error;
        QVERIFY2(DeleteRentalRecord(m_db->db(), QStringLiteral("0003"), &error), qPrintable(error));
        QCOMPARE(count(QStringLiteral("SELECT COUNT(*) FROM FCTR WHERE NUMCTR = '0003'")), 0);
        QCOMPARE(count(QStringLiteral("SELECT COUNT(*) FROM FCTR")), 5);
        QCOMPARE(count(QStringLiteral("SELECT COUNT(*) FROM FFACT WHERE NUMCTR = '0003'")), 0);
        QCOMPARE(count(QStringLiteral("SELECT COUNT(*) FROM FFACT")), 3);
    }

    void failedDeleteKeepsBoth()
    {
        addLines(QStringLiteral("0003"), 3);
        m_db->exec(QStringLiteral("CREATE TRIGGER FCTR.keep BEFORE DELETE ON FCTR BEGIN SELECT RAISE(ABORT, 'kept'); END"));
        QString error;
        QVERIFY(!DeleteRentalRecord(m_db->db(), QStringLiteral("0003"), &error));
        QVERIFY2(error.contains(QStringLiteral("kept")), qPrintable(error));
        QCOMPARE(count(QStringLiteral("SELECT COUNT(*) FROM FCTR WHERE NUMCTR = '0003'")), 1);
        QCOMPARE(count(QStringLiteral("SELECT COUNT(*) FROM FFACT WHERE NUMCTR = '0003'")), 3);
    }

private:
    void addRental(const QString &number, const QString &client, const QString &car, const QDate &start,
                   const QDate &end, const char *state = "R")
    {
        m_db->exec(QStringLiteral("INSERT INTO FCTR (NUMCTR, ANNEE, ETAT, CLIENT, CAR, DATED_CTR, HRED_CTR, DATEF_CTR, "
                                  "HREF_CTR) VALUES (?, '2026', ?, ?, ?, ?, '08:00:00', ?, '18:30:00')"),
                   {number, QString::fromLatin1(state), client, car, start.toString(Qt::ISODate), end.toString(Qt::ISODate)});
    }
    void addLines(const QString &number, int lines)
    {
        for (int i = 0; i < lines; ++i)
            m_db->exec(QStringLiteral("INSERT INTO FFACT (NUMCTR, CODE, DESIG) VALUES (?, ?, 'LIGNE')"),
                       {number, QStringLiteral("%1").arg(i, 2, 10, QLatin1Char('0'))});
    }
    int count(const QString &sql) const { return m_db->scalar(sql).toInt(); }
    static QStringList listed(MasterListModel &model)
    {
        model.fetchAll();
        QStringList numbers;
        for (int r = 0; r < model.rowCount(); ++r)
            numbers << model.value(r, QStringLiteral("NUMCTR")).toString();
        return numbers;
    }
    static QStringList shownRow(const MasterListModel &model, int row)
    {
        QStringList texts;
        for (int c = 0; c < 7; ++c)
            texts << model.data(model.index(row, c)).toString();
        return texts;
    }

    std::unique_ptr<TestDatabase> m_db;
};

QTEST_GUILESS_MAIN(TestReservationList)
#include "tst_reservationlist.moc"
