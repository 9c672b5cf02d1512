/*
 * Builds the program's small shared dialogs and the set-up helpers each window uses when it loads:
 * the icon, the white header band, Return kept out of fields, read-only display, and the help
 * topic found up the parent chain. frmWait runs its stop callback at most once, whether it is
 * cancelled, closed, unloaded or destroyed: m_stopped guards the callback and m_unloaded guards
 * the hiding. frmConfirm and frmChangeDir each clear their result, run exec() and return what
 * their OK or Cancel handler stored. frmChangeDir keeps its drive list, tree and
 * background-loading model in step through OpenDirectory, which the constructor, a drive change
 * and a new folder all go through.
 */
#include "ui/Dialogs.h"

#include <QCloseEvent>
#include <QComboBox>
#include <QDesktopServices>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QFileSystemModel>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QIcon>
#include <QInputDialog>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPushButton>
#include <QRadioButton>
#include <QStorageInfo>
#include <QTimer>
#include <QTreeView>
#include <QUrl>
#include <QVBoxLayout>

#include "settings/MenuState.h"
#include "settings/Settings.h"
#include "core/StringTable.h"
#include "ui/HelpWindow.h"
#include "ui/LoadCaptions.h"
#include "core/FileIO.h"
#include "core/Reporter.h"

namespace kelvra {

const char* const kMakerWebAddress = "https://www.kelvra.example";

namespace {
// A file in the installation's graphics folder, as a QString. The file is not checked here, so a
// caller either tests QFileInfo::exists or accepts an empty pixmap.
QString GraficsFile(const InstallationSettings& settings, const char* name)
{
    return Q(JoinPath(settings.GraficsFolder(), name));
}
}  // namespace

void SetWindowIcon(QWidget* window, const InstallationSettings& settings)
{
    const QString icon = GraficsFile(settings, "Main.ico");
    // Without the file, the window keeps whatever icon it already had.
    if (QFileInfo::exists(icon)) window->setWindowIcon(QIcon(icon));
}

// The labels are handed back through the reference parameters so the caller can keep them. The
// band is a child of `window`, and the labels and layout are children of the band, so all of them
// are deleted with the window.
QWidget* NewHeaderBand(QWidget* window, const InstallationSettings& settings, QLabel*& imgHead, QLabel*& imgLogo)
{
    auto* band = new QWidget(window);
    band->setObjectName("picHead");
    // Without autoFillBackground the white Window colour would not be painted, and the band would
    // show the parent's background.
    band->setAutoFillBackground(true);
    QPalette white = band->palette();
    white.setColor(QPalette::Window, Qt::white);
    band->setPalette(white);
    imgHead = new QLabel(band);
    imgHead->setObjectName("imgHead");
    imgHead->setPixmap(QPixmap(GraficsFile(settings, "Head.png")));
    imgLogo = new QLabel(band);
    imgLogo->setObjectName("imgLogo");
    const QString logo = Q(settings.LogoPath());
    if (QFileInfo::exists(logo)) imgLogo->setPixmap(QPixmap(logo));
    // A narrow window cuts the header picture on the right rather than growing for it.
    imgHead->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Fixed);
    // A missing Head.png gives a null pixmap and so a minimum height of 0.
    imgHead->setMinimumHeight(imgHead->pixmap().height());
    imgHead->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    auto* layout = new QHBoxLayout(band);
    layout->setContentsMargins(0, 0, 0, 0);
    // Stretch 1 gives the header picture all the spare width, while the logo keeps its own size at
    // the right edge.
    layout->addWidget(imgHead, 1);
    layout->addWidget(imgLogo, 0, Qt::AlignRight | Qt::AlignVCenter);
    return band;
}

