#pragma once
// The program's own help: HTML pages in "Help/<help set>/", one per help topic number
// ("10000.html") and an index, shown in a window of the program.
#include <QDialog>

class QTextBrowser;

namespace kelvra {

// Help topics of the program's own windows (the others use the numbers of their design).
namespace help {
constexpr int kLogin = 10100;        // login and change of user
constexpr int kMainWindow = 10200;   // main window, about
constexpr int kMeterSearch = 10300;  // the device search and its troubleshooting
}  // namespace help

class HelpWindow : public QDialog {
    Q_OBJECT
public:
    explicit HelpWindow(QWidget* owner);
    // Shows the page of `context` (0: the index) of the help set in `helpFolder`; false when
    // the help set is missing.
    bool ShowTopic(const QString& helpFolder, int context);
    QString CurrentPage() const;
    QTextBrowser* browser;
};

// "KelvraHlp_d.chm" -> "<program>/Help/KelvraHlp_d".
QString HelpSetFolder(const QString& helpRoot, const QString& helpFileName);

}  // namespace kelvra
