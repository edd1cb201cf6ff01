#pragma once

#include "globalsearch.h"
#include "widgets/widgetfirstshow.h"

class QLabel;
class QLineEdit;
class QTreeWidget;
class QTreeWidgetItem;

// "Rechercher": one box that finds clients, drivers, cars and rentals as the clerk types,
// grouped by kind; Enter (or a double-click) opens the chosen record in its own screen.
class TfrmRecherche : public FirstShowDialog
{
    Q_OBJECT
public:
    explicit TfrmRecherche(QWidget *parent = nullptr);

    // Rows kept per kind.
    static constexpr int RowsPerKind = 8;

    const QVector<GlobalSearch::Group> &groups() const { return m_groups; }
    const GlobalSearch::Index &index() const { return m_index; }

public slots:
    void FormShow() override;
    void search();
    // Opens the record of the current row (the first of its group on a group's title).
    void openCurrent();

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void loadIndex();

    QLineEdit *m_edRecherche;
    QTreeWidget *m_grdResultats;
    QLabel *m_lInfo;
    GlobalSearch::Index m_index;
    QVector<GlobalSearch::Group> m_groups;
};