namespace {
// Sees the key presses a field left to its window: a focused button takes Return itself.
class EnterSwallower : public QObject {
public:
    using QObject::QObject;
    // Installed on the window, so it sees key presses sent to the window itself, including those a
    // child field passed on. Eating Return and Enter here keeps them from the dialog's
    // default-button handling. Every other event returns false and goes on as usual.
    bool eventFilter(QObject*, QEvent* event) override
    {
        if (event->type() != QEvent::KeyPress) return false;
        const int key = static_cast<QKeyEvent*>(event)->key();
        return key == Qt::Key_Return || key == Qt::Key_Enter;
    }
};
}  // namespace

// The filter is a child of the window and is deleted with it.
void KeepEnterInFields(QWidget* window) { window->installEventFilter(new EnterSwallower(window)); }

void ShowReadOnly(QWidget* field)
{
    if (auto* edit = qobject_cast<QLineEdit*>(field)) {
        // A line edit stays enabled so its text can still be selected and copied; read-only alone
        // stops editing.
        edit->setEnabled(true);
        edit->setReadOnly(true);
        edit->setFocusPolicy(Qt::ClickFocus);  // the Tab key goes past it to what can be changed
        return;
    }
    // Any other widget is disabled so it takes no input. Each listed colour role then gets its
    // active colour in the disabled group, so the widget still looks enabled. Roles not listed
    // keep their disabled look.
    field->setEnabled(false);
    QPalette palette = field->palette();
    for (QPalette::ColorRole role : {QPalette::Text, QPalette::WindowText, QPalette::ButtonText, QPalette::Base,
                                     QPalette::Button, QPalette::Window})
        palette.setColor(QPalette::Disabled, role, palette.color(QPalette::Active, role));
    field->setPalette(palette);
}

// Stored as a dynamic property so that HelpContextOf can read it from any widget without knowing
// its class.
void SetHelpContext(QWidget* window, int context) { window->setProperty("helpContext", context); }

int HelpContextOf(const QWidget* window)
{
    // Walks from the widget up through its parents and returns the first positive topic. An unset,
    // zero or negative value passes the search upward. Example: a field with no property, inside a
    // window whose topic is 12, yields 12. No topic anywhere on the chain yields 0.
    for (const QWidget* w = window; w; w = w->parentWidget()) {
        const QVariant v = w->property("helpContext");
        if (v.isValid() && v.toInt() > 0) return v.toInt();
    }
    return 0;
}

// --- frmWait -------------------------------------------------------------------------------

frmWait::frmWait(QWidget* owner, const InstallationSettings& settings, std::function<void()> onUnload)
    : QDialog(owner), m_onUnload(std::move(onUnload))
{
    setObjectName("frmWait");
    // Shown without blocking the caller, whose exchange goes on; but the window it belongs to
    // takes no input meanwhile, so no second exchange can start while one runs.
    setWindowModality(owner ? Qt::WindowModal : Qt::NonModal);
    lblPleaseWait = new QLabel(this);
    lblPleaseWait->setObjectName("lblPleaseWait");
    lblText = new QLabel(this);
    lblText->setObjectName("lblText");
    lblProgress = new QLabel(this);
    lblProgress->setObjectName("lblProgress");
    // Stays hidden until SetProgress gets a non-empty text.
    lblProgress->hide();
    cmdCancel = new QPushButton(this);
    cmdCancel->setObjectName("cmdCancel");
    // No default button: a Return meant for the window before (pressed twice after the login)
    // must not stop the search. Only Escape or a click stops the exchange.
    cmdCancel->setAutoDefault(false);
    cmdCancel->setDefault(false);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(lblPleaseWait);
    layout->addWidget(lblText);
    layout->addWidget(lblProgress);
    layout->addWidget(cmdCancel, 0, Qt::AlignHCenter);
    SetTag(this, 1054);
    SetTag(lblPleaseWait, 1070);
    SetTag(cmdCancel, 1069);
    LoadCaptions(this);
    SetWindowIcon(this, settings);
    setMinimumWidth(280);
    connect(cmdCancel, &QPushButton::clicked, this, &frmWait::Cancel);
}

