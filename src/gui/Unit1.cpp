// The bench window: its controls and labels at their places, and handlers that forward to the
// bench layer.
#include "Unit1.h"

#include <QCheckBox>
#include <QCloseEvent>
#include <QEvent>
#include <QFileDialog>
#include <QFont>
#include <QFontInfo>
#include <QFrame>
#include <QGroupBox>
#include <QLineEdit>
#include <QMessageBox>
#include <QPalette>
#include <QPushButton>
#include <QShowEvent>
#include <QTimer>

namespace {

// Window geometry in pixels. The outer size is 537 × 391 with a 4 px border on each side and a
// 19 px caption bar, which leaves this client area; the controls are placed in it.
constexpr int WindowLeft = 243;
constexpr int WindowTop = 129;
constexpr int ClientWidth = 529;
constexpr int ClientHeight = 364;

constexpr int TimerIntervalMs = 20; // one simulation tick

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
    const char* Name;
    const char* Caption;
    int Left, Top;
};

// Every label of the window but Label1, which sits in Panel1.
const TLabelDesign LabelDesigns[] = {
    {&TForm1::Label2, "Label2", "Current", 8, 176},
    {&TForm1::Label3, "Label3", "Traction", 88, 176},
    {&TForm1::Label4, "Label4", "Lokacja x", 248, 144},
    {&TForm1::Label5, "Label5", "predkosc", 248, 168},
    {&TForm1::Label6, "Label6", "przyspieszenie", 240, 192},
    {&TForm1::Label9, "Label9", "sila hamowania", 240, 224},
    {&TForm1::Label10, "Label10", "zasilanie", 8, 248},
    {&TForm1::Label11, "Label11", "rura", 104, 248},
    {&TForm1::Label12, "Label12", "cylindry", 48, 328},
    {&TForm1::Label13, "Label13", "MCP", 16, 128},
    {&TForm1::Label14, "Label14", "BCP", 56, 200},
    {&TForm1::Label15, "Label15", "LBP", 56, 280},
    {&TForm1::Label16, "Label16", "Amperomierz1", 136, 184},
    {&TForm1::Label17, "Label17", "Amperomierz2", 136, 200},
    {&TForm1::Label18, "Label18", "SCP", 72, 128},
    {&TForm1::Label19, "Label19", "Poslizg", 304, 344},
    {&TForm1::Label20, "Label20", "MCAP", 40, 128},
    {&TForm1::Label21, "Label21", "SCAP", 96, 128},
    {&TForm1::Label22, "Label22", "Lokacja2 x", 352, 144},
    {&TForm1::Label23, "Label23", "predkosc2", 352, 168},
    {&TForm1::Label24, "Label24", "Odleglosc", 296, 120},
    {&TForm1::Label25, "Label25", "obroty", 304, 328},
    {&TForm1::Label28, "Label28", "Lokacja3 x", 360, 296},
    {&TForm1::Label29, "Label29", "predkosc3", 360, 320},
    {&TForm1::Label30, "Label30", "dpLocalValve", 8, 344},
    {&TForm1::Label31, "Label31", "dpBrake", 112, 344},
    {&TForm1::Label32, "Label32", "dpMainValve", 8, 264},
    {&TForm1::Label33, "Label33", "dpPipe", 104, 264},
    {&TForm1::Label34, "Label34", "rura-ost", 440, 216},
    {&TForm1::Label35, "Label35", "lokacja4 x", 440, 296},
    {&TForm1::Label36, "Label36", "predkosc-ost", 440, 168},
    {&TForm1::Label37, "Label37", "Sila na haku I", 440, 248},
    {&TForm1::Label38, "Label38", "cylindry-ost", 440, 192},
    {&TForm1::Label39, "Label39", "moc silnikow", 136, 216},
    {&TForm1::Label40, "Label40", "Energia", 136, 232},
    {&TForm1::Label41, "Label41", "Sand on", 304, 312},
    {&TForm1::Label42, "Label42", "AccDesired", 320, 8},
    {&TForm1::Label43, "Label43", "VelDesired", 320, 32},
    {&TForm1::Label44, "Label44", "lokacja-ost", 440, 144},
    {&TForm1::Label45, "Label45", "dir", 128, 96},
    {&TForm1::Label46, "Label46", "rozkaz", 440, 40},
    {&TForm1::Label47, "Label47", "nr", 496, 40},
    {&TForm1::Label48, "Label48", "mains", 176, 96},
    {&TForm1::Label49, "Label49", "ilosc pojazdow", 440, 88},
    {&TForm1::Label50, "Label50", "Ostatni wagon:", 440, 120},
    {&TForm1::Label51, "Label51", "komenda", 152, 40},
    {&TForm1::Label52, "Label52", "wartosc", 240, 40},
    {&TForm1::lczas, "lczas", "Czas", 120, 24},
};

} // namespace

TBenchLabel::TBenchLabel(const char* name, const QString& caption, int left, int top,
                         QWidget* parent)
    : QLabel(parent) {
    setObjectName(QLatin1String(name));
    move(left, top);
    setText(caption);
}

