// Tests of the bench window: every control and label at its place with its caption and enabled
// state, the timer, the bench log, and Start and Close through the window.
#include "Unit1.h"
#include "test_files.h"

#include <QAbstractButton>
#include <QCheckBox>
#include <QFileDialog>
#include <QFileInfo>
#include <QFontInfo>
#include <QGroupBox>
#include <QLineEdit>
#include <QPushButton>
#include <QTimer>
#include <QtTest>

#include <algorithm>
#include <iterator>
#include <memory>

namespace {

// The text a control shows as its caption; empty for controls without one.
QString CaptionOf(const QWidget* control) {
    // Push buttons and check boxes both derive from QAbstractButton, so this one cast covers
    // "Load" on Button1 as well as "Autorelay" on CheckBox1.
    if (const auto* button = qobject_cast<const QAbstractButton*>(control))
        return button->text();
    if (const auto* group = qobject_cast<const QGroupBox*>(control))
        return group->title();
    // An edit has no caption of its own, so its content stands in for one: Edit1 is expected to
    // give "3".
    if (const auto* edit = qobject_cast<const QLineEdit*>(control))
        return edit->text();
    // Panel1's row expects "" and gets this null string; QString compares null and empty as equal.
    return QString();
}

// Installed families with the widths of Arial, which MS Sans Serif is drawn in.
const char* const MetricStandIns[] = {"Microsoft Sans Serif", "Arial", "Liberation Sans",
                                      "Nimbus Sans", "Helvetica"};

// The order is tied to the expected[] array in startCopiesTheBenchStatesAndRunsTheTimer, which is
// matched to this one by index. Change both together.
const char* const RunControls[] = {"Button1", "Edit1", "BStart", "Button15", "Button14"};

} // namespace

// QtTest runs the private slots in declaration order, with initTestCase before and cleanupTestCase
// after them, and feeds a test from the slot of the same name ending in _data. Tests that only
// read use the shared Form; a test that sets text, starts a run or closes the window builds its
// own TForm1, so the order of the tests does not matter to the shared one.
class WindowTest : public QObject {
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanupTestCase();

    void controlsAreAtTheirPlaces_data();
    void controlsAreAtTheirPlaces();
    void labelsShowTheirDesignCaptions_data();
    void labelsShowTheirDesignCaptions();
    void windowHasFortyNineLabels();
    void labelsRefitToANewText();
    void nothingOverlapsAndEverythingFitsTheWindow();
    void fontsAndColours();
    void windowCaptionPlaceAndColour();
    void couplingFlagsBoxCarriesItsTooltip();
    void fileDialogOffersCharacteristicsFiles();
    void timerIsOffWithAPrecise20msPeriod();
    void creationMakesAnEmptyLog();
    void startCopiesTheBenchStatesAndRunsTheTimer();
    void startRefusedByTheBenchChangesNoWidget();
    void closeButtonEndsTheRunAndClosesTheWindow();
    void closingTheWindowEndsTheRun();

private:
    QWidget* Control(const char* name) const;

    // The current directory of the run, where log.dat goes, while the test object lives.
    TTempDir WorkDir;
    // Members are built in declaration order, so WorkDir exists when its Dir() is passed here.
    // Destruction runs in reverse and ends with WorkDir, so keep the order of these three.
    TInDirectory InWorkDirectory{WorkDir.Dir()};
    std::unique_ptr<TForm1> Form; // a freshly created window that no test changes
};

// The window is built here, once the test object and so its working directory are set up, because
// creating a TForm1 also creates log.dat in the current directory.
void WindowTest::initTestCase() {
    Form = std::make_unique<TForm1>();
}

// Destroys the shared window after the last test, while the working directory is still in place.
void WindowTest::cleanupTestCase() {
    Form.reset();
}

// The search is recursive, so CheckBox1 is found although it sits inside GroupBox1. The result is
// null for an unknown name, and only the shared Form is searched, not a window local to a test.
QWidget* WindowTest::Control(const char* name) const {
    return Form->findChild<QWidget*>(QLatin1String(name));
}

