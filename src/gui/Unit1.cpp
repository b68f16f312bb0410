// The bench window: its controls and labels at their places, and handlers that forward to the
// bench layer.
#include "Unit1.h"

#include <QCheckBox>
#include <QCloseEvent>
#include <QEvent>
#include <QFile>
#include <QFileDialog>
#include <QFileInfo>
#include <QFont>
#include <QFontInfo>
#include <QFrame>
#include <QGroupBox>
#include <QLineEdit>
#include <QMessageBox>
#include <QPalette>
#include <QPushButton>
#include <QShowEvent>
#include <QSignalBlocker>
#include <QTimer>

namespace {

// Window geometry in pixels. The outer size is 537 × 391 with a 4 px border on each side and a
// 19 px caption bar, which leaves this client area; the controls are placed in it.
constexpr int WindowLeft = 243;
constexpr int WindowTop = 129;
constexpr int ClientWidth = 529;
constexpr int ClientHeight = 364;

// The design fonts are 8 pt at 96 dpi, 11 px high; a pixel size keeps the texts fitting the
// pixel layout on screens of any resolution.
constexpr int FontPixelSize = 11;

// Installed families that come closest to the design fonts, tried in this order.
void RegisterFontSubstitutes() {
    QFont::insertSubstitutions(QStringLiteral("MS Sans Serif"),
                               {QStringLiteral("Microsoft Sans Serif"), QStringLiteral("Arial"),
                                QStringLiteral("Liberation Sans"), QStringLiteral("Nimbus Sans"),
                                QStringLiteral("Helvetica")});
    QFont::insertSubstitutions(QStringLiteral("Arial Narrow CE"),
                               {QStringLiteral("Arial Narrow"),
                                QStringLiteral("Liberation Sans Narrow"),
                                QStringLiteral("Nimbus Sans Narrow")});
    QFont::insertSubstitutions(QStringLiteral("Times New Roman"),
                               {QStringLiteral("Liberation Serif"), QStringLiteral("Nimbus Roman"),
                                QStringLiteral("Times")});
}

// MS Sans Serif 8 is narrower than its stand-ins (Arial and its metric twins) at the same
// height: 88 % of their width gives back its text widths, so that neighbouring labels such as
// "MCP" and "MCAP" keep their gap.
constexpr int StandInStretch = 88;

QFont DesignFont(const QString& family) {
    QFont font(family);
    font.setPixelSize(FontPixelSize);
    return font;
}

QFont WindowFont() {
    QFont font = DesignFont(QStringLiteral("MS Sans Serif"));
    if (!QFontInfo(font).family().startsWith(font.family()))
        font.setStretch(StandInStretch);
    return font;
}

void SetColour(QWidget* widget, QPalette::ColorRole role, const QColor& colour) {
    QPalette palette = widget->palette();
    palette.setColor(role, colour);
    widget->setPalette(palette);
}

struct TButtonDesign {
    QPushButton* TForm1::*Button;
    const char* Name;
    const char* Caption;
    int Left, Top, Width, Height;
    bool Enabled;
    void (TForm1::*Click)(); // nullptr: the button reacts on mouse press instead
};

const TButtonDesign ButtonDesigns[] = {
    {&TForm1::Button1, "Button1", "Load", 8, 16, 75, 25, true, &TForm1::Button1Click},
    {&TForm1::BStart, "BStart", "Start", 184, 8, 41, 25, false, &TForm1::BStartClick},
    {&TForm1::Button15, "Button15", "AI", 232, 8, 33, 25, false, &TForm1::Button15Click},
    {&TForm1::Button14, "Button14", "V=30", 272, 8, 33, 25, false, &TForm1::Button14Click},
    {&TForm1::Button2, "Button2", "Close", 440, 8, 75, 25, true, &TForm1::Button2Click},
    {&TForm1::BSInc, "BSInc", "S+", 16, 96, 41, 25, true, &TForm1::BSIncClick},
    {&TForm1::BSDec, "BSDec", "S-", 72, 96, 41, 25, true, &TForm1::BSDecClick},
    {&TForm1::Button9, "Button9", "A+", 128, 112, 33, 25, true, &TForm1::Button9Click},
    {&TForm1::BMains, "BMains", "Mains", 176, 112, 33, 25, true, &TForm1::BMainsClick},
    {&TForm1::Button3, "Button3", "N+", 16, 144, 41, 25, true, &TForm1::Button3Click},
    {&TForm1::Button4, "Button4", "N-", 72, 144, 41, 25, true, &TForm1::Button4Click},
    {&TForm1::Button10, "Button10", "A-", 128, 144, 33, 25, true, &TForm1::Button10Click},
    {&TForm1::Button11, "Button11", "F", 176, 144, 33, 25, true, &TForm1::Button11Click},
    {&TForm1::Button5, "Button5", "B+", 16, 216, 41, 25, true, &TForm1::Button5Click},
    {&TForm1::Button6, "Button6", "B-", 72, 216, 41, 25, true, &TForm1::Button6Click},
    {&TForm1::Button7, "Button7", "BA+", 16, 296, 41, 25, true, &TForm1::Button7Click},
    {&TForm1::Button8, "Button8", "BA-", 72, 296, 41, 25, true, &TForm1::Button8Click},
    {&TForm1::Button16, "Button16", "Luz", 136, 296, 41, 25, true, &TForm1::Button16Click},
    {&TForm1::Button12, "Button12", "ASB", 192, 336, 33, 25, true, &TForm1::Button12Click},
    {&TForm1::Button13, "Button13", "Sand", 256, 336, 33, 25, true, nullptr},
};

struct TLabelDesign {
    TBenchLabel* TForm1::*Label;
    std::string TBenchLabels::*Text; // the bench's text, whose default is the design caption
    const char* Name;
    int Left, Top;
};

// Every label of the window with the bench text it shows. Label1 sits in Panel1, the others
// directly in the window.
const TLabelDesign LabelDesigns[] = {
    {&TForm1::Label1, &TBenchLabels::Label1, "Label1", 8, 1},
    {&TForm1::Label2, &TBenchLabels::Label2, "Label2", 8, 176},
    {&TForm1::Label3, &TBenchLabels::Label3, "Label3", 88, 176},
    {&TForm1::Label4, &TBenchLabels::Label4, "Label4", 248, 144},
    {&TForm1::Label5, &TBenchLabels::Label5, "Label5", 248, 168},
    {&TForm1::Label6, &TBenchLabels::Label6, "Label6", 240, 192},
    {&TForm1::Label9, &TBenchLabels::Label9, "Label9", 240, 224},
    {&TForm1::Label10, &TBenchLabels::Label10, "Label10", 8, 248},
    {&TForm1::Label11, &TBenchLabels::Label11, "Label11", 104, 248},
    {&TForm1::Label12, &TBenchLabels::Label12, "Label12", 48, 328},
    {&TForm1::Label13, &TBenchLabels::Label13, "Label13", 16, 128},
    {&TForm1::Label14, &TBenchLabels::Label14, "Label14", 56, 200},
    {&TForm1::Label15, &TBenchLabels::Label15, "Label15", 56, 280},
    {&TForm1::Label16, &TBenchLabels::Label16, "Label16", 136, 184},
    {&TForm1::Label17, &TBenchLabels::Label17, "Label17", 136, 200},
    {&TForm1::Label18, &TBenchLabels::Label18, "Label18", 72, 128},
    {&TForm1::Label19, &TBenchLabels::Label19, "Label19", 304, 344},
    {&TForm1::Label20, &TBenchLabels::Label20, "Label20", 40, 128},
    {&TForm1::Label21, &TBenchLabels::Label21, "Label21", 96, 128},
    {&TForm1::Label22, &TBenchLabels::Label22, "Label22", 352, 144},
    {&TForm1::Label23, &TBenchLabels::Label23, "Label23", 352, 168},
    {&TForm1::Label24, &TBenchLabels::Label24, "Label24", 296, 120},
    {&TForm1::Label25, &TBenchLabels::Label25, "Label25", 304, 328},
    {&TForm1::Label28, &TBenchLabels::Label28, "Label28", 360, 296},
    {&TForm1::Label29, &TBenchLabels::Label29, "Label29", 360, 320},
    {&TForm1::Label30, &TBenchLabels::Label30, "Label30", 8, 344},
    {&TForm1::Label31, &TBenchLabels::Label31, "Label31", 112, 344},
    {&TForm1::Label32, &TBenchLabels::Label32, "Label32", 8, 264},
    {&TForm1::Label33, &TBenchLabels::Label33, "Label33", 104, 264},
    {&TForm1::Label34, &TBenchLabels::Label34, "Label34", 440, 216},
    {&TForm1::Label35, &TBenchLabels::Label35, "Label35", 440, 296},
    {&TForm1::Label36, &TBenchLabels::Label36, "Label36", 440, 168},
    {&TForm1::Label37, &TBenchLabels::Label37, "Label37", 440, 248},
    {&TForm1::Label38, &TBenchLabels::Label38, "Label38", 440, 192},
    {&TForm1::Label39, &TBenchLabels::Label39, "Label39", 136, 216},
    {&TForm1::Label40, &TBenchLabels::Label40, "Label40", 136, 232},
    {&TForm1::Label41, &TBenchLabels::Label41, "Label41", 304, 312},
    {&TForm1::Label42, &TBenchLabels::Label42, "Label42", 320, 8},
    {&TForm1::Label43, &TBenchLabels::Label43, "Label43", 320, 32},
    {&TForm1::Label44, &TBenchLabels::Label44, "Label44", 440, 144},
    {&TForm1::Label45, &TBenchLabels::Label45, "Label45", 128, 96},
    {&TForm1::Label46, &TBenchLabels::Label46, "Label46", 440, 40},
    {&TForm1::Label47, &TBenchLabels::Label47, "Label47", 496, 40},
    {&TForm1::Label48, &TBenchLabels::Label48, "Label48", 176, 96},
    {&TForm1::Label49, &TBenchLabels::Label49, "Label49", 440, 88},
    {&TForm1::Label50, &TBenchLabels::Label50, "Label50", 440, 120},
    {&TForm1::Label51, &TBenchLabels::Label51, "Label51", 152, 40},
    {&TForm1::Label52, &TBenchLabels::Label52, "Label52", 240, 40},
    {&TForm1::lczas, &TBenchLabels::lczas, "lczas", 120, 24},
};

} // namespace

