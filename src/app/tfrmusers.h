#pragma once

#include <functional>

#include "records/userrecords.h"
#include "widgets/widgetfirstshow.h"

#include <QVector>

class InstallationSettings;
class QComboBox;
class QLineEdit;
class QTableWidget;

// "Utilisateurs": the Gérant creates, renames, disables and re-enables users and sets their
// passwords. Users are never deleted: the trail of operations names them.
class TfrmUsers : public FirstShowDialog
{
    Q_OBJECT
public:
    explicit TfrmUsers(InstallationSettings *settings, QWidget *parent = nullptr);

public slots:
    void FormShow() override;
    void btnAjouterClick();
    void btnRenommerClick();
    void btnActiverClick();
    void btnMotDePasseClick();

private:
    Records::UserData *selectedUser();
    // Shows the refusal or the error; true when the change was made.
    bool reportOutcome(bool ok, const QString &refusal, const QString &error);
    // Applies a change to the selected user and reports it, the selection kept; true when done.
    using UserChange = std::function<bool(Records::UserData *, QString *refusal, QString *error)>;
    bool changeSelectedUser(const UserChange &change);

    InstallationSettings *m_settings;
    QTableWidget *m_grdUsers;
    QLineEdit *m_edNom;
    QComboBox *m_cmbRole;
    QLineEdit *m_edPW;
    QVector<Records::UserData> m_users;
};
