/*
 * Lets the user edit the acquisition tags in one grid and, in another, the custom commands of the
 * machine selected in a third, read-only grid. Edits stay pending in tags_ and in comandi_, which
 * hands out one row set per machine; comandiMostrati_ points at the one now on screen. Registry
 * rows dropped on a tag set its machine or procedure. Opening, saving and undoing all end in
 * SetStato(fgIniziale), which reads the lists again. Pending edits must therefore be saved or
 * cancelled before that state is set.
 */
#include "risorse/macchine/TFormConfigurazioneAcquisizione.h"
#include "core/KvaMessageDialog.h"
#include "core/PannelloAutoNascosto.h"
#include "core/TFrameRegistroSpalla.h"
#include "core/TMDPrincipale.h"
#include "core/grid/KvaGriglia.h"
#include "core/grid/MimeRegistro.h"
#include "core/grid/TFrameNavBarGriglia.h"
#include "db/Valori.h"
#include <QAction>
#include <QDockWidget>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QScopeGuard>
#include <QToolBar>
#include <QToolButton>
#include <QTreeView>
#include <QVBoxLayout>

namespace {

std::vector<ColonnaGriglia> acquisizioneColonneTags() {
    ColonnaGriglia ultimo = colonnaGriglia("ultimo_valore", "Ultimo Valore", 100);
    ultimo.formato.maschera = QStringLiteral("0.0000");
    // The last values are the service's: the program shows them and never writes them.
    return {colonnaGriglia("nome_acquisizione", "Nome Acquisizione", 160, {.modificabile = true}),
            colonnaGriglia("tipo_acquisizione", "Tipo Acquisizione", 120, {.modificabile = true}),
            colonnaGriglia("id_sorgente", "Id Sorgente", 80, {.modificabile = true}),
            colonnaGriglia("ip_sorgente", "Ip Sorgente", 110, {.modificabile = true}),
            colonnaGriglia("locazione_sorgente", "Locazione Sorgente", 110, {.modificabile = true}),
            colonnaGriglia("dimensione_word", "Dimensione Word", 100, {.modificabile = true}),
            colonnaGriglia("unita_misura", "Unita Misura", 80, {.modificabile = true}),
            colonnaGriglia("allarme", "Allarme", 60, {.modificabile = true}),
            colonnaGriglia("risorsa_tecnologica", "Risorsa Tecnologica", 130, {.modificabile = true}),
            colonnaGriglia("nome_procedura", "Nome Procedura", 150, {.modificabile = true}),
            colonnaGriglia("visibile", "Visibile", 60, {.modificabile = true}),
            ultimo,
            colonnaGriglia("ultimo_valore_stringa", "Ultimo Valore (Str)", 130),
            colonnaGriglia("data_ora_ultimo_valore", "Data Ora Ultimo Valore", 140)};
}

// The machine's code is part of each command row but stays hidden, because the machine is already
// chosen in the grid beside this one.
std::vector<ColonnaGriglia> acquisizioneColonneComandi() {
    ColonnaGriglia risorsa = colonnaGriglia("codice_risorsa_tecnologica", "Risorsa Tecnologica", 100);
    risorsa.visibile = false;
    return {colonnaGriglia("codice_comando", "Codice Comando", 120, {.modificabile = true}),
            colonnaGriglia("descrizione_comando", "Descrizione Comando", 220, {.modificabile = true}),
            colonnaGriglia("valore_comando_default", "Valore Comando Default", 150, {.modificabile = true}),
            colonnaGriglia("invio_diretto", "Invio Diretto", 80, {.modificabile = true}), risorsa};
}

}  // namespace

TFormConfigurazioneAcquisizione::TFormConfigurazioneAcquisizione(QWidget* owner) : TFormGestione(owner) {
    setObjectName("TFormConfigurazioneAcquisizione");
    setWindowTitle("Configurazione Acquisizione");
    auto* layout = new QVBoxLayout(AreaGestione());
    creaTags();
    creaComandi();
    // The stretch factors share the height 3 to 2: of 500 spare pixels, 300 go to the tags and 200
    // to the commands.
    layout->addWidget(gbTags, 3);
    layout->addWidget(gbComandi, 2);
    creaRegistri();
    // The names listed are those creaRegistri gives to its docks, so the docks are created first
    // and the two places must change together.
    PannelloAutoNascosto::Dichiara(this, {
        {"dockRegistroProcedure", Qt::RightDockWidgetArea},
        {"dockRegistroRisorseTecnologiche", Qt::RightDockWidgetArea},
    });
    creaBarra();
    resize(QSize(1280, 760));
    // Set only once every grid exists: SetStato reloads the lists when this flag is true, and the
    // reload uses all three grids. The call below then does the first reading.
    pronta_ = true;
    // Shown, not loaded from a registry: the lists are read here.
    SetStato(fgIniziale);
}