TBenchLabel::TBenchLabel(const char* name, const std::string& caption, int left, int top,
                         QWidget* parent)
    : QLabel(parent) {
    setObjectName(QLatin1String(name));
    move(left, top);
    Show(caption);
}

void TBenchLabel::setText(const QString& text) {
    QLabel::setText(text);
    adjustSize();
    ShownText.reset();
}

void TBenchLabel::Show(const std::string& text) {
    if (ShownText == text)
        return;
    setText(QString::fromStdString(text));
    ShownText = text;
}

void TBenchLabel::changeEvent(QEvent* event) {
    QLabel::changeEvent(event);
    if (event->type() == QEvent::FontChange)
        adjustSize();
}

TForm1::TForm1(QWidget* parent) : QWidget(parent) {
    setObjectName(QStringLiteral("Form1"));
    setWindowTitle(QStringLiteral("Quorind"));
    RegisterFontSubstitutes();
    setFont(WindowFont());
    SetColour(this, QPalette::Window, palette().color(QPalette::Button));
    setAutoFillBackground(true);
    move(WindowLeft, WindowTop);
    resize(ClientWidth, ClientHeight);

    ChooseChkFile = [this] { return ChooseWithOpenDialog(); };
    ShowMessage = [this](const QString& message) {
        QMessageBox::warning(this, windowTitle(), message);
    };

    CreateButtons();
    CreateOtherControls();
    CreateLabels();
    FormCreate();
}

