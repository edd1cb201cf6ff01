/*
 * Checks how the main window and its dialogs look once shown: no label text cut off, toolbar
 * buttons with whole captions under their icons, disabled buttons drawn greyed, and the default
 * button of yes/no questions. The window tests build TfrmMain on a TestProgramDir context and wait
 * until it is exposed before measuring. deleteQuestionDefaultsToNo answers each modal box from a
 * zero-delay timer that runs inside the box's own event loop.
 */
#include "app/tfrmmain.h"
#include "app/tfrmsplash.h"
#include "app/tfrmsplashex.h"
#include "testdirs.h"
#include "widgets/widgetmessageboxprompt.h"

#include <QAbstractButton>
#include <QApplication>
#include <QLabel>
#include <QMessageBox>
#include <QPushButton>
#include <QTimer>
#include <QToolBar>
#include <QToolButton>
#include <QtTest>

namespace
{

// Every label's text fits inside the label as laid out (no letter cut at an edge).
void checkNoLabelCut(QWidget *window)
{
    // Shown and exposed first, so the layouts have given every label its final size.
    window->show();
    QVERIFY(QTest::qWaitForWindowExposed(window));
    const QList<QLabel *> labels = window->findChildren<QLabel *>();
    // A window with no labels would pass the loop without checking anything, so it fails here.
    QVERIFY(!labels.isEmpty());
    for (QLabel *label : labels) {
        if (label->text().isEmpty())
            continue;
        // Measured in a large box without a wrap flag, the text keeps its own line breaks: the
        // width is its widest line and the height covers all lines. Both are compared with
        // contentsRect, the area inside the label's frame and margins.
        const QRect needed = label->fontMetrics().boundingRect(QRect(0, 0, 10000, 10000),
                                                               Qt::AlignLeft | Qt::AlignTop, label->text());
        QVERIFY2(needed.width() <= label->contentsRect().width() &&
                     needed.height() <= label->contentsRect().height(),
                 qPrintable(QStringLiteral("%1: needs %2x%3, has %4x%5")
                                .arg(label->text())
                                .arg(needed.width())
                                .arg(needed.height())
                                .arg(label->contentsRect().width())
                                .arg(label->contentsRect().height())));
    }
}

} // namespace

class TestMainLook : public QObject
{
    Q_OBJECT
private slots:
    void splashTitleFits()
    {
        TfrmSplash splash;
        // The fixed splash size is checked first, so the labels are measured at that size.
        QCOMPARE(splash.size(), QSize(362, 111));
        checkNoLabelCut(&splash);
        QVERIFY(splash.findChild<QLabel *>(QStringLiteral("lblVersion1")));
    }

    void aboutBoxFits()
    {
        TfrmSplashEx about;
        checkNoLabelCut(&about);
    }

    // Each button shows a caption under its icon, whole; the bar is as high as its buttons need.
    void toolBarCaptions()
    {
        TestProgramDir dir;
        TfrmMain main(dir.context());
        main.show();
        QVERIFY(QTest::qWaitForWindowExposed(&main));
        auto *bar = main.findChild<QToolBar *>(QStringLiteral("pnlButton"));
        QVERIFY(bar->height() >= 43);
        const QStringList buttons = {"btnSelectDossier", "btnClient", "btnFact",    "btnEmb_CL",
                                     "btnV_Comptoir",    "btnPlan",   "btnArticle", "btnFermer"};
        for (const QString &name : buttons) {
            auto *button = main.findChild<QToolButton *>(name);
            QVERIFY2(button, qPrintable(name));
            QCOMPARE(button->toolButtonStyle(), Qt::ToolButtonTextUnderIcon);
            QVERIFY2(!button->text().isEmpty(), qPrintable(name));
            // Each button is at least its size hint in both directions, and its bottom edge lies
            // inside the bar, so the bar cuts off no caption.
            QVERIFY2(button->height() >= button->sizeHint().height() &&
                         button->width() >= button->sizeHint().width(),
                     qPrintable(name));
            QVERIFY(button->geometry().bottom() < bar->height());
        }
        QCOMPARE(main.findChild<QToolButton *>("btnClient")->text(), QStringLiteral("Clients"));
    }

    // A disabled button is drawn greyed: a faded grey icon, and a look unlike the enabled one.
    void disabledButtonLooksDisabled()
    {
        TestProgramDir dir;
        TfrmMain main(dir.context());
        main.show();
        QVERIFY(QTest::qWaitForWindowExposed(&main));
        for (const char *name : {"btnClient", "btnEmb_CL", "btnFermer"}) {
            auto *button = main.findChild<QToolButton *>(QLatin1String(name));
            const QSize size = button->iconSize();
            const QImage normal =
                button->icon().pixmap(size, QIcon::Normal).toImage().convertToFormat(QImage::Format_ARGB32);
            const QImage disabled =
                button->icon().pixmap(size, QIcon::Disabled).toImage().convertToFormat(QImage::Format_ARGB32);
            QVERIFY(!normal.isNull());
            // Sums alpha over every pixel of both renders and checks the disabled render pixel by
            // pixel.
            qint64 normalAlpha = 0, disabledAlpha = 0;
            bool grey = true;
            for (int y = 0; y < disabled.height(); ++y)
                for (int x = 0; x < disabled.width(); ++x) {
                    const QRgb d = disabled.pixel(x, y);
                    normalAlpha += qAlpha(normal.pixel(x, y));
                    disabledAlpha += qAlpha(d);
                    // A pixel is grey only if its red, green and blue are equal, and every pixel
                    // of the disabled render must be grey.
                    grey = grey && qRed(d) == qGreen(d) && qGreen(d) == qBlue(d);
                }
            QVERIFY2(grey, name);
            // Faded means the disabled render's total alpha is under half the normal total; for
            // example, a normal total of 10000 needs a disabled total below 5000.
            QVERIFY2(disabledAlpha * 2 < normalAlpha, name);

            // The button is rendered enabled and then disabled, and the two renders must differ.
            button->setEnabled(true);
            const QImage enabledLook = button->grab().toImage();
            button->setEnabled(false);
            QVERIFY2(button->grab().toImage() != enabledLook, name);
        }
    }

    // Enter on a question deletes nothing when it is a delete question; other questions keep Yes.
    void deleteQuestionDefaultsToNo()
    {
        MessageBoxPrompt boxes;
        QString defaultText;
        // The timer is set before the box opens; its zero-delay call runs once the box's modal
        // loop starts, records the text of the default button and presses Return.
        const auto pressEnterOnTheBox = [&] {
            QTimer::singleShot(0, [&] {
                auto *box = qobject_cast<QMessageBox *>(QApplication::activeModalWidget());
                QVERIFY(box);
                defaultText = box->defaultButton() ? box->defaultButton()->text() : QString();
                QTest::keyClick(box, Qt::Key_Return);
            });
        };
        pressEnterOnTheBox();
        // Enter on a delete question must answer no, so confirmDelete returns false with Non as
        // default; confirm returns true with Oui as default. The & marks the shortcut letter.
        QVERIFY(
            !boxes.confirmDelete(QStringLiteral("Etes-vous sûr de vouloir supprimer cet enregistrement ?")));
        QCOMPARE(defaultText, QStringLiteral("&Non"));
        pressEnterOnTheBox();
        QVERIFY(boxes.confirm(QStringLiteral("Voulez-vous imprimer le verso ?")));
        QCOMPARE(defaultText, QStringLiteral("&Oui"));
    }
};

QTEST_MAIN(TestMainLook)
#include "tst_mainlook.moc"
