#pragma once
// The login at start: the user's name and whether to search for the meter.
#include <QDialog>

class QGroupBox;
class QHBoxLayout;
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

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    // The window's parts, built in this order by the constructor; tests find the widgets by
    // their object names.
    QHBoxLayout* BuildNameLine();
    QGroupBox* BuildOptions();
    QHBoxLayout* BuildButtons();
    void Connect();

    CLogin& m_login;
    QLabel* lblUserName;
    QLineEdit* txtUserName;
    QRadioButton* optSearchDevice;
    QRadioButton* optWorkOffline;
    QPushButton* cmdOK;
    QPushButton* cmdCancel;
};

}  // namespace kelvra
