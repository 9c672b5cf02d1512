#pragma once
// The LOT editor: the LOT ("Charge") data of the turbidity standards used for a calibration,
// the set's LOT, expiry and maker and one LOT or comment per standard. It holds nothing but its
// text boxes: the turbidity window hands it the values and takes them back when accepted.
#include <QDialog>
#include <array>
#include <cstdint>
#include <string>

class QGroupBox;
class QHBoxLayout;
class QLabel;
class QLineEdit;
class QPushButton;

namespace kelvra {

class InstallationSettings;
class Reporter;

class frmCalProtEdit : public QDialog {
    Q_OBJECT
public:
    // At most this many characters are typed or pasted into a box.
    static constexpr int kMaxLength = 15;

    frmCalProtEdit(QWidget* owner, const InstallationSettings& settings, Reporter& reporter);

    // True when the dialog was closed with "Übernehmen".
    bool DlgRetVal() const { return m_dlgRetVal; }

    // A text longer than kMaxLength (from a file) is shown and given back whole until the user
    // edits it; from the first edit on the limit holds.
    std::string ChargeIDTotal() const;
    void SetChargeIDTotal(const std::string& strChargeIDTotal);
    std::string Expiry() const;
    void SetExpiry(const std::string& strExpiry);
    std::string Manufacturer() const;
    void SetManufacturer(const std::string& strManufacturer);
    // The number of standard rows shown, 0 to 5 (more is taken as 5).
    int16_t NumCalPoints() const { return m_nNumCalPoints; }
    void SetNumCalPoints(int16_t intNumCalPoints);
    // Standards 1 to 5 (ChargeIDStdLow, ...Mid, ...High, ...Std4, ...Std5): their LOT or comment.
    std::string ChargeIDStd(int k) const;
    void SetChargeIDStd(int k, const std::string& strChargeIDStd);
    // Standards 1 to 5 (StdLow_FNUNTU ... Std5_FNUNTU): the value shown beside the box.
    void SetStd_FNUNTU(int k, const std::string& strStd_FNUNTU);
    std::string ChargeIDStdLow() const { return ChargeIDStd(1); }
    std::string ChargeIDStdMid() const { return ChargeIDStd(2); }
    std::string ChargeIDStdHigh() const { return ChargeIDStd(3); }
    std::string ChargeIDStd4() const { return ChargeIDStd(4); }
    std::string ChargeIDStd5() const { return ChargeIDStd(5); }
    void SetChargeIDStdLow(const std::string& s) { SetChargeIDStd(1, s); }
    void SetChargeIDStdMid(const std::string& s) { SetChargeIDStd(2, s); }
    void SetChargeIDStdHigh(const std::string& s) { SetChargeIDStd(3, s); }
    void SetChargeIDStd4(const std::string& s) { SetChargeIDStd(4, s); }
    void SetChargeIDStd5(const std::string& s) { SetChargeIDStd(5, s); }
    void SetStdLow_FNUNTU(const std::string& s) { SetStd_FNUNTU(1, s); }
    void SetStdMid_FNUNTU(const std::string& s) { SetStd_FNUNTU(2, s); }
    void SetStdHigh_FNUNTU(const std::string& s) { SetStd_FNUNTU(3, s); }
    void SetStd4_FNUNTU(const std::string& s) { SetStd_FNUNTU(4, s); }
    void SetStd5_FNUNTU(const std::string& s) { SetStd_FNUNTU(5, s); }

protected:
    // Each showing starts unaccepted and shows exactly the rows of the standards.
    void showEvent(QShowEvent* event) override;
    // Abbrechen, Escape and the close box: with typed changes the user is asked first whether
    // to take them over (Ja), let them go (Nein) or go back to the editor (Abbrechen).
    void reject() override;

private:
    // The window's sections, built in this order by the constructor; tests find the widgets by
    // their object names.
    void BuildLotSection();
    QHBoxLayout* BuildButtons();
    void SetTabOrder();
    void Connect();

    std::array<QString, 8> Texts() const;

    QLineEdit* NewBox(const char* name);
    static std::string Text(const QLineEdit* box);
    static void SetText(QLineEdit* box, const std::string& text);

    Reporter& m_reporter;
    bool m_dlgRetVal = false;
    int16_t m_nNumCalPoints = 0;
    std::array<QString, 8> m_shown;  // the boxes' texts when the editor was shown
    QGroupBox* frmLOT;
    QLabel* imgHead;
    QLabel* imgLogo;
    QLabel* lblLOTTotal;
    QLineEdit* txtLOTTotal;
    QLabel* lblExpiry;
    QLineEdit* txtExpiry;
    QLabel* lblManufacturer;
    QLineEdit* txtManufacturer;
    QLabel* lblUsedStds;
    QLabel* lblStdComment;
    std::array<QLabel*, 5> lblStdRow;     // lblStdLow, lblStdMid, lblStdHigh, lblStd4, lblStd5
    std::array<QLineEdit*, 5> txtStdRow;  // txtStdLow, txtStdMid, txtStdHigh, txtStd4, txtStd5
    QPushButton* cmdAccept;
    QPushButton* cmdCancel;
};

}  // namespace kelvra
