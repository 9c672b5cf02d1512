/*
 * Shows the program's HTML help in a dialog: back, forward and home buttons above a text browser.
 * HelpSetFolder turns a help file name into the folder that holds its pages. ShowTopic checks that
 * folder for an index and loads the index first, then the topic's page over it, so the browser's
 * home and back lead to the contents. The back and forward buttons are switched on and off by the
 * browser's history signals.
 */
#include "ui/HelpWindow.h"

#include <QDir>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QPushButton>
#include <QTextBrowser>
#include <QVBoxLayout>

#include "core/StringTable.h"
#include "ui/LoadCaptions.h"

namespace kelvra {

QString HelpSetFolder(const QString& helpRoot, const QString& helpFileName)
{
    QString name = helpFileName;
    // The check ignores case, so "Foo.CHM" also loses its four characters and gives "<root>/Foo";
    // any other name is used whole.
    if (name.endsWith(".chm", Qt::CaseInsensitive)) name.chop(4);
    return QDir(helpRoot).filePath(name);
}

HelpWindow::HelpWindow(QWidget* owner) : QDialog(owner)
{
    setObjectName("HelpWindow");
    setWindowFlag(Qt::WindowMaximizeButtonHint);
    browser = new QTextBrowser(this);
    browser->setOpenExternalLinks(true);
    auto* back = new QPushButton("<", this);
    back->setToolTip("Zurück");
    auto* forward = new QPushButton(">", this);
    forward->setToolTip("Vor");
    auto* home = new QPushButton(ResQString(1018).remove('&'), this);  // "Online Hilfe": the contents
    connect(back, &QPushButton::clicked, browser, &QTextBrowser::backward);
    connect(forward, &QPushButton::clicked, browser, &QTextBrowser::forward);
    connect(home, &QPushButton::clicked, browser, &QTextBrowser::home);
    // From the first history change on, each button is enabled only while the browser has a page
    // in that direction.
    connect(browser, &QTextBrowser::backwardAvailable, back, &QPushButton::setEnabled);
    connect(browser, &QTextBrowser::forwardAvailable, forward, &QPushButton::setEnabled);
    auto* bar = new QHBoxLayout;
    bar->addWidget(back);
    bar->addWidget(forward);
    bar->addWidget(home);
    bar->addStretch();
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(bar);
    layout->addWidget(browser);
    resize(760, 560);
}

bool HelpWindow::ShowTopic(const QString& helpFolder, int context)
{
    const QString index = QDir(helpFolder).filePath("index.html");
    // Without an index the help set counts as missing and nothing is shown, even where the topic's
    // own page exists.
    if (!QFileInfo::exists(index)) return false;
    QString page = QDir(helpFolder).filePath(QString::number(context) + ".html");
    // The program's own windows have topics on the pages that describe them.
    const struct { int context; const char* page; } named[] = {
        {help::kLogin, "start.html"}, {help::kMainWindow, "hauptfenster.html"}, {help::kMeterSearch, "messgeraet.html"}};
    // For these three contexts a named page takes the place of "<context>.html".
    for (const auto& n : named)
        if (n.context == context) page = QDir(helpFolder).filePath(n.page);
    // A context of zero or below, or a topic whose page file is absent, falls back to the
    // contents.
    if (context <= 0 || !QFileInfo::exists(page)) page = index;
    browser->setSearchPaths({helpFolder});
    // QTextBrowser::home returns to the first document of its history, so the index must be set
    // before the topic.
    browser->setSource(QUrl::fromLocalFile(index));  // "home" is the contents
    if (page != index) browser->setSource(QUrl::fromLocalFile(page));
    // The title ends with the <title> of the page that was loaded last.
    setWindowTitle(ResQString(1016).remove('&') + " - " + browser->documentTitle());
    return true;
}

QString HelpWindow::CurrentPage() const { return browser->source().toLocalFile(); }

}  // namespace kelvra
