/*
 * Draws one parameter's numeric values over their measurement time, in the unit most of them
 * share, with lower and upper limits the user keeps per parameter. Show picks the unit, builds the
 * points and explanatory notes, then loads the stored limits and runs ApplyLimits. ApplyLimits
 * validates both limit fields, saves them under the parameter, passes them to the chart and has
 * ShowOutside count the points outside. Editing either limit field runs ApplyLimits again.
 */
#include "archive/ui/frmTrend.h"

#include <QDateTime>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>
#include <map>

#include "archive/ui/ArchiveWindows.h"
#include "core/Convert.h"
#include "core/Platform.h"
#include "core/StringTable.h"
#include "ui/Dialogs.h"
#include "ui/LoadCaptions.h"
#include "ui/TrendChart.h"

namespace kelvra {

namespace {

constexpr const char* kLimitsSection = "TrendLimits";

}  // namespace

frmTrend::frmTrend(const ArchiveServices& services, QWidget* owner) : QDialog(owner), m_services(services)
{
    setObjectName("frmTrend");
    SetTag(this, txt::kTrendTitle);
    chtTrend = new TrendChart(m_services.reporter, this);
    chtTrend->setObjectName("chtTrend");
    txtLower = NewControl<QLineEdit>(this, "txtLower", 0);
    txtUpper = NewControl<QLineEdit>(this, "txtUpper", 0);
    QLabel* lower = NewCaption(this, "lblLower", txt::kTrendLower, txtLower);
    QLabel* upper = NewCaption(this, "lblUpper", txt::kTrendUpper, txtUpper);
    lblOutside = NewWindowLabel(this, "lblOutside");
    cmdSaveImage = NewControl<QPushButton>(this, "cmdSaveImage", txt::kTrendSaveImage);
    cmdClose = NewControl<QPushButton>(this, "cmdClose", txt::kArchiveClose);
    for (QPushButton* b : {cmdSaveImage, cmdClose}) b->setAutoDefault(false);

    auto* limits = new QHBoxLayout;
    for (QWidget* w : std::initializer_list<QWidget*>{lower, txtLower, upper, txtUpper}) limits->addWidget(w);
    limits->addWidget(lblOutside, 1);
    limits->addWidget(cmdSaveImage);
    limits->addWidget(cmdClose);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(chtTrend, 1);
    layout->addLayout(limits);
    LoadCaptions(this);
    SetWindowIcon(this, m_services.settings);
    SetHelpContext(this, help::kTrendWindow);
    FitToScreen(this, 980, 640);
    for (QLineEdit* field : {txtLower, txtUpper}) connect(field, &QLineEdit::editingFinished, this, &frmTrend::ApplyLimits);
    connect(cmdSaveImage, &QPushButton::clicked, chtTrend, &TrendChart::SaveImageAs);
    connect(cmdClose, &QPushButton::clicked, this, &frmTrend::reject);
    chtTrend->setFocus();
}

void frmTrend::Show(const std::string& parameter, const std::vector<archive::StoredRecord>& records)
{
    m_parameter = parameter;
    // The unit most values have is drawn; the others are said.
    std::map<std::string, size_t> units;
    // bounds counts values without a number; undated counts values of the chosen unit whose time
    // cannot be read.
    size_t bounds = 0, undated = 0;
    for (const archive::StoredRecord& r : records) {
        if (!r.record.value1.number) ++bounds;
        else ++units[r.record.value1.unit];
    }
    std::string unit;
    size_t most = 0;
    // Strict > keeps the first unit in map order on a tie: with "mg/l" and "ppm" three times each,
    // "mg/l" is drawn. With no numeric value the unit stays empty and no point is drawn.
    for (const auto& [u, n] : units)
        if (n > most) unit = u, most = n;
    std::vector<TrendPoint> points;
    for (const archive::StoredRecord& r : records) {
        const archive::ArchivedRecord& x = r.record;
        if (!x.value1.number || x.value1.unit != unit) continue;
        const QDateTime when = QDateTime::fromString(Q(x.measuredAt), Qt::ISODate);
        // Counted as undated instead of being placed at an invalid time.
        if (!when.isValid()) {
            ++undated;
            continue;
        }
        points.push_back({when, *x.value1.number,
                          ResQString(txt::kTrendTip).arg(Q(x.number), Q(x.date), Q(x.time), Q(x.sampleId), Q(x.value1.value), Q(unit))});
    }
    chtTrend->SetPoints(std::move(points));
    chtTrend->SetUnit(Q(unit));
    chtTrend->SetImageName(ResQString(txt::kTrendTitle) + " " + Q(parameter));
    QStringList notes;
    if (bounds) notes << ResQString(txt::kTrendBoundsLeftOut).arg(bounds);
    QStringList others;
    size_t otherCount = 0;
    // All units other than the drawn one are listed together with the sum of their values: 2 in
    // "ppm" and 1 in "g/l" give 3.
    for (const auto& [u, n] : units)
        if (u != unit) others << Q(u), otherCount += n;
    if (otherCount) notes << ResQString(txt::kTrendUnitsLeftOut).arg(otherCount).arg(others.join(", "), Q(unit));
    if (undated) notes << ResQString(txt::kTrendUndatedLeftOut).arg(undated);
    chtTrend->SetNote(notes.join("  "));
    // The unit is added in brackets only when one was chosen.
    setWindowTitle(ResQString(txt::kTrendTitle) + " – " + Q(parameter) + (unit.empty() ? "" : " [" + Q(unit) + "]"));
    UserSettingsStore& store = m_services.userStore;
    txtLower->setText(Q(store.GetSetting(kLimitsSection, parameter + ".Lower", "")));
    txtUpper->setText(Q(store.GetSetting(kLimitsSection, parameter + ".Upper", "")));
    // Runs with the stored texts, so they are checked, saved back and drawn like typed ones.
    ApplyLimits();
}

bool frmTrend::LimitOf(QLineEdit* field, std::optional<double>& limit) const
{
    // Reset first, so a refused text leaves no limit behind.
    limit.reset();
    const std::string typed = field->text().trimmed().toStdString();
    if (typed.empty()) return true;
    double value = 0;
    if (!TryParseTypedNumber(typed, value)) return false;
    limit = value;
    return true;
}

void frmTrend::ApplyLimits()
{
    std::optional<double> lower, upper;
    const bool lowerOk = LimitOf(txtLower, lower), upperOk = LimitOf(txtUpper, upper);
    // Each field is tinted on its own, so the user sees which one was refused.
    txtLower->setStyleSheet(lowerOk ? QString() : "background: #ffe0e0;");
    txtUpper->setStyleSheet(upperOk ? QString() : "background: #ffe0e0;");
    if (!lowerOk || !upperOk) {
        lblOutside->setText(ResQString(txt::kTrendNotANumber));
        return;
    }
    // On a refusal the method returns before saving and before SetLimits, so the chart keeps the
    // limits it had.
    if (lower && upper && *lower > *upper) {
        txtUpper->setStyleSheet("background: #ffe0e0;");
        lblOutside->setText(ResQString(txt::kTrendLowerAboveUpper));
        return;
    }
    // m_parameter is empty until Show runs, so limits typed before that are drawn but not saved;
    // the trimmed texts are saved, not the parsed numbers.
    if (!m_parameter.empty()) {
        m_services.userStore.SaveSetting(kLimitsSection, m_parameter + ".Lower", txtLower->text().trimmed().toStdString());
        m_services.userStore.SaveSetting(kLimitsSection, m_parameter + ".Upper", txtUpper->text().trimmed().toStdString());
    }
    chtTrend->SetLimits(lower, upper);
    ShowOutside();
}

void frmTrend::ShowOutside()
{
    const size_t outside = chtTrend->OutsideLimits().size();
    const bool limited = chtTrend->Lower() || chtTrend->Upper();
    // Only with at least one limit, as "3 of 40" from OutsideLimits and Count; without limits the
    // line is cleared.
    lblOutside->setText(limited ? ResQString(txt::kTrendOutside).arg(outside).arg(chtTrend->Count()) : QString());
}

}  // namespace kelvra