// Each row is named after the object name of its widget; the test reads that name back as the data
// tag to find the widget, so a row name is a lookup key and not just a label.
void WindowTest::controlsAreAtTheirPlaces_data() {
    QTest::addColumn<QString>("parent");
    QTest::addColumn<QString>("caption");
    QTest::addColumn<QRect>("geometry");
    QTest::addColumn<bool>("enabled");

    // Left and Top count from the parent's corner, not the window's: CheckBox1 at (8, 16) in
    // GroupBox1 at (192, 256) lies at (200, 272) in the window.
    struct Row {
        const char* Name;
        const char* Parent;
        const char* Caption;
        int Left, Top, Width, Height;
        bool Enabled;
    };
    // The enabled column is the state before any Load: Start, AI, V=30 and the Autorelay box are
    // off, the rest on.
    const Row rows[] = {
        {"Button1", "Form1", "Load", 8, 16, 75, 25, true},
        {"BStart", "Form1", "Start", 184, 8, 41, 25, false},
        {"Button15", "Form1", "AI", 232, 8, 33, 25, false},
        {"Button14", "Form1", "V=30", 272, 8, 33, 25, false},
        {"Button2", "Form1", "Close", 440, 8, 75, 25, true},
        {"BSInc", "Form1", "S+", 16, 96, 41, 25, true},
        {"BSDec", "Form1", "S-", 72, 96, 41, 25, true},
        {"Button9", "Form1", "A+", 128, 112, 33, 25, true},
        {"BMains", "Form1", "Mains", 176, 112, 33, 25, true},
        {"Button3", "Form1", "N+", 16, 144, 41, 25, true},
        {"Button4", "Form1", "N-", 72, 144, 41, 25, true},
        {"Button10", "Form1", "A-", 128, 144, 33, 25, true},
        {"Button11", "Form1", "F", 176, 144, 33, 25, true},
        {"Button5", "Form1", "B+", 16, 216, 41, 25, true},
        {"Button6", "Form1", "B-", 72, 216, 41, 25, true},
        {"Button7", "Form1", "BA+", 16, 296, 41, 25, true},
        {"Button8", "Form1", "BA-", 72, 296, 41, 25, true},
        {"Button16", "Form1", "Luz", 136, 296, 41, 25, true},
        {"Button12", "Form1", "ASB", 192, 336, 33, 25, true},
        {"Button13", "Form1", "Sand", 256, 336, 33, 25, true},
        {"GroupBox1", "Form1", "Inne", 192, 256, 97, 73, true},
        {"CheckBox1", "GroupBox1", "Autorelay", 8, 16, 73, 17, false},
        {"Edit1", "Form1", "3", 312, 256, 73, 21, true},
        {"Panel1", "Form1", "", 8, 56, 513, 25, true},
    };
    for (const Row& row : rows)
        QTest::newRow(row.Name) << QString::fromLatin1(row.Parent)
                                << QString::fromLatin1(row.Caption)
                                << QRect(row.Left, row.Top, row.Width, row.Height) << row.Enabled;
}

void WindowTest::controlsAreAtTheirPlaces() {
    QFETCH(QString, parent);
    QFETCH(QString, caption);
    QFETCH(QRect, geometry);
    QFETCH(bool, enabled);

    const QWidget* control = Control(QTest::currentDataTag());
    // A failed QVERIFY returns from the test function, so the lines below never dereference a null
    // pointer.
    QVERIFY(control != nullptr);
    QCOMPARE(control->parentWidget()->objectName(), parent);
    QCOMPARE(CaptionOf(control), caption);
    QCOMPARE(control->geometry(), geometry);
    QCOMPARE(control->isEnabled(), enabled);
}

