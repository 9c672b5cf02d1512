#pragma once
#include <optional>
// What the pH and the turbidity protocol window share: the device and calibration lines, the
// meter reading on load behind the wait window, saving, opening, printing and closing. Each
// window shows only protocols of its own kind, and only what the held protocol holds: Save and
// Print act on the protocol shown, and a failed reading or Open leaves it shown and held.
#include <QDialog>
#include <QGroupBox>
#include <string>
#include <utility>

class QGridLayout;
class QLabel;
class QPushButton;

#include "calprot/ui/ProtocolServices.h"
#include "link/DeviceCatalogue.h"
#include "link/MeterResult.h"

namespace kelvra {

class InstallationSettings;
class MainFrame;

// Makes the first (the captions') column of every frame's grid equally wide.
void AlignFirstColumns(QWidget* window);

// A label for a text from the meter or a file: shown as it is, never read as markup.
QLabel* NewValueLabel(QWidget* parent, const char* name);
// A caption label carrying the string-table id the caption loader puts in.
QLabel* NewCaptionLabel(QWidget* parent, const char* name, int id);
// A caption `name` with the text of `id` and its value label `name` + "Value", side by side in
// `grid` (of a frame) at `row`, from `column` on.
std::pair<QLabel*, QLabel*> AddLine(QGridLayout* grid, int row, int column, const char* name, int id);

class CalProtocolWindow : public QDialog {
    Q_OBJECT
public:
    ~CalProtocolWindow() override;

    // Whether the window shows a protocol, the one held; Save and Print are offered only then.
    bool ShowsProtocol() const { return m_shown; }

    // The buttons' handlers.
    void SaveAsFile();
    void ReadFile();
    void PrintProtocol();

protected:
    // `kind`: the kind of protocol the window shows; `titleId` its title.
    CalProtocolWindow(MainFrame& frame, const ProtocolServices& services, ProtocolKind kind, int titleId, QWidget* owner);

    // The load step, run by the window's constructor once its own controls exist: captions,
    // icon, help, tab order, then the meter is read (where it keeps protocols of this kind) and
    // the protocol held is shown. `buttons` in tab order; `extra` a frame below the protocol's.
    void Load(const QList<QPushButton*>& buttons, QWidget* extra);

    // Fills the labels from the held protocol; false when it cannot be shown.
    virtual bool ShowProtocol() = 0;
    // Empties every value label.
    virtual void ClearDisplay();
    virtual void UpdateButtons();
    // Shows the lines both kinds share.
    void ShowCommon(const std::string& meter, const std::string& serial, const std::string& user,
                    const std::string& date, const std::string& time, const std::string& interval,
                    const std::string& mode);
    // Shows the held protocol when it is of this window's kind, else nothing; false when it is
    // of this kind but cannot be shown.
    bool ShowHeld();

    // Closing (Cancel, the close box, Escape) asks first about unsaved LOT data.
    void reject() override;

    // The lines and buttons both kinds have; tests find them by their object names.
    QLabel* imgHead;
    QLabel* imgLogo;
    QGroupBox* frmDevice;
    QGroupBox* frmProtocol;
    QLabel* lblMeter;
    QLabel* lblMeterValue;
    QLabel* lblSerNo;
    QLabel* lblSerNoValue;
    QLabel* lblUser;
    QLabel* lblUserValue;
    QLabel* lblCalDate;
    QLabel* lblCalDateValue;
    QLabel* lblCalTime;
    QLabel* lblCalTimeValue;
    QLabel* lblCalInterval;
    QLabel* lblCalIntervalValue;
    QLabel* lblCalMode;
    QLabel* lblCalModeValue;
    QPushButton* cmdSaveAsFile;
    QPushButton* cmdReadFile;
    QPushButton* cmdPrint;
    QPushButton* cmdCancel;

    // The grid of the protocol frame: rows 0 and 1 hold date, time, interval and type; the
    // windows add theirs below (columns 0 to 3).
    QGridLayout* m_protocolGrid;
    MainFrame& m_frame;
    ProtocolServices m_services;

private:
    // The sections both kinds have, built in this order by the constructor.
    void BuildDeviceSection();
    void BuildProtocolSection();
    void BuildButtons();

    // Reads the meter's protocol of this kind behind the wait window; false (with the link's
    // reasons in `reasons`) when no protocol came.
    // Reads the meter's protocol behind the wait window; says in one box why it failed. Nothing
    // while another meter operation runs.
    std::optional<MeterResult> ReadProtocolFromMeter();
    // Asks, when the held protocol has LOT data not yet saved, whether to save them (Ja, Nein,
    // Abbrechen); false when the user went back (Abbrechen, Escape) or wanted them saved and they
    // were not: the action then does not go on. `leaving`: the window closes, and a No lets the
    // data go unsaved.
    bool ConfirmLotLoss(bool leaving);
    // The save dialog and the file; true when written.
    bool SaveProtocol();
    void SetHourglass(bool on);

    const ProtocolKind m_kind;
    bool m_shown = false;
};

}  // namespace kelvra