// The row sets are members and die before the base class deletes the child widgets. Detaching them
// here keeps the grids from pointing at destroyed rows in between.
TFormConfigurazioneAcquisizione::~TFormConfigurazioneAcquisizione() {
    gridTags->impostaRowSet(nullptr);
    gridComandi->impostaRowSet(nullptr);
    gridRisorse->impostaRowSet(nullptr);
}

// ---- building ------------------------------------------------------------------------------

void TFormConfigurazioneAcquisizione::creaTags() {
    gbTags = new QGroupBox("Tags Di Acquisizione", AreaGestione());
    gbTags->setObjectName("gbTags");
    auto* riga = new QHBoxLayout(gbTags);
    gridTags = new KvaGriglia(gbTags, "gridTags");
    // The grid works on the form's own tags_, so what is typed in a cell and what a drop writes
    // end up in the same pending rows.
    gridTags->impostaRowSet(&tags_);
    gridTags->modello()->impostaColonne(acquisizioneColonneTags());
    gridTags->modello()->impostaNuovaRiga([](RowSet& rs, int r) { acquisizione::nuovoTag(rs, r); });
    gridTags->impostaTestoVuoto(QStringLiteral("<Nessun dato da mostrare>"));
    gridTags->impostaGestoreRilascio([this](const PayloadRegistro& p, int r) { return rilascioTags(p, r); });
    // The filter sits on the view alone, which is what lets eventFilter handle Enter for the grid
    // and leave the cell editors to themselves.
    gridTags->vista()->installEventFilter(this);
    connect(gridTags->modello(), &KvaRowSetModel::datiModificati, this, [this] { ImpostaDatiModificati(); });

    navBarTags = new TFrameNavBarGriglia(gbTags);
    navBarTags->setObjectName("navBarTags");
    navBarTags->ImpostaGriglia(gridTags);
    navBarTags->nbgStampe->setVisible(false);
    navBarTags->nbgGriglia->setVisible(false);
    // The navigation bar has spare actions; the first two are renamed and added to its row group,
    // so their indexes must not be used for anything else on this bar.
    nbiTogliRisorsa = navBarTags->nbiAusiliario[0];
    nbiTogliRisorsa->setObjectName("nbiTogliRisorsa");
    nbiTogliRisorsa->setText("Togli Risorsa");
    navBarTags->nbgRighe->aggiungiVoce(nbiTogliRisorsa);
    connect(nbiTogliRisorsa, &QAction::triggered, this, [this] { eseguiProtetto([this] { TogliRisorsa(); }); });
    nbiTogliProcedura = navBarTags->nbiAusiliario[1];
    nbiTogliProcedura->setObjectName("nbiTogliProcedura");
    nbiTogliProcedura->setText("Togli Procedura");
    navBarTags->nbgRighe->aggiungiVoce(nbiTogliProcedura);
    connect(nbiTogliProcedura, &QAction::triggered, this, [this] { eseguiProtetto([this] { TogliProcedura(); }); });
    riga->addWidget(gridTags, 1);
    riga->addWidget(navBarTags);
}