void WindowTest::labelsShowTheirDesignCaptions_data() {
    QTest::addColumn<QString>("parent");
    QTest::addColumn<QString>("caption");
    QTest::addColumn<QPoint>("place");

    // There is no width or height here, unlike in the control table: a label's size follows from
    // its text and font, and the test compares it with sizeHint() instead.
    struct Row {
        const char* Name;
        const char* Caption;
        int Left, Top;
    };
    const Row rows[] = {
        {"Label2", "Current", 8, 176},
        {"Label3", "Traction", 88, 176},
        {"Label4", "Lokacja x", 248, 144},
        {"Label5", "predkosc", 248, 168},
        {"Label6", "przyspieszenie", 240, 192},
        {"Label9", "sila hamowania", 240, 224},
        {"Label10", "zasilanie", 8, 248},
        {"Label11", "rura", 104, 248},
        {"Label12", "cylindry", 48, 328},
        {"Label13", "MCP", 16, 128},
        {"Label14", "BCP", 56, 200},
        {"Label15", "LBP", 56, 280},
        {"Label16", "Amperomierz1", 136, 184},
        {"Label17", "Amperomierz2", 136, 200},
        {"Label18", "SCP", 72, 128},
        {"Label19", "Poslizg", 304, 344},
        {"Label20", "MCAP", 40, 128},
        {"Label21", "SCAP", 96, 128},
        {"Label22", "Lokacja2 x", 352, 144},
        {"Label23", "predkosc2", 352, 168},
        {"Label24", "Odleglosc", 296, 120},
        {"Label25", "obroty", 304, 328},
        {"Label28", "Lokacja3 x", 360, 296},
        {"Label29", "predkosc3", 360, 320},
        {"Label30", "dpLocalValve", 8, 344},
        {"Label31", "dpBrake", 112, 344},
        {"Label32", "dpMainValve", 8, 264},
        {"Label33", "dpPipe", 104, 264},
        {"Label34", "rura-ost", 440, 216},
        {"Label35", "lokacja4 x", 440, 296},
        {"Label36", "predkosc-ost", 440, 168},
        {"Label37", "Sila na haku I", 440, 248},
        {"Label38", "cylindry-ost", 440, 192},
        {"Label39", "moc silnikow", 136, 216},
        {"Label40", "Energia", 136, 232},
        {"Label41", "Sand on", 304, 312},
        {"Label42", "AccDesired", 320, 8},
        {"Label43", "VelDesired", 320, 32},
        {"Label44", "lokacja-ost", 440, 144},
        {"Label45", "dir", 128, 96},
        {"Label46", "rozkaz", 440, 40},
        {"Label47", "nr", 496, 40},
        {"Label48", "mains", 176, 96},
        {"Label49", "ilosc pojazdow", 440, 88},
        {"Label50", "Ostatni wagon:", 440, 120},
        {"Label51", "komenda", 152, 40},
        {"Label52", "wartosc", 240, 40},
        {"lczas", "Czas", 120, 24},
    };
    // Label1 is added apart from the loop because the loop gives every row the parent Form1, while
    // this label lies on Panel1. Its place (8, 1) is relative to the panel.
    QTest::newRow("Label1") << QStringLiteral("Panel1") << QStringLiteral("TypeName")
                            << QPoint(8, 1);
    for (const Row& row : rows)
        QTest::newRow(row.Name) << QStringLiteral("Form1") << QString::fromLatin1(row.Caption)
                                << QPoint(row.Left, row.Top);
}

void WindowTest::labelsShowTheirDesignCaptions() {
    QFETCH(QString, parent);
    QFETCH(QString, caption);
    QFETCH(QPoint, place);

    const auto* label = Form->findChild<QLabel*>(QLatin1String(QTest::currentDataTag()));
    QVERIFY(label != nullptr);
    QCOMPARE(label->parentWidget()->objectName(), parent);
    QCOMPARE(label->text(), caption);
    QCOMPARE(label->pos(), place);
    QCOMPARE(label->size(), label->sizeHint()); // sized to its text
    // isHidden() and not isVisible(): a child of a window that has not been shown is never
    // visible, whereas isHidden() tells whether the label itself was hidden.
    QVERIFY(!label->isHidden());
}

