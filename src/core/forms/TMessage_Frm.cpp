/*
 * Shows a message in a window sized to its text, with a row of buttons chosen by a bit mask and a
 * detail panel that opens below. Prepara has to run before the window is shown: it measures the
 * text, fixes the size and places icon, text and buttons by hand. Each button except the help one
 * ends the dialog with the result tied to its bit. Opening the detail changes only the window
 * height, while the message panel keeps its size and the detail takes what is left under it.
 */
#include "core/forms/TMessage_Frm.h"
#include "core/KvaMessageDialog.h"
#include <QApplication>
#include <QFontMetrics>
#include <QFrame>
#include <QGroupBox>
#include <QKeyEvent>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QStyle>
#include <QVBoxLayout>
#include <algorithm>

namespace {

// The caption, to which creaPulsante adds the "&" of the shortcut key, and the object name.
struct DefinizionePulsante {
    const char* nome;
    const char* oggetto;
};
// Indexed by bit number: the order the buttons appear in.
constexpr DefinizionePulsante kPulsanti[] = {
    {"Si", "btnSi"},           {"No", "btnNo"},           {"Ok", "btnOk"},
    {"Annulla", "btnAnnulla"}, {"Si a Tutti", "btnSiATutti"},
    {"No a Tutti", "btnNoATutti"}, {"Guida", "btnGuida"},
};
// Has to match the entries of kPulsanti, because the bit loops use it as the limit of the table
// index. Higher bits in the mask are ignored.
constexpr int kNumeroBit = 7;

constexpr int kLarghezzaPulsante = 75;
constexpr int kAltezzaPulsante = 25;
// Button width 75 plus a gap of 10. Prepara uses the same 10 for the row width, and the row is
// centred only while the two agree.
constexpr int kPassoPulsanti = 85;
constexpr int kAltezzaMinima = 150;
constexpr int kLarghezzaMinima = 360;
constexpr int kAltezzaChiusa = 144;
constexpr int kAltezzaAperta = 296;
constexpr int kMargine = 8;

// Flat buttons with the colours of the login dialog: normal, hot, pressed and
// default (the inactive-caption gradient colour), disabled (button face).
const char* const kStilePulsanti =
    "QPushButton { background-color: #BACEF3; border: 1px solid #7F9DB9; padding: 2px; }"
    "QPushButton:default { background-color: #D7E4F2; }"
    "QPushButton:hover { background-color: #FEC892; }"
    "QPushButton:pressed { background-color: #D7E4F2; }"
    "QPushButton:disabled { background-color: palette(button); }";

// The pair has to be replaced first; otherwise its lone "\r" would become a second line break.
QString conInterruzioniUniformi(QString testo) {
    testo.replace(QLatin1String("\r\n"), QLatin1String("\n"));
    testo.replace(QLatin1Char('\r'), QLatin1Char('\n'));
    return testo;
}

}  // namespace

TMessage_Frm::TMessage_Frm(QWidget* owner) : QDialog(owner) {
    setWindowFlags(Qt::Dialog | Qt::WindowTitleHint | Qt::WindowCloseButtonHint);
    setSizeGripEnabled(false);
    QFont carattere = QApplication::font();
    carattere.setPointSize(8);
    carattere.setBold(true);
    setFont(carattere);

    auto* stile = style();
    iconeMessaggio = {stile->standardIcon(QStyle::SP_MessageBoxCritical),
                  stile->standardIcon(QStyle::SP_MessageBoxInformation),
                  stile->standardIcon(QStyle::SP_MessageBoxWarning),
                  stile->standardIcon(QStyle::SP_MessageBoxQuestion)};

    dpMessaggioErrore = new QFrame(this);
    dpMessaggioErrore->setObjectName("dpMessaggioErrore");

    myImage = new QLabel(dpMessaggioErrore);
    myImage->setObjectName("myImage");
    myImage->setFixedSize(73, 65);
    myImage->setAlignment(Qt::AlignCenter);

    msg = new QLabel(dpMessaggioErrore);
    msg->setObjectName("msg");
    // Markup characters in a message are shown as typed.
    msg->setTextFormat(Qt::PlainText);
    msg->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    // Lines are not wrapped, so the window has to be as wide as the longest one, which Prepara
    // measures.
    msg->setWordWrap(false);

    btnDettaglio = new QPushButton("Dettaglio", dpMessaggioErrore);
    btnDettaglio->setObjectName("btnDettaglio");
    btnDettaglio->setFixedSize(kLarghezzaPulsante, kAltezzaPulsante);
    // Dialog buttons are auto-default unless told otherwise; this keeps Enter from opening the
    // detail in place of the default button.
    btnDettaglio->setAutoDefault(false);
    btnDettaglio->hide();
    connect(btnDettaglio, &QPushButton::clicked, this, &TMessage_Frm::btnDettaglioClick);

    dpDettaglio = new QGroupBox("Dettaglio Errore", this);
    dpDettaglio->setObjectName("dpDettaglio");
    editDettaglio = new QPlainTextEdit(dpDettaglio);
    editDettaglio->setObjectName("editDettaglio");
    editDettaglio->setReadOnly(true);
    auto* layoutDettaglio = new QVBoxLayout(dpDettaglio);
    layoutDettaglio->setContentsMargins(4, 4, 4, 4);
    layoutDettaglio->addWidget(editDettaglio);
    dpDettaglio->hide();

    setFixedSize(kLarghezzaMinima, kAltezzaMinima);
    dpMessaggioErrore->setGeometry(0, 0, kLarghezzaMinima, kAltezzaMinima);
}

