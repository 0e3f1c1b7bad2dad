/*
 * Edits one measuring instrument together with its rows of controls, both held in row sets owned
 * by the window. One binder ties the instrument's row to the editors of the heading and the data
 * page, the other ties the current control row to the two memos under the grid. A record is read
 * by leggiTestata or nuovaTestata, put on screen by mostra and written by salvaDati, which then
 * reloads the registry on the saved code. The registry at the left is filtered by the "Tipologia"
 * combo, and its rows also feed the printed list.
 */
#include "quality/strumentazione/TFormStrumentazione.h"
#include "core/ControlliEdit.h"
#include "core/LegameCampi.h"
#include "core/PannelloAutoNascosto.h"
#include "core/TFrameRegistroSpalla.h"
#include "core/TMDPrincipale.h"
#include "core/allegati/PannelloAllegati.h"
#include "core/allegati/TFrameAllegati.h"
#include "core/grid/KvaGriglia.h"
#include "core/grid/TFrameNavBarGriglia.h"
#include "core/report/LogoReport.h"
#include "quality/strumentazione/Strumentazione.h"
#include "risorse/Aree.h"
#include <QCheckBox>
#include <QComboBox>
#include <QDockWidget>
#include <QFormLayout>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QTabWidget>
#include <QVBoxLayout>

namespace str = strumentazione;

TFormStrumentazione::TFormStrumentazione(QWidget* owner)
    : TFormRegistro(owner, QStringLiteral("codice_strumento"), str::TitoloFinestra) {
    setObjectName("TFormStrumentazione");
    Connection& db = ConnessionePrincipale();
    // Both binders must exist before creaDati and creaControlli run, since those methods register
    // their editors on them.
    legami_ = new LegameCampi(this);
    legamiControllo_ = new LegameCampi(this);
    strumento_ = str::leggiStrumento(db, QString());
    controlli_ = str::leggiControlli(db, QString());

    auto* layout = new QVBoxLayout(AreaGestione());
    gbStrumento = new QGroupBox("Strumenti", AreaGestione());
    gbStrumento->setObjectName("gbStrumenti");
    auto* testata = new QFormLayout(gbStrumento);
    auto edit = [this](const QString& nome, QWidget* genitore) {
        auto* e = new QLineEdit(genitore);
        e->setObjectName(nome);
        return e;
    };
    editCodice = edit("editCodiceStrumento", gbStrumento);
    editDescrizione = edit("editDescrizioneStrumento", gbStrumento);
    editTipo = edit("editTipoStrumento", gbStrumento);
    // Returns the label so that one call can lay out the row and hand editor, column and label to
    // the binder together.
    auto riga = [](QFormLayout* f, const QString& testo, QWidget* w) {
        auto* l = new QLabel(testo);
        f->addRow(l, w);
        return l;
    };
    legami_->testo(editCodice, "codice_strumento", riga(testata, "Codice Strumento", editCodice));
    legami_->testo(editDescrizione, "descrizione_strumento", riga(testata, "Descrizione Strumento", editDescrizione));
    legami_->testo(editTipo, "tipo_strumento", riga(testata, "Tipo", editTipo));
    layout->addWidget(gbStrumento);
    pcStrumento = new QTabWidget(AreaGestione());
    pcStrumento->setObjectName("pcStrumento");
    pcStrumento->addTab(creaDati(), "Dati Strumento");
    pcStrumento->addTab(creaControlli(), "Pianificazione Controlli");
    layout->addWidget(pcStrumento, 1);
    // Edits made in the grid cells do not pass through the binders; creaControlli connects the
    // grid's model to the same call.
    connect(legami_, &LegameCampi::modificato, this, [this] { ImpostaDatiModificati(); });
    connect(legamiControllo_, &LegameCampi::modificato, this, [this] { ImpostaDatiModificati(); });

    // CreaDock can return null, so the title is set on a real dock alone, and recordMostrato tests
    // frameAllegati for the same reason.
    if (QDockWidget* allegati = pannelloAllegati::CreaDock(this, "dpAllegatiStrumento", str::TabellaAllegati,
                                                           "codice_strumento", frameAllegati))
        allegati->setWindowTitle("Allegati Strumento");
    creaRegistro();
    PannelloAutoNascosto::Dichiara(this, {{"dpAllegatiStrumento", Qt::RightDockWidgetArea}});
    pcStrumento->setCurrentIndex(0);
    avviaSenzaRecord();
}

// The row sets are members and are destroyed before the base class deletes the child widgets. Grid
// and binders therefore outlive them for a moment and must let go of their addresses here.
TFormStrumentazione::~TFormStrumentazione() {
    gridControlli->impostaRowSet(nullptr);
    legami_->impostaRowSet(nullptr);
    legamiControllo_->impostaRowSet(nullptr);
}