TForm1::~TForm1() {
    EndRun();
}

void TForm1::CreateButtons() {
    for (const TButtonDesign& design : ButtonDesigns) {
        auto* button = new QPushButton(QLatin1String(design.Caption), this);
        button->setObjectName(QLatin1String(design.Name));
        button->setGeometry(design.Left, design.Top, design.Width, design.Height);
        button->setEnabled(design.Enabled);
        if (design.Click != nullptr)
            connect(button, &QPushButton::clicked, this, design.Click);
        this->*design.Button = button;
    }
    Button13->installEventFilter(this);
}

void TForm1::CreateOtherControls() {
    GroupBox1 = new QGroupBox(QStringLiteral("Inne"), this);
    GroupBox1->setObjectName(QStringLiteral("GroupBox1"));
    GroupBox1->setGeometry(192, 256, 97, 73);
    // The caption sits on the frame's top line, so that CheckBox1, 16 px down, lies inside the
    // frame as designed; the platform style puts the caption above the frame, whose top line
    // would then run through CheckBox1.
    GroupBox1->setStyleSheet(QStringLiteral(
        "QGroupBox#GroupBox1 { border: 2px groove palette(mid); margin-top: 6px; }"
        "QGroupBox#GroupBox1::title { subcontrol-origin: margin; left: 6px; padding: 0px 2px;"
        " background-color: palette(window); }"));

    CheckBox1 = new QCheckBox(QStringLiteral("Autorelay"), GroupBox1);
    CheckBox1->setObjectName(QStringLiteral("CheckBox1"));
    CheckBox1->setGeometry(8, 16, 73, 17);
    CheckBox1->setEnabled(false);
    // Widgets under a style sheet take the application's font instead of their parent's.
    GroupBox1->setFont(font());
    CheckBox1->setFont(font());
    // Every change of the check mark is the operator's, since the window copies the bench's
    // mark with the box's signals blocked (the bench has already acted on it).
    connect(CheckBox1, &QCheckBox::toggled, this, &TForm1::CheckBox1Click);

    Edit1 = new QLineEdit(QStringLiteral("3"), this);
    Edit1->setObjectName(QStringLiteral("Edit1"));
    Edit1->setGeometry(312, 256, 73, 21);
    Edit1->setToolTip(QStringLiteral("CouplerFlag"));

    Panel1 = new QFrame(this);
    Panel1->setObjectName(QStringLiteral("Panel1"));
    Panel1->setGeometry(8, 56, 513, 25);
    Panel1->setFrameStyle(QFrame::Panel | QFrame::Raised);

    // A precise timer keeps the 20 ms period on average, so that the simulated time, 0.02 s a
    // tick, keeps up with the wall clock.
    Timer1 = new QTimer(this);
    Timer1->setObjectName(QStringLiteral("Timer1"));
    Timer1->setInterval(TBench::TimerIntervalMs);
    Timer1->setTimerType(Qt::PreciseTimer);
    connect(Timer1, &QTimer::timeout, this, &TForm1::Timer1Timer);

    OpenDialog1 = new QFileDialog(this);
    OpenDialog1->setObjectName(QStringLiteral("OpenDialog1"));
    OpenDialog1->setFileMode(QFileDialog::ExistingFile);
    OpenDialog1->setNameFilter(QStringLiteral("Characteristics file (*.chk)"));
}

