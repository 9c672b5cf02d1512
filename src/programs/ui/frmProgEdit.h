#pragma once
// The program editor: one program's fields, checked, stored in the meter or in a program file.
#include <QDialog>
#include <functional>
#include <optional>
#include <string>

#include "programs/ui/ProgramFields.h"
#include "programs/ui/ProgramMeterWork.h"

#include "programs/UserProgram.h"

class QCheckBox;
class QFrame;
class QGridLayout;
class QGroupBox;
class QLabel;
class QComboBox;
class QLineEdit;
class QPushButton;
class QScrollArea;
class QVBoxLayout;

#include "programs/ui/ProgramServices.h"

namespace kelvra {

class MainFrame;
class frmProgConsole;

// The program's fields (txtProgNum ... chkCalLineRequired) come with ProgramFields. Tests find
// the widgets by their object names.
class frmProgEdit : public QDialog, private ProgramFields {
    Q_OBJECT
public:
    frmProgEdit(MainFrame& frame, const ProgramServices& services, frmProgConsole& console);

    void SaveDevice();
    void SaveFile();
    void Clear();
    // The number check of the field; true when it was accepted.
    bool CheckProgNum();
    bool CollectProgram(UserProgram& program) const;

    // The calibration section: the line through the leading complete pairs; `loud` reports why
    // it could not be computed or drawn.
    bool Recalculate(bool loud);
    void Transfer();
    void ToggleExtended();

    // Asks for the program file's name ("" is a cancel); replaceable in tests.
    std::function<QString(const QString& proposed)> askSaveName;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    // Abbrechen, Escape and the close box: typed changes not stored are only let go when the
    // user says so (Nein, preselected, returns to the editor).
    void reject() override;

private:
    // The window's sections, built in this order by the constructor.
    QGroupBox* BuildProgramFields();
    QVBoxLayout* BuildButtons();
    QWidget* BuildCalSection();
    QGroupBox* BuildPairs(QWidget* section);
    QGroupBox* BuildResults(QWidget* section);
    QGroupBox* BuildChart(QWidget* section);
    QFrame* BuildDivider();
    void SetTabOrder();
    void Connect();
    // The load step: the program selected in the console, or a free number for a new one.
    void LoadSelection();

    bool LoadProgram(const std::string& no, const std::string& file, bool fromMeter, bool withPairs);
    // CollectProgram and the range check, with their messages; false stops a save.
    bool CollectChecked(UserProgram& program);
    // Sizes the view and, grown, keeps the window inside the screen's available area; where
    // the pairs, results and chart side by side do not fit, the results go below; where that
    // does not fit either, the calibration section scrolls in the room the screen leaves.
    void ApplyViewSize();
    void ArrangeCalSection(bool compact);
    // Every field's text and every switch, to tell whether something changed since the last
    // showing or storing.
    QStringList FieldStates() const;
    // After a store that was stopped or whose answer was unclear, the meter may hold the program
    // or not. Settle asks the meter's programs just read: a store that took effect is recorded
    // in the audit trail (true). ReadBackStopped reads them at once after the user's stop and
    // says in one box what the meter holds.
    bool Settle();
    void ReadBackStopped();
    // After a store: the fields as the meter keeps the program, and nothing left to ask about.
    void ShowStored(const std::string& no);

    struct UncertainStore {
        UserProgram program;
        bool overwrite;
    };

    ProgramServices m_services;
    frmProgConsole& m_console;
    QPushButton* cmdSaveDevice;
    QPushButton* cmdSaveFile;
    QPushButton* cmdClear;
    QPushButton* cmdCancel;
    QPushButton* cmdExtended;
    QWidget* calSection;
    QScrollArea* calScroll;  // holds calSection; it scrolls only on a screen too small for it
    QLineEdit* txtValX[prog::kPairs];
    QLineEdit* txtValY[prog::kPairs];
    QPushButton* cmdCalCalculate;
    QPushButton* cmdTransfer;
    // A0, A1, YQ, XQ, N, SX0, VX0, XN, XB.
    QLabel* lblValues[9];
    class CalChart* picCalLine;
    QFrame* linDiv;  // between the program and the calibration section, in the extended view
    QLabel* imgHead;
    QLabel* imgLogo;
    QLabel* m_lblX;
    QLabel* m_lblY;
    ProgramMeterWork m_work;
    QGroupBox* m_fraPairs;
    QGroupBox* m_fraResults;
    QGroupBox* m_fraCalLine;
    QGridLayout* m_calGrid;
    QStringList m_stored;  // FieldStates() when loaded or last stored
    std::optional<UncertainStore> m_uncertain;  // a store the meter may or may not hold
    bool m_new = false;
    bool m_extended = false;
    bool m_calValid = false;
    double m_a0 = 0, m_a1 = 0;
};

}  // namespace kelvra