void TFormConfigurazioneAcquisizione::creaComandi() {
    gbComandi = new QGroupBox("Comandi Personalizzati Per Risorsa Tecnologica", AreaGestione());
    gbComandi->setObjectName("gbComandi");
    auto* riga = new QHBoxLayout(gbComandi);
    gridComandi = new KvaGriglia(gbComandi, "gridComandi");
    // No row set is bound here: mostraComandi binds the one of the selected machine later, and the
    // grid has none while no machine is selected.
    gridComandi->modello()->impostaColonne(acquisizioneColonneComandi());
    connect(gridComandi->modello(), &KvaRowSetModel::datiModificati, this, [this] {
        // Each edit completes the shown rows before the form is marked as modified. The pointer is
        // null while no machine's commands are shown, hence the test.
        if (comandiMostrati_) acquisizione::completaComandi(*comandiMostrati_);
        ImpostaDatiModificati();
    });
    navBarComandi = new TFrameNavBarGriglia(gbComandi);
    navBarComandi->setObjectName("navBarComandi");
    navBarComandi->ImpostaGriglia(gridComandi);
    navBarComandi->nbgStampe->setVisible(false);
    navBarComandi->nbgGriglia->setVisible(false);
    // The bar's own reaction to the add action is removed, as the new row needs the selected
    // machine's code, which AggiungiComando supplies. Without this, one click would run both
    // handlers.
    disconnect(navBarComandi->nbiAggiungi, &QAction::triggered, navBarComandi, nullptr);
    connect(navBarComandi->nbiAggiungi, &QAction::triggered, this,
            [this] { eseguiProtetto([this] { AggiungiComando(); }); });

    gridRisorse = new KvaGriglia(gbComandi, "gridRisorse");
    gridRisorse->impostaRowSet(&risorse_);
    gridRisorse->modello()->impostaColonne(
        {colonnaGriglia("codice_risorsa_tecnologica", "Codice Risorsa", 120),
         colonnaGriglia("descrizione_risorsa_tecnologica", "Descrizione Risorsa", 220)});
    // This grid only selects whose commands are shown; changing its current row calls
    // mostraComandi.
    gridRisorse->modello()->impostaSolaLettura(true);
    connect(gridRisorse, &KvaGriglia::rigaCorrenteCambiata, this,
            [this] { eseguiProtetto([this] { mostraComandi(); }); });
    riga->addWidget(gridComandi, 3);
    riga->addWidget(navBarComandi);
    riga->addWidget(gridRisorse, 2);
}

void TFormConfigurazioneAcquisizione::creaRegistri() {
    // Both registries are main ones: moving in them asks about unsaved
    // changes and reads the lists again.
    TFrameRegistroSpalla* r = frameRegistroProcedure =
        aggiungiRegistro("Procedure", "dockRegistroProcedure", "FrameRegistroProcedure", Qt::RightDockWidgetArea);
    r->Inizializza(true);
    r->Applica(acquisizione::registroProcedure());
    r->Apri();

    r = frameRegistroRisorse = aggiungiRegistro("Risorse Tecnologiche", "dockRegistroRisorseTecnologiche",
                                                "FrameRegistroRisorseTecnologiche", Qt::RightDockWidgetArea);
    r->Inizializza(true);
    r->Applica(acquisizione::registroRisorse());
    r->Apri();
}

void TFormConfigurazioneAcquisizione::creaBarra() {
    for (QAction* a : {actNuovo, actElimina, actStampa}) a->setVisible(false);
    actAggiorna = new QAction(style()->standardIcon(QStyle::SP_BrowserReload), "Aggiorna", this);
    actAggiorna->setObjectName("actAggiorna");
    connect(actAggiorna, &QAction::triggered, this, [this] { eseguiProtetto([this] { AggiornaDati(); }); });
    const QList<QAction*> azioni = barraGestione->actions();
    // Places the action right after actAnnulla. If actAnnulla is the last of 5 actions, value(5)
    // is out of range and gives a null pointer, which insertAction takes as "append at the end".
    barraGestione->insertAction(azioni.value(azioni.indexOf(actAnnulla) + 1), actAggiorna);
    // The toolbar creates the button when the action is inserted, so it can be looked up and named
    // only after that.
    if (auto* b = qobject_cast<QToolButton*>(barraGestione->widgetForAction(actAggiorna)))
        b->setObjectName("btnAggiorna");
}

// ---- the lists -------------------------------------------------------------------------------

QString TFormConfigurazioneAcquisizione::RisorsaComandi() const {
    // Empty means no machine is selected. The upper bound also covers a current row that no longer
    // exists in risorse_.
    const int riga = gridRisorse->rigaCorrente();
    return riga >= 0 && riga < risorse_.rowCount() ? risorse_.at(riga, "codice_risorsa_tecnologica").asString()
                                                  : QString();
}

void TFormConfigurazioneAcquisizione::ricaricaTags() {
    const int riga = gridTags->rigaCorrente();
    // The position is remembered by tag name and not by row number, since the new reading may add,
    // drop or reorder rows. If the name is not found again, no row is selected here.
    const QVariant nome = riga >= 0 && riga < tags_.rowCount() ? tags_.value(riga, "nome_acquisizione") : QVariant();
    gridTags->modello()->sostituisci(acquisizione::leggiTags(ConnessionePrincipale()));
    const int ritrovata = acquisizione::rigaTag(tags_, nome);
    if (ritrovata >= 0) gridTags->impostaRigaCorrente(ritrovata);
}

