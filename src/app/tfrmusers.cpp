/*
 * Lists the users in a read-only table where one row at a time is selected, and applies account
 * changes through UserAccounts. FormShow reloads m_users from the database and rebuilds the grid.
 * A grid row's index is its index in m_users, which selectedUser relies on. Each button hands the
 * form fields to a UserAccounts function. reportOutcome turns the result into a message and, on
 * success, clears the password field and reloads the list. changeSelectedUser keeps the same row
 * selected across that reload.
 */
#include "tfrmusers.h"

#include "core/prompt.h"
#include "store/rentdb.h"
#include "useraccounts.h"

#include <QComboBox>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLineEdit>
#include <QPushButton>
#include <QTableWidget>
#include <QVBoxLayout>

TfrmUsers::TfrmUsers(InstallationSettings *settings, QWidget *parent)
    : FirstShowDialog(parent), m_settings(settings), m_grdUsers(new QTableWidget(0, 3, this)),
      m_edNom(new QLineEdit(this)), m_cmbRole(new QComboBox(this)), m_edPW(new QLineEdit(this))
{
    setObjectName(QStringLiteral("frmUsers"));
    setWindowTitle(QStringLiteral("Utilisateurs"));
    resize(520, 380);

    m_grdUsers->setObjectName(QStringLiteral("grdUsers"));
    m_grdUsers->setHorizontalHeaderLabels(
        {QStringLiteral("Nom"), QStringLiteral("Rôle"), QStringLiteral("Actif")});
    m_grdUsers->setSelectionBehavior(QAbstractItemView::SelectRows);
    m_grdUsers->setSelectionMode(QAbstractItemView::SingleSelection);
    m_grdUsers->setEditTriggers(QAbstractItemView::NoEditTriggers);
    m_grdUsers->horizontalHeader()->setStretchLastSection(true);
    m_grdUsers->verticalHeader()->hide();
    m_edNom->setObjectName(QStringLiteral("edNom"));
    m_edNom->setMaxLength(20);
    m_cmbRole->setObjectName(QStringLiteral("cmbRole"));
    m_cmbRole->addItem(Rights::roleName(Rights::Role::Agent));
    m_cmbRole->addItem(Rights::roleName(Rights::Role::Gerant));
    m_edPW->setObjectName(QStringLiteral("edPW"));
    m_edPW->setEchoMode(QLineEdit::Password);

    auto *fields = new QFormLayout;
    fields->addRow(QStringLiteral("Nom"), m_edNom);
    fields->addRow(QStringLiteral("Rôle"), m_cmbRole);
    fields->addRow(QStringLiteral("Mot de passe"), m_edPW);

    auto *buttons = new QHBoxLayout;
    // Buttons are not auto-default, so pressing Enter in a field of this dialog does not click one
    // of them.
    const auto addButton = [&](const char *name, const QString &caption, void (TfrmUsers::*slot)()) {
        auto *button = new QPushButton(caption, this);
        button->setObjectName(QLatin1String(name));
        button->setAutoDefault(false);
        buttons->addWidget(button);
        connect(button, &QPushButton::clicked, this, slot);
    };
    addButton("btnAjouter", QStringLiteral("Créer"), &TfrmUsers::btnAjouterClick);
    addButton("btnRenommer", QStringLiteral("Renommer"), &TfrmUsers::btnRenommerClick);
    addButton("btnActiver", QStringLiteral("Désactiver / réactiver"), &TfrmUsers::btnActiverClick);
    addButton("btnMotDePasse", QStringLiteral("Nouveau mot de passe"), &TfrmUsers::btnMotDePasseClick);
    auto *btnFermer = new QPushButton(QStringLiteral("Fermer"), this);
    btnFermer->setObjectName(QStringLiteral("btnFermer"));
    btnFermer->setAutoDefault(false);
    connect(btnFermer, &QPushButton::clicked, this, &QDialog::accept);

    auto *layout = new QVBoxLayout(this);
    layout->addWidget(m_grdUsers);
    layout->addLayout(fields);
    layout->addLayout(buttons);
    layout->addWidget(btnFermer, 0, Qt::AlignRight);
}

