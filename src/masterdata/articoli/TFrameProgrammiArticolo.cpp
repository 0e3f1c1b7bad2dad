/*
 * Lists the activities of an article's revision and, for the focused one, the machines with the
 * program file assigned to each. Moving the focus goes through AttivitaCambiata, which first
 * settles the pending assignments and then reads the machines of the new row. attivitaCorrente_
 * ties macchine_ to its activity, and modificati_ tells whether macchine_ holds choices not yet
 * written. Those choices are written either directly by SalvaProgrammiMacchina or inside the
 * article's save through parteSalvataggio, so both must find the two members still in step.
 */
#include "masterdata/articoli/TFrameProgrammiArticolo.h"
#include "core/Dialoghi.h"
#include "core/Gestione.h"
#include "core/KvaMessageDialog.h"
#include "core/TMDPrincipale.h"
#include "core/allegati/Allegati.h"
#include "core/grid/KvaGriglia.h"
#include "core/grid/TFrameNavBarGriglia.h"
#include "masterdata/articoli/DelegatoSceltaRiga.h"
#include <QAction>
#include <QHBoxLayout>
#include <QSplitter>
#include <QTreeView>
#include <QVBoxLayout>

namespace pa = produzioneArticolo;
namespace Dlg = KvaMessageDialog;

TFrameProgrammiArticolo::TFrameProgrammiArticolo(QWidget* parent) : QWidget(parent) {
    setObjectName(QStringLiteral("FrameProgrammiArticolo"));
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    auto* divisore = new QSplitter(Qt::Vertical, this);
    layout->addWidget(divisore);

    gridProgrammiMacchina = new KvaGriglia(divisore, QStringLiteral("gridProgrammiMacchina"));
    gridProgrammiMacchina->impostaRowSet(&attivita_);
    gridProgrammiMacchina->modello()->impostaSolaLettura(true);
    gridProgrammiMacchina->modello()->impostaColonne(
        {{.campo = "fase", .didascalia = "Fase", .larghezza = 50},
         {.campo = "codice_attivita", .didascalia = "Codice Attività", .larghezza = 110},
         {.campo = "nome_attivita", .didascalia = "Nome Attività", .larghezza = 200},
         {.campo = "codice_classe_risorsa", .didascalia = "Codice Classe Risorsa Tecnologica", .larghezza = 120},
         {.campo = "descrizione_classe_risorsa", .didascalia = "Descrizione Classe Risorsa Tecnologica",
          .larghezza = 220}});
    connect(gridProgrammiMacchina, &KvaGriglia::rigaCorrenteCambiata, this,
            [this](int r) { eseguiGestito([this, r] { AttivitaCambiata(r); }); });

    auto* sotto = new QWidget(divisore);
    auto* riga = new QHBoxLayout(sotto);
    riga->setContentsMargins(0, 0, 0, 0);
    gridAssegnaFile = new KvaGriglia(sotto, QStringLiteral("gridAssegnaFileaRisorsaTecnologica"));
    gridAssegnaFile->impostaRowSet(&macchine_);
    // Only nome_file stays editable; the program is chosen there through the delegate set below.
    gridAssegnaFile->modello()->impostaColonne(
        {{.campo = "codice_risorsa_tecnologica", .didascalia = "Codice Risorsa Tecnologica", .modificabile = false,
          .larghezza = 140},
         {.campo = "codice_classe_risorsa", .didascalia = "Codice Classe Risorsa", .modificabile = false,
          .larghezza = 120},
         {.campo = "descrizione_risorsa_tecnologica", .didascalia = "Descrizione Risorsa", .modificabile = false,
          .larghezza = 200},
         {.campo = "nome_file", .didascalia = "Nome File", .larghezza = 200},
         {.campo = "note", .didascalia = "Note", .modificabile = false, .larghezza = 200},
         {.campo = "risorsa_default", .didascalia = "Default", .modificabile = false, .larghezza = 60}});
    const int colonnaFile = gridAssegnaFile->modello()->colonnaDi(QStringLiteral("nome_file"));
    gridAssegnaFile->vista()->setItemDelegateForColumn(
        colonnaFile, new DelegatoSceltaRiga(&fileProgrammi_, QStringLiteral("id_file"), QStringLiteral("nome_file"),
                                            [this](int r, int f) { ScegliProgramma(r, f); }, gridAssegnaFile));

    FrameNavBarAssFileRisTecnologica = new TFrameNavBarGriglia(sotto);
    FrameNavBarAssFileRisTecnologica->setObjectName(QStringLiteral("FrameNavBarAssFileRisTecnologica"));
    FrameNavBarAssFileRisTecnologica->ImpostaGriglia(gridAssegnaFile);
    FrameNavBarAssFileRisTecnologica->ImpostaTitoloStampa(QStringLiteral("Programmi Macchina"));
    QAction* assegna = FrameNavBarAssFileRisTecnologica->nbiAggiungi;
    QAction* elimina = FrameNavBarAssFileRisTecnologica->nbiElimina;
    assegna->setText(QStringLiteral("Assegna da File..."));
    // The bar's own add and delete know nothing of programs.
    disconnect(assegna, &QAction::triggered, FrameNavBarAssFileRisTecnologica, nullptr);
    disconnect(elimina, &QAction::triggered, FrameNavBarAssFileRisTecnologica, nullptr);
    connect(assegna, &QAction::triggered, this, [this] { eseguiGestito([this] { AssegnaDaFile(); }); });
    connect(elimina, &QAction::triggered, this, [this] { eseguiGestito([this] { EliminaProgramma(); }); });
    riga->addWidget(gridAssegnaFile, 1);
    riga->addWidget(FrameNavBarAssFileRisTecnologica);
    // Both widgets were created with the splitter as parent. Adding one that is already inside
    // moves it to the end, so these two calls in this order put the activities above the machines.
    divisore->addWidget(gridProgrammiMacchina);
    divisore->addWidget(sotto);
}

