/*
 * These tests check that TfrmMain::changeWelcomePicture puts a chosen bitmap into the picture
 * directory and stores its bare file name in the installation settings. The data-driven case
 * reaches a file already in that directory through "..", directory links and file links. It
 * expects the file to stay byte-identical, the prompt recorder to stay empty and no extra file to
 * appear. The second case checks that an outside file of the same name overwrites the one in
 * place. Small helpers write and read whole files, so every check compares raw bytes.
 */
#include "app/installationsettings.h"
#include "app/tfrmmain.h"
#include "promptrecorder.h"
#include "testdirs.h"

#include <QDir>
#include <QFile>
#include <QImage>
#include <QTemporaryDir>
#include <QtTest>

namespace
{

QByteArray readAll(const QString &path)
{
    QFile f(path);
    // A file that cannot be opened yields an empty array, so a bad path fails the byte comparison
    // instead of aborting the test.
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

QByteArray bmpOf(const QColor &colour)
{
    // Each colour gives different bytes, so the replacement test can tell the older picture from
    // the newer one.
    QImage image(16, 8, QImage::Format_RGB32);
    image.fill(colour);
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "BMP");
    return bytes;
}

void writeAll(const QString &path, const QByteArray &bytes)
{
    QFile f(path);
    // A failing check here returns only from this helper, but QtTest still records the failure
    // against the running test.
    QVERIFY(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
    QCOMPARE(f.write(bytes), bytes.size());
}

} // namespace

class TestWelcomePicture : public QObject
{
    Q_OBJECT
private slots:
    // A picture already in the picture directory, chosen through another path: it stays whole.
    void pictureAlreadyInPlace_data()
    {
        QTest::addColumn<QString>("route");
        QTest::newRow("directly") << "direct";
        QTest::newRow("through ..") << "dotdot";
        QTest::newRow("through a link to the directory") << "dirlink";
        QTest::newRow("through a link and ..") << "linkdotdot";
        QTest::newRow("through a link to the file") << "filelink";
    }
    void pictureAlreadyInPlace()
    {
        QFETCH(QString, route);
        TestProgramDir dir;
        const AppContext &ctx = dir.context();
        QVERIFY(QDir().mkpath(ctx.pictureDir() + QStringLiteral("inner")));
        const QString inPlace = ctx.pictureDir() + QStringLiteral("agence.bmp");
        const QByteArray bytes = bmpOf(Qt::darkGreen);
        writeAll(inPlace, bytes);
        QTemporaryDir elsewhere;
        // pictureDir() ends with a separator, as the concatenations show; cleanPath removes it so
        // the links below point at the directory itself.
        const QString bmp = QDir::cleanPath(ctx.pictureDir());
        QString chosen = inPlace;
        if (route == QLatin1String("dotdot")) {
            chosen = ctx.pictureDir() + QStringLiteral("inner/../agence.bmp");
        } else if (route == QLatin1String("dirlink")) {
            QVERIFY(QFile::link(bmp, elsewhere.filePath(QStringLiteral("alias"))));
            chosen = elsewhere.filePath(QStringLiteral("alias/agence.bmp"));
        } else if (route == QLatin1String("linkdotdot")) {
            QVERIFY(QFile::link(bmp + QStringLiteral("/inner"), elsewhere.filePath(QStringLiteral("inner"))));
            // Read as plain text, this path would lead to a file that does not exist in the
            // temporary directory; only following the link lands on the picture directory.
            chosen = elsewhere.filePath(QStringLiteral("inner")) + QStringLiteral("/../agence.bmp");
        } else if (route == QLatin1String("filelink")) {
            QVERIFY(QFile::link(inPlace, elsewhere.filePath(QStringLiteral("agence.bmp"))));
            chosen = elsewhere.filePath(QStringLiteral("agence.bmp"));
        }
        // This proves each route really reaches the in-place file before the form is asked to
        // change it.
        QCOMPARE(readAll(chosen), bytes);

        PromptRecorder prompts;
        TfrmMain main(ctx);
        QVERIFY(main.changeWelcomePicture(chosen));
        QVERIFY(prompts.entries().isEmpty());
        QCOMPARE(readAll(inPlace), bytes);
        QCOMPARE(InstallationSettings(ctx.settingsFile()).welcomePicture(), QStringLiteral("agence.bmp"));
        // QDir::Files leaves out the "inner" subdirectory, so only an added copy or a leftover
        // temporary file could break this.
        QCOMPARE(QDir(ctx.pictureDir()).entryList(QDir::Files), QStringList{QStringLiteral("agence.bmp")});
    }

    // Another file of the same name replaces the one in place, and no temporary file is left.
    void anotherFileOfTheSameNameReplacesIt()
    {
        TestProgramDir dir;
        const AppContext &ctx = dir.context();
        QVERIFY(QDir().mkpath(ctx.pictureDir()));
        writeAll(ctx.pictureDir() + QStringLiteral("agence.bmp"), bmpOf(Qt::darkGreen));
        QTemporaryDir elsewhere;
        const QByteArray newer = bmpOf(Qt::yellow);
        writeAll(elsewhere.filePath(QStringLiteral("agence.bmp")), newer);

        PromptRecorder prompts;
        TfrmMain main(ctx);
        QVERIFY(main.changeWelcomePicture(elsewhere.filePath(QStringLiteral("agence.bmp"))));
        QVERIFY(prompts.entries().isEmpty());
        QCOMPARE(readAll(ctx.pictureDir() + QStringLiteral("agence.bmp")), newer);
        QCOMPARE(QDir(ctx.pictureDir()).entryList(QDir::Files), QStringList{QStringLiteral("agence.bmp")});
    }
};

QTEST_MAIN(TestWelcomePicture)
#include "tst_welcomepicture.moc"