void WindowTest::windowHasFortyNineLabels() {
    // Direct children only: the file dialog holds labels of its own.
    const auto onForm = Form->findChildren<QLabel*>(QString(), Qt::FindDirectChildrenOnly);
    // Label1 is a child of the panel and escapes the direct search on the form, so it is counted
    // here: 48 on the form and 1 on the panel make 49. The total matches the rows of the caption
    // test, so a label added to the window without a row there fails this test.
    const auto onPanel = Form->Panel1->findChildren<QLabel*>(QString(), Qt::FindDirectChildrenOnly);
    QCOMPARE(onForm.size() + onPanel.size(), 49);
}

void WindowTest::labelsRefitToANewText() {
    // A window of its own, since the text changes and the shared Form must keep its design
    // captions.
    TForm1 form;
    const int designWidth = form.Label2->width();

    form.Label2->setText(QStringLiteral("I0=  1234.5 A"));

    // No events are processed between setText and these checks, so the label must have its new
    // size by the time setText returns. The left top corner stays put and the label grows to the
    // right and down.
    QVERIFY(form.Label2->width() > designWidth);
    QCOMPARE(form.Label2->size(), form.Label2->sizeHint());
    QCOMPARE(form.Label2->pos(), QPoint(8, 176));
}

void WindowTest::nothingOverlapsAndEverythingFitsTheWindow() {
    // The layout holds with the metric stand-ins of the design fonts; other fonts are wider.
    const QString shownFamily = QFontInfo(Form->font()).family();
    const bool standIn =
        std::any_of(std::begin(MetricStandIns), std::end(MetricStandIns), [&](const char* family) {
            // A prefix match also accepts longer family names, such as "Nimbus Sans L" for "Nimbus
            // Sans".
            return shownFamily.startsWith(QLatin1String(family));
        });
    // QSKIP leaves the function and reports the test as skipped, so a machine without a suitable
    // font neither fails nor counts as a pass.
    if (!standIn)
        QSKIP(qPrintable(QStringLiteral("no stand-in for MS Sans Serif installed; shown in ") +
                         shownFamily));

    // Children that are windows themselves, such as the file dialog, are left out: they do not
    // take up room on the form, and their geometry is in screen coordinates.
    QList<const QWidget*> placed;
    for (const QWidget* child : Form->findChildren<QWidget*>(QString(), Qt::FindDirectChildrenOnly))
        if (!child->isWindow())
            placed.append(child);
    // Guards against an empty or short list, with which the loops below would pass without
    // checking much. The two tables put 48 labels and 23 controls directly on the form, 71 in all.
    QVERIFY(placed.size() > 49);
    const QRect client = Form->rect();
    // Starting j at i + 1 compares each pair once and no widget with itself. Rectangles that
    // merely touch do not intersect, as they share no pixel.
    for (qsizetype i = 0; i < placed.size(); ++i) {
        const QRect area = placed[i]->geometry();
        QVERIFY2(client.contains(area), qPrintable(placed[i]->objectName()));
        for (qsizetype j = i + 1; j < placed.size(); ++j)
            QVERIFY2(!area.intersects(placed[j]->geometry()),
                     qPrintable(placed[i]->objectName() + QStringLiteral(" overlaps ") +
                                placed[j]->objectName()));
    }
    // The contents of the panel and the group box are measured against the parent's rect(), which
    // starts at (0, 0) like their own coordinates; the parent's geometry() would be offset by its
    // place on the form. CheckBox1 ends at 8 + 73 = 81 of 97 across and 16 + 17 = 33 of 73 down.
    QVERIFY(Form->Panel1->rect().contains(Form->Label1->geometry()));
    QVERIFY(Form->GroupBox1->rect().contains(Form->CheckBox1->geometry()));
}

