/*
 * Helpers the archive's dialogs share, so that they build widgets alike and word archive facts
 * alike. They make plain-text labels, captions tied to their fields as buddies, red notice labels,
 * a read-only one-row-selection grid and a window size bounded by the screen. They also turn a
 * typed date range, today's date, an overdue calibration and an import's origin into text. None
 * keeps any state; each result comes from the arguments alone, with TodayIso reading the clock it
 * is given.
 */
#include "archive/ui/ArchiveWindows.h"

#include <QGuiApplication>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QScreen>
#include <QTableView>
#include <QWidget>

#include "core/Convert.h"
#include "core/EventPump.h"
#include "core/StringTable.h"
#include "ui/LoadCaptions.h"

namespace kelvra {

QLabel* NewWindowLabel(QWidget* parent, const char* name)
{
    auto* label = new QLabel(parent);
    label->setObjectName(name);
    // Plain text, so that "<" or "&" in archived values shows as typed.
    label->setTextFormat(Qt::PlainText);
    return label;
}

QLabel* NewCaption(QWidget* parent, const char* name, int captionId, QWidget* field)
{
    QLabel* caption = NewWindowLabel(parent, name);
    SetTag(caption, captionId);
    caption->setBuddy(field);
    return caption;
}

QLabel* NewNoticeLabel(QWidget* parent, const char* name)
{
    QLabel* label = NewWindowLabel(parent, name);
    label->setStyleSheet("color: #b00000;");
    return label;
}

std::string TypedRangeRefusal(const QLineEdit* from, const QLineEdit* to, std::string& isoFrom, std::string& isoTo)
{
    // Both fields are trimmed first. On None, ParseDateRange has filled isoFrom and isoTo; From or
    // To quotes the very text that was refused.
    const std::string typedFrom = from->text().trimmed().toStdString(), typedTo = to->text().trimmed().toStdString();
    switch (archive::ParseDateRange(typedFrom, typedTo, isoFrom, isoTo)) {
    case archive::RangeProblem::None: return "";
    case archive::RangeProblem::From: return ResFormat(txt::kArchiveBadDateTyped, {typedFrom});
    case archive::RangeProblem::To: return ResFormat(txt::kArchiveBadDateTyped, {typedTo});
    case archive::RangeProblem::Reversed: return ResText(txt::kArchiveToBeforeFrom);
    }
    // This is reached only by a value outside the enum's cases.
    return "";
}

QTableView* NewRecordGrid(QWidget* parent, const char* name)
{
    auto* grid = new QTableView(parent);
    grid->setObjectName(name);
    grid->setSelectionBehavior(QAbstractItemView::SelectRows);
    grid->setSelectionMode(QAbstractItemView::SingleSelection);
    grid->setEditTriggers(QAbstractItemView::NoEditTriggers);
    grid->setAlternatingRowColors(true);
    // Rows are 6 pixels taller than a line of the grid's font.
    grid->verticalHeader()->setDefaultSectionSize(grid->fontMetrics().height() + 6);
    grid->horizontalHeader()->setHighlightSections(false);
    grid->horizontalHeader()->setStretchLastSection(true);
    return grid;
}

void FitToScreen(QWidget* window, int width, int height)
{
    const QScreen* screen = QGuiApplication::primaryScreen();
    // Example: 1000 x 660 asked on an available 1024 x 600 gives room 1000 x 552, so the window
    // becomes 1000 x 552. Without a primary screen the asked size is kept.
    const QSize room = screen ? screen->availableGeometry().size() - QSize(24, 48) : QSize(width, height);
    window->resize(std::min(width, room.width()), std::min(height, room.height()));
}

std::string TodayIso(Clock& clock)
{
    const DateTime t = clock.Now();
    // Single digits get a leading zero: 3 becomes "03".
    auto two = [](int n) { return (n < 10 ? "0" : "") + std::to_string(n); };
    return std::to_string(t.year) + "-" + two(t.month) + "-" + two(t.day);
}

std::string DueText(int64_t overdueDays)
{
    // 0 and 1 have texts of their own; every other number, negative ones too, goes into the
    // counted text.
    if (overdueDays == 0) return ResText(txt::kDueToday);
    if (overdueDays == 1) return ResText(txt::kDueOneDay);
    return ResFormat(txt::kDueDays, {std::to_string(overdueDays)});
}

std::string OriginText(const archive::ImportDetails& d)
{
    // Only the source "meter" is replaced by the translated text; any other source is shown as
    // stored.
    const std::string source = d.source == "meter" ? ResText(txt::kOriginMeter) : d.source;
    return ResFormat(txt::kOriginText, {d.addedAt, d.user, d.pc, d.meterName + " " + archive::SerialNumberShown(d.serial), d.firmware, source,
                                        std::to_string(d.records), std::to_string(d.newRecords)});
}

}  // namespace kelvra
