/*
 * The login dialog. The constructor builds the name line, the search/offline choice and the
 * buttons, in that order, then loads the captions, titles the window with the application's name
 * and connects the buttons. OK records success, the offline choice and the typed name in CLogin
 * before accepting; Cancel only rejects, so CLogin keeps what it held. An event filter on the name
 * field turns each typed semicolon into a full stop.
 */
#include "app/frmLogin.h"

#include "ui/HelpWindow.h"

#include <QGroupBox>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QVBoxLayout>

#include "settings/CLogin.h"
#include "settings/Settings.h"
#include "ui/Dialogs.h"
#include "ui/LoadCaptions.h"

namespace kelvra {

frmLogin::frmLogin(QWidget* owner, CLogin& login, const InstallationSettings& settings)
    : QDialog(owner), m_login(login)
{
    setObjectName("frmLogin");
    SetHelpContext(this, help::kLogin);
    QHBoxLayout* name = BuildNameLine();
    QGroupBox* options = BuildOptions();
    QHBoxLayout* buttons = BuildButtons();
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(name);
    layout->addWidget(options);
    layout->addLayout(buttons);

    LoadCaptions(this);
    // The window has no text of its own; the product's title says where the user is.
    setWindowTitle(QString::fromStdString(settings.AppName()));
    SetWindowIcon(this, settings);

    // Searching for the meter is the default each time the dialog opens.
    optSearchDevice->setChecked(true);
    txtUserName->clear();
    // The limit comes from CLogin, so a typed name stays within the length CLogin allows.
    txtUserName->setMaxLength(CLogin::UserNameMaxLen());
    setTabOrder(txtUserName, cmdOK);
    setTabOrder(cmdOK, cmdCancel);
    txtUserName->setFocus();
    // eventFilter acts only on key presses that reach txtUserName, so the filter has to be
    // installed on this field.
    txtUserName->installEventFilter(this);
    Connect();
}

QHBoxLayout* frmLogin::BuildNameLine()
{
    lblUserName = new QLabel(this);
    lblUserName->setObjectName("lblUserName");
    SetTag(lblUserName, 1176);
    txtUserName = new QLineEdit(this);
    txtUserName->setObjectName("txtUserName");
    auto* name = new QHBoxLayout;
    name->addWidget(lblUserName);
    name->addWidget(txtUserName, 1);
    return name;
}

// Whether to search for the meter or to work offline.
QGroupBox* frmLogin::BuildOptions()
{
    auto* frame = new QGroupBox(this);
    optSearchDevice = NewControl<QRadioButton>(frame, "optSearchDevice", 1108);
    optWorkOffline = NewControl<QRadioButton>(frame, "optWorkOffline", 1109);
    auto* options = new QVBoxLayout(frame);
    options->addWidget(optSearchDevice);
    options->addWidget(optWorkOffline);
    return frame;
}

QHBoxLayout* frmLogin::BuildButtons()
{
    cmdOK = NewControl<QPushButton>(this, "cmdOK", 1026);
    cmdOK->setDefault(true);
    cmdCancel = NewControl<QPushButton>(this, "cmdCancel", 1069);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(cmdOK);
    buttons->addWidget(cmdCancel);
    return buttons;
}

void frmLogin::Connect()
{
    connect(cmdOK, &QPushButton::clicked, this, [this] {
        m_login.SetSuccessful(true);
        // Only the offline choice writes the search flag; with the search chosen, CLogin's flag
        // keeps its present value.
        if (optWorkOffline->isChecked()) m_login.SetSearchDevice(false);
        m_login.SetUserName(txtUserName->text().toStdString());
        accept();
    });
    connect(cmdCancel, &QPushButton::clicked, this, &QDialog::reject);
}

bool frmLogin::eventFilter(QObject* watched, QEvent* event)
{
    // A typed ";" becomes "." before it reaches the name: names go into semicolon-separated files.
    if (watched == txtUserName && event->type() == QEvent::KeyPress) {
        auto* key = static_cast<QKeyEvent*>(event);
        if (key->text() == ";") {
            txtUserName->insert(".");
            // Returning true swallows the key press, so the ";" never reaches the field; only keys
            // whose text is ";" are caught here.
            return true;
        }
    }
    return QDialog::eventFilter(watched, event);
}

}  // namespace kelvra