QWidget* TFormStrumentazione::creaDati() {
    auto* pagina = new QWidget;
    auto* g = new QGridLayout(pagina);
    // Position of the next pair of label and editor, two pairs to a row. Pair 0 takes grid columns
    // 0 and 1, pair 1 takes columns 2 and 3, and after pair 1 the position moves to the next row.
    // The third field thus lands on row 1, columns 0 and 1.
    int riga = 0;
    int colonna = 0;
    auto aggiungi = [&](const QString& testo, QWidget* w) {
        auto* l = new QLabel(testo, pagina);
        g->addWidget(l, riga, colonna * 2);
        g->addWidget(w, riga, colonna * 2 + 1);
        if (++colonna == 2) {
            colonna = 0;
            ++riga;
        }
        return l;
    };
    struct Campo {
        const char* colonna;
        const char* etichetta;
        const char* nome;
    };
    // The order of this list is the order on the page, read left to right and then down.
    for (const Campo& c : {Campo{"costruttore", "Costruttore", "editCostruttore"},
                           Campo{"serial_number", "Serial Number", "editSerialNumber"},
                           Campo{"part_number", "Part Number", "editPartNumber"},
                           Campo{"frequenza_controllo", "Controlli (in mesi)", "editFrequenza"},
                           Campo{"ente_preposto_al_controllo", "Ente Controllo", "editEnteControllo"},
                           Campo{"scala_valori", "Scala di Valori", "editScalaValori"},
                           Campo{"sensibilita", "Sensibilità", "editSensibilita"},
                           Campo{"anno_costruzione", "Anno di Costruzione", "editAnnoCostruzione"},
                           Campo{"anno_messa_in_esercizio", "Anno di Messa in Esercizio", "editAnnoEsercizio"},
                           Campo{"fornitore", "Fornitore", "editFornitore"},
                           Campo{"locazione", "Locazione", "editLocazione"}}) {
        auto* e = new QLineEdit(pagina);
        e->setObjectName(c.nome);
        legami_->testo(e, c.colonna, aggiungi(c.etichetta, e));
        // The frequency editor is the one of this list that the form keeps as a member; the others
        // are reached through the binder or by object name.
        if (QString(c.colonna) == "frequenza_controllo") editFrequenza = e;
    }
    cbNonSoggetto = new QCheckBox("Non soggetto a Controllo", pagina);
    cbNonSoggetto->setObjectName("cbNonSoggettoControllo");
    cbDismesso = new QCheckBox("Dismesso", pagina);
    cbDismesso->setObjectName("cbDismesso");
    legami_->booleano(cbNonSoggetto, "non_soggetto_a_controllo");
    legami_->booleano(cbDismesso, "dismesso");
    // Eleven fields fill rows 0 to 4 and half of row 5, so riga is still 5 here and the check
    // boxes go to row 6. With an even number of fields aggiungi would already have moved on, and
    // this step would leave an empty row.
    ++riga;
    g->addWidget(cbNonSoggetto, riga, 1);
    g->addWidget(cbDismesso, riga, 3);
    auto* procedura = new QPlainTextEdit(pagina);
    procedura->setObjectName("memoProceduraOperativa");
    auto* note = new QPlainTextEdit(pagina);
    note->setObjectName("memoNoteStrumento");
    // Labels go on row 7 and memos on row 8, each spanning two of the four columns so that both
    // halves line up with the fields above.
    ++riga;
    auto* lp = new QLabel("Procedura Operativa di Controllo", pagina);
    auto* ln = new QLabel("Note", pagina);
    g->addWidget(lp, riga, 0, 1, 2);
    g->addWidget(ln, riga, 2, 1, 2);
    g->addWidget(procedura, riga + 1, 0, 1, 2);
    g->addWidget(note, riga + 1, 2, 1, 2);
    legami_->testoLungo(procedura, "procedura_operativa", lp);
    legami_->testoLungo(note, "note_strumento", ln);
    return pagina;
}

