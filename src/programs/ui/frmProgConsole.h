#pragma once
// The program console: the meter's programs beside the program files of the working directory,
// the selected one's details read-only, and copying, deleting and creating programs.
#include <QDialog>
#include <functional>
#include <string>

#include "programs/ui/ProgramFields.h"
#include "programs/ui/ProgramMeterWork.h"

class QCheckBox;
class QComboBox;
class QGroupBox;
class QHBoxLayout;
class QLabel;
class QLineEdit;
class QListWidget;
class QPushButton;
class QStatusBar;
class QTimer;
class QVBoxLayout;

#include "programs/ui/ProgramServices.h"

namespace kelvra {

class MainFrame;
struct UserProgram;

// The program's fields (txtProgNum ... chkCalLineRequired) come with ProgramFields. Tests find
// the widgets (and the refresh timer) by their object names.
class frmProgConsole : public QDialog, private ProgramFields {
    Q_OBJECT
public:
    frmProgConsole(MainFrame& frame, const ProgramServices& services, QWidget* parent = nullptr);

    // Reads the meter's programs and fills both lists; called once before the window shows.
    void Open();

    // The editor's view of the console.
    bool GetSelProgram(std::string& strProgNum, std::string& strFileName, bool& fMeterSelected) const;
    bool RequestSelProgram(const std::string& strProgNum, const std::string& strFileName, bool fMeterSelected);
    bool NewProgramPressed() const { return m_newProgram; }
    bool MeterRead() const { return m_meterRead; }

    // Opens the program editor modally; replaceable so the console can be tested on its own.
    std::function<void(frmProgConsole&)> openEditor;

    void CopyToPC();
    void CopyToPCAll();
    void CopyToMeter();
    void CopyToMeterAll();
    void DeleteMeter();
    void DeleteAllMeter();
    void DeletePC();
    void DeleteAllPC();
    void NewProgram();
    void ModifyProgram();
    void ChangeWorkDir();
    void Refresh();  // the refresh timer's work

    // Asks for the name of a program file to save; replaceable in tests ("" is a cancel).
    std::function<QString(const QString& proposed)> askSaveName;
    // Asks for a new working directory ("" is a cancel); replaceable in tests.
    std::function<std::string(const std::string& current)> askWorkDir;
    // Confirms a deletion; replaceable in tests.
    std::function<bool(const std::string& question)> confirm;

    // The working directory as the frame shows it: first and last part around "...".
    static QString ShortWorkDir(const QString& dir);

private:
    // The window's sections, built in this order by the constructor.
    QGroupBox* BuildMeterList();
    QVBoxLayout* BuildCopyButtons();
    QGroupBox* BuildFileList();
    QGroupBox* BuildProgramFields();
    QHBoxLayout* BuildButtons();
    QStatusBar* BuildStatusBar();
    void SetTabOrder();
    void BuildTimer();
    void Connect();
    // The editor and the questions as the program has them; tests replace them.
    void UseWindowsForQuestions();

    enum class Select { Default, Key };
    // Reads the meter's list again when it lost step with the meter (then selecting `key`);
    // false, with 1150, when that failed.
    bool EnsureMeterList(bool fromMeter, const std::string& key);
    bool FillMeterList();
    bool FillFileList();
    void ShowWorkDir();
    void ReportFileListFailure();  // 1164, naming the folder when it is missing
    bool ShowProgram(const UserProgram& program);
    void ClearDetails();
    void UpdateSelectionAndButtons(Select how, bool fFromMeter, const std::string& key = {});
    void MeterSelectionChanged();
    void FileSelectionChanged();
    // The file a file entry stands for ("" when it has none).
    std::string FileNameOf(int row) const;
    // Refuses a program file that would not reach the meter intact; true when it may be sent.
    bool CheckForMeter(const UserProgram& program);
    // Reads file `row` and stores it in the meter; false stops a copy of all.
    enum class Copy { Done, Skipped, Stop };
    Copy CopyFileToMeter(int row, bool all);
    std::string Key(bool fromMeter, const std::string& no, const std::string& file) const
    {
        return fromMeter ? no : file;
    }
    void ReturnFromEditor();
    template <class F>
    void Guard(F&& f);

    MainFrame& m_frame;
    ProgramServices m_services;
    QListWidget* lstProgsMeter;
    QListWidget* lstProgsPC;
    QGroupBox* fraProgsMeter;
    QGroupBox* fraProgsPC;
    QGroupBox* fraProgram;
    QPushButton* cmdCopyToPC;
    QPushButton* cmdCopyToPCAll;
    QPushButton* cmdCopyToMeter;
    QPushButton* cmdCopyToMeterAll;
    QPushButton* cmdDeleteMeter;
    QPushButton* cmdDeleteAllMeter;
    QPushButton* cmdDeletePC;
    QPushButton* cmdDeleteAllPC;
    QPushButton* cmdModifyProgram;
    QPushButton* cmdNewProgram;
    QPushButton* cmdChangeWorkDir;
    QPushButton* cmdCancel;
    QStatusBar* sbWorkDir;
    QTimer* timUpdate;
    QLabel* imgHead;
    QLabel* imgLogo;
    ProgramMeterWork m_work;
    bool m_meterRead = false;
    bool m_newProgram = false;
    std::string m_reqProgNum, m_reqFileName;
    bool m_reqFromMeter = false;
};

}  // namespace kelvra
