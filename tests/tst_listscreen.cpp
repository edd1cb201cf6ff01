#include "widgetlookup.h"
#include "widgets/widgetcontrols.h"
#include "widgets/widgetlistscreen.h"

#include <QHBoxLayout>
#include <QLineEdit>
#include <QPushButton>
#include <QSignalSpy>
#include <QVBoxLayout>
#include <QtTest>

namespace
{

// The smallest list screen: counts its loads and the times it drops its rows.
class TinyList : public ListScreen
{
public:
    // Both overrides only count; the tests read the counters after driving the dialog.
    void FormShow() override { ++shows; }
    void releaseList() override { ++releases; }

    int shows = 0;
    int releases = 0;
};

// An entry panel closed by the shared row, with one field to press Enter in.
class TinyEntry : public QDialog
{
public:
    explicit TinyEntry(bool enterValidates)
    {
        field = new QLineEdit(this);
        // enterValidates goes straight to newValidateRow, and the row's layout is placed under the
        // field.
        row = newValidateRow(this, enterValidates);
        auto *layout = new QVBoxLayout(this);
        layout->addWidget(field);
        layout->addLayout(row.layout);
    }

    QLineEdit *field;
    ValidateRow row;
};

} // namespace

class TestListScreen : public QObject
{
    Q_OBJECT

private slots:
    void loadsOnceAndDropsTheRowsOnEveryClose_data()
    {
        // way picks the close path in the switch: 0 accept, 1 reject, 2 close, 3 the Escape key.
        QTest::addColumn<int>("way");
        QTest::newRow("accepted") << 0;
        QTest::newRow("rejected") << 1;
        QTest::newRow("window closed") << 2;
        QTest::newRow("Escape") << 3;
    }
    void loadsOnceAndDropsTheRowsOnEveryClose()
    {
        QFETCH(int, way);
        TinyList list;
        QCOMPARE(list.shows, 0);
        // Showing again after a hide must not load again, so shows stays at 1.
        list.show();
        list.hide();
        list.show();
        QCOMPARE(list.shows, 1);
        QCOMPARE(list.releases, 0);
        switch (way) {
        case 0:
            list.accept();
            break;
        case 1:
            list.reject();
            break;
        case 2:
            list.close();
            break;
        default:
            QTest::keyClick(&list, Qt::Key_Escape);
            break;
        }
        // Whichever path closes it, the list ends hidden, has released its rows exactly once and
        // has not loaded again.
        QVERIFY(!list.isVisible());
        QCOMPARE(list.releases, 1);
        QCOMPARE(list.shows, 1);
    }

    void validateRowNamesAndOrder()
    {
        TinyEntry entry(false);
        QCOMPARE(entry.row.ok, child<QPushButton>(&entry, "btnOk"));
        QCOMPARE(entry.row.cancel, child<QPushButton>(&entry, "btnCancel"));
        QCOMPARE(entry.row.ok->text(), QStringLiteral("Valider"));
        QCOMPARE(entry.row.cancel->text(), QStringLiteral("Annuler"));
        // Pushed to the right, Valider first.
        QCOMPARE(entry.row.layout->count(), 3);
        QVERIFY(entry.row.layout->itemAt(0)->spacerItem());
        QCOMPARE(entry.row.layout->itemAt(1)->widget(), entry.row.ok);
        QCOMPARE(entry.row.layout->itemAt(2)->widget(), entry.row.cancel);
    }

    void enterInAFieldValidatesOnlyWhenAsked_data()
    {
        QTest::addColumn<bool>("enterValidates");
        QTest::newRow("Enter moves on") << false;
        QTest::newRow("Enter validates") << true;
    }
    void enterInAFieldValidatesOnlyWhenAsked()
    {
        QFETCH(bool, enterValidates);
        TinyEntry entry(enterValidates);
        entry.show();
        // The field needs a window the system has exposed before focus and key events reach it.
        QVERIFY(QTest::qWaitForWindowExposed(&entry));
        entry.field->setFocus();
        QSignalSpy ok(entry.row.ok, &QPushButton::clicked);
        QSignalSpy cancel(entry.row.cancel, &QPushButton::clicked);
        QTest::keyClick(entry.field, Qt::Key_Return);
        // With enterValidates false, Return in the field clicks nothing; with true it clicks
        // Valider once. Annuler is never clicked.
        QCOMPARE(ok.count(), enterValidates ? 1 : 0);
        QCOMPARE(cancel.count(), 0);
    }
};

QTEST_MAIN(TestListScreen)
#include "tst_listscreen.moc"