QWidget* TFormStrumentazione::creaControlli() {
    auto* pagina = new QWidget;
    auto* v = new QVBoxLayout(pagina);
    auto* sopra = new QHBoxLayout;
    gridControlli = new KvaGriglia(pagina, "gridControlli");
    // The grid keeps working on this member, so leggiTestata changes its content through the
    // model's sostituisci and does not assign it directly as it does strumento_.
    gridControlli->impostaRowSet(&controlli_);
    KvaRowSetModel* m = gridControlli->modello();
    m->impostaColonne({colonnaGriglia("data", "Data", 130, {.modificabile = true}),
                       colonnaGriglia("effettuato", "Effettuato", 80, {.modificabile = true}),
                       colonnaGriglia("riferimento_certificato", "Riferimento Certificato", 200, {.modificabile = true})});
    // A row added by hand takes the code strumento_ holds at that moment, unsaved edits included,
    // and starts as not carried out.
    m->impostaNuovaRiga([this](RowSet& righe, int r) {
        righe.setValue(r, "codice_strumento", codice());
        righe.setValue(r, "effettuato", false);
    });
    connect(m, &KvaRowSetModel::datiModificati, this, [this] { ImpostaDatiModificati(); });
    // Moving in the grid rebinds the two memos, so they follow the current control.
    connect(gridControlli, &KvaGriglia::rigaCorrenteCambiata, this, [this](int r) { mostraControllo(r); });
    navBarControlli = new TFrameNavBarGriglia(pagina);
    navBarControlli->setObjectName("FrameNavBarGrigliaControlli");
    navBarControlli->ImpostaGriglia(gridControlli);
    navBarControlli->ImpostaTitoloStampa("Pianificazione Controlli");
    sopra->addWidget(gridControlli, 1);
    sopra->addWidget(navBarControlli);
    v->addLayout(sopra, 2);
    auto* sotto = new QGridLayout;
    memoEsitoControllo = new QPlainTextEdit(pagina);
    memoEsitoControllo->setObjectName("memoEsitoControllo");
    memoNoteControllo = new QPlainTextEdit(pagina);
    memoNoteControllo->setObjectName("memoNoteControllo");
    auto* le = new QLabel("Esito", pagina);
    auto* ln = new QLabel("Note", pagina);
    sotto->addWidget(le, 0, 0);
    sotto->addWidget(ln, 0, 1);
    sotto->addWidget(memoEsitoControllo, 1, 0);
    sotto->addWidget(memoNoteControllo, 1, 1);
    legamiControllo_->testoLungo(memoEsitoControllo, "esito", le);
    legamiControllo_->testoLungo(memoNoteControllo, "note", ln);
    v->addLayout(sotto, 1);
    return pagina;
}

// Builds the registry with the type combo above it. The first filter and the first opening are
// done by hand here, because the combo is not connected yet.
void TFormStrumentazione::creaRegistro() {
    TFrameRegistroSpalla* r = frameRegistroStrumenti = aggiungiRegistro(
        "Registro Strumenti", "dockRegistroStrumenti", "frameRegistroStrumenti", Qt::LeftDockWidgetArea);
    cbTipologia = new QComboBox;
    cbTipologia->setObjectName("cbTipologia");
    // Entries are added in the order of tipologie(), so a combo index is also the index of its
    // condition.
    for (const str::Tipologia& t : str::tipologie()) cbTipologia->addItem(t.didascalia);
    mettiSopraRegistro("dockRegistroStrumenti", cbTipologia);
    r->Inizializza(true);
    r->Applica(str::registroStrumenti());
    AssociatedRegistroPrincipale = r;
    cbTipologia->setCurrentIndex(0);
    r->ImpostaCondizioneFissa(str::tipologie().at(0).condizione);
    r->Apri();
    // Connected last: filling the combo and selecting entry 0 above would otherwise run
    // ImpostaTipologia and open the registry an extra time.
    connect(cbTipologia, &QComboBox::currentIndexChanged, this,
            [this](int i) { eseguiProtetto([this, i] { ImpostaTipologia(i); }); });
}

// Works in two passes when the combo shows another entry. With the combo at 0 and indice 2, the
// first pass moves the combo and returns; its signal calls back with 2, and that pass sets the
// condition and opens the registry once. An index outside the list, -1 included, is ignored, and
// the entry already shown simply reopens the registry.
void TFormStrumentazione::ImpostaTipologia(int indice) {
    if (indice < 0 || indice >= str::tipologie().size()) return;
    if (cbTipologia->currentIndex() != indice) {
        cbTipologia->setCurrentIndex(indice);   // comes back here
        return;
    }
    frameRegistroStrumenti->ImpostaCondizioneFissa(str::tipologie().at(indice).condizione);
    frameRegistroStrumenti->Apri();
}

void TFormStrumentazione::showEvent(QShowEvent* evento) {
    TFormRegistro::showEvent(evento);
    dimensionaAllaPrimaApertura(0.8);
}

// The code as it stands in the row, edits not yet saved included; compare codiceSalvato.
QString TFormStrumentazione::codice() const {
    return strumento_.isEmpty() ? QString() : strumento_.at(0, "codice_strumento").asString();
}

// Uses the old value, so an instrument read as A1 and renamed to A2 on screen still answers A1,
// where codice() answers A2. A row not yet stored has no saved code.
QString TFormStrumentazione::codiceSalvato() const {
    if (strumento_.isEmpty() || strumento_.stato(0) == RowSet::Stato::Inserita) return {};
    return Campo(strumento_.oldValue(0, "codice_strumento")).asString();
}