void TFormConfigurazioneAcquisizione::riapriElenchi() {
    gridTags->setUpdatesEnabled(false);
    gridComandi->setUpdatesEnabled(false);
    // Painting comes back on however the function ends, even when a reading throws; otherwise both
    // grids would stay frozen.
    const auto ripristina = qScopeGuard([this] {
        gridTags->setUpdatesEnabled(true);
        gridComandi->setUpdatesEnabled(true);
    });
    ricaricaTags();
    // Must be taken before risorse_ is replaced below, as it is read from the current row of the
    // old list.
    const QString risorsa = RisorsaComandi();
    // The grid lets go of its rows before comandi_ is emptied, because the shown row set belongs
    // to comandi_. Clearing comandiMostrati_ as well keeps mostraComandi from comparing against a
    // stale pointer and leaving the grid unbound.
    gridComandi->impostaRowSet(nullptr);
    comandiMostrati_ = nullptr;
    comandi_.svuota();
    gridRisorse->modello()->sostituisci(acquisizione::leggiRisorse(ConnessionePrincipale()));
    int riga = -1;
    for (int i = 0; i < risorse_.rowCount() && riga < 0; ++i)
        if (risorse_.at(i, "codice_risorsa_tecnologica").asString() == risorsa) riga = i;
    if (riga >= 0) gridRisorse->impostaRigaCorrente(riga);
    // Called outright, since selecting the row may not signal a change, for example when it was
    // already the current one. If the signal did run it, the second call finds the same row set
    // and returns.
    mostraComandi();
}

void TFormConfigurazioneAcquisizione::mostraComandi() {
    const QString risorsa = RisorsaComandi();
    RowSet* righe = risorsa.isEmpty() ? nullptr : comandi_.di(ConnessionePrincipale(), risorsa);
    // The same list is already on screen, so the grid is not bound again.
    if (righe == comandiMostrati_) return;
    comandiMostrati_ = righe;
    gridComandi->impostaRowSet(righe);
}

// Drops and the two remove commands write to tags_ directly, behind the model's back. This tells
// the model to show the row again, moves to it and marks the form as modified.
void TFormConfigurazioneAcquisizione::tagCambiato(int riga) {
    gridTags->modello()->rigaCambiata(riga);
    gridTags->impostaRigaCorrente(riga);
    ImpostaDatiModificati();
}

// ---- editing -----------------------------------------------------------------------------------

bool TFormConfigurazioneAcquisizione::rilascioTags(const PayloadRegistro& payload, int riga) {
    if (payload.isEmpty()) return false;
    // The tag dropped on, or the focused one when dropped below the rows.
    const int tag = riga >= 0 ? riga : gridTags->rigaCorrente();
    // Covers a drop on an empty grid or with no focused row. For example, a drop below the rows
    // with row 2 focused goes to row 2, while with no focus tag is -1 and the drop is refused.
    if (tag < 0 || tag >= tags_.rowCount()) return false;
    // The source registry decides which field is written, and a drop from elsewhere is refused.
    // Just the first dragged row counts: with three rows dragged, the other two are ignored.
    if (payload.registro == frameRegistroRisorse->objectName())
        acquisizione::impostaRisorsa(tags_, tag, payload.valore(0, "codice_risorsa_tecnologica"));
    else if (payload.registro == frameRegistroProcedure->objectName())
        acquisizione::impostaProcedura(tags_, tag, payload.valore(0, "nome_procedura"));
    else
        return false;
    tagCambiato(tag);
    return true;
}

// Uses the same path as a drop, impostaRisorsa and then tagCambiato, so the change stays pending
// until the save. Any answer other than yes leaves the tag as it is.
void TFormConfigurazioneAcquisizione::TogliRisorsa() {
    using namespace KvaMessageDialog;
    const int riga = gridTags->rigaCorrente();
    if (riga < 0 || riga >= tags_.rowCount()) return;
    if (MessaggioDlg("Sicuro di voler togliere l'associazione alla risorsa?", TipoInformazione, Si | No) != EsitoSi)
        return;
    acquisizione::impostaRisorsa(tags_, riga, QStringLiteral(""));
    tagCambiato(riga);
}

void TFormConfigurazioneAcquisizione::TogliProcedura() {
    using namespace KvaMessageDialog;
    const int riga = gridTags->rigaCorrente();
    // Checked before the question, so the user is not asked to confirm when no tag is selected.
    if (riga < 0 || riga >= tags_.rowCount()) return;
    if (MessaggioDlg("Sicuro di voler togliere l'associazione alla procedura?", TipoInformazione, Si | No) !=
        EsitoSi)
        return;
    acquisizione::impostaProcedura(tags_, riga, QStringLiteral(""));
    tagCambiato(riga);
}