void TForm1::CreateLabels() {
    const TBenchLabels designCaptions;
    for (const TLabelDesign& design : LabelDesigns) {
        QWidget* const parent =
            design.Label == &TForm1::Label1 ? static_cast<QWidget*>(Panel1) : this;
        this->*design.Label = new TBenchLabel(design.Name, designCaptions.*design.Text, design.Left,
                                              design.Top, parent);
    }

    Label1->setFont(DesignFont(QStringLiteral("Arial Narrow CE")));
    SetColour(Label1, QPalette::WindowText, Qt::black);
    Label37->setFont(DesignFont(QStringLiteral("Times New Roman")));
    SetColour(Label37, QPalette::WindowText, Qt::black);
    SetColour(Label41, QPalette::Window, Qt::yellow);
    Label41->setAutoFillBackground(true);
}

QString TForm1::ChooseWithOpenDialog() {
    if (!PreviousChoice.isEmpty())
        OpenDialog1->selectFile(PreviousChoice);
    if (OpenDialog1->exec() != QDialog::Accepted)
        return QString();
    const QStringList chosen = OpenDialog1->selectedFiles();
    return chosen.isEmpty() ? QString() : chosen.front();
}

void TForm1::ShowLabels() {
    const TBenchLabels& labels = Bench.Labels;
    for (const TLabelDesign& design : LabelDesigns)
        (this->*design.Label)->Show(labels.*design.Text);
    if (Label41->isHidden() == labels.Label41Visible)
        Label41->setVisible(labels.Label41Visible);
}

void TForm1::ShowControlStates() {
    const TBenchControls& controls = Bench.Controls;
    Button1->setEnabled(controls.Button1);
    Edit1->setEnabled(controls.Edit1);
    BStart->setEnabled(controls.BStart);
    Button15->setEnabled(controls.Button15);
    Button14->setEnabled(controls.Button14);
    CheckBox1->setEnabled(controls.CheckBox1);
}

void TForm1::ShowCheckMark() {
    const QSignalBlocker quiet(CheckBox1);
    CheckBox1->setChecked(Bench.Controls.CheckBox1Checked);
}

void TForm1::ShowTimerState() {
    if (Bench.TimerOn)
        Timer1->start();
    else
        Timer1->stop();
}

QString TForm1::BenchLogMessage() const {
    const TFileError& error = *Bench.LogError;
    if (error.Action == "write")
        return QStringLiteral("Writing the bench log failed at %1 s; later lines may be missing.")
            .arg(QString::fromStdString(FormatRealAuto(0, Bench.LogErrorAt)));
    std::string sentence = DescribeFileError(error);
    sentence.front() = 'C';
    return QString::fromStdString(sentence) + QStringLiteral(". The bench runs without a log.");
}