QString TFormStrumentazione::didascaliaRecord() const {
    // An instrument no longer there leaves the caption as it was.
    if (strumento_.isEmpty()) return windowTitle();
    return str::didascalia(codice(), strumento_.at(0, "descrizione_strumento").asString());
}

// Both binders are released before the rows under them are replaced, and stay so until mostra
// binds them again. A caller that skips mostra leaves the editors without a record.
void TFormStrumentazione::leggiTestata(const QString& codiceStrumento) {
    Connection& db = ConnessionePrincipale();
    legami_->impostaRowSet(nullptr);
    legamiControllo_->impostaRowSet(nullptr);
    strumento_ = str::leggiStrumento(db, codiceStrumento);
    gridControlli->modello()->sostituisci(str::leggiControlli(db, codiceStrumento));
}

// Goes through leggiTestata so that the binders are released and the previous instrument's
// controls are replaced before the new values are set.
void TFormStrumentazione::nuovaTestata() {
    leggiTestata(QString());
    str::nuovoStrumento(strumento_);
}

// When the read brought back no instrument, the requested code is not passed on, so the frame is
// not pointed at a record that is missing.
void TFormStrumentazione::recordMostrato(const QString& codiceStrumento) {
    if (frameAllegati) frameAllegati->MostraAllegatiDi(strumento_.isEmpty() ? QString() : codiceStrumento);
}

// The grid is refreshed before its current row is asked for, so the memos are bound to a row of
// the controls now loaded. Without an instrument the heading and the pages are disabled.
void TFormStrumentazione::mostra() {
    legami_->impostaRowSet(&strumento_);
    legami_->carica();
    const bool conStrumento = !strumento_.isEmpty();
    gbStrumento->setEnabled(conStrumento);
    pcStrumento->setEnabled(conStrumento);
    gridControlli->modello()->aggiorna();
    mostraControllo(gridControlli->rigaCorrente());
}

// A negative row means that no control is current: -1 unbinds the memos and passes index 0, while
// 3 binds them to row 3. carica runs in both cases, so the memos are brought up to date after an
// unbind too.
void TFormStrumentazione::mostraControllo(int riga) {
    legamiControllo_->impostaRowSet(riga >= 0 ? &controlli_ : nullptr, std::max(riga, 0));
    legamiControllo_->carica();
}

void TFormStrumentazione::salvaDati() {
    // Text still being typed has not reached the rows yet; without these two calls the save would
    // miss it.
    legami_->confermaEditorAttivo();
    legamiControllo_->confermaEditorAttivo();
    Connection& db = ConnessionePrincipale();
    // If this throws, nothing below runs and the window keeps its modified state, so the user can
    // correct and save again.
    str::salva(db, strumento_, controlli_, Adesso ? Adesso() : db.adesso());
    const QString c = codice();
    setWindowTitle(str::didascalia(c, strumento_.at(0, "descrizione_strumento").asString()));
    ImpostaInserimento(false);
    SetDatiModificati(false);
    SetStato(fgIniziale);
    frameRegistroStrumenti->RicaricaEPosiziona("codice_strumento", c);
    // The reload keeps the current type filter, which may leave no rows at all; the window then
    // goes to its empty state.
    if (frameRegistroStrumenti->GetQueryRegistro().isEmpty()) mostraVuoto();
}

// The controls are rolled back here because scartaModificheTestata covers the instrument's row
// alone. Both are restored before the base class carries on with the cancel.
void TFormStrumentazione::AnnullaModifiche() {
    strumento_.cancelUpdates();
    controlli_.cancelUpdates();
    TFormRegistro::AnnullaModifiche();
}

void TFormStrumentazione::eliminaSalvato(UnitOfWork& uow) { str::elimina(uow, strumento_); }

bool TFormStrumentazione::actStampaExecute() {
    if (!TFormRegistro::actStampaExecute()) return false;
    Connection& db = ConnessionePrincipale();
    // Loading is completed before the rows are copied; the other way round, the list would hold
    // just what had been loaded by then.
    frameRegistroStrumenti->CompletaCaricamento();
    stampa_ = frameRegistroStrumenti->GetQueryRegistro();
    // The report gets the address of a member, not of a local, so the rows are still there after
    // this method returns.
    report_.ImpostaDataset("frdbElencoStrumenti", &stampa_);
    // Without the main data module the company and logo datasets are not supplied, and the print
    // goes on.
    if (MDPrincipale) {
        report_.ImpostaDataset("frxAzienda", &MDPrincipale->queryAzienda);
        report_.ImpostaDataset("frxLoghi", &MDPrincipale->queryLoghi);
    }
    report_.ImpostaVariabile("ActualUser", aree::utenteAttuale(db));
    logoReport::ImpostaLoghiDocumento(report_);
    StampaReport(&report_, str::NomeReport, true, false);
    return true;
}
