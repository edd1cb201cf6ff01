#pragma once

#include "core/session.h"

#include <QDialog>

class QLineEdit;

// The login asked at start-up once the installation has users: OK when an active user's name
// and password are typed; the third refusal closes it with Cancel and the program ends.
class TfrmLogin : public QDialog
{
    Q_OBJECT
public:
    explicit TfrmLogin(QWidget *parent = nullptr);

    // The user who logged in (after Accepted).
    Session::User user() const { return m_user; }

    static constexpr int Tries = 3;

public slots:
    void btnOkClick();
    void btnCancelClick();

private:
    QLineEdit *m_edUser;
    QLineEdit *m_edPW;
    Session::User m_user;
    int m_refused = 0;
};