void TFormConfigurazioneAcquisizione::AggiungiComando() {
    const QString risorsa = RisorsaComandi();
    // A command needs an owner: with no machine selected, or no list shown for it, nothing is
    // added.
    if (risorsa.isEmpty() || !comandiMostrati_) return;
    const int riga = acquisizione::aggiungiComando(*comandiMostrati_, risorsa);
    // The row was added to the row set directly, so the model has to catch up before the new row
    // can become the current one.
    gridComandi->modello()->aggiorna();
    gridComandi->impostaRigaCorrente(riga);
    ImpostaDatiModificati();
}

bool TFormConfigurazioneAcquisizione::eventFilter(QObject* oggetto, QEvent* evento) {
    // Enter moves to the next cell of the tags, as typing a list of tags goes.
    // While a cell is edited the keys go to its editor, not to the view.
    // The form also filters the whole application's events, from before its
    // grid exists.
    if (gridTags && oggetto == gridTags->vista() && evento->type() == QEvent::KeyPress) {
        const auto* tasto = static_cast<QKeyEvent*>(evento);
        QTreeView* vista = gridTags->vista();
        if ((tasto->key() == Qt::Key_Return || tasto->key() == Qt::Key_Enter) && vista->currentIndex().isValid()) {
            const QModelIndex i = vista->currentIndex();
            const int colonne = vista->model()->columnCount(i.parent());
            QModelIndex dopo = i.siblingAtColumn(i.column() + 1);
            // Past the last column the move goes to the first cell of the next row: with 14
            // columns, Enter in column 13 of row 4 leads to column 0 of row 5. On the last row
            // that index is invalid and the cell stays where it is.
            if (i.column() + 1 >= colonne) dopo = vista->model()->index(i.row() + 1, 0, i.parent());
            if (dopo.isValid()) vista->setCurrentIndex(dopo);
            // The key counts as handled even when there was no next cell, so the view never sees
            // it.
            return true;
        }
    }
    return TFormGestione::eventFilter(oggetto, evento);
}

// ---- the form protocol ---------------------------------------------------------------------------

void TFormConfigurazioneAcquisizione::ApriPerModifica(const ParametriGestione& Parametri) {
    // When the present state does not admit loading, the call does nothing. Otherwise Parametri
    // goes to the base class only; the lists read on returning to fgIniziale do not depend on it.
    if (!gestione::caricamentoAmmesso(Stato())) return;
    TFormGestione::ApriPerModifica(Parametri);
    SetDatiModificati(false);
    SetStato(fgIniziale);
}

void TFormConfigurazioneAcquisizione::salvaDati() {
    gridTags->setUpdatesEnabled(false);
    gridComandi->setUpdatesEnabled(false);
    const auto ripristina = qScopeGuard([this] {
        gridTags->setUpdatesEnabled(true);
        gridComandi->setUpdatesEnabled(true);
    });
    // Tags and commands are passed together. If this throws, the lines below are skipped: the form
    // stays marked as modified and the lists are not read again, so the typed data is still there.
    acquisizione::salva(ConnessionePrincipale(), tags_, comandi_);
    SetDatiModificati(false);
    SetStato(fgIniziale);
}

void TFormConfigurazioneAcquisizione::AnnullaModifiche() {
    TFormGestione::AnnullaModifiche();
    // Pending changes are dropped in both places, including commands of machines not on screen,
    // before fgIniziale reads everything again.
    tags_.cancelUpdates();
    comandi_.annulla();
    SetDatiModificati(false);
    SetStato(fgIniziale);
}

// The single point where the lists are reloaded. It replaces tags_ and empties comandi_, so
// setting fgIniziale with edits still pending would lose them.
void TFormConfigurazioneAcquisizione::SetStato(TFormGestioneStato Value) {
    TFormGestione::SetStato(Value);
    if (Value == fgIniziale && pronta_) riapriElenchi();
}

void TFormConfigurazioneAcquisizione::AggiornaDati() {
    using namespace KvaMessageDialog;
    // Reading the tags again would drop what was typed: it is saved or let go first.
    if (DatiModificati()) {
        // Yes saves, no discards, and any other answer leaves both the edits and the lists
        // untouched.
        switch (ChiediConferma(ConfermaSalvataggio)) {
        case EsitoSi: actSalvaExecute(); break;
        case EsitoNo: AnnullaModifiche(); break;
        default: return;
        }
    }
    // With nothing pending, only the tags are read again, which brings in the latest values;
    // machines and commands stay as last read.
    ricaricaTags();
}