void TfrmUsers::FormShow()
{
    QString error;
    // On a read error the message is shown, but the grid is still rebuilt from m_users as
    // readUsers left it.
    if (!Records::readUsers(RentDb::database(), &m_users, &error))
        ShowError(error);
    m_grdUsers->setRowCount(int(m_users.size()));
    for (int row = 0; row < m_users.size(); ++row) {
        const Records::UserData &u = m_users.at(row);
        m_grdUsers->setItem(row, 0, new QTableWidgetItem(u.name));
        m_grdUsers->setItem(row, 1, new QTableWidgetItem(Rights::roleName(u.role)));
        m_grdUsers->setItem(row, 2,
                            new QTableWidgetItem(u.active ? QStringLiteral("Oui") : QStringLiteral("Non")));
    }
}

Records::UserData *TfrmUsers::selectedUser()
{
    const int row = m_grdUsers->currentRow();
    // currentRow is -1 when nothing is selected. A row beyond m_users is refused as well.
    if (row < 0 || row >= m_users.size()) {
        prompt().warning(QStringLiteral("Choisissez d'abord un utilisateur dans la liste."));
        return nullptr;
    }
    return &m_users[row];
}

// A database error is reported before a refusal. Only a change with neither one clears the
// password and reloads the list.
bool TfrmUsers::reportOutcome(bool ok, const QString &refusal, const QString &error)
{
    if (!ok) {
        ShowError(error);
        return false;
    }
    if (!refusal.isEmpty()) {
        prompt().warning(refusal);
        return false;
    }
    m_edPW->clear();
    FormShow();
    return true;
}

void TfrmUsers::btnAjouterClick()
{
    QString refusal;
    QString error;
    // Index 1 is the Gérant item, added second in the constructor; any other index means Agent.
    const Rights::Role role = m_cmbRole->currentIndex() == 1 ? Rights::Role::Gerant : Rights::Role::Agent;
    const bool ok = UserAccounts::createUser(RentDb::database(), m_settings, m_edNom->text(), role,
                                             m_edPW->text(), &refusal, &error);
    // The name field is cleared only after a successful creation; the role stays as chosen.
    if (reportOutcome(ok, refusal, error))
        m_edNom->clear();
}

bool TfrmUsers::changeSelectedUser(const UserChange &change)
{
    // The row is read before the change and selected again afterwards, so the same line stays
    // selected once FormShow has refilled the grid.
    const int row = m_grdUsers->currentRow();
    Records::UserData *user = selectedUser();
    if (!user)
        return false;
    QString refusal;
    QString error;
    // user points into m_users. The UserAccounts functions update it only after a successful save,
    // and FormShow then replaces m_users anyway.
    const bool ok = change(user, &refusal, &error);
    const bool reported = reportOutcome(ok, refusal, error);
    m_grdUsers->selectRow(row);
    return reported;
}

void TfrmUsers::btnRenommerClick()
{
    changeSelectedUser([&](Records::UserData *user, QString *refusal, QString *error) {
        return UserAccounts::renameUser(RentDb::database(), user, m_edNom->text(), refusal, error);
    });
}

void TfrmUsers::btnActiverClick()
{
    changeSelectedUser([&](Records::UserData *user, QString *refusal, QString *error) {
        // The new state is the opposite of the user's current active flag.
        return UserAccounts::setUserActive(RentDb::database(), user, !user->active, refusal, error);
    });
}

void TfrmUsers::btnMotDePasseClick()
{
    QString name;
    const bool changed = changeSelectedUser([&](Records::UserData *user, QString *refusal, QString *error) {
        // The name is copied while user still points at the record, for the message shown after
        // the reload.
        name = user->name;
        return UserAccounts::setUserPassword(RentDb::database(), user, m_edPW->text(), refusal, error);
    });
    if (changed)
        prompt().information(QStringLiteral("Le mot de passe de %1 est changé.").arg(name));
}
