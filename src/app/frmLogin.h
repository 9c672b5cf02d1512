#pragma once
// The login at start: the user's name and whether to search for the meter.
#include <QDialog>

class QLabel;
class QLineEdit;
class QPushButton;
class QRadioButton;

namespace kelvra {

class CLogin;
class InstallationSettings;

class frmLogin : public QDialog {
    Q_OBJECT
public:
    frmLogin(QWidget* owner, CLogin& login, const InstallationSettings& settings);

    QLabel* lblUserName;
    QLineEdit* txtUserName;
    QRadioButton* optSearchDevice;
    QRadioButton* optWorkOffline;
    QPushButton* cmdOK;
    QPushButton* cmdCancel;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    CLogin& m_login;
};

}  // namespace kelvra
