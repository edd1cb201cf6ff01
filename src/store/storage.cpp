/*
 * Chooses the Storage engine for a connection or for the run's source, and gives default bodies
 * for the virtual methods an engine may leave alone: no summing of rental seconds, no snapshot or
 * replacement, and no parameters beside the tables. of() stores its choice on the connection's
 * driver, so later calls on that connection skip the driver-name test. storedColumns lists a
 * table's columns in the order the table files store them.
 */
#include "storage.h"

#include "datasource.h"
#include "localfilesengine.h"
#include "serverengine.h"

#include <QSqlDriver>

namespace
{

// Where a connection keeps its engine: on its driver, which lives as long as it does.
const char EngineProperty[] = "kalvis_storageEngine";

} // namespace

const Storage &Storage::of(const QSqlDatabase &db)
{
    QSqlDriver *driver = db.driver();
    // With no driver there is nothing to keep the choice on, so the local files engine is returned
    // on every such call.
    if (!driver)
        return LocalFilesEngine::instance();
    const QVariant kept = driver->property(EngineProperty);
    // The engine's address is kept in the property as a plain integer and turned back into a
    // pointer here.
    if (kept.isValid())
        return *reinterpret_cast<const Storage *>(kept.value<quintptr>());
    const Storage *engine = &LocalFilesEngine::instance();
    // Only the QPSQL driver selects the server engine; any other driver name falls to the local
    // files engine.
    if (db.driverName() == QLatin1String("QPSQL"))
        engine = &ServerEngine::instance();
    driver->setProperty(EngineProperty, QVariant::fromValue(reinterpret_cast<quintptr>(engine)));
    return *engine;
}

const Storage &Storage::ofSource()
{
    if (DataSource::current().useServer)
        return ServerEngine::instance();
    return LocalFilesEngine::instance();
}

// Setting *summed to false hands the clipping of each contract to the caller; true is returned
// because nothing failed.
bool Storage::sumRentalSeconds(const QSqlDatabase &, int, qint64, qint64,
                               const QVector<std::pair<qint64, qint64>> &, RentalSeconds *, bool *summed,
                               QString *) const
{
    *summed = false;
    return true;
}

std::unique_ptr<TableSnapshot> Storage::openSnapshot(QString *error) const
{
    *error = QStringLiteral("les tables sont des fichiers : elles s'archivent telles quelles");
    return nullptr;
}

std::unique_ptr<TableReplacement> Storage::openReplacement(const QVector<const Schema::Table *> &, bool *busy,
                                                           QString *error) const
{
    *busy = false;
    *error = QStringLiteral("les tables sont des fichiers : elles se restaurent telles quelles");
    return nullptr;
}

QVector<StoredColumn> storedColumns(const Schema::Table &table)
{
    QVector<StoredColumn> columns;
    // Described fields come first, then the added columns, always as Alpha text.
    for (const Schema::Field &field : table.fields)
        columns.append({field.name, field.type});
    for (const Schema::AddedColumn &added : table.addedColumns)
        columns.append({added.name, Schema::Alpha});
    return columns;
}

bool TableSnapshot::readParameters(QMap<QString, QString> *values, QString *)
{
    values->clear();
    return true;
}

bool TableReplacement::replaceParameters(const QMap<QString, QString> &, QString *)
{
    return true;
}