// Destroying the window stops the exchange if nothing has yet. Unload's guards make the call do
// nothing when it has already run.
frmWait::~frmWait() { Unload(); }

// Always returns true.
bool frmWait::SetText(const std::string& strText)
{
    lblText->setText(Q(strText));
    return true;
}

void frmWait::SetProgress(const std::string& text)
{
    lblProgress->setText(Q(text));
    // An empty text hides the line, so no blank row stays under the text.
    lblProgress->setVisible(!text.empty());
}

void frmWait::Unload()
{
    // m_unloaded makes a repeated call return at once. m_stopped is checked separately because
    // Cancel, with an ending text set, may already have run the callback, and the callback must
    // not run twice.
    if (m_unloaded) return;
    m_unloaded = true;
    hide();
    if (!m_stopped && m_onUnload) {
        m_stopped = true;
        m_onUnload();
    }
}

void frmWait::Cancel()
{
    // Without an ending text, Cancel is Unload: the window hides and the exchange stops. With one,
    // the window stays open showing that text with its button disabled, and only the callback
    // runs; the caller's later Unload then just hides it.
    if (m_endingText.empty()) return Unload();
    // A second Cancel, or one after Unload, does nothing.
    if (m_cancelled || m_unloaded) return;
    m_cancelled = true;
    SetText(m_endingText);
    cmdCancel->setEnabled(false);
    if (!m_stopped && m_onUnload) {
        m_stopped = true;
        m_onUnload();
    }
}

void frmWait::closeEvent(QCloseEvent* event)
{
    // The close box closes the window only when no ending text is set or the window is already
    // unloaded. Otherwise it cancels like the button and ignores the close, so the window stays to
    // show the ending text.
    if (m_endingText.empty() || m_unloaded) {
        Unload();
        event->accept();
        return;
    }
    Cancel();
    event->ignore();
}

// Escape reaches reject. Routing it to Cancel, instead of QDialog's own reject, keeps the dialog
// from closing itself while an ending text is set.
void frmWait::reject() { Cancel(); }

// --- frmConfirm ----------------------------------------------------------------------------

frmConfirm::frmConfirm(QWidget* owner, const InstallationSettings& settings) : QDialog(owner)
{
    setObjectName("frmConfirm");
    lblText = new QLabel(this);
    lblText->setObjectName("lblText");
    lblText->setWordWrap(true);
    QGroupBox* fraSelection = BuildOptions();
    QLayout* buttons = BuildButtons();
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(lblText);
    layout->addWidget(fraSelection);
    layout->addLayout(buttons);

    SetTag(this, 1095);
    LoadCaptions(this);
    SetWindowIcon(this, settings);
    // Cleared after LoadCaptions so the frame shows no heading, whatever that call set.
    fraSelection->setTitle("");
    // With "Nein" preselected, pressing OK without choosing answers no.
    optNo->setChecked(true);
    // Tab order runs Cancel, OK, Yes, No.
    setTabOrder(cmdCancel, cmdOK);
    setTabOrder(cmdOK, optYes);
    setTabOrder(optYes, optNo);
    connect(cmdOK, &QPushButton::clicked, this, [this] {
        // OK returns the chosen option, while Cancel stores false. Both leave m_result for Result
        // to read after exec returns.
        m_result = optYes->isChecked();
        accept();
    });
    connect(cmdCancel, &QPushButton::clicked, this, [this] {
        m_result = false;
        reject();
    });
}

// "Ja" and "Nein" in a frame without a title.
QGroupBox* frmConfirm::BuildOptions()
{
    auto* fraSelection = new QGroupBox(this);
    fraSelection->setObjectName("fraSelection");
    optYes = NewControl<QRadioButton>(fraSelection, "optYes", 1153);
    optNo = NewControl<QRadioButton>(fraSelection, "optNo", 1154);
    auto* options = new QHBoxLayout(fraSelection);
    options->addWidget(optYes);
    options->addWidget(optNo);
    return fraSelection;
}