void TMessage_Frm::Prepara(const QString& testo, const QString& titolo, int tipo,
                           int pulsanti, bool mostraDettaglio, const QString& dettaglio) {
    using namespace KvaMessageDialog;
    msg->setText(conInterruzioniUniformi(testo));

    int altezza = kAltezzaMinima;
    int punti = msg->font().pointSize();
    // A font sized in pixels reports a point size of -1, so the size really in use is asked for
    // instead.
    if (punti <= 0)
        punti = QFontInfo(msg->font()).pointSize();
    // At 8 points three lines give 3 * 8 + 125 = 149 and stay at the minimum of 150; four lines
    // give 157 and enlarge the window.
    const int h = ContaRighe(testo) * punti + 125;
    if (h > altezza)
        altezza = h;

    int numero = 0;
    for (int bit = 0; bit < kNumeroBit; ++bit)
        if (pulsanti & (1 << bit))
            ++numero;
    // Three buttons take 75 * 3 + 10 * 2 = 245. The test for zero avoids a width of -10 when no
    // bit is set.
    const int larghezzaRiga = numero > 0 ? kLarghezzaPulsante * numero + 10 * (numero - 1) : 0;

    const int larghezzaTesto = QFontMetrics(font()).horizontalAdvance(RigaPiuLunga(testo));
    // The button row must fit too: five buttons or more are wider than the minimum.
    const int larghezza = std::max({larghezzaTesto + myImage->width() + 60, kLarghezzaMinima,
                                    larghezzaRiga + 2 * kMargine});

    setFixedSize(larghezza, altezza);
    dpMessaggioErrore->setGeometry(0, 0, larghezza, altezza);
    dpMessaggioErrore->setFixedSize(larghezza, altezza);   // the message panel never resizes

    // The bottom 75 pixels belong to the buttons, with 5 of gap above. A height of 150 leaves 70,
    // so the 65 pixel icon starts at 2.
    const int altezzaMessaggio = altezza - 75 - 5;
    myImage->move(0, std::max(0, (altezzaMessaggio - myImage->height()) / 2));
    msg->setGeometry(myImage->width(), 0, larghezza - myImage->width() - 10, altezzaMessaggio);
    btnDettaglio->move(larghezza - kLarghezzaPulsante - kMargine, kMargine);

    switch (tipo) {
    case TipoInformazione: ImpostaIcona(1); break;
    case TipoConferma: ImpostaIcona(3); break;
    case TipoErrore: ImpostaIcona(0); QApplication::beep(); break;
    case TipoAttenzione: ImpostaIcona(2); break;
    default: myImage->clear(); break;
    }

    // The buttons of an earlier message are children of the panel and would stay visible under the
    // new ones if they were not deleted.
    qDeleteAll(pulsanti_);
    pulsanti_.clear();
    // With a width of 360 and three buttons this is 180 - 122 = 58, so they start at 58, 143 and
    // 228.
    int left = larghezza / 2 - larghezzaRiga / 2;
    for (int bit = 0; bit < kNumeroBit; ++bit) {
        if (!(pulsanti & (1 << bit)))
            continue;
        creaPulsante(bit, int(pulsanti_.size()), left, altezza - 75);
        left += kPassoPulsanti;
    }
    // The property holds the mask value, not the bit number, so it compares directly with Si and
    // Ok. The first of the two in bit order becomes the default; with neither, the first button
    // only receives the focus.
    QPushButton* predefinito = nullptr;
    for (auto* p : pulsanti_)
        if (p->property("bit").toInt() == Si || p->property("bit").toInt() == Ok) {
            predefinito = p;
            break;
        }
    if (predefinito)
        predefinito->setDefault(true);
    if (auto* primo = predefinito ? predefinito : (pulsanti_.isEmpty() ? nullptr : pulsanti_.first()))
        primo->setFocus();

    btnDettaglio->setVisible(mostraDettaglio);
    editDettaglio->setPlainText(dettaglio);
    setWindowTitle(titolo);
}