void TForm1::ShowLogError() {
    if (LogErrorShown || !Bench.LogError)
        return;
    LogErrorShown = true;
    // Queued, so that the window is on the screen before the message covers it, and so that a
    // modal message opens between ticks, never inside one.
    QTimer::singleShot(0, this, [this] { ShowMessage(BenchLogMessage()); });
}

QString TForm1::BlowUpMessage() const {
    const TBlowUp& blowUp = *Bench.BlowUp;
    QString message = QStringLiteral("The run went numerically unstable at %1 s and has been "
                                     "stopped: %2.")
                          .arg(QString::number(blowUp.SimTime, 'f', 2),
                               QString::fromStdString(DescribeBlowUp(blowUp)));
    if (blowUp.Cause)
        message += QStringLiteral("\nLikely cause: %1.")
                       .arg(QString::fromStdString(DescribeBlowUpCause(blowUp)));
    return message;
}

void TForm1::ShowBlowUp() {
    if (BlowUpShown || !Bench.BlowUp)
        return;
    BlowUpShown = true;
    ShowTimerState();
    // Queued like the log's failure: a modal message opens between ticks, never inside one.
    QTimer::singleShot(0, this, [this] { ShowMessage(BlowUpMessage()); });
}

void TForm1::EndRun() {
    if (Bench.Closed)
        return;
    Bench.Close();
    ShowTimerState();
}

void TForm1::FormCreate() {
    Bench.FormCreate();
    ShowControlStates();
    ShowTimerState();
}

void TForm1::ShowBench() {
    ShowLabels();
    Label1->setToolTip(QString::fromStdString(Bench.Labels.Label1Hint));
    ShowControlStates();
    ShowCheckMark();
    ShowTimerState();
}

bool TForm1::OpenScenario(const TScenario& scenario, std::string& error) {
    error.clear();
    if (Bench.VehicleCounter != 0 || !Bench.Controls.Button1) {
        error = scenario.Path + ": a scenario opens on an empty bench, before the first Load";
        return false;
    }
    Scenario = scenario;
    Session.emplace(*Scenario);
    // The run draws what a headless run of the scenario draws, from the generator's first draw.
    SetRandomSeed(DefaultRandomSeed);
    Session->LayTrack(Bench);
    Bench.FormCreate();
    for (const TScenarioVehicle& vehicle : Scenario->Vehicles) {
        Edit1->setText(QString::fromStdString(vehicle.FlagsText));
        const TLoadReport report = Bench.Load(vehicle.File, vehicle.FlagsText);
        if (report.Result != TLoadResult::Loaded) {
            error = TBench::DescribeLoadFailure(vehicle.File, report);
            break;
        }
    }
    if (error.empty())
        error = Session->Refusal(Bench);
    if (!error.empty()) {
        // Nothing of the scenario stays: the built-in track and an empty bench, as at the start.
        Session.reset();
        Scenario.reset();
        Bench.UseTrack(std::make_unique<TTestTrack>());
        SetRandomSeed(DefaultRandomSeed);
        Edit1->setText(QStringLiteral("3"));
        Bench.FormCreate();
        ShowBench();
        return false;
    }
    setWindowTitle(QStringLiteral("Quorind \u2014 ") + QString::fromStdString(Scenario->Name));
    ShowBench();
    return true;
}

void TForm1::EndScenario() {
    EndedScenario = Session->Result();
    Session.reset();
    // The run stops as a headless run of the scenario does; the bench stays open to be read.
    Bench.TimerOn = false;
    ShowTimerState();
    // Queued like the blow-up: a modal message opens between ticks, never inside one.
    QTimer::singleShot(
        0, this, [this] { ShowMessage(QString::fromStdString(ScenarioText(*EndedScenario))); });
}

void TForm1::Button1Click() {
    // The coupling flags are read first: text that is no integer ends the press at once.
    const std::string flagsText = Edit1->text().toStdString();
    std::uint8_t flags = 0;
    if (!TBench::ParseCouplingFlags(flagsText, flags)) {
        ShowMessage(QString::fromStdString(TBench::NotAnIntegerMessage(flagsText)));
        return;
    }
    // Cancel is no press: nothing is loaded and Load stays as it was.
    const QString path = ChooseChkFile();
    if (!path.isEmpty())
        LoadVehicle(path);
}