void WindowTest::fontsAndColours() {
    const QFont windowFont = Form->font();
    // family() returns the requested name, so this holds even where the font is not installed and
    // another one is drawn.
    QCOMPARE(windowFont.family(), QStringLiteral("MS Sans Serif"));
    // pixelSize() is -1 for a font set in points, so this also checks that the size was given in
    // pixels.
    QCOMPARE(windowFont.pixelSize(), 11);
    QCOMPARE(Form->Label2->font(), windowFont);
    // The group box's style sheet must not cost its contents the window's font.
    QCOMPARE(Form->GroupBox1->font(), windowFont);
    QCOMPARE(Form->CheckBox1->font(), windowFont);

    QCOMPARE(Form->Label1->font().family(), QStringLiteral("Arial Narrow CE"));
    QCOMPARE(Form->Label1->font().pixelSize(), 11);
    QCOMPARE(Form->Label1->palette().color(QPalette::WindowText), QColor(Qt::black));
    QCOMPARE(Form->Label37->font().family(), QStringLiteral("Times New Roman"));
    QCOMPARE(Form->Label37->font().pixelSize(), 11);
    QCOMPARE(Form->Label37->palette().color(QPalette::WindowText), QColor(Qt::black));

    // A label paints the Window colour of its palette only with autoFillBackground on, so both are
    // needed for the yellow to show. Label2 stands for the ordinary labels, which let the form
    // show through.
    QVERIFY(Form->Label41->autoFillBackground());
    QCOMPARE(Form->Label41->palette().color(QPalette::Window), QColor(Qt::yellow));
    QVERIFY(!Form->Label2->autoFillBackground());
}

void WindowTest::windowCaptionPlaceAndColour() {
    QCOMPARE(Form->objectName(), QStringLiteral("Form1"));
    QCOMPARE(Form->windowTitle(), QStringLiteral("Quorind"));
    // No test shows the shared window, so no window manager has had the chance to move it from its
    // design place.
    QCOMPARE(Form->pos(), QPoint(243, 129));
    // The client area of a 537 × 391 window with 4 px borders and a 19 px caption bar.
    QCOMPARE(Form->size(), QSize(529, 364));
    QVERIFY(Form->autoFillBackground());
    // Compared with the Button role and not with a fixed colour, so the check holds under any
    // desktop theme.
    QCOMPARE(Form->palette().color(QPalette::Window), Form->palette().color(QPalette::Button));
}

void WindowTest::couplingFlagsBoxCarriesItsTooltip() {
    QCOMPARE(Form->Edit1->toolTip(), QStringLiteral("CouplerFlag"));
    QVERIFY(!Form->CheckBox1->isChecked());
}

void WindowTest::fileDialogOffersCharacteristicsFiles() {
    // The dialog exists from the creation of the window on, as a hidden child found by its object
    // name.
    const auto* dialog = Form->findChild<QFileDialog*>(QStringLiteral("OpenDialog1"));
    QVERIFY(dialog != nullptr);
    QCOMPARE(dialog->nameFilters(), QStringList{QStringLiteral("Characteristics file (*.chk)")});
    QVERIFY(!dialog->isVisible());
}

void WindowTest::timerIsOffWithAPrecise20msPeriod() {
    const auto* timer = Form->findChild<QTimer*>(QStringLiteral("Timer1"));
    QVERIFY(timer != nullptr);
    QVERIFY(!timer->isActive());
    // The period is set while the timer is off, so it is already in place when the timer is
    // started.
    QCOMPARE(timer->interval(), 20);
    // Qt's default coarse timer may be off by 5 percent of the interval, 1 ms at this period.
    QCOMPARE(timer->timerType(), Qt::PreciseTimer);
    // The bench keeps its own flag for the timer; it has to agree with the QTimer from the start.
    QVERIFY(!Form->Bench.TimerOn);
}

void WindowTest::creationMakesAnEmptyLog() {
    // Written before the window is created: a size of 0 afterwards shows that creation discards
    // old content and does not append to it.
    const std::string logPath = WorkDir.Write("log.dat", "0.02 0.0 0.0 0.0 0.0\r\n"); // stale

    TForm1 form;

    // QFileInfo caches what it reads, so it is made only after the window has had its effect on
    // the log.
    const QFileInfo log(QString::fromStdString(logPath));
    QVERIFY(log.exists());
    QCOMPARE(log.size(), qint64(0));
    QVERIFY(form.Bench.LogOpen());
    QVERIFY(!form.Bench.LogError.has_value());
    // A new bench already has a vehicle in slot 0, before any Load.
    QVERIFY(form.Bench.Consist[0] != nullptr);
}