QLayout* frmConfirm::BuildButtons()
{
    cmdOK = NewControl<QPushButton>(this, "cmdOK", 1026);
    cmdCancel = NewControl<QPushButton>(this, "cmdCancel", 1069);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(cmdOK);
    buttons->addWidget(cmdCancel);
    return buttons;
}

bool frmConfirm::SetText(const std::string& strText)
{
    lblText->setText(Q(strText));
    return true;
}

bool frmConfirm::Result()
{
    m_result = false;  // the close box leaves it so
    // exec blocks until OK, Cancel or the close box ends the window.
    exec();
    return m_result;
}

// --- frmChangeDir --------------------------------------------------------------------------

QString JoinDirectory(const QString& parent, const QString& name)
{
    // A separator already at the end of `parent` is kept as it is: "C:\" plus "x" gives "C:\x",
    // and "/home" plus "x" gives "/home/x".
    if (parent.endsWith('/') || parent.endsWith('\\')) return parent + name;
    return parent + "/" + name;
}

frmChangeDir::frmChangeDir(QWidget* owner, const InstallationSettings& settings, Reporter& reporter,
                           const std::string& workDir)
    : QDialog(owner), m_reporter(reporter)
{
    setObjectName("frmChangeDir");
    BuildDriveList();
    BuildDirectoryTree();
    QLayout* buttons = BuildButtons();
    auto* lists = new QVBoxLayout;
    lists->addWidget(drv);
    lists->addWidget(dir);
    auto* layout = new QHBoxLayout(this);
    layout->addLayout(lists, 1);
    layout->addLayout(buttons);

    SetTag(this, 1171);
    LoadCaptions(this);
    SetWindowIcon(this, settings);
    setTabOrder(drv, dir);
    setTabOrder(dir, cmdOK);
    setTabOrder(cmdOK, cmdCancel);
    setTabOrder(cmdCancel, cmdNewDir);

    const QString start = Q(workDir);
    // An empty working directory, or one that is not a directory, opens the first drive's root
    // instead.
    OpenDirectory(!start.isEmpty() && QFileInfo(start).isDir() ? start : drv->itemData(0).toString());
    Connect();
}

// The mounted volumes, each with its root.
void frmChangeDir::BuildDriveList()
{
    drv = new QComboBox(this);
    drv->setObjectName("drv");
    for (const QStorageInfo& volume : QStorageInfo::mountedVolumes())
        if (volume.isValid() && volume.isReady()) drv->addItem(QDir::toNativeSeparators(volume.rootPath()), volume.rootPath());
    // When no volume is ready, the file system root stands alone. The list is then never empty,
    // which the reads of item 0 rely on.
    if (drv->count() == 0) drv->addItem(QDir::toNativeSeparators(QDir::rootPath()), QDir::rootPath());
}

// The folders of the chosen drive, without files.
void frmChangeDir::BuildDirectoryTree()
{
    m_model = new QFileSystemModel(this);
    // Directories without . and .., plus drives, so files never appear. Read-only, so the tree
    // cannot rename or delete anything.
    m_model->setFilter(QDir::Dirs | QDir::NoDotAndDotDot | QDir::Drives);
    m_model->setReadOnly(true);
    dir = new QTreeView(this);
    dir->setObjectName("dir");
    dir->setModel(m_model);
    // Only the name column is shown.
    for (int c = 1; c < m_model->columnCount(); ++c) dir->hideColumn(c);
    dir->header()->hide();
    dir->setMinimumSize(440, 300);
}

QLayout* frmChangeDir::BuildButtons()
{
    auto button = [this](const char* name, int caption) { return NewControl<QPushButton>(this, name, caption); };
    cmdOK = button("cmdOK", 1026);
    cmdCancel = button("cmdCancel", 1069);
    cmdNewDir = button("cmdNewDir", 1020);
    auto* buttons = new QVBoxLayout;
    buttons->addWidget(cmdOK);
    buttons->addWidget(cmdCancel);
    buttons->addStretch();
    buttons->addWidget(cmdNewDir);
    return buttons;
}

