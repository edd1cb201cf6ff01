#include "store/engine.h"
#include "store/keysetlist.h"

#include "testdirs.h"

#include <QScopeGuard>
#include <QSqlQuery>
#include <QtTest>

// A list read a page at a time by key lists the same rows in the same order as one ordered
// read of the whole table, whichever way it is scrolled or jumped into.
class TestKeysetList : public QObject
{
    Q_OBJECT
private:
    std::unique_ptr<TestDatabase> m_db;

    // Every row in the files' order (empty values first ascending), read at once.
    QStringList orderedKeys(const QString &sort, bool descending, const QString &where = QString()) const
    {
        const QString direction = Engine::direction(m_db->db(), descending);
        QSqlQuery q(m_db->db());
        q.exec(QStringLiteral("SELECT NUMCTR FROM FCTR A%1 ORDER BY %2NUMCTR%3")
                   .arg(where.isEmpty() ? QString() : QStringLiteral(" WHERE ") + where,
                        sort.isEmpty() ? QString() : sort + direction + QStringLiteral(", "), direction));
        QStringList keys;
        while (q.next())
            keys << q.value(0).toString();
        return keys;
    }

    KeysetList::Source source(const QString &sort, bool descending) const
    {
        KeysetList::Source s;
        s.columns = QStringLiteral("A.NUMCTR, B.NOM");
        s.from = QStringLiteral("FCTR A LEFT JOIN FCLD B ON B.CODE = A.CLIENT");
        s.baseFrom = QStringLiteral("FCTR A");
        s.keyColumn = QStringLiteral("A.NUMCTR");
        s.sortColumn = sort.isEmpty() ? QString() : QStringLiteral("A.") + sort;
        s.descending = descending;
        return s;
    }

private slots:
    void init()
    {
        m_db = std::make_unique<TestDatabase>();
        m_db->exec(QStringLiteral("INSERT INTO FCLD (CODE, NOM) VALUES ('0001', 'BENALI')"));
        // 23 records: dates and deposits shared by several (ties), some without a date or a
        // time (NULL), numbers not in date order.
        for (int i = 1; i <= 23; ++i) {
            const QVariant date =
                i % 5 == 0 ? QVariant() : QVariant(QStringLiteral("2026-03-%1").arg(10 + i % 4));
            const QVariant time =
                i % 7 == 0 ? QVariant()
                           : QVariant(QStringLiteral("%1:00:00").arg(8 + i % 3, 2, 10, QLatin1Char('0')));
            m_db->exec(QStringLiteral("INSERT INTO FCTR (NUMCTR, CLIENT, ETAT, DATECTR, HRED_CTR, CAUTION) "
                                      "VALUES (?, '0001', ?, ?, ?, ?)"),
                       {QStringLiteral("%1").arg((i * 17) % 100, 4, 10, QLatin1Char('0')), i % 2 ? "C" : "R",
                        date, time, qint64(i % 3) * 10000});
        }
    }
    void cleanup() { m_db.reset(); }

    void sameRowsAsOneOrderedRead_data()
    {
        QTest::addColumn<QString>("sort");
        QTest::addColumn<bool>("descending");
        QTest::newRow("number") << QString() << false;
        QTest::newRow("number, descending") << QString() << true;
        QTest::newRow("date with empty ones") << "DATECTR" << false;
        QTest::newRow("date with empty ones, descending") << "DATECTR" << true;
        QTest::newRow("time") << "HRED_CTR" << false;
        QTest::newRow("deposit, descending") << "CAUTION" << true;
    }

    void sameRowsAsOneOrderedRead()
    {
        QFETCH(QString, sort);
        QFETCH(bool, descending);
        const QStringList expected = orderedKeys(sort, descending);
        QCOMPARE(expected.size(), 23);
        const auto listed = [&](const QVector<int> &rows) {
            KeysetList list(4);
            list.setSource(source(sort, descending));
            QString error;
            if (!list.open(m_db->db(), &error))
                return QStringList{error};
            QStringList keys(list.count());
            for (int r : rows) {
                const KeysetList::Row *row = list.row(r);
                if (!row)
                    return QStringList{list.lastError()};
                keys[r] = row->at(0).toString();
                if (row->at(1).toString() != QLatin1String("BENALI"))
                    return QStringList{QStringLiteral("no name")};
            }
            return keys;
        };
        QVector<int> down, up, fromMiddle;
        for (int r = 0; r < 23; ++r) {
            down << r;
            up.prepend(r);
        }
        // A far jump into the middle, then outwards both ways; the last page first.
        fromMiddle << 13 << 12 << 11 << 14 << 22 << 21;
        for (int r = 0; r < 23; ++r)
            if (!fromMiddle.contains(r))
                fromMiddle << r;
        QCOMPARE(listed(down), expected);
        QCOMPARE(listed(up), expected);
        QCOMPARE(listed(fromMiddle), expected);

        // Each record found at its own row, its page read around it.
        for (int i = 0; i < expected.size(); ++i) {
            KeysetList list(4);
            list.setSource(source(sort, descending));
            QString error;
            QVERIFY(list.open(m_db->db(), &error));
            QCOMPARE(list.rowOfKey(expected.at(i)), i);
            for (int r = (i / 4) * 4; r < qMin(23, (i / 4) * 4 + 4); ++r)
                QCOMPARE(list.keyAt(r), expected.at(r));
            QCOMPARE(list.keyAt(qMax(0, i - 5)), expected.at(qMax(0, i - 5)));
        }

        // One open list searched for every record in turn, in no order: what the first
        // search learnt of the list serves the others.
        KeysetList list(4);
        list.setSource(source(sort, descending));
        QString error;
        QVERIFY(list.open(m_db->db(), &error));
        for (int k = 0; k < expected.size(); ++k) {
            const int i = (k * 7) % expected.size();
            QCOMPARE(list.rowOfKey(expected.at(i)), i);
        }
    }

