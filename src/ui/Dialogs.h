#pragma once
// The small shared windows: wait, confirmation, directory chooser, about; and the window set-up
// every window runs when it loads.
#include <QDialog>
#include <functional>
#include <string>

class QGroupBox;
class QLabel;
class QLayout;
class QPushButton;
class QRadioButton;
class QComboBox;
class QTreeView;
class QFileSystemModel;

namespace kelvra {

class InstallationSettings;
class Reporter;

// The window icon "Grafics/Main.ico" and the help topic (F1) of a window.
void SetWindowIcon(QWidget* window, const InstallationSettings& settings);
void SetHelpContext(QWidget* window, int context);
// Return and Enter in a field, list or check box of `window` do nothing (a focused button is
// still pressed by them): in a window full of fields, Return must not reset or delete anything.
void KeepEnterInFields(QWidget* window);
// The white band with the header picture and the maker's logo (when its file exists) that the
// program and protocol windows carry on top.
QWidget* NewHeaderBand(QWidget* window, const InstallationSettings& settings, QLabel*& imgHead, QLabel*& imgLogo);
int HelpContextOf(const QWidget* window);  // 0 when the window has none
// A field that shows a value the user cannot change, in the normal text colour (not the pale
// grey of a disabled one): a text field becomes read-only (its text can still be selected and
// copied, the Tab key passes it), a list or check box takes no input but keeps the colours of
// an enabled one.
void ShowReadOnly(QWidget* field);

// Shown during a long meter operation without blocking the caller's code, but window-modal: the
// window it belongs to takes no input meanwhile, so no second exchange starts while one runs.
// Closing it, by Cancel, by its close box or by the caller, runs `onUnload` once (which stops
// the running exchange).
class frmWait : public QDialog {
    Q_OBJECT
public:
    frmWait(QWidget* owner, const InstallationSettings& settings, std::function<void()> onUnload);
    ~frmWait() override;
    bool SetText(const std::string& strText);
    // How far a long transfer has come, shown below the text ("" hides it).
    void SetProgress(const std::string& text);
    void Unload();
    bool IsUnloaded() const { return m_unloaded; }
    // With an ending text, Cancel and the close box stop the exchange but do not close the
    // window: it shows this text until the caller unloads it, when the conversation has ended.
    void SetEndingText(const std::string& text) { m_endingText = text; }
    bool Cancelled() const { return m_cancelled; }

protected:
    void closeEvent(QCloseEvent* event) override;
    void reject() override;

private:
    void Cancel();

    QLabel* lblPleaseWait;
    QLabel* lblText;
    QLabel* lblProgress;
    QPushButton* cmdCancel;
    std::function<void()> m_onUnload;
    std::string m_endingText;
    bool m_unloaded = false;
    bool m_cancelled = false;
    bool m_stopped = false;  // m_onUnload has run
};

// A yes/no question with option buttons; "Nein" is preselected.
class frmConfirm : public QDialog {
    Q_OBJECT
public:
    frmConfirm(QWidget* owner, const InstallationSettings& settings);
    bool SetText(const std::string& strText);
    // Shows the window modally; true only for "Ja" confirmed with OK.
    bool Result();

private:
    // The window's parts, built in this order by the constructor; tests find the widgets by
    // their object names.
    QGroupBox* BuildOptions();
    QLayout* BuildButtons();

    QRadioButton* optYes;
    QRadioButton* optNo;
    QPushButton* cmdOK;
    QPushButton* cmdCancel;
    QLabel* lblText;
    bool m_result = false;
};

// Chooses an existing directory, with a drive list and a directory tree; can create one.
class frmChangeDir : public QDialog {
    Q_OBJECT
public:
    frmChangeDir(QWidget* owner, const InstallationSettings& settings, Reporter& reporter, const std::string& workDir);
    // Shows the window modally; the chosen directory, or "" when cancelled.
    std::string Path();

    // The directory highlighted in the list (the opened one when none is).
    QString SelectedDirectory() const;
    void OpenDirectory(const QString& dir);
    void ChangeDrive(int index);
    void NewDirectory();

private:
    // The window's parts, built in this order by the constructor; tests find the widgets by
    // their object names.
    void BuildDriveList();
    void BuildDirectoryTree();
    QLayout* BuildButtons();
    void Connect();

    QComboBox* drv;
    QTreeView* dir;
    QPushButton* cmdOK;
    QPushButton* cmdCancel;
    QPushButton* cmdNewDir;
    Reporter& m_reporter;
    QFileSystemModel* m_model;
    QString m_opened;
    QMetaObject::Connection m_scrollWhenLoaded;  // brings the opened directory into view once loaded
    int m_openings = 0;                          // OpenDirectory calls so far
    std::string m_result;
};

// Directory `name` in `parent`, with one separator between them.
QString JoinDirectory(const QString& parent, const QString& name);

class frmAbout : public QDialog {
    Q_OBJECT
public:
    frmAbout(QWidget* owner, const InstallationSettings& settings);
    void OpenInternet();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    // The window's parts, built in this order by the constructor; tests find the widgets by
    // their object names.
    void BuildLabels();
    void ShowTexts();
    void ShowPictures();
    void Arrange();

    const InstallationSettings& m_settings;
    QLabel* lblAppTitle;
    QLabel* lblVersion;
    QLabel* lblDisclaimer;
    QLabel* lblInternet;
    QLabel* lblInternetValue;
    QLabel* lblMail;
    QLabel* lblMailValue;
    QLabel* imgHead;
    QLabel* imgLogo;
    QLabel* imgLab;
    QPushButton* cmdOK;
};

// The maker's web address, opened when "Settings.ini" names none at the moment of the click.
extern const char* const kMakerWebAddress;

}  // namespace kelvra
