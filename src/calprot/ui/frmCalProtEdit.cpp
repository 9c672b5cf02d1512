/*
 * Edits the LOT data of a calibration: boxes for the set's LOT, expiry and maker, and up to five
 * rows, each pairing a standard's value label with its LOT box. The caller fills the boxes and
 * sets the point count through the setters before showing. showEvent shows that many rows and
 * takes a snapshot of the eight texts. Accept sets m_dlgRetVal; closing compares the texts with
 * the snapshot and asks about changes. Typing is held to kMaxLength with ";" replaced as it is
 * typed, while the setters can load longer texts.
 */
#include "calprot/ui/frmCalProtEdit.h"

#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QShowEvent>
#include <QVBoxLayout>
#include <algorithm>

#include "settings/Settings.h"
#include "ui/Dialogs.h"
#include "ui/LoadCaptions.h"
#include "calprot/ui/CalProtocolWindow.h"
#include "core/Reporter.h"
#include "core/StringTable.h"

namespace kelvra {

namespace {

constexpr int kHelpTopic = 30020;

}  // namespace

frmCalProtEdit::frmCalProtEdit(QWidget* owner, const InstallationSettings& settings, Reporter& reporter)
    : QDialog(owner), m_reporter(reporter)
{
    setObjectName("frmCalProtEdit");
    BuildLotSection();
    QHBoxLayout* buttons = BuildButtons();
    SetTag(this, 1231);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 8);
    layout->addWidget(NewHeaderBand(this, settings, imgHead, imgLogo));
    auto* body = new QVBoxLayout;
    body->setContentsMargins(8, 0, 8, 0);
    body->addWidget(frmLOT);
    body->addLayout(buttons);
    layout->addLayout(body);

    LoadCaptions(this);
    AlignFirstColumns(this);
    SetWindowIcon(this, settings);
    SetHelpContext(this, kHelpTopic);
    // SetTabOrder needs the boxes and both buttons, so it follows BuildLotSection and
    // BuildButtons.
    SetTabOrder();
    Connect();
}

// The set's LOT, expiry and maker, and a row per standard (hidden until a use asks for it).
void frmCalProtEdit::BuildLotSection()
{
    // frmLOT must exist before any NewBox call, since NewBox parents each box to it.
    frmLOT = new QGroupBox(this);
    frmLOT->setObjectName("frmLOT");
    lblLOTTotal = NewCaptionLabel(frmLOT, "lblLOTTotal", 1232);
    txtLOTTotal = NewBox("txtLOTTotal");
    lblExpiry = NewCaptionLabel(frmLOT, "lblExpiry", 1233);
    txtExpiry = NewBox("txtExpiry");
    lblManufacturer = NewCaptionLabel(frmLOT, "lblManufacturer", 1234);
    txtManufacturer = NewBox("txtManufacturer");
    lblUsedStds = NewCaptionLabel(frmLOT, "lblUsedStds", 1235);
    lblStdComment = NewCaptionLabel(frmLOT, "lblStdComment", 1236);
    const char* rowNames[] = {"StdLow", "StdMid", "StdHigh", "Std4", "Std5"};
    for (int k = 0; k < 5; ++k) {
        // A value label rather than a caption: SetStd_FNUNTU puts the standard's value here, shown
        // as plain text.
        lblStdRow[k] = NewValueLabel(frmLOT, ("lbl" + std::string(rowNames[k])).c_str());
        txtStdRow[k] = NewBox(("txt" + std::string(rowNames[k])).c_str());
        lblStdRow[k]->hide();
        txtStdRow[k]->hide();
    }
    auto* grid = new QGridLayout(frmLOT);
    // Row 3 holds two captions as headings over the standard rows below it.
    QWidget* lines[][2] = {{lblLOTTotal, txtLOTTotal}, {lblExpiry, txtExpiry}, {lblManufacturer, txtManufacturer},
                           {lblUsedStds, lblStdComment}};
    for (int row = 0; row < 4; ++row) {
        grid->addWidget(lines[row][0], row, 0);
        grid->addWidget(lines[row][1], row, 1);
    }
    // Row 3 is given room for two text lines.
    grid->setRowMinimumHeight(3, fontMetrics().height() * 2);
    for (int k = 0; k < 5; ++k) {
        grid->addWidget(lblStdRow[k], 4 + k, 0);
        grid->addWidget(txtStdRow[k], 4 + k, 1);
    }
    // The empty column 2 takes the extra width, so the fixed-width boxes do not stretch.
    grid->setColumnStretch(2, 1);
}

QHBoxLayout* frmCalProtEdit::BuildButtons()
{
    cmdAccept = NewControl<QPushButton>(this, "cmdAccept", 1141);
    cmdCancel = NewControl<QPushButton>(this, "cmdCancel", 1069);
    // Only Cancel loses the auto-default; Accept can still be the default button.
    cmdCancel->setAutoDefault(false);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch(1);
    buttons->addWidget(cmdAccept);
    buttons->addWidget(cmdCancel);
    return buttons;
}

void frmCalProtEdit::SetTabOrder()
{
    QWidget* order[] = {txtLOTTotal, txtExpiry, txtManufacturer, txtStdRow[0], txtStdRow[1], txtStdRow[2],
                        txtStdRow[3], txtStdRow[4], cmdAccept, cmdCancel};
    for (size_t i = 1; i < std::size(order); ++i) setTabOrder(order[i - 1], order[i]);
}