// The grids outlive the row set members, since child widgets go with the QWidget base; they must
// let go of them here.
TFrameProgrammiArticolo::~TFrameProgrammiArticolo() {
    gridAssegnaFile->impostaRowSet(nullptr);
    gridProgrammiMacchina->impostaRowSet(nullptr);
}

pa::AttivitaDistinta TFrameProgrammiArticolo::AttivitaCorrente() const {
    return pa::attivitaDi(attivita_, attivitaCorrente_);
}

void TFrameProgrammiArticolo::Carica(const QString& codiceArticolo, const QVariant& rev) {
    // A null revision counts as 0, so Carica with null and then with 0 for the same article is one
    // opening: the second call returns at once and keeps the pending choices.
    const QVariant revisione = rev.isNull() ? QVariant(0) : rev;
    if (aperta_ && codiceArticolo == codiceArticolo_ && revisione == revisione_) return;
    // Another revision is shown: the pending assignments of the old one first.
    if (aperta_) AttivitaCambiata(-1);
    codiceArticolo_ = codiceArticolo;
    revisione_ = revisione;
    Connection& db = ConnessionePrincipale();
    ricaricaFileProgrammi();
    // From here no activity is current and nothing is pending, so a focus change raised while the
    // activities are replaced cannot ask about, or save, rows of the old revision.
    attivitaCorrente_ = -1;
    modificati_ = false;
    macchine_ = RowSet();
    gridAssegnaFile->modello()->aggiorna();
    gridProgrammiMacchina->modello()->sostituisci(pa::leggiAttivita(db, codiceArticolo, revisione));
    aperta_ = true;
    // During a first load aperta_ was still false and focus signals were ignored, so the first row
    // is taken up here. If a signal already did it, the equal row number makes this call return.
    AttivitaCambiata(gridProgrammiMacchina->rigaCorrente());
}

void TFrameProgrammiArticolo::Chiudi() {
    // Lowered first so that focus changes caused by emptying the grids are ignored. Pending
    // assignments are dropped without a question.
    aperta_ = false;
    codiceArticolo_.clear();
    revisione_ = QVariant();
    modificati_ = false;
    attivitaCorrente_ = -1;
    macchine_ = RowSet();
    gridAssegnaFile->modello()->aggiorna();
    attivita_ = RowSet();
    gridProgrammiMacchina->modello()->aggiorna();
}

void TFrameProgrammiArticolo::ricaricaFileProgrammi() {
    fileProgrammi_ = pa::leggiFileProgrammi(ConnessionePrincipale());
}

// Row -1 means no activity: Carica passes it to settle the old revision before replacing it.
void TFrameProgrammiArticolo::AttivitaCambiata(int riga) {
    if (!aperta_ || riga == attivitaCorrente_) return;
    // Must come before attivitaCorrente_ moves, because the save takes its activity from that
    // member. Going from row 2 to row 5 with changes, Yes writes the machines under activity 2 and
    // only then is 5 loaded; any other answer drops them, as the read below replaces macchine_.
    if (modificati_ && attivitaCorrente_ >= 0) {
        const int esito = Dlg::MessaggioDlg(pa::DomandaConfermaProgrammi, Dlg::TipoConferma, Dlg::Si | Dlg::No);
        if (esito == Dlg::EsitoSi) SalvaProgrammiMacchina();
        else modificati_ = false;
    }
    attivitaCorrente_ = riga;
    caricaMacchine();
}

// Replaces macchine_ without looking at modificati_, so callers settle or clear the flag first. An
// activity that is not valid or has no resource class gets an empty grid and no query.
void TFrameProgrammiArticolo::caricaMacchine() {
    const pa::AttivitaDistinta a = AttivitaCorrente();
    if (!a.valida() || a.classe.isEmpty()) {
        macchine_ = RowSet();
        gridAssegnaFile->modello()->aggiorna();
        return;
    }
    gridAssegnaFile->modello()->sostituisci(pa::leggiMacchineProgrammi(ConnessionePrincipale(), a));
}