void WindowTest::startCopiesTheBenchStatesAndRunsTheTimer() {
    TForm1 form;
    // The state two successful Loads leave: two vehicles counted, Start enabled.
    form.Bench.VehicleCounter = 2;
    // The bench flag and the enabled state of the widget are separate, and the test sets the flag
    // directly, which does not touch the button. Both are needed: a mouse click on a disabled
    // button has no effect.
    form.Bench.Controls.BStart = true;
    form.BStart->setEnabled(true);

    QTest::mouseClick(form.BStart, Qt::LeftButton);

    QCOMPARE(form.Bench.VehicleCounter, 1);
    QVERIFY(form.Bench.TimerOn);
    QVERIFY(form.Timer1->isActive());
    const TBenchControls& controls = form.Bench.Controls;
    // Taken from the bench after the click, so the test checks that the widgets mirror the bench,
    // whatever states it chose. Same order as RunControls.
    const bool expected[] = {controls.Button1, controls.Edit1, controls.BStart, controls.Button15,
                             controls.Button14};
    for (std::size_t i = 0; i < std::size(RunControls); ++i) {
        // Searched in the local form; Control() would return the widgets of the shared one.
        const auto* control = form.findChild<QWidget*>(QLatin1String(RunControls[i]));
        QVERIFY(control != nullptr);
        QVERIFY2(control->isEnabled() == expected[i], RunControls[i]);
    }
}

void WindowTest::startRefusedByTheBenchChangesNoWidget() {
    TForm1 form; // Start is not enabled before any Load

    // Called directly, because a click on the disabled button would not get this far and the
    // refusal would go untested.
    form.BStartClick();

    // A refused Start leaves the counter at 0 and does not take it to -1.
    QCOMPARE(form.Bench.VehicleCounter, 0);
    QVERIFY(!form.Timer1->isActive());
    QVERIFY(form.Button1->isEnabled());
    QVERIFY(form.Edit1->isEnabled());
    QVERIFY(!form.Button15->isEnabled());
    QVERIFY(!form.Button14->isEnabled());
}

void WindowTest::closeButtonEndsTheRunAndClosesTheWindow() {
    TForm1 form;
    form.Bench.VehicleCounter = 1;
    // The flag alone is enough here, as BStartClick is called without going through the button.
    form.Bench.Controls.BStart = true;
    form.BStartClick();
    form.show();
    // The window must really be on screen first; otherwise the final check that it is not visible
    // would hold without any closing.
    QVERIFY(QTest::qWaitForWindowExposed(&form));

    QTest::mouseClick(form.Button2, Qt::LeftButton);

    QVERIFY(form.Bench.Closed);
    QVERIFY(!form.Timer1->isActive());
    QVERIFY(!form.Bench.LogOpen());
    // Closing empties every slot of the consist, including slot 0, which is filled at creation.
    for (const TVehicleSlot& slot : form.Bench.Consist.Vehicles)
        QVERIFY(slot == nullptr);
    QVERIFY(!form.isVisible());
}

// The same end of the run as with the Close button, but reached through the window's close event
// alone, without Button2.
void WindowTest::closingTheWindowEndsTheRun() {
    TForm1 form;
    form.Bench.VehicleCounter = 1;
    form.Bench.Controls.BStart = true;
    form.BStartClick();
    form.show();
    QVERIFY(QTest::qWaitForWindowExposed(&form));

    // close() returns true only if the window accepted the close event, so this also checks that a
    // running bench does not veto it.
    QVERIFY(form.close()); // as the title-bar button or Alt+F4 do

    QVERIFY(form.Bench.Closed);
    QVERIFY(!form.Timer1->isActive());
    QVERIFY(!form.Bench.LogOpen());
    QVERIFY(form.Bench.Consist[0] == nullptr);
}

// Creates the QApplication that widgets need, then the test object, and runs its slots. The moc
// output is included below because the Q_OBJECT class is defined in a source file, and it has to
// come after the class.
QTEST_MAIN(WindowTest)
#include "window_test.moc"
