/*
 * Moves a program between its UserProgram texts and the window's fields: text boxes for elements 0
 * to 11, three lists for CUV, LAMBDA and RES, and check boxes for the three switches. Show and
 * Collect use the same table of text boxes, ordered by index, with null slots where a list stands,
 * so both map the same fields in both directions.
 */
#include "programs/ui/ProgramFields.h"

#include <QCheckBox>
#include <QComboBox>
#include <QLineEdit>

#include "programs/UserProgram.h"

namespace kelvra {

namespace {

// Shows `value` in a list, adding it when it is not among the entries (a program may hold a
// value the lists do not offer).
void ShowInCombo(QComboBox* box, const std::string& value)
{
    const QString v = QString::fromStdString(value);
    // findText matches exactly by default, so a value such as "16.0" does not match "16" and is
    // added as its own entry.
    int i = box->findText(v);
    if (i < 0) {
        // An added entry stays in the list, so a later program with the same value selects it
        // without adding it again.
        box->addItem(v);
        i = box->count() - 1;
    }
    box->setCurrentIndex(i);
}

}  // namespace

QStringList CuvetteChoices() { return {"13", "16", "28"}; }
QStringList LambdaChoices() { return {"436", "517", "557", "594", "610", "690"}; }
QStringList ResolutionChoices() { return {"0.0001", "0.001", "0.01", "0.1", "1", "2", "5", "10", "100"}; }

void ProgramFields::Show(const UserProgram& p) const
{
    // Slots 2, 3 and 8 are null: CUV, LAMBDA and RES are lists and are set below.
    QLineEdit* texts[] = {txtProgNum, txtModel, nullptr, nullptr, txtMRB, txtMRE, txtE0, txtSlope, nullptr, txtFormula,
                          txtMeasUnit, txtUserName};
    for (size_t i = prog::NO; i <= prog::USER; ++i)
        if (texts[i]) texts[i]->setText(QString::fromStdString(p[i]));
    ShowInCombo(cboCuvette, p[prog::CUV]);
    ShowInCombo(cboLambda, p[prog::LAMBDA]);
    ShowInCombo(cboResolution, p[prog::RES]);
    // Any other text, such as "" or "true", leaves the box unticked.
    chkBlankRequired->setChecked(p[prog::BLANKREQ] == "1");
    chkCalLinePossible->setChecked(p[prog::CALPSB] == "1");
    chkCalLineRequired->setChecked(p[prog::CALREQ] == "1");
}

void ProgramFields::Collect(UserProgram& p) const
{
    const QLineEdit* texts[] = {txtProgNum, txtModel, nullptr, nullptr, txtMRB, txtMRE, txtE0, txtSlope, nullptr,
                                txtFormula, txtMeasUnit, txtUserName};
    for (size_t i = prog::NO; i <= prog::USER; ++i)
        if (texts[i]) p[i] = texts[i]->text().toStdString();
    // currentText is the shown text, so an entry that Show added goes back into the program
    // unchanged.
    p[prog::CUV] = cboCuvette->currentText().toStdString();
    p[prog::LAMBDA] = cboLambda->currentText().toStdString();
    p[prog::RES] = cboResolution->currentText().toStdString();
    p[prog::BLANKREQ] = chkBlankRequired->isChecked() ? "1" : "0";
    p[prog::CALPSB] = chkCalLinePossible->isChecked() ? "1" : "0";
    p[prog::CALREQ] = chkCalLineRequired->isChecked() ? "1" : "0";
}

void ProgramFields::ResetChoices() const
{
    // This goes through ShowInCombo, so these values are selected even if a list does not offer
    // them.
    ShowInCombo(cboCuvette, "16");
    ShowInCombo(cboLambda, "436");
    ShowInCombo(cboResolution, "0.01");
    for (QCheckBox* c : {chkBlankRequired, chkCalLinePossible, chkCalLineRequired}) c->setChecked(false);
}

}  // namespace kelvra