void frmChangeDir::Connect()
{
    connect(drv, &QComboBox::activated, this, &frmChangeDir::ChangeDrive);
    connect(cmdOK, &QPushButton::clicked, this, [this] {
        // The tree's current directory in native separators, or the last opened one when no row is
        // current.
        m_result = QDir::toNativeSeparators(SelectedDirectory()).toStdString();
        accept();
    });
    connect(cmdCancel, &QPushButton::clicked, this, [this] {
        m_result.clear();
        reject();
    });
    connect(cmdNewDir, &QPushButton::clicked, this, &frmChangeDir::NewDirectory);
}

void frmChangeDir::OpenDirectory(const QString& path)
{
    // Made absolute and cleaned so that it compares character by character with the cleaned drive
    // roots.
    const QString clean = QDir::cleanPath(QFileInfo(path).absoluteFilePath());
    // The drive is the mounted volume that holds the directory (the longest matching root).
    int best = 0;
    qsizetype bestLength = -1;
    for (int i = 0; i < drv->count(); ++i) {
        const QString root = QDir::cleanPath(drv->itemData(i).toString());
        // A root holds the path when it equals it or is followed by a separator in it. So "/"
        // holds "/home/x", but "/mnt/a" does not hold "/mnt/ab". Of several, the longest wins, so
        // "/mnt/a" beats "/" for "/mnt/a/x". With no match, item 0 stays chosen.
        const bool holds = clean == root || clean.startsWith(root.endsWith('/') ? root : root + "/");
        if (holds && root.size() > bestLength) {
            best = i;
            bestLength = root.size();
        }
    }
    drv->setCurrentIndex(best);
    const QString root = drv->itemData(best).toString();
    // Setting the model's root path makes it load that drive. The view's root index then shows the
    // drive's contents.
    m_model->setRootPath(root);
    dir->setRootIndex(m_model->index(QFileInfo(root).absoluteFilePath()));
    const QModelIndex index = m_model->index(clean);
    // When the model has no row for the path, the tree's selection is left as it is; the path is
    // still recorded in m_opened.
    if (index.isValid()) {
        dir->setCurrentIndex(index);
        // Every ancestor is expanded so the row can be shown.
        for (QModelIndex up = index; up.isValid(); up = up.parent()) dir->expand(up);
        dir->scrollTo(index);
        // The folders load in the background: once those above the directory are there, it is
        // brought into view, as long as the user has not chosen another one meanwhile.
        disconnect(m_scrollWhenLoaded);
        const int generation = ++m_openings;
        auto stillOpened = [this, clean, generation] {
            return generation == m_openings && m_model->filePath(dir->currentIndex()) == clean;
        };
        m_scrollWhenLoaded = connect(m_model, &QFileSystemModel::directoryLoaded, this, [this, clean, stillOpened](const QString& loaded) {
            if (!stillOpened()) return;
            // After the model has sorted what it loaded, or the rows move under the view.
            QTimer::singleShot(100, this, [this, clean, stillOpened] {
                if (stillOpened()) dir->scrollTo(m_model->index(clean), QAbstractItemView::PositionAtCenter);
            });
            // The handler stays connected until the directory's parent folder or the directory
            // itself has loaded. Each load before then schedules another scroll.
            if (QDir::cleanPath(loaded) == QFileInfo(clean).absolutePath() || loaded == clean) disconnect(m_scrollWhenLoaded);
        });
        // Folders the model knew already report nothing: the user's own browsing is left alone.
        QTimer::singleShot(3000, this, [this, generation] {
            if (generation == m_openings) disconnect(m_scrollWhenLoaded);
        });
    }
    m_opened = clean;
}

QString frmChangeDir::SelectedDirectory() const
{
    const QModelIndex current = dir->currentIndex();
    return current.isValid() ? m_model->filePath(current) : m_opened;
}