void TForm1::LoadVehicle(const QString& path) {
    LoadVehicle(QFile::encodeName(path).toStdString());
}

TLoadReport TForm1::LoadVehicle(const std::string& path) {
    const QString shown = QFile::decodeName(QByteArray::fromStdString(path));
    PreviousChoice = QFileInfo(shown).absoluteFilePath();
    const TLoadReport report = Bench.Load(path, Edit1->text().toStdString());
    // A failed load shows its status in Label1 and explains it in the tooltip; the coupling
    // flags and a broken table entry are reported at once.
    if (report.Result == TLoadResult::NotAnInteger || report.Result == TLoadResult::InputError)
        ShowMessage(QString::fromStdString(report.Message));
    ShowLabels();
    Label1->setToolTip(QString::fromStdString(Bench.Labels.Label1Hint));
    ShowControlStates();
    ShowCheckMark();
    return report;
}

TForm1::TPreload TForm1::PreloadConsist(const std::vector<std::string>& paths) {
    TPreload preload;
    for (std::size_t i = 0; i < paths.size(); ++i) {
        if (!Bench.Controls.Button1) {
            preload.ConsistFull = preload.FailedPath.empty();
            preload.NotLoaded.assign(paths.begin() + static_cast<std::ptrdiff_t>(i), paths.end());
            break;
        }
        const TLoadReport report = LoadVehicle(paths[i]);
        if (report.Result != TLoadResult::Loaded) {
            preload.FailedPath = paths[i];
            preload.Failure = report.Message;
        }
    }
    return preload;
}

void TForm1::BStartClick() {
    if (!Bench.Start())
        return;
    if (Session)
        Session->Begin(Bench);
    ShowControlStates();
    ShowTimerState();
    ShowBlowUp();
}

void TForm1::Button15Click() {
    Bench.AIButton();
}

void TForm1::Button14Click() {
    Bench.V30Button();
}

void TForm1::Button2Click() {
    EndRun();
    close();
}

void TForm1::BSIncClick() {
    Bench.Operate(TOperatorControl::BSInc);
}

void TForm1::BSDecClick() {
    Bench.Operate(TOperatorControl::BSDec);
}

void TForm1::Button9Click() {
    Bench.Operate(TOperatorControl::Button9);
}

void TForm1::BMainsClick() {
    Bench.Operate(TOperatorControl::BMains);
}

void TForm1::Button3Click() {
    Bench.Operate(TOperatorControl::Button3);
}

void TForm1::Button4Click() {
    Bench.Operate(TOperatorControl::Button4);
}

void TForm1::Button10Click() {
    Bench.Operate(TOperatorControl::Button10);
}

void TForm1::Button11Click() {
    Bench.Operate(TOperatorControl::Button11);
}

void TForm1::Button5Click() {
    Bench.Operate(TOperatorControl::Button5);
}

void TForm1::Button6Click() {
    Bench.Operate(TOperatorControl::Button6);
}

void TForm1::Button7Click() {
    Bench.Operate(TOperatorControl::Button7);
}

void TForm1::Button8Click() {
    Bench.Operate(TOperatorControl::Button8);
}

void TForm1::Button16Click() {
    Bench.Operate(TOperatorControl::Button16);
}

void TForm1::Button12Click() {
    Bench.Operate(TOperatorControl::Button12);
}

void TForm1::Button13MouseDown() {
    Bench.Operate(TOperatorControl::Button13);
}

void TForm1::CheckBox1Click(bool checked) {
    Bench.AutorelayBoxClicked(checked);
}

void TForm1::Timer1Timer() {
    // A scenario's driving acts before the tick, as the operator's presses would.
    if (Session) {
        Session->BeforeTick(Bench);
        ShowCheckMark();
    }
    Bench.Tick(true);
    ShowLabels();
    ShowLogError();
    ShowBlowUp();
    if (Session && !Bench.BlowUp && Session->AfterTick(Bench))
        EndScenario();
    emit Ticked();
}

void TForm1::closeEvent(QCloseEvent* event) {
    EndRun();
    QWidget::closeEvent(event);
}

void TForm1::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    ShowLogError();
}

bool TForm1::eventFilter(QObject* watched, QEvent* event) {
    // The second press of a double click arrives as a double-click event; it is a press too.
    const bool pressed =
        event->type() == QEvent::MouseButtonPress || event->type() == QEvent::MouseButtonDblClick;
    if (watched == Button13 && pressed)
        Button13MouseDown();
    return QWidget::eventFilter(watched, event);
}