void TBenchLabel::setText(const QString& text) {
    QLabel::setText(text);
    adjustSize();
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

    CreateButtons();
    CreateOtherControls();
    CreateLabels();
    FormCreate();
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
    // toggled, unlike clicked, is also raised when the check mark is set from code.
    connect(CheckBox1, &QCheckBox::toggled, this, &TForm1::CheckBox1Click);

    Edit1 = new QLineEdit(QStringLiteral("3"), this);
    Edit1->setObjectName(QStringLiteral("Edit1"));
    Edit1->setGeometry(312, 256, 73, 21);
    Edit1->setToolTip(QStringLiteral("CouplerFlag"));

    Panel1 = new QFrame(this);
    Panel1->setObjectName(QStringLiteral("Panel1"));
    Panel1->setGeometry(8, 56, 513, 25);
    Panel1->setFrameStyle(QFrame::Panel | QFrame::Raised);

    Timer1 = new QTimer(this);
    Timer1->setObjectName(QStringLiteral("Timer1"));
    Timer1->setInterval(TimerIntervalMs);
    Timer1->setTimerType(Qt::PreciseTimer);
    connect(Timer1, &QTimer::timeout, this, &TForm1::Timer1Timer);

    OpenDialog1 = new QFileDialog(this);
    OpenDialog1->setObjectName(QStringLiteral("OpenDialog1"));
    OpenDialog1->setFileMode(QFileDialog::ExistingFile);
    OpenDialog1->setNameFilter(QStringLiteral("Characteristics file (*.chk)"));
}

void TForm1::CreateLabels() {
    Label1 = new TBenchLabel("Label1", QStringLiteral("TypeName"), 8, 1, Panel1);
    Label1->setFont(DesignFont(QStringLiteral("Arial Narrow CE")));
    SetColour(Label1, QPalette::WindowText, Qt::black);

    for (const TLabelDesign& design : LabelDesigns)
        this->*design.Label = new TBenchLabel(design.Name, QLatin1String(design.Caption),
                                              design.Left, design.Top, this);

    Label37->setFont(DesignFont(QStringLiteral("Times New Roman")));
    SetColour(Label37, QPalette::WindowText, Qt::black);
    SetColour(Label41, QPalette::Window, Qt::yellow);
    Label41->setAutoFillBackground(true);
}

void TForm1::ShowControlStates() {
    const TBenchControls& controls = Bench.Controls;
    Button1->setEnabled(controls.Button1);
    Edit1->setEnabled(controls.Edit1);
    BStart->setEnabled(controls.BStart);
    Button15->setEnabled(controls.Button15);
    Button14->setEnabled(controls.Button14);
}

void TForm1::ShowTimerState() {
    if (Bench.TimerOn)
        Timer1->start();
    else
        Timer1->stop();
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

void TForm1::Button1Click() {
    // Loads the next vehicle of the consist from a characteristics file chosen in OpenDialog1.
}

void TForm1::BStartClick() {
    if (!Bench.Start())
        return;
    ShowControlStates();
    ShowTimerState();
}

void TForm1::Button15Click() {
    // Hands the leading vehicle to the automatic driver or takes it back.
}

void TForm1::Button14Click() {
    // Orders the automatic driver to 30 km/h.
}

void TForm1::Button2Click() {
    EndRun();
    close();
}

void TForm1::BSIncClick() {
    // Moves the leading vehicle's secondary controller one step up.
}

void TForm1::BSDecClick() {
    // Moves the leading vehicle's secondary controller one step down.
}

void TForm1::Button9Click() {
    // Moves the leading vehicle's reverser one step toward forward.
}

void TForm1::BMainsClick() {
    // Closes the leading vehicle's main switch.
}

void TForm1::Button3Click() {
    // Moves the leading vehicle's main controller one step up.
}

void TForm1::Button4Click() {
    // Moves the leading vehicle's main controller one step down.
}

void TForm1::Button10Click() {
    // Moves the leading vehicle's reverser one step toward backward.
}

void TForm1::Button11Click() {
    // Resets the leading vehicle's overload relay.
}

void TForm1::Button5Click() {
    // Moves the leading vehicle's train-brake controller one position toward braking.
}

void TForm1::Button6Click() {
    // Moves the leading vehicle's train-brake controller one position toward release.
}

void TForm1::Button7Click() {
    // Applies the leading vehicle's local brake one step more.
}

void TForm1::Button8Click() {
    // Releases the leading vehicle's local brake one step.
}

void TForm1::Button16Click() {
    // Releases the leading vehicle's brakes.
}

void TForm1::Button12Click() {
    // Applies the leading vehicle's anti-slip brake.
}

void TForm1::Button13MouseDown() {
    // Switches the leading vehicle's sander on or off.
}

void TForm1::CheckBox1Click() {
    // Switches the leading vehicle's automatic relay on or off.
}

void TForm1::Timer1Timer() {
    // Advances the consist by one 0.02 s tick along the test track and shows its state.
}

void TForm1::closeEvent(QCloseEvent* event) {
    EndRun();
    QWidget::closeEvent(event);
}

void TForm1::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    if (LogErrorShown || Bench.LogError.empty())
        return;
    LogErrorShown = true;
    // Queued, so that the window is on the screen before the message box covers it.
    QTimer::singleShot(0, this, [this] {
        QMessageBox::warning(this, windowTitle(), QString::fromLocal8Bit(Bench.LogError.c_str()));
    });
}

bool TForm1::eventFilter(QObject* watched, QEvent* event) {
    // The second press of a double click arrives as a double-click event; it is a press too.
    const bool pressed =
        event->type() == QEvent::MouseButtonPress || event->type() == QEvent::MouseButtonDblClick;
    if (watched == Button13 && pressed)
        Button13MouseDown();
    return QWidget::eventFilter(watched, event);
}
