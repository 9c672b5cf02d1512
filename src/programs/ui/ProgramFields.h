#pragma once
// A program's fields as the console shows them and the editor edits them: the entries of the
// three lists, a program put into the fields and taken out of them, the lists' first values.
#include <QStringList>

class QCheckBox;
class QComboBox;
class QLineEdit;

namespace kelvra {

struct UserProgram;

QStringList CuvetteChoices();     // "13", "16", "28"
QStringList LambdaChoices();      // "436" ... "690"
QStringList ResolutionChoices();  // "0.0001" ... "100"

// The fields of elements 0 to 11 and of the three switches, owned by the window.
struct ProgramFields {
    QLineEdit* txtProgNum = nullptr;
    QLineEdit* txtModel = nullptr;
    QComboBox* cboCuvette = nullptr;
    QComboBox* cboLambda = nullptr;
    QLineEdit* txtMRB = nullptr;
    QLineEdit* txtMRE = nullptr;
    QLineEdit* txtE0 = nullptr;
    QLineEdit* txtSlope = nullptr;
    QComboBox* cboResolution = nullptr;
    QLineEdit* txtFormula = nullptr;
    QLineEdit* txtMeasUnit = nullptr;
    QLineEdit* txtUserName = nullptr;
    QCheckBox* chkBlankRequired = nullptr;
    QCheckBox* chkCalLinePossible = nullptr;
    QCheckBox* chkCalLineRequired = nullptr;

    // Elements 0 to 11 into the fields (a list shows a value it does not offer as an extra
    // entry); a switch is ticked when its element is exactly "1".
    void Show(const UserProgram& program) const;
    // The fields' texts into elements 0 to 11, the switches as "1" or "0".
    void Collect(UserProgram& program) const;
    // The lists at 16, 436 and 0.01, the switches clear.
    void ResetChoices() const;
};

}  // namespace kelvra
