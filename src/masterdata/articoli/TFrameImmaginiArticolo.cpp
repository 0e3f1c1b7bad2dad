/*
 * Lists an article's pictures by name, previews the current one scaled to the label, and adds,
 * exports and deletes pictures straight in the database. Carica is the path from database to
 * screen: a successful add and a confirmed delete both end in it, so list and preview follow what
 * is stored. The grid works on the member immagini_, and the row numbers it reports index that
 * set. Clicks run through eseguiGestito; errors the methods catch themselves become a message.
 */
#include "masterdata/articoli/TFrameImmaginiArticolo.h"
#include "core/Dialoghi.h"
#include "core/KvaMessageDialog.h"
#include "core/TMDPrincipale.h"
#include "core/grid/KvaGriglia.h"
#include "db/Errors.h"
#include "masterdata/articoli/ProduzioneArticolo.h"
#include <QAction>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPixmap>
#include <QToolBar>
#include <QVBoxLayout>

namespace pa = produzioneArticolo;
namespace Dlg = KvaMessageDialog;

TFrameImmaginiArticolo::TFrameImmaginiArticolo(QWidget* parent) : QWidget(parent) {
    setObjectName(QStringLiteral("FrameImmaginiArticolo"));
    auto* layout = new QHBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);

    auto* opzioni = new QGroupBox(QStringLiteral("Opzioni Immagine"), this);
    opzioni->setObjectName(QStringLiteral("dxNavBar5"));
    auto* barra = new QToolBar(opzioni);
    barra->setOrientation(Qt::Vertical);
    barra->setToolButtonStyle(Qt::ToolButtonTextOnly);
    (new QVBoxLayout(opzioni))->addWidget(barra);
    // Ties one member function to a text button in the toolbar. The inner lambdas copy metodo
    // because it is a parameter of this helper and is gone by the time of the click.
    auto azione = [&](const char* nome, const QString& testo, void (TFrameImmaginiArticolo::*metodo)()) {
        auto* a = new QAction(testo, this);
        a->setObjectName(nome);
        barra->addAction(a);
        connect(a, &QAction::triggered, this,
                [this, metodo] { eseguiGestito([this, metodo] { (this->*metodo)(); }); });
        return a;
    };
    actAggiungiImmagine = azione("dxNavBar5Item1", "Aggiungi Immagine", &TFrameImmaginiArticolo::AggiungiImmagine);
    actEsportaImmagine = azione("dxNavBar5Item2", "Esporta Immagine", &TFrameImmaginiArticolo::EsportaImmagine);
    actEliminaImmagine = azione("dxNavBarItem2", "Elimina Immagine", &TFrameImmaginiArticolo::EliminaImmagine);

    gridImmagini = new KvaGriglia(this, QStringLiteral("gridImmagini"));
    gridImmagini->impostaRowSet(&immagini_);
    gridImmagini->modello()->impostaSolaLettura(true);
    gridImmagini->modello()->impostaColonne(
        {{.campo = "codice_articolo", .visibile = false},
         {.campo = "nome_immagine", .didascalia = "Nome Immagine", .larghezza = 220},
         {.campo = "dati_immagine", .visibile = false}});
    connect(gridImmagini, &KvaGriglia::rigaCorrenteCambiata, this, [this](int r) { mostraImmagine(r); });

    imgImmagine = new QLabel(this);
    imgImmagine->setObjectName(QStringLiteral("imgImmagine"));
    imgImmagine->setAlignment(Qt::AlignCenter);
    imgImmagine->setMinimumSize(240, 180);
    layout->addWidget(opzioni);
    layout->addWidget(gridImmagini, 1);
    layout->addWidget(imgImmagine, 2);
}

// The grid is a child widget, deleted by the base class after immagini_ has already been
// destroyed, so it must give up the row set here first.
TFrameImmaginiArticolo::~TFrameImmaginiArticolo() { gridImmagini->impostaRowSet(nullptr); }

void TFrameImmaginiArticolo::Carica(const QString& codiceArticolo) {
    codiceArticolo_ = codiceArticolo;
    gridImmagini->modello()->sostituisci(codiceArticolo.isEmpty()
                                             ? RowSet()
                                             : pa::leggiImmagini(ConnessionePrincipale(), codiceArticolo));
    // Called directly because the row number may not change between two articles: row 0 of the new
    // list needs its own picture even if row 0 was current before.
    mostraImmagine(gridImmagini->rigaCorrente());
}

// A row outside the list, such as -1, or bytes that do not decode leave the pixmap null, and the
// label is cleared. Otherwise the picture is fitted inside the label: 400x400 in a 240x180 label
// becomes 180x180.
void TFrameImmaginiArticolo::mostraImmagine(int riga) {
    QPixmap immagine;
    if (riga >= 0 && riga < immagini_.rowCount()) immagine.loadFromData(immagini_.at(riga, "dati_immagine").asBytes());
    imgImmagine->setPixmap(immagine.isNull() ? QPixmap()
                                             : immagine.scaled(imgImmagine->size(), Qt::KeepAspectRatio,
                                                               Qt::SmoothTransformation));
}

void TFrameImmaginiArticolo::AggiungiImmagine() {
    if (codiceArticolo_.isEmpty()) return;
    const QStringList scelti = ChiediFileApri(QStringLiteral("Aggiungi Immagine"), pa::FiltroImmaginiApri);
    if (scelti.isEmpty()) return;
    QString nome;
    try {
        // One picture is added per call, from the last of the chosen paths. The name returned is
        // used below to find and focus the new row after the reload.
        nome = pa::aggiungiImmagine(ConnessionePrincipale(), codiceArticolo_, scelti.last());
    } catch (const std::exception& e) {
        Dlg::MessaggioDlg(QStringLiteral("Errore aggiunta: ") + pa::testoErrore(e), Dlg::TipoErrore, Dlg::Ok);
        return;
    }
    Carica(codiceArticolo_);
    for (int r = 0; r < immagini_.rowCount(); ++r)
        if (immagini_.at(r, "nome_immagine").asString() == nome) gridImmagini->impostaRigaCorrente(r);
}

void TFrameImmaginiArticolo::EsportaImmagine() {
    const int riga = gridImmagini->rigaCorrente();
    if (riga < 0) return;
    const QString destinazione = ChiediFileSalva(QStringLiteral("Esporta Immagine"), pa::FiltroImmaginiSalva);
    if (destinazione.isEmpty()) return;
    try {
        pa::esportaImmagine(immagini_.at(riga, "dati_immagine").asBytes(), destinazione);
    } catch (const std::exception& e) {
        Dlg::MessaggioDlg(QStringLiteral("Errore esportazione immagine ") + pa::testoErrore(e), Dlg::TipoErrore,
                          Dlg::Ok);
    }
}

void TFrameImmaginiArticolo::EliminaImmagine() {
    const int riga = gridImmagini->rigaCorrente();
    if (riga < 0) return;
    if (Dlg::MessaggioDlg(pa::DomandaEliminaImmagine, Dlg::TipoAttenzione, Dlg::Si | Dlg::No) != Dlg::EsitoSi) return;
    try {
        pa::eliminaImmagine(ConnessionePrincipale(), codiceArticolo_, immagini_.at(riga, "nome_immagine").asString());
    } catch (const std::exception& e) {
        Dlg::MessaggioDlg(QStringLiteral("Errore eliminazione: ") + pa::testoErrore(e), Dlg::TipoErrore, Dlg::Ok);
    }
    // Reloads after a failed delete too, so the list shows what the database really holds.
    Carica(codiceArticolo_);
}