void frmCalProtEdit::Connect()
{
    connect(cmdAccept, &QPushButton::clicked, this, [this] {
        m_dlgRetVal = true;
        accept();
    });
    connect(cmdCancel, &QPushButton::clicked, this, &frmCalProtEdit::reject);
}

QLineEdit* frmCalProtEdit::NewBox(const char* name)
{
    auto* box = new QLineEdit(frmLOT);
    box->setObjectName(name);
    box->setMaxLength(kMaxLength);
    // The box is as wide as kMaxLength + 2 "M"s, the widest text the limit allows.
    box->setFixedWidth(box->fontMetrics().horizontalAdvance(QString(kMaxLength + 2, 'M')));
    // Only what the user types or pastes is changed; a text given to the box stays as it is
    // until then, also one longer than the limit.
    connect(box, &QLineEdit::textEdited, box, [box](const QString& text) {
        // The first edit drops a limit that SetText raised back to kMaxLength; Qt then cuts a
        // longer text to that length.
        if (box->maxLength() > kMaxLength) box->setMaxLength(kMaxLength);
        // The protocol file separates its fields with ";".
        if (text.contains(';')) {
            const int cursor = box->cursorPosition();
            // Example: "A;B" becomes "A,B". The length is unchanged, so the saved cursor position
            // stays valid after setText moves it.
            box->setText(QString(box->text()).replace(';', ','));
            box->setCursorPosition(cursor);
        }
    });
    return box;
}

std::string frmCalProtEdit::Text(const QLineEdit* box) { return box->text().toStdString(); }

void frmCalProtEdit::SetText(QLineEdit* box, const std::string& text)
{
    const QString t = QString::fromStdString(text);
    // The limit is raised to the text's length, so a loaded text longer than kMaxLength is not cut
    // by setText.
    box->setMaxLength(std::max<int>(kMaxLength, static_cast<int>(t.size())));
    box->setText(t);
    // The box has a fixed width, so the cursor is put at the start and the text's beginning is
    // visible.
    box->setCursorPosition(0);
}

std::string frmCalProtEdit::ChargeIDTotal() const { return Text(txtLOTTotal); }
void frmCalProtEdit::SetChargeIDTotal(const std::string& s) { SetText(txtLOTTotal, s); }
std::string frmCalProtEdit::Expiry() const { return Text(txtExpiry); }
void frmCalProtEdit::SetExpiry(const std::string& s) { SetText(txtExpiry, s); }
std::string frmCalProtEdit::Manufacturer() const { return Text(txtManufacturer); }
void frmCalProtEdit::SetManufacturer(const std::string& s) { SetText(txtManufacturer, s); }

void frmCalProtEdit::SetNumCalPoints(int16_t intNumCalPoints)
{
    // Example: 7 becomes 5 and -1 becomes 0. The count takes effect at the next showing.
    m_nNumCalPoints = std::clamp<int16_t>(intNumCalPoints, 0, 5);
}

// k counts from 1; outside 1 to 5 the getter gives "" and the setters do nothing.
std::string frmCalProtEdit::ChargeIDStd(int k) const { return k >= 1 && k <= 5 ? Text(txtStdRow[k - 1]) : ""; }

void frmCalProtEdit::SetChargeIDStd(int k, const std::string& s)
{
    if (k >= 1 && k <= 5) SetText(txtStdRow[k - 1], s);
}

void frmCalProtEdit::SetStd_FNUNTU(int k, const std::string& s)
{
    if (k >= 1 && k <= 5) lblStdRow[k - 1]->setText(QString::fromStdString(s));
}

void frmCalProtEdit::showEvent(QShowEvent* event)
{
    // Reset at each showing, so an Accept from an earlier showing does not count.
    m_dlgRetVal = false;
    for (int k = 0; k < 5; ++k) {
        // Example: a count of 3 shows the StdLow, StdMid and StdHigh rows and hides the last two.
        lblStdRow[k]->setVisible(k < m_nNumCalPoints);
        txtStdRow[k]->setVisible(k < m_nNumCalPoints);
    }
    // A window brought back from the task bar is the same showing.
    if (!event->spontaneous()) m_shown = Texts();
    QDialog::showEvent(event);
}

std::array<QString, 8> frmCalProtEdit::Texts() const
{
    return {txtLOTTotal->text(), txtExpiry->text(),    txtManufacturer->text(), txtStdRow[0]->text(),
            txtStdRow[1]->text(), txtStdRow[2]->text(), txtStdRow[3]->text(),    txtStdRow[4]->text()};
}

void frmCalProtEdit::reject()
{
    // Escape and the close box also come here, since QDialog calls the virtual reject. Without
    // changes since the snapshot, the dialog closes without a question.
    if (Texts() != m_shown) {
        switch (m_reporter.Question(JoinLines({ResText(1178), ResText(1179)}), MsgButtons::YesNoCancelDefaultYes)) {
        case MsgAnswer::Yes:
            m_dlgRetVal = true;
            // Yes keeps the changes as Accept would.
            accept();
            return;
        case MsgAnswer::No: break;
        default: return;  // back to the editor, everything kept
        }
    }
    m_dlgRetVal = false;
    QDialog::reject();
}

}  // namespace kelvra