void frmChangeDir::ChangeDrive(int index)
{
    const QString root = drv->itemData(index).toString();
    // A root that is not a readable directory is reported, and the first drive is opened instead.
    if (!QFileInfo(root).isDir() || !QFileInfo(root).isReadable()) {
        m_reporter.Error(ResFormat(txt::kDriveNotReady, {QDir::toNativeSeparators(root).toStdString()}));
        OpenDirectory(drv->itemData(0).toString());
        return;
    }
    OpenDirectory(root);
}

void frmChangeDir::NewDirectory()
{
    const QString parent = SelectedDirectory();
    bool ok = false;
    const QString name = QInputDialog::getText(this, ResQString(1175), ResQString(1174) + "\n" + QDir::toNativeSeparators(parent),
                                               QLineEdit::Normal, QString(), &ok);
    if (!ok || name.isEmpty()) return;
    const QString path = JoinDirectory(parent, name);
    // A name holding a separator, or "." or "..", would name a folder other than a new child of
    // `parent`, so it is refused.
    const bool allowed = !name.contains('/') && !name.contains('\\') && name != "." && name != "..";
    if (!allowed || QFileInfo::exists(path) || !QDir().mkdir(path)) {
        // An existing path, which includes "." and "..", is reported as existing. A refused name
        // or a failed mkdir is reported as not creatable.
        m_reporter.Error(ResFormat(QFileInfo::exists(path) ? txt::kFolderExists : txt::kFolderCannotCreate,
                                   {QDir::toNativeSeparators(path).toStdString()}));
        return;
    }
    // The new folder is opened in the tree.
    OpenDirectory(path);
}

std::string frmChangeDir::Path()
{
    // Cleared first so that the close box, which runs neither handler, gives "".
    m_result.clear();
    exec();
    return m_result;
}

// --- frmAbout ------------------------------------------------------------------------------

frmAbout::frmAbout(QWidget* owner, const InstallationSettings& settings) : QDialog(owner), m_settings(settings)
{
    setObjectName("frmAbout");
    SetHelpContext(this, help::kMainWindow);
    BuildLabels();
    SetTag(this, 1024);
    LoadCaptions(this);
    SetWindowIcon(this, settings);
    ShowTexts();
    ShowPictures();
    // ShowTexts must run before ShowPictures, because the link styling depends on whether
    // lblInternetValue received text.
    Arrange();
    connect(cmdOK, &QPushButton::clicked, this, &QDialog::accept);
}

void frmAbout::BuildLabels()
{
    auto label = [this](const char* name) {
        auto* l = new QLabel(this);
        l->setObjectName(name);
        return l;
    };
    imgHead = label("imgHead");
    imgLogo = label("imgLogo");
    imgLab = label("imgLab");
    lblAppTitle = label("lblAppTitle");
    lblVersion = label("lblVersion");
    lblDisclaimer = label("lblDisclaimer");
    lblInternet = label("lblInternet");
    lblInternetValue = label("lblInternetValue");
    lblMail = label("lblMail");
    lblMailValue = label("lblMailValue");
    cmdOK = new QPushButton(this);
    cmdOK->setObjectName("cmdOK");
    SetTag(lblVersion, 1028);
    SetTag(cmdOK, 1026);
}

