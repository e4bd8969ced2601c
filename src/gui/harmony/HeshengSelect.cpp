/*
 * A modal dialog for choosing a chord byte and a playing-pattern number. display loads both, sets
 * the radio groups to match the chord, shows the chord name and pattern name, then runs exec and
 * returns Confirmed, which only the confirm button sets to true. Any radio click rebuilds the
 * chord byte and its name from all four groups; the continue button puts the continue mark in the
 * chord byte; a click or key release in the list takes the selected row as the pattern. The test
 * button toggles the chord's notes on a MidiOut, opening and closing it only when no song is
 * playing. Sizes and places are given in twips and converted with px and twipRect.
 */
#include "gui/harmony/HeshengSelect.h"

#include <QAbstractButton>
#include <QButtonGroup>
#include <QEvent>
#include <QFrame>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QRadioButton>
#include <array>
#include <utility>

#include "gui/view/ScoreFont.h"
#include "gui/view/Twips.h"
#include "harmony/KeyChordCodes.h"
#include "harmony/Tables.h"
#include "playback/MidiOut.h"

namespace lumora {

namespace {

QLineEdit* boldReadOnlyBox(QWidget* parent) {
    // The "F" is only an initial text; display replaces it.
    auto* box = new QLineEdit(QStringLiteral("F"), parent);
    box->setReadOnly(true);
    QFont font = scoreFont(12);
    font.setBold(true);
    box->setFont(font);
    return box;
}

// Places the button absolutely inside its group box.
QRadioButton* option(const QString& text, QWidget* frame, QRect place) {
    auto* button = new QRadioButton(text, frame);
    button->setGeometry(place);
    return button;
}

// A pattern number from a damaged song may lie past the table.
QString patternName(std::uint8_t number) {
    const auto& names = tables().ChordPatternNames;
    // An out-of-range number shows an empty name.
    return number < names.size() ? QString::fromStdString(names[number]) : QString();
}

}  // namespace

HeshengSelect::HeshengSelect(MidiOut& out, std::function<bool()> isPlaying,
                             std::function<void()> openCustomChordHelp, QWidget* parent)
    : QDialog(parent, Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint |
                          Qt::WindowCloseButtonHint),
      Label1(new QLabel(QStringLiteral("你选中的和弦:"), this)),
      Text1(boldReadOnlyBox(this)),
      Command3(new QPushButton(QStringLiteral("继续前一和弦"), this)),
      A(new QButtonGroup(this)),
      Option1(nullptr),
      Option2(nullptr),
      Option3(nullptr),
      Daxiao(new QButtonGroup(this)),
      Option4(nullptr),
      Option5(nullptr),
      Label2(new QLabel(QStringLiteral("选中的演奏指法:"), this)),
      JieZouXingText(boldReadOnlyBox(this)),
      HeshengJiezhouList(new QListWidget(this)),
      Test(new QPushButton(QStringLiteral("试听"), this)),
      Command1(new QPushButton(QStringLiteral("取消"), this)),
      Command2(new QPushButton(QStringLiteral("确认"), this)),
      Command4(new QPushButton(QStringLiteral("自定义和弦"), this)),
      out_(out),
      isPlaying_(std::move(isPlaying)),
      openCustomChordHelp_(std::move(openCustomChordHelp)) {
    setWindowTitle(QStringLiteral("和弦与演奏指法选择"));
    // Fixed size, since every control has a fixed place.
    setFixedSize(px(6615), px(3825));
    move(px(2985), px(2820));
    QPalette grey = palette();
    grey.setColor(QPalette::Window, QColor(192, 192, 192));
    setPalette(grey);
    setAutoFillBackground(true);

    Label1->setGeometry(twipRect(30, 30, 1395, 255));
    Text1->setGeometry(twipRect(1470, 0, 2145, 315));
    Command3->setGeometry(twipRect(3720, 0, 1455, 345));

    auto* roots = new QGroupBox(QStringLiteral("和弦名称"), this);
    roots->setGeometry(twipRect(60, 300, 5115, 795));
    // Buttons A to G get ids 0 to 6, which buildHexian and showChordOptions turn into root numbers
    // 1 to 7.
    constexpr std::array<int, 7> kRootX = {120, 750, 1350, 2100, 2820, 3630, 4350};
    for (int i = 0; i < 7; ++i) {
        A->addButton(option(QString(QChar('A' + i)), roots, twipRect(kRootX[i], 300, 615, 435)), i);
    }
    A->button(0)->setChecked(true);

    auto* accidentals = new QGroupBox(QStringLiteral("升降号"), this);
    accidentals->setGeometry(twipRect(30, 1110, 1695, 705));
    Option1 = option(QStringLiteral("b"), accidentals, twipRect(120, 300, 435, 315));
    Option2 = option(QStringLiteral("#"), accidentals, twipRect(600, 300, 435, 315));
    Option3 = option(QStringLiteral("无"), accidentals, twipRect(1080, 300, 555, 315));
    // A separate button group per box makes each set exclusive only among itself; the dialog owns
    // the groups.
    auto* accidentalGroup = new QButtonGroup(this);
    for (QRadioButton* button : {Option1, Option2, Option3}) {
        accidentalGroup->addButton(button);
    }
    Option3->setChecked(true);

    // Neither "大和弦" nor "小和弦" is selected at first, which builds a minor chord.
    auto* majorMinor = new QGroupBox(QStringLiteral("大小"), this);
    majorMinor->setGeometry(twipRect(1740, 1110, 1935, 705));
    // Id 0 is major and id 1 minor, the ids buildHexian and showChordOptions use.
    Daxiao->addButton(option(QStringLiteral("大和弦"), majorMinor, twipRect(120, 300, 855, 315)),
                      0);
    Daxiao->addButton(option(QStringLiteral("小和弦"), majorMinor, twipRect(1020, 300, 855, 315)),
                      1);

    auto* seventh = new QGroupBox(QStringLiteral("七和弦"), this);
    seventh->setGeometry(twipRect(3690, 1110, 1485, 705));
    Option4 = option(QStringLiteral("是"), seventh, twipRect(120, 300, 555, 315));
    Option5 = option(QStringLiteral("不是"), seventh, twipRect(720, 300, 705, 315));
    auto* seventhGroup = new QButtonGroup(this);
    seventhGroup->addButton(Option4);
    seventhGroup->addButton(Option5);
    Option5->setChecked(true);

    auto* line2 = new QFrame(this);
    // A 3-pixel blue line across the full width, between the chord part and the pattern part.
    line2->setGeometry(0, px(1860) - 1, width(), 3);
    QPalette blue = line2->palette();
    blue.setColor(QPalette::Window, Qt::blue);
    line2->setPalette(blue);
    line2->setAutoFillBackground(true);

    Label2->setGeometry(twipRect(60, 2010, 1395, 225));
    JieZouXingText->setGeometry(twipRect(1500, 1980, 3705, 300));
    HeshengJiezhouList->setGeometry(twipRect(60, 2340, 5145, 1425));
    HeshengJiezhouList->setSelectionMode(QAbstractItemView::SingleSelection);
    // Stops at the first empty name, so the list's row numbers are pattern numbers counted from 0.
    for (const std::string& name : tables().ChordPatternNames) {
        if (name.empty()) {
            break;
        }
        HeshengJiezhouList->addItem(QString::fromStdString(name));
    }
    // Watched so that key releases also choose a pattern.
    HeshengJiezhouList->installEventFilter(this);

    Test->setGeometry(twipRect(5400, 240, 1215, 345));
    Command1->setGeometry(twipRect(5400, 840, 1215, 345));
    Command2->setGeometry(twipRect(5400, 1440, 1215, 345));
    // Enter confirms.
    Command2->setDefault(true);
    Command4->setGeometry(twipRect(5400, 3360, 1095, 375));

    // Clicks in any of the four groups rebuild the chord name.
    for (QButtonGroup* group : {A, accidentalGroup, Daxiao, seventhGroup}) {
        connect(group, &QButtonGroup::buttonClicked, this, &HeshengSelect::optionClicked);
    }
    connect(Command3, &QPushButton::clicked, this, &HeshengSelect::Command3_Click);
    connect(HeshengJiezhouList, &QListWidget::itemClicked, this, &HeshengSelect::choosePattern);
    connect(Test, &QPushButton::clicked, this, &HeshengSelect::Test_Click);
    connect(Command1, &QPushButton::clicked, this, &HeshengSelect::reject);
    connect(Command2, &QPushButton::clicked, this, [this] {
        // Set before accept, so display returns true.
        Confirmed = true;
        accept();
    });
    connect(Command4, &QPushButton::clicked, this, [this] {
        if (openCustomChordHelp_) {
            openCustomChordHelp_();
        }
    });
}

HeshengSelect::~HeshengSelect() {
    // Neither button stops the test chord, so it can outlast every use of the dialog.
    if (IsTesting) {
        // Closes the output if the test chord is still sounding.
        out_.close();
    }
}

bool HeshengSelect::display(std::uint8_t Hexian_zhi, std::uint8_t Jiezou_zhi) {
    hexian = Hexian_zhi;
    JieZou = Jiezou_zhi;
    // The groups are set before the name is shown, so a later click rebuilds from this chord.
    showPattern();
    showChordOptions();
    Text1->setText(QString::fromStdString(getHexianName(hexian)));
    exec();
    return Confirmed;
}

QString HeshengSelect::buildHexian() {
    // The root goes in units of 32: C, id 2, gives 96.
    int code = 0;
    for (int i = 0; i < 7; ++i) {
        if (A->button(i)->isChecked()) {
            code = (i + 1) * 32;
            HeXianBianHao = static_cast<std::int16_t>(i + 1);
        }
    }
    // Without "大和弦" the chord is minor, also when neither size is chosen.
    IsDa = Daxiao->button(0)->isChecked();
    if (!IsDa) {
        code += kChordMinor;
    }
    Is7 = Option4->isChecked();
    if (Is7) {
        code += kChordSeventh;
    }
    HaveSheng = Option2->isChecked();
    haveJiang = Option1->isChecked();
    // Only one of sharp and flat can be on, because both buttons share one exclusive group.
    code &= ~(kChordSharp | kChordFlat);
    if (HaveSheng) {
        code += kChordSharp;
    }
    if (haveJiang) {
        code += kChordFlat;
    }
    hexian = static_cast<std::uint8_t>(code);

    QString text;
    if (HaveSheng) {
        text += QLatin1Char('#');
    }
    if (haveJiang) {
        text += QLatin1Char('b');
    }
    // The letter comes back from the root: 96 / 32 = 3 and 64 + 3 is 'C'. D sharp minor seventh
    // reads "#Dm7".
    text += QChar(64 + hexian / 32);
    if (!IsDa) {
        text += QLatin1Char('m');
    }
    if (Is7) {
        text += QLatin1Char('7');
    }
    return text;
}

void HeshengSelect::reject() {
    // Cancel and the close button both come here, so display returns false for either.
    Confirmed = false;
    QDialog::reject();
}

bool HeshengSelect::eventFilter(QObject* watched, QEvent* event) {
    // Choosing by key release lets the arrow keys walk through the patterns.
    if (watched == HeshengJiezhouList && event->type() == QEvent::KeyRelease) {
        choosePattern();
    }
    return QDialog::eventFilter(watched, event);
}

// A click on any option rebuilds the chord from all four groups, so they must
// hold the chord shown, or one click would turn F into Am7. The continue mark
// and other small values name no chord and leave the last choice standing.
void HeshengSelect::showChordOptions() {
    if (hexian <= kLastNonChordValue) {
        return;
    }
    // A root past G has no button (id 7 and up), and the root choice is then left as it was.
    if (QAbstractButton* root = A->button(hexian / 32 - 1)) {
        root->setChecked(true);
    }
    if (hexian & kChordSharp) {
        Option2->setChecked(true);
    } else if (hexian & kChordFlat) {
        Option1->setChecked(true);
    } else {
        Option3->setChecked(true);
    }
    // A chord without the minor flag checks "大和弦", so an unchanged click keeps it major.
    Daxiao->button((hexian & kChordMinor) ? 1 : 0)->setChecked(true);
    ((hexian & kChordSeventh) ? Option4 : Option5)->setChecked(true);
}

void HeshengSelect::optionClicked() {
    Text1->setText(buildHexian());
}

void HeshengSelect::choosePattern() {
    const QList<QListWidgetItem*> selected = HeshengJiezhouList->selectedItems();
    if (selected.isEmpty()) {
        return;
    }
    // The row is the pattern number, because the list holds the names in table order.
    JieZou = static_cast<std::uint8_t>(HeshengJiezhouList->row(selected.first()));
    showPattern();
}

void HeshengSelect::showPattern() {
    JieZouXingText->setText(patternName(JieZou));
}

void HeshengSelect::Command3_Click() {
    // Only the chord byte changes; the radio groups keep their choice, and a later click on any of
    // them replaces the mark.
    hexian = kChordContinue;
    Text1->setText(QStringLiteral("."));
}

void HeshengSelect::Test_Click() {
    // Each click flips testing on or off, so a second click stops the chord.
    IsTesting = !IsTesting;
    // During playback the output is the song's: opening or closing it here
    // would cut the song off, so the test chord only joins in.
    const bool playing = isPlaying_ && isPlaying_();
    if (!IsTesting) {
        if (!playing) {
            // Closing the output is the only thing that stops the test chord: no note-off messages
            // are sent.
            out_.close();
        }
        return;
    }
    if (!playing) {
        out_.open();
    }
    // Each of the four chord parts is looked up and sent as a note-on (status 0x90) with velocity
    // 100; only keys below 128 are sent, the MIDI range.
    for (int part = 1; part <= 4; ++part) {
        const int key = getHexianYin(hexian, part);
        // Keys 0 and 1 mean no tone (no seventh, no chord).
        if (key > kNoNote && key < 128) {
            out_.send(shortMessage(0x90, static_cast<std::uint8_t>(key), 100));
        }
    }
}

}  // namespace lumora