    // On the server every list of the whole table is sized from the planner's estimate here
    // (the table has never been analysed: the estimate is off); the rows read from the first
    // one, a search and a far jump do not wait for the exact count or wait for it, and the
    // list ends at its last row once it arrives. On the files the count is exact at once.
    void anEstimatedCountEndsAtTheLastRow_data()
    {
        QTest::addColumn<bool>("analysedThenGrown");
        QTest::newRow("estimate of a table never analysed") << false;
        QTest::newRow("more rows than the estimate") << true;
    }

    void anEstimatedCountEndsAtTheLastRow()
    {
        QFETCH(bool, analysedThenGrown);
        if (analysedThenGrown && Engine::isServer(m_db->db())) {
            m_db->exec(QStringLiteral("ANALYZE fctr"));
            for (int i = 0; i < 30; ++i)
                m_db->exec(QStringLiteral(
                               "INSERT INTO FCTR (NUMCTR, CLIENT, ETAT, DATECTR) VALUES (?, '0001', 'C', ?)"),
                           {QStringLiteral("%1").arg(200 + i, 4, 10, QLatin1Char('0')),
                            QStringLiteral("2026-04-01")});
        }
        const int countFrom = KeysetList::setBackgroundCountFrom(0);
        const auto restore = qScopeGuard([countFrom] { KeysetList::setBackgroundCountFrom(countFrom); });
        const QStringList expected = orderedKeys(QStringLiteral("DATECTR"), true);
        const auto open = [&](KeysetList *list, int *arrivals) {
            list->setSource(source(QStringLiteral("DATECTR"), true));
            list->setCountArrived([arrivals] { ++*arrivals; });
            QString error;
            const bool ok = list->open(m_db->db(), &error);
            if (!ok)
                qWarning("%s", qPrintable(error + list->lastError()));
            return ok;
        };
        int arrivals = 0;
        {
            KeysetList list(4);
            QVERIFY(open(&list, &arrivals));
            for (int r = 0; r < qMin(list.count(), 6); ++r)
                QCOMPARE(list.keyAt(r), expected.at(r));
            QTRY_VERIFY(list.countIsExact());
            QTRY_COMPARE(arrivals, Engine::isServer(m_db->db()) ? 1 : 0);
            QCOMPARE(list.count(), expected.size());
            QStringList keys;
            for (int r = 0; r < list.count(); ++r)
                keys << list.keyAt(r);
            QCOMPARE(keys, expected);
            QVERIFY(list.row(list.count()) == nullptr);
        }
        {
            // Searched at once: the search takes the exact count first.
            KeysetList list(4);
            QVERIFY(open(&list, &arrivals));
            QCOMPARE(list.rowOfKey(expected.last()), expected.size() - 1);
            QVERIFY(list.countIsExact());
            QCOMPARE(list.count(), expected.size());
        }
        {
            // A far jump at once (the scroll bar dragged to the end).
            KeysetList list(4);
            QVERIFY(open(&list, &arrivals));
            const int last = qMin(list.count(), expected.size()) - 1;
            QCOMPARE(list.keyAt(last), expected.at(last));
            QVERIFY(list.countIsExact());
            QCOMPARE(list.keyAt(expected.size() - 1), expected.last());
        }
    }

    void aFilteredListAndAbsentKeys()
    {
        KeysetList::Source s = source(QStringLiteral("DATECTR"), true);
        s.where = QStringLiteral("A.ETAT = :ETAT");
        s.bindings.insert(QStringLiteral(":ETAT"), QStringLiteral("R"));
        KeysetList list(4);
        list.setSource(s);
        QString error;
        QVERIFY2(list.open(m_db->db(), &error), qPrintable(error));
        const QStringList expected =
            orderedKeys(QStringLiteral("DATECTR"), true, QStringLiteral("ETAT = 'R'"));
        QCOMPARE(list.count(), expected.size());
        QStringList keys;
        for (int r = list.count() - 1; r >= 0; --r)
            keys.prepend(list.keyAt(r));
        QCOMPARE(keys, expected);
        const QString contract = orderedKeys(QString(), false, QStringLiteral("ETAT = 'C'")).first();
        QCOMPARE(list.rowOfKey(contract), -1);
        QCOMPARE(list.rowOfKey(QStringLiteral("9999")), -1);
        QVERIFY(list.row(list.count()) == nullptr);

        s.from = QStringLiteral("NOWHERE A");
        s.baseFrom = s.from;
        list.setSource(s);
        QVERIFY(!list.open(m_db->db(), &error));
        QVERIFY2(error.contains(QStringLiteral("NOWHERE"), Qt::CaseInsensitive), qPrintable(error));
        QCOMPARE(list.count(), 0);
    }
};

QTEST_GUILESS_MAIN(TestKeysetList)
#include "tst_keysetlist.moc"