// The program's name and version, the disclaimer, and the maker's addresses from "Settings.ini".
void frmAbout::ShowTexts()
{
    const QString appName = Q(m_settings.AppName());
    // The caption loaded for the window is extended with the program's name.
    setWindowTitle(windowTitle() + " " + appName);
    lblAppTitle->setText(appName);
    QFont big = lblAppTitle->font();
    big.setPointSizeF(big.pointSizeF() * 1.6);
    big.setBold(true);
    lblAppTitle->setFont(big);
    // The caption loaded into lblVersion is passed to VersionText together with the build's
    // version numbers.
    lblVersion->setText(Q(VersionText(lblVersion->text().toStdString(), KELVRA_VERSION_MAJOR, KELVRA_VERSION_MINOR,
                                      KELVRA_VERSION_PATCH)));
    lblDisclaimer->setText(Q(m_settings.Disclaimer()));
    lblDisclaimer->setWordWrap(true);
    const QString internet = Q(m_settings.Internet());
    // Each heading is left blank when its address is empty, so no heading stands alone.
    lblInternet->setText(internet.isEmpty() ? "" : "Internet:");
    lblInternetValue->setText(internet);
    const QString mail = Q(m_settings.Mail());
    lblMail->setText(mail.isEmpty() ? "" : "E-mail:");
    lblMailValue->setText(mail);
    lblMailValue->setTextInteractionFlags(Qt::TextSelectableByMouse);
}

// The header, the maker's logo, the lab picture, and the web address shown as a link.
void frmAbout::ShowPictures()
{
    const InstallationSettings& settings = m_settings;
    imgHead->setPixmap(QPixmap(GraficsFile(settings, "Head.png")));
    // The logo file name is built from the manufacturer setting; a missing file leaves the label
    // empty.
    const QString logo = GraficsFile(settings, ("Logo_" + settings.Manufacturer() + ".gif").c_str());
    if (QFileInfo::exists(logo)) imgLogo->setPixmap(QPixmap(logo));
    imgLab->setPixmap(QPixmap(GraficsFile(settings, "Lab.jpg")));

    // Only a non-empty address is styled as a blue link. Without Finger.ico, the standard
    // pointing-hand cursor is used.
    if (!lblInternetValue->text().isEmpty()) {
        QPalette palette = lblInternetValue->palette();
        palette.setColor(QPalette::WindowText, QColor(0, 0, 255));
        lblInternetValue->setPalette(palette);
        const QPixmap finger(GraficsFile(settings, "Finger.ico"));
        lblInternetValue->setCursor(finger.isNull() ? QCursor(Qt::PointingHandCursor) : QCursor(finger, 12, 1));
    }
    // Installed even for an empty address, in which case OpenInternet returns at once.
    lblInternetValue->installEventFilter(this);
}

void frmAbout::Arrange()
{
    auto* links = new QGridLayout;
    links->addWidget(lblInternet, 0, 0);
    links->addWidget(lblInternetValue, 0, 1);
    links->addWidget(lblMail, 1, 0);
    links->addWidget(lblMailValue, 1, 1);
    links->setColumnStretch(1, 1);
    auto* text = new QVBoxLayout;
    text->addWidget(lblAppTitle);
    text->addWidget(lblVersion);
    text->addSpacing(8);
    text->addWidget(lblDisclaimer);
    text->addSpacing(8);
    text->addLayout(links);
    text->addStretch();
    auto* middle = new QHBoxLayout;
    middle->addWidget(imgLab, 0, Qt::AlignTop);
    middle->addLayout(text, 1);
    auto* bottom = new QHBoxLayout;
    bottom->addWidget(imgLogo);
    bottom->addStretch();
    bottom->addWidget(cmdOK);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(imgHead);
    layout->addLayout(middle);
    layout->addLayout(bottom);
    setMinimumWidth(560);
}

bool frmAbout::eventFilter(QObject* watched, QEvent* event)
{
    // The address opens on release, not on press, and the event is consumed.
    if (watched == lblInternetValue && event->type() == QEvent::MouseButtonRelease) {
        OpenInternet();
        return true;
    }
    return QDialog::eventFilter(watched, event);
}

void frmAbout::OpenInternet()
{
    if (lblInternetValue->text().isEmpty()) return;
    // Read again at the click: an address changed meanwhile is the one opened.
    const QString address = Q(m_settings.Get("About", "Internet", kMakerWebAddress));
    QDesktopServices::openUrl(QUrl::fromUserInput(address));
}

}  // namespace kelvra