void TFrameProgrammiArticolo::segnaModifica() {
    // Set before the signal, so that a listener asking Modificati() already gets true.
    modificati_ = true;
    emit modificato();
}

// Changes the cached row only; the database is written later, by leaving the activity, by
// AssegnaDaFile or by the article's save.
void TFrameProgrammiArticolo::ScegliProgramma(int riga, int rigaFile) {
    if (riga < 0 || riga >= macchine_.rowCount() || rigaFile < 0 || rigaFile >= fileProgrammi_.rowCount()) return;
    pa::impostaProgramma(macchine_, riga, fileProgrammi_.value(rigaFile, "id_file"),
                         fileProgrammi_.at(rigaFile, "nome_file").asString());
    gridAssegnaFile->modello()->rigaCambiata(riga);
    segnaModifica();
}

// Takes the program off the focused machine and refreshes that same row. Like a choice, it stays
// pending until a save.
void TFrameProgrammiArticolo::EliminaProgramma() {
    const int riga = gridAssegnaFile->rigaCorrente();
    if (riga < 0) return;
    pa::togliProgramma(macchine_, riga);
    gridAssegnaFile->modello()->rigaCambiata(riga);
    segnaModifica();
}

void TFrameProgrammiArticolo::AssegnaDaFile() {
    const int riga = gridAssegnaFile->rigaCorrente();
    // With no focused machine the file dialog is not opened and the list stays empty, as when the
    // user cancels.
    const QStringList scelti = riga >= 0 ? ChiediFileApri(QStringLiteral("Assegna da File..."),
                                                          QStringLiteral("Tutti i file (*)"))
                                         : QStringList();
    if (!scelti.isEmpty()) {
        const QString macchina = macchine_.at(riga, "codice_risorsa_tecnologica").asString();
        // One machine runs one file, so of several chosen only the last counts: from a.nc and
        // b.nc, b.nc is assigned.
        const pa::EsitoAssegnazione esito =
            pa::assegnaDaFile(ConnessionePrincipale(), AttivitaCorrente(), macchina, scelti.last(), invia_);
        pa::impostaProgramma(macchine_, riga, esito.idFile, allegati::nomeBase(scelti.last()));
        gridAssegnaFile->modello()->rigaCambiata(riga);
        ricaricaFileProgrammi();
        // A failed upload comes back as text in the result and not as an exception. The row
        // already has the file's id and name by then, so the user is told and the assignment is
        // still saved below.
        if (!esito.erroreUpload.isEmpty()) {
            const QString host = MDPrincipale ? MDPrincipale->FtpHost : QString();
            const QString utente = MDPrincipale ? MDPrincipale->FtpUtente : QString();
            Dlg::MessaggioDlg(pa::messaggioUploadFallito(esito.erroreUpload, host, utente), Dlg::TipoErrore, Dlg::Ok);
        }
    }
    // Reached with or without a chosen file, so choices pending from ScegliProgramma or
    // EliminaProgramma are written here too.
    SalvaProgrammiMacchina();
}

void TFrameProgrammiArticolo::PreparaSchedaLavorazione() {
    Connection& db = ConnessionePrincipale();
    const pa::AttivitaDistinta a = AttivitaCorrente();
    // The focused activity gives the id; without one the first activity of the revision does, and
    // 0 stands for an empty list. With no focus and a first row whose id_distinta is 12, both
    // reads use 12.
    const int id = a.valida() ? a.idDistinta : (attivita_.isEmpty() ? 0 : attivita_.at(0, "id_distinta").asInteger());
    attrezzatureFase_ = pa::leggiAttrezzatureFase(db, id, a.fase);
    programmiDistinta_ = pa::leggiProgrammiDistinta(db, id);
}

void TFrameProgrammiArticolo::SalvaProgrammiMacchina() {
    pa::SalvaProgrammiMacchina(ConnessionePrincipale(), AttivitaCorrente(), macchine_);
    // Cleared only after the write returned: if it throws, the assignments still count as pending.
    modificati_ = false;
    ricaricaFileProgrammi();
}

gestione::ParteSalvataggio TFrameProgrammiArticolo::parteSalvataggio() {
    gestione::ParteSalvataggio p;
    p.nome = QStringLiteral("programmi");
    p.modificata = [this] { return aperta_ && modificati_; };
    // Writes through the unit of work's connection, unlike SalvaProgrammiMacchina, which uses the
    // main one. The flag is left alone here, since the outcome is known only in conferma or
    // annulla.
    p.scrivi = [this](UnitOfWork& uow, gestione::ChiaviRecord&) {
        pa::SalvaProgrammiMacchina(uow.db(), AttivitaCorrente(), macchine_);
    };
    p.conferma = [this] {
        modificati_ = false;
        ricaricaFileProgrammi();
    };
    // Drops the user's choices by reading the machines again, where the preformatura part cancels
    // its cached updates instead.
    p.annulla = [this] {
        modificati_ = false;
        caricaMacchine();
    };
    return p;
}
