/*
 * Shows the facts of one lot in a fixed-size modal dialog. MostraLotto calls CaricaLotto, which
 * reads the lot into lotto_ and copies its columns into the labels, then centres the window and
 * runs it until it is closed. Nothing is written back. A second load overwrites each label, so one
 * dialog object can serve several lots in turn.
 */
#include "stock/lotti/TFormInfoLotto.h"
#include "core/TMDPrincipale.h"
#include "core/grid/Formati.h"
#include "stock/lotti/lotti.h"
#include <QGridLayout>
#include <QGuiApplication>
#include <QScreen>
#include <QLabel>
#include <QPushButton>

namespace {

// Makes a framed value label whose text can be selected with the mouse, so that codes can be
// copied. The object name equals the member name.
QLabel* infoLottoCampo(QWidget* parent, const char* nome) {
    auto* l = new QLabel(parent);
    l->setObjectName(QString::fromLatin1(nome));
    l->setFrameShape(QFrame::StyledPanel);
    l->setTextInteractionFlags(Qt::TextSelectableByMouse);
    l->setMinimumWidth(90);
    return l;
}

}  // namespace

TFormInfoLotto::TFormInfoLotto(QWidget* owner) : QDialog(owner) {
    setObjectName(QStringLiteral("TFormInfoLotto"));
    setWindowTitle(QStringLiteral("Informazione Lotto"));
    auto* g = new QGridLayout(this);
    lblLotto = infoLottoCampo(this, "lblLotto");
    lblArticolo = infoLottoCampo(this, "lblArticolo");
    lblDescrizioneArticolo = infoLottoCampo(this, "lblDescrizioneArticolo");
    lblDescrizioneArticolo->setMinimumWidth(220);
    lblDDT = infoLottoCampo(this, "lblDDT");
    lblDataDDT = infoLottoCampo(this, "lblDataDDT");
    lblFornitore = infoLottoCampo(this, "lblFornitore");
    lblLottoFornitore = infoLottoCampo(this, "lblLottoFornitore");
    lblQtaIniziale = infoLottoCampo(this, "lblQtaIniziale");
    lblUnitaMisura = new QLabel(this);
    lblUnitaMisura->setObjectName(QStringLiteral("lblUnitaMisura"));
    g->addWidget(new QLabel(QStringLiteral("Lotto"), this), 0, 0);
    g->addWidget(lblLotto, 0, 1);
    g->addWidget(new QLabel(QStringLiteral("Articolo"), this), 1, 0);
    g->addWidget(lblArticolo, 1, 1);
    g->addWidget(lblDescrizioneArticolo, 1, 2, 1, 2);
    g->addWidget(new QLabel(QStringLiteral("DDT"), this), 2, 0);
    g->addWidget(lblDDT, 2, 1);
    g->addWidget(new QLabel(QStringLiteral("del"), this), 2, 2, Qt::AlignRight);
    g->addWidget(lblDataDDT, 2, 3);
    g->addWidget(new QLabel(QStringLiteral("Fornitore"), this), 3, 0);
    g->addWidget(lblFornitore, 3, 1, 1, 3);
    g->addWidget(new QLabel(QStringLiteral("Lotto Fornitore"), this), 4, 0);
    g->addWidget(lblLottoFornitore, 4, 1, 1, 3);
    g->addWidget(new QLabel(QStringLiteral("Qta Iniziale"), this), 5, 0);
    g->addWidget(lblQtaIniziale, 5, 1);
    g->addWidget(lblUnitaMisura, 5, 2);
    btnOK = new QPushButton(QStringLiteral("OK"), this);
    btnOK->setObjectName(QStringLiteral("btnOK"));
    btnOK->setDefault(true);
    g->addWidget(btnOK, 6, 3, Qt::AlignRight);
    connect(btnOK, &QPushButton::clicked, this, &QDialog::accept);
    // setFixedSize also resizes the dialog at once, which MostraLotto relies on when it centres
    // the window before it is shown.
    setFixedSize(sizeHint().expandedTo(QSize(460, 230)));
}

void TFormInfoLotto::CaricaLotto(int IdLotto) {
    lotto_ = lotti::infoLotto(ConnessionePrincipale(), IdLotto);
    // Gives an empty text for a lot that was not found, so that every label is cleared instead of
    // keeping the previous lot's data.
    auto testo = [this](const char* colonna) {
        return lotto_.isEmpty() ? QString() : lotto_.at(0, QString::fromLatin1(colonna)).asString();
    };
    lblLotto->setText(testo("id_lotto_materiale"));
    lblArticolo->setText(testo("codice_articolo"));
    lblDescrizioneArticolo->setText(testo("descrizione_articolo"));
    lblDDT->setText(testo("codice_bolla"));
    // Date and quantity are taken as raw values and formatted by type, unlike the plain texts.
    // Each needs its own test for an empty result, because reading row 0 requires a row.
    lblDataDDT->setText(lotto_.isEmpty()
                            ? QString()
                            : formati::formatta(lotto_.value(0, QStringLiteral("data_bolla")), TipoDato::Data));
    lblFornitore->setText(testo("nome_soggetto"));
    lblLottoFornitore->setText(testo("codice_lotto_fornitore"));
    lblQtaIniziale->setText(
        lotto_.isEmpty() ? QString()
                         : formati::formatta(lotto_.value(0, QStringLiteral("quantita_lotto")), TipoDato::Decimale));
    lblUnitaMisura->setText(testo("codice_unita_misura"));
}

void TFormInfoLotto::MostraLotto(int IdLotto) {
    CaricaLotto(IdLotto);
    // Centres on the area free of task bars. With an area of 1920 x 1040 at the origin and a
    // dialog of 460 x 230, the centres are (959, 519) and (229, 114), so the window goes to (730,
    // 405). Without a screen the position is left alone.
    if (const QScreen* schermo = QGuiApplication::primaryScreen())
        move(schermo->availableGeometry().center() - rect().center());
    exec();
}