void TMessage_Frm::creaPulsante(int bit, int indice, int left, int top) {
    const int valore = 1 << bit;
    auto* pulsante = new QPushButton(QStringLiteral("&") + QString::fromLatin1(kPulsanti[bit].nome),
                                     dpMessaggioErrore);
    pulsante->setObjectName(QString::fromLatin1(kPulsanti[bit].oggetto));
    pulsante->setProperty("bit", valore);
    pulsante->setGeometry(left, top, kLarghezzaPulsante, kAltezzaPulsante);
    pulsante->setStyleSheet(kStilePulsanti);
    const int esito = KvaMessageDialog::EsitoPulsante(valore);
    // "Guida" answers nothing and leaves the window open.
    if (valore != KvaMessageDialog::Guida)
        connect(pulsante, &QPushButton::clicked, this, [this, esito] { done(esito); });
    // Links the new button after the previous one, so it must not be in the list yet; the append
    // comes last.
    if (indice > 0)
        setTabOrder(pulsanti_.last(), pulsante);
    // A child added to a window already on screen stays hidden until it is shown explicitly.
    pulsante->show();
    pulsanti_.append(pulsante);
}

void TMessage_Frm::ImpostaIcona(int indice) {
    if (indice < 0 || indice >= iconeMessaggio.size()) {
        myImage->clear();
        return;
    }
    myImage->setPixmap(iconeMessaggio[indice].pixmap(32, 32));
}

void TMessage_Frm::btnDettaglioClick() {
    // A message taller than the usual window keeps its panel whole in both states.
    const int pannello = dpMessaggioErrore->height();
    // isHidden reads the panel's own state, so the toggle also works while the whole window is not
    // yet on screen.
    if (!dpDettaglio->isHidden()) {
        // The usual panel of 150 closes to 144, while a panel of 200 keeps the window at 200.
        setFixedHeight(pannello > kAltezzaMinima ? pannello : kAltezzaChiusa);
        dpDettaglio->hide();
        btnDettaglio->setText("Dettaglio");
    } else {
        // The detail gets 146 pixels either way: a panel of 150 gives 296 and one of 200 gives
        // 346.
        setFixedHeight(std::max(kAltezzaAperta, pannello + kAltezzaAperta - kAltezzaMinima));
        // Placed here directly, since a window not yet shown receives its resize event only later.
        disponiDettaglio();
        dpDettaglio->show();
        btnDettaglio->setText("Nascondi");
    }
}

void TMessage_Frm::disponiDettaglio() {
    const int top = dpMessaggioErrore->height();
    // Closed at 144 with a panel of 150, the space left would be -6, hence the lower limit of
    // zero.
    dpDettaglio->setGeometry(0, top, width(), std::max(0, height() - top));
}

// The close box reaches this through QDialog, whose own version would end with 0 instead of the
// cancel result.
void TMessage_Frm::reject() {
    done(KvaMessageDialog::EsitoAnnulla);
}

void TMessage_Frm::keyPressEvent(QKeyEvent* evento) {
    // No button answers Esc.
    if (evento->key() == Qt::Key_Escape) {
        // Accepted here so that QDialog does not see the key; its handler would call reject.
        evento->accept();
        return;
    }
    QDialog::keyPressEvent(evento);
}

void TMessage_Frm::resizeEvent(QResizeEvent* evento) {
    QDialog::resizeEvent(evento);
    disponiDettaglio();
}
