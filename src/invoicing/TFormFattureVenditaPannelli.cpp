// The sales invoice's side panels: what is left to bill (customers, their
// DDT and order entries, the DDT lines), the unpaid invoices an interest
// invoice charges, the article registry, and the drops onto the rows.
#include "core/KvaMessageDialog.h"
#include "core/TMDPrincipale.h"
#include "core/LegameCampi.h"
#include "core/TFrameRegistroSpallaConFiltro.h"
#include "core/grid/KvaGriglia.h"
#include "core/grid/KvaRowSetModel.h"
#include "db/Errors.h"
#include "invoicing/Acconti.h"
#include "invoicing/FattureVendita.h"
#include "invoicing/TFormFattureVendita.h"
#include "invoicing/TFramePeriodoDaFatturare.h"
#include <QComboBox>
#include <QDockWidget>
#include <QLineEdit>
#include <QSplitter>
#include <QTimer>
#include <QVBoxLayout>

namespace Dlg = KvaMessageDialog;

namespace {

// These names travel with a drag as its `registro`, and RilascioSuRighe compares against the same
// constants to tell where a drop comes from. Renaming a grid in one place only would make its
// drops be refused.
const QString GrigliaClienti = QStringLiteral("gridClientiDaFatturare");
const QString GrigliaVoci = QStringLiteral("gridRigheOrdini");
const QString GrigliaRigheDdt = QStringLiteral("gridRigheDDT");
const QString GrigliaFattureNonPagate = QStringLiteral("gridFattureNonPagate");
const QString GrigliaRigheFatture = QStringLiteral("gridRigheFattureNonPagate");
const QString GrigliaRighe = QStringLiteral("gridRigheFattura");
const QString StilePreso = QStringLiteral("cxStyleRigaTotalmenteIngressata");

// The rows of `tutte` whose `campo` equals `valore`.
RowSet righeCon(const RowSet& tutte, const QString& campo, const QVariant& valore) {
    // The copy starts with the same columns, so index c means the same field in both sets. With no
    // match the result is empty but still has its columns.
    RowSet esito(tutte.colonne());
    for (int i = 0; i < tutte.rowCount(); ++i) {
        if (tutte.value(i, campo) != valore) continue;
        const int r = esito.appendRow();
        for (int c = 0; c < tutte.columnCount(); ++c) esito.setValue(r, c, tutte.value(i, c));
    }
    return esito;
}

const OpzioniColonna Importo{.formato = {.valuta = true}};

// A period with no end date sets no date condition.
std::pair<QDate, QDate> periodoImpostato(const TFramePeriodoDaFatturare* p) {
    // The end date alone decides: without it a start date is dropped too, while a valid end with
    // no start passes on an invalid start.
    return p->Al().isValid() ? std::pair(p->Dal(), p->Al()) : std::pair(QDate(), QDate());
}

// The pieces sezione() hands back so the form can keep them. `corpo` is the Qt parent of the other
// two and deletes them with itself.
struct Sezione {
    QWidget* corpo;
    TFramePeriodoDaFatturare* periodo;
    KvaGriglia* griglia;
};

// A section of the panel: its period, whose "Trova" runs `trova`, above its grid `nomeGriglia`.
Sezione sezione(QWidget* parent, const char* nome, const char* periodo, const QString& nomeGriglia,
                const QObject* contesto, const std::function<void()>& trova) {
    auto* corpo = new QWidget(parent);
    corpo->setObjectName(nome);
    auto* l = new QVBoxLayout(corpo);
    l->setContentsMargins(0, 0, 0, 0);
    auto* p = new TFramePeriodoDaFatturare(corpo, periodo);
    QObject::connect(p, &TFramePeriodoDaFatturare::trova, contesto, trova);
    l->addWidget(p);
    auto* g = new KvaGriglia(corpo, nomeGriglia);
    // The stretch gives spare height to the grid, while the period keeps its own.
    l->addWidget(g, 1);
    return {corpo, p, g};
}

void messaggio(const QString& testo) { Dlg::MessaggioDlg(testo, Dlg::TipoAttenzione, Dlg::Ok); }

}  // namespace

// ---- building ----------------------------------------------------------------------------

void TFormFattureVendita::creaPannelliDaFatturare() {
    dockDaFatturare = new QDockWidget("DDT/Ordini da Fatturare", this);
    dockDaFatturare->setObjectName("dockDaFatturare");
    auto* contenuto = new QWidget(dockDaFatturare);
    auto* l = new QVBoxLayout(contenuto);
    l->setContentsMargins(2, 2, 2, 2);
    l->addWidget(creaSezioneClienti(contenuto), 1);
    l->addWidget(creaSezioneFattureNonPagate(contenuto), 1);
    dockDaFatturare->setWidget(contenuto);
    addDockWidget(Qt::RightDockWidgetArea, dockDaFatturare);

    auto* r = aggiungiRegistro<TFrameRegistroSpallaConFiltro>("Registro Articoli", "dockRegistroArticoli",
                                                             "frameRegistroArticoli", Qt::RightDockWidgetArea);
    frameRegistroArticoli = r;
    r->Inizializza(false);
    r->ImpostaCampi("codice_articolo,descrizione_articolo,codice_unita_misura");
    r->ImpostaTabella("articoli");
    r->ImpostaOrdinamento("codice_articolo");
    r->AggiungiColonna("codice_articolo", "Articolo", true, true, 100);
    r->AggiungiColonna("descrizione_articolo", "Descrizione", false, true, 150);
    r->AggiungiFiltro("codice_articolo,descrizione_articolo", "Codice o Descrizione");
    r->ImpostaSelezioneMultipla(true);
    auto* dockArticoli = findChild<QDockWidget*>("dockRegistroArticoli");
    tabifyDockWidget(dockDaFatturare, dockArticoli);
    // Tabbing puts both docks in one place, and raising this one keeps the article registry behind
    // it, so its articles are not read until the user turns to that tab.
    dockDaFatturare->raise();
    // The registry reads its articles the first time it is shown.
    connect(dockArticoli, &QDockWidget::visibilityChanged, this, [this, r](bool visibile) {
        if (visibile && r->GetQueryRegistro().isEmpty()) eseguiProtetto([r] { r->Apri(); });
    });

    TimerAggiornaCliente = new QTimer(this);
    TimerAggiornaCliente->setObjectName("TimerAggiornaCliente");
    // avviaRiempimento starts this timer, so the drop handler returns before the fill runs, 200 ms
    // later. Another start within that time restarts the wait, and one fill runs instead of two.
    TimerAggiornaCliente->setSingleShot(true);
    TimerAggiornaCliente->setInterval(200);
    connect(TimerAggiornaCliente, &QTimer::timeout, this,
            [this] { eseguiProtetto([this] { TimerAggiornaClienteTimer(); }); });

    gridRighe->impostaTrascinamento(GrigliaRighe, {"numero_riga"});
    for (KvaGriglia* g : {gridRighe, gridScadenze, gridIncassi})
        g->impostaGestoreRilascio([this](const PayloadRegistro& p, int riga) {
            // `fatto` starts false, so a drop cut short inside eseguiProtetto is reported as not
            // accepted.
            bool fatto = false;
            eseguiProtetto([&] { fatto = RilascioSuRighe(p, riga); });
            return fatto;
        });
    KvaRowSetModel* m = gridRighe->modello();
    m->impostaStileRiga([this](int riga) { return stileRiga(riga); });
    // This is worked out at each call rather than stored, because the answer depends on the row's
    // data, the invoice type and the immediate flag, which can change while the grid is open.
    // conTestata() comes first because the flag is read from header row 0.
    const auto celle = [this](int riga) {
        return fatture::CelleModificabili(dati_.righe, riga, dati_.tipo == fatture::TipoFattura::Ordinaria,
                                          conTestata() && dati_.testata.at(0, "immediata").asBoolean());
    };
    // The model asks by column index while CelleModificabili answers with field names, and this
    // translates between them.
    const auto campo = [m](int colonna) { return m->colonne().at(size_t(colonna)).campo; };
    m->impostaModificabilita([=](int riga, int colonna) { return celle(riga).modificabili.contains(campo(colonna)); });
    m->impostaStileCella([=, this](int riga, int colonna) {
        return !solaLettura_ && celle(riga).evidenziate.contains(campo(colonna))
                   ? QStringLiteral("cxStyleColonnaEditabile")
                   : QString();
    });
}

QWidget* TFormFattureVendita::creaSezioneClienti(QWidget* parent) {
    const Sezione clienti =
        sezione(parent, "pnlClientiDaFatturare", "FrameIntervalloTemporale1", GrigliaClienti, this, [this] {
            // While the immediate invoice box is ticked, "Trova" does nothing in this section.
            if (!ckFatturaImmediata->isChecked()) eseguiProtetto([this] { AggiornaPannelliDaFatturare(); });
        });
    FrameIntervalloTemporale1 = clienti.periodo;
    KvaGriglia* g = gridClientiDaFatturare = clienti.griglia;
    // The grid is tied to the member itself, so later loads assign new rows to that member and
    // call aggiorna() instead of linking the grid again.
    collegaGriglia(g, &clientiDaFatturare_);
    grigliaSolaLettura(g, {colonnaGriglia("codice_soggetto", "Cod. Cliente", 70),
                           colonnaGriglia("nome_soggetto", "Nome Cliente", 150),
                           colonnaGriglia("totale_da_fatturare", "Totale da Fatturare", 90, Importo)});
    g->modello()->impostaStileRiga([this](int riga) {
        return ClienteTrascinato(clientiDaFatturare_.at(riga, "codice_soggetto").asString()) ? StilePreso : QString();
    });
    g->impostaTrascinamento(GrigliaClienti, {"codice_soggetto"});
    // The entries under a customer come from the set already in memory, without a query.
    // vociDaFatturare_ must therefore be loaded with the same filter as the customers.
    g->impostaDettaglio([this](int riga) {
        return righeCon(vociDaFatturare_, "codice_soggetto", clientiDaFatturare_.value(riga, "codice_soggetto"));
    });

    KvaGriglia* voci = g->dettaglio();
    voci->setObjectName(GrigliaVoci);
    grigliaSolaLettura(voci, {colonnaGriglia("descrizione", "Descrizione", 180),
                              colonnaGriglia("codice_articolo", "Cod. Articolo", 90),
                              colonnaGriglia("quantita", "Q.tà", 50),
                              colonnaGriglia("termini_pagamento", "Termini Pagamento", 80)});
    // The row index belongs to the entries of the open customer, not to vociDaFatturare_, so the
    // test runs on the detail grid's own row set, which may be null.
    voci->modello()->impostaStileRiga([voci, this](int riga) {
        const RowSet* rs = voci->rowSet();
        return rs && preso_.voce(*rs, riga) ? StilePreso : QString();
    });
    // Both fields are needed to name an entry, since one DDT can have lines with different payment
    // terms and then appears once for each.
    voci->impostaTrascinamento(GrigliaVoci, {"identificativo", "termini_pagamento"});
    voci->impostaDettaglio([voci, this](int riga) {
        const RowSet* rs = voci->rowSet();
        RowSet righe = righeCon(righeDdtDaFatturare_, "id_ddt_uscita", rs->value(riga, "id_ddt_uscita"));
        // An entry with no DDT id has no lines to show and gets an empty set with the right
        // columns. Otherwise the lines are narrowed by DDT and then by terms: a DDT with three
        // lines on one term and two on another shows three under the first entry and two under the
        // second.
        return rs->value(riga, "id_ddt_uscita").isNull()
                   ? RowSet(righe.colonne())
                   : righeCon(righe, "termini_pagamento", rs->value(riga, "termini_pagamento"));
    });

    KvaGriglia* righeDdt = voci->dettaglio();
    righeDdt->setObjectName(GrigliaRigheDdt);
    grigliaSolaLettura(righeDdt, {colonnaGriglia("descrizione_riga", "Descrizione", 150),
                                  colonnaGriglia("codice_articolo", "Cod. Articolo", 90),
                                  colonnaGriglia("quantita", "Q.tà", 50),
                                  colonnaGriglia("id_ordine_cliente", "Ordine Cliente", 70)});
    righeDdt->modello()->impostaStileRiga([righeDdt, this](int riga) {
        const RowSet* rs = righeDdt->rowSet();
        // The mark goes by DDT id alone, so the terms of the line play no part here, though they
        // do in the drag below.
        return rs && preso_.ddt.contains(rs->at(riga, "id_ddt_uscita").asLargeInt()) ? StilePreso : QString();
    });
    // A dragged line carries its DDT and terms, not its own key: RilascioSuRighe turns them back
    // into the entry, and the whole entry is billed.
    righeDdt->impostaTrascinamento(GrigliaRigheDdt, {"id_ddt_uscita", "termini_pagamento"});
    return clienti.corpo;
}

QWidget* TFormFattureVendita::creaSezioneFattureNonPagate(QWidget* parent) {
    const Sezione nonPagate =
        sezione(parent, "pnlFattureNonPagate", "FrameIntervalloTemporale3", GrigliaFattureNonPagate, this, [this] {
            // Both dates must be valid before this "Trova" runs, and it then reloads the
            // customers' section as well as this one.
            if (FrameIntervalloTemporale3->Dal().isValid() && FrameIntervalloTemporale3->Al().isValid())
                eseguiProtetto([this] { AggiornaPannelliDaFatturare(); });
        });
    FrameIntervalloTemporale3 = nonPagate.periodo;
    KvaGriglia* g = gridFattureNonPagate = nonPagate.griglia;
    collegaGriglia(g, &fattureNonPagate_);
    grigliaSolaLettura(g, {colonnaGriglia("numero_fattura", "N. Fattura", 70),
                           colonnaGriglia("data_fattura", "Data", 80),
                           colonnaGriglia("codice_soggetto", "Cod. Cliente", 70),
                           colonnaGriglia("totale", "Totale", 80, Importo),
                           colonnaGriglia("data_scadenza", "Data Scadenza", 80)});
    g->modello()->impostaStileRiga([this](int riga) {
        // This marks the invoice whose interest is being charged, which is held in the invoice
        // data rather than worked out from its lines.
        return fattureNonPagate_.value(riga, "id_fattura_vendita") == dati_.idFatturaInteressi ? StilePreso
                                                                                               : QString();
    });
    g->impostaTrascinamento(GrigliaFattureNonPagate, {"id_fattura_vendita"});
    g->impostaDettaglio([this](int riga) {
        // These lines are read from the database when the detail is asked for, unlike the
        // customers' details, which come from loaded sets.
        return fatture::RigheFattureNonPagate(db(), fattureNonPagate_.value(riga, "id_fattura_vendita"));
    });
    KvaGriglia* righe = g->dettaglio();
    righe->setObjectName(GrigliaRigheFatture);
    grigliaSolaLettura(righe, {colonnaGriglia("codice_articolo", "Cod. Articolo", 90),
                               colonnaGriglia("descrizione_riga", "Descrizione", 150),
                               colonnaGriglia("quantita", "Q.tà", 50)});
    // A line carries only its invoice's id, so dropping one line acts as dropping the whole
    // invoice.
    righe->impostaTrascinamento(GrigliaRigheFatture, {"id_fattura_vendita"});
    return nonPagate.corpo;
}

// ---- loading -----------------------------------------------------------------------------

void TFormFattureVendita::ImpostaPeriodiPredefiniti() {
    // The day comes from the connection, not the local clock. With 15 May as today, both periods
    // run from 1 January to 15 May of that year. Nothing is loaded here.
    const QDate oggi = ConnessionePrincipale().oggi();
    for (TFramePeriodoDaFatturare* p : {FrameIntervalloTemporale1, FrameIntervalloTemporale3})
        p->ImpostaDate(QDate(oggi.year(), 1, 1), oggi);
}

void TFormFattureVendita::caricaSezioneClienti(const fatture::FiltroPannello& filtro) {
    // The customer is left blank on purpose in the kept filter: the dates and DDT describe the
    // last load, and whoever reuses them sets a customer if one is needed.
    periodoPannello_ = {{}, filtro.dal, filtro.al, filtro.idDdt};
    // The entries and DDT lines are replaced before the customers' grid is refreshed, because its
    // details are cut from them. aggiornaTrascinati() closes the load since it scans the new
    // entries.
    vociDaFatturare_ = fatture::VociDaFatturare(db(), filtro);
    righeDdtDaFatturare_ = fatture::RigheDdtDaFatturare(db(), filtro);
    clientiDaFatturare_ = fatture::ClientiDaFatturare(db(), filtro);
    gridClientiDaFatturare->modello()->aggiorna();
    aggiornaTrascinati();
}

void TFormFattureVendita::caricaFattureNonPagate(const fatture::FiltroFattureNonPagate& filtro) {
    fattureNonPagate_ = fatture::FattureNonPagate(db(), filtro);
    gridFattureNonPagate->modello()->aggiorna();
}

fatture::FiltroPannello TFormFattureVendita::periodoClienti() const { return periodoPannello_; }

void TFormFattureVendita::ApriPannelliDaFatturare() {
    // An empty filter sets neither customer nor dates. The unpaid invoices are not read but
    // emptied, keeping their columns.
    caricaSezioneClienti({});
    fattureNonPagate_ = RowSet(fattureNonPagate_.colonne());
    gridFattureNonPagate->modello()->aggiorna();
}

void TFormFattureVendita::AggiornaPannelliDaFatturare() {
    const QDate oggi = ConnessionePrincipale().oggi();
    // A missing date becomes today here, whereas periodoImpostato drops the date condition
    // altogether.
    const auto data = [&](const QDate& d) { return d.isValid() ? d : oggi; };
    // Only a new invoice narrows the panels to its customer and its DDT; otherwise the lists cover
    // all customers.
    const QString cliente = nuovaFattura_ ? codiceCliente() : QString();
    caricaSezioneClienti({cliente, data(FrameIntervalloTemporale1->Dal()), data(FrameIntervalloTemporale1->Al()),
                          nuovaFattura_ ? dati_.idDdtImmediata : QVariant()});
    caricaFattureNonPagate({cliente, QVariant(), data(FrameIntervalloTemporale3->Dal()),
                            data(FrameIntervalloTemporale3->Al())});
}

void TFormFattureVendita::FiltraPannelliPerCliente() {
    if (!conTestata()) return;
    const auto [dal, al] = periodoImpostato(FrameIntervalloTemporale1);
    caricaSezioneClienti({codiceCliente(), dal, al, dati_.idDdtImmediata});
    // The invoice shown is read before the list is refilled and handed to the refill.
    // filtraFattureNonPagate() then asks for it again, so it filters by what is shown afterwards.
    riempiFattureXInteressi(fatturaXInteressiMostrata());
    filtraFattureNonPagate();
}

void TFormFattureVendita::filtraFattureNonPagate() {
    const auto [dal, al] = periodoImpostato(FrameIntervalloTemporale3);
    caricaFattureNonPagate({codiceCliente(), fatturaXInteressiMostrata(), dal, al});
}

void TFormFattureVendita::FiltraDaFatturarePerCliente() {
    if (daAggiungere_.isEmpty()) return;
    KvaGriglia* voci = gridClientiDaFatturare->dettaglio();
    const int corrente = voci->rigaCorrente();
    // The selected entry is remembered by identifier because the reload below may move it to
    // another row.
    const QString identificativo =
        corrente >= 0 && voci->rowSet() ? voci->rowSet()->at(corrente, "identificativo").asString() : QString();
    fatture::FiltroPannello filtro = periodoClienti();
    filtro.cliente = daAggiungere_.at(0, "codice_soggetto").asString();
    caricaSezioneClienti(filtro);
    // The steps below need a first customer row, whose details hold the entries to search.
    if (clientiDaFatturare_.isEmpty()) return;
    gridClientiDaFatturare->impostaRigaCorrente(0);
    const RowSet* righe = gridClientiDaFatturare->rowSetDettaglio(0);
    // A null detail set skips the search, and when the entry is gone the current row is left as it
    // is.
    for (int i = 0; righe && i < righe->rowCount(); ++i)
        if (righe->at(i, "identificativo").asString() == identificativo) {
            voci->impostaRigaCorrente(i);
            break;
        }
}

// ---- taken -------------------------------------------------------------------------------

void TFormFattureVendita::aggiornaTrascinati() {
    // What is taken is always derived from the invoice lines, so this has to run again after lines
    // are added or deleted. One taken entry is enough to mark its customer.
    preso_ = fatture::PresoDa(dati_.righe);
    clientiInFattura_.clear();
    for (int i = 0; i < vociDaFatturare_.rowCount(); ++i)
        if (VoceTrascinata(i)) clientiInFattura_.insert(vociDaFatturare_.at(i, "codice_soggetto").asString());
    for (KvaGriglia* g : {gridClientiDaFatturare, gridClientiDaFatturare->dettaglio(),
                          gridClientiDaFatturare->dettaglio()->dettaglio(), gridFattureNonPagate})
        g->vista()->viewport()->update();
}

bool TFormFattureVendita::ClienteTrascinato(const QString& codiceCliente) const {
    return clientiInFattura_.contains(codiceCliente);
}

// The index refers to the full vociDaFatturare_, not to the rows of an open customer's detail.
bool TFormFattureVendita::VoceTrascinata(int riga) const { return preso_.voce(vociDaFatturare_, riga); }

QString TFormFattureVendita::stileRiga(int riga) const {
    // The model may ask for a row past the data, and lines with no DDT number stay unstyled.
    if (riga >= dati_.righe.rowCount() || dati_.righe.value(riga, "ddt_corrente").isNull()) return {};
    // Lines with the same number share a band, and consecutive numbers alternate: 4 takes the even
    // style, 5 the odd one.
    return dati_.righe.at(riga, "ddt_corrente").asLargeInt() % 2 == 0 ? QStringLiteral("cxStyleRigaPariStandard")
                                                                     : QStringLiteral("cxStyleRigaDispariStandard");
}

// ---- drops -------------------------------------------------------------------------------

bool TFormFattureVendita::RilascioSuRighe(const PayloadRegistro& p, int riga) {
    // The drop is routed by the name of its source grid. True means the drop was handled, even if
    // the handler then refused it with a message; false means it does not belong here.
    if (!conTestata() || solaLettura_ || p.isEmpty()) return false;
    if (p.registro == GrigliaRighe) {
        if (riga < 0 || riga >= dati_.righe.rowCount()) return false;
        // Dropping a line on another passes the two block numbers, so the move concerns blocks and
        // not the single line.
        SpostaBlocco(Campo(p.valore(0, "numero_blocco")).asInteger(),
                     dati_.righe.at(riga, "numero_blocco").asInteger());
        return true;
    }
    if (p.registro == GrigliaClienti) {
        RilascioCliente(p.valore(0, "codice_soggetto").toString());
        return true;
    }
    if (p.registro == GrigliaVoci) {
        RilascioVoce(p.valore(0, "identificativo").toString(), p.valore(0, "termini_pagamento").toString());
        return true;
    }
    if (p.registro == GrigliaRigheDdt) {
        // This rebuilds the entry's identifier: DDT id 57 gives "DDT57", which must match
        // `identificativo` in the loaded entries or RilascioVoce finds nothing.
        RilascioVoce("DDT" + p.valore(0, "id_ddt_uscita").toString(), p.valore(0, "termini_pagamento").toString());
        return true;
    }
    if (p.registro == GrigliaFattureNonPagate || p.registro == GrigliaRigheFatture) {
        // Unpaid invoices can be dropped on an interest invoice only.
        if (dati_.tipo != fatture::TipoFattura::Interessi) return false;
        RilascioFatturaNonPagata(p.valore(0, "id_fattura_vendita"));
        return true;
    }
    if (frameRegistroArticoli && p.registro == frameRegistroArticoli->objectName()) {
        QStringList articoli;
        // The registry allows multiple selection, so every dragged row is read, while the other
        // sources use the first row only.
        for (int i = 0; i < p.righe.size(); ++i) articoli << p.valore(i, "codice_articolo").toString();
        AggiungiArticoliTrascinati(articoli);
        return true;
    }
    return false;
}

// The drop was tried: the invoice counts as modified, also when refused.
bool TFormFattureVendita::rifiutaRilascio(const QString& rifiuto) {
    // An empty text means no objection. The caller must stop when this returns true, as the
    // message has already been shown.
    if (rifiuto.isEmpty()) return false;
    ImpostaDatiModificati();
    messaggio(rifiuto);
    return true;
}

void TFormFattureVendita::RilascioCliente(const QString& codice) {
    if (!conTestata() || solaLettura_) return;
    if (rifiutaRilascio(fatture::RifiutoCliente(ClienteTrascinato(codice), codiceCliente(), codice, false))) return;
    fatture::FiltroDaFatturare filtro;
    filtro.cliente = codice;
    // The dates are those of the last load, not those now typed in the period frame, so the lines
    // billed follow what the panel shows.
    filtro.dal = periodoPannello_.dal;
    filtro.al = periodoPannello_.al;
    avviaRiempimento(fatture::RigheDaFatturare(db(), filtro), Riempimento::Cliente);
}

void TFormFattureVendita::RilascioVoce(const QString& identificativo, const QString& termini) {
    if (!conTestata() || solaLettura_) return;
    int voce = -1;
    // The loop ends at the first entry that matches in both identifier and terms. If the panel no
    // longer holds it, `voce` stays -1 and the drop does nothing.
    for (int i = 0; i < vociDaFatturare_.rowCount() && voce < 0; ++i)
        if (vociDaFatturare_.at(i, "identificativo").asString() == identificativo &&
            vociDaFatturare_.at(i, "termini_pagamento").asString() == termini)
            voce = i;
    if (voce < 0) return;
    const QString cliente = vociDaFatturare_.at(voce, "codice_soggetto").asString();
    if (rifiutaRilascio(fatture::RifiutoCliente(VoceTrascinata(voce), codiceCliente(), cliente, true))) return;
    avviaRiempimento(fatture::RigheDaFatturare(db(), fatture::FiltroDellaVoce(vociDaFatturare_, voce, periodoClienti())),
                     Riempimento::Voce);
}

void TFormFattureVendita::avviaRiempimento(RowSet righe, Riempimento tipo) {
    // The header's discounts go into the check, and the amount is written back from `sconti` only
    // once the lines are accepted. A refusal here returns before the header, the lines or the
    // pending fill are touched, and without marking the invoice as modified.
    fatture::ScontiSuTotale sconti{dati_.testata.at(0, "sc_maggior_percentuale_su_totale").asDecimal(),
                                   dati_.testata.at(0, "sc_maggior_valuta_su_totale").asDecimal()};
    const QString no = fatture::RifiutoRighe(righe, dati_.testata.at(0, "codice_termine_pagamento").asString(), sconti,
                                             tipo == Riempimento::Voce);
    if (!no.isEmpty()) {
        messaggio(no);
        return;
    }
    dati_.testata.setValue(0, "sc_maggior_valuta_su_totale", QVariant::fromValue(sconti.valuta));
    // A whole customer replaces the lines; an entry joins them.
    if (tipo == Riempimento::Cliente) {
        while (dati_.righe.rowCount() > 0) dati_.righe.deleteRow(0);
        gridRighe->modello()->aggiorna();
    }
    // The rows are parked in a member because the fill happens later, from the timer. They stay
    // there afterwards, and ModalitaPagamentoConvalidata reads them again.
    daAggiungere_ = std::move(righe);
    riempimento_ = tipo;
    ImpostaDatiModificati();
    TimerAggiornaCliente->start();
}

void TFormFattureVendita::RilascioFatturaNonPagata(const QVariant& idFattura) {
    if (!conTestata() || solaLettura_) return;
    // Marking comes before the attempt, so the invoice counts as modified even when the charge is
    // refused.
    ImpostaDatiModificati();
    try {
        AggiungiFatturaInteressi(idFattura);
    } catch (const EKvaValidation& e) {
        messaggio(e.messaggio());
        return;
    }
    // The panel is narrowed to the invoice just charged, with no dates, so that it shows whatever
    // period is set.
    caricaFattureNonPagate({codiceCliente(), idFattura, {}, {}});
}

// ---- the fill ----------------------------------------------------------------------------

void TFormFattureVendita::TimerAggiornaClienteTimer() {
    TimerAggiornaCliente->stop();
    // With no fill pending, or with the header gone in the meantime, there is nothing to do.
    if (riempimento_ == Riempimento::Nessuno || !conTestata()) return;
    // This has to come before the lines are added, because adding them gives the invoice its
    // customer and the test would then fail.
    if (codiceCliente().isEmpty()) FiltraDaFatturarePerCliente();
    AggiungiRigheDaFatturare();
    // The fill is closed before the deposits are recalled, so a failure there does not leave it
    // pending with its lines already added.
    riempimento_ = Riempimento::Nessuno;
    aggiornaTrascinati();
    // A failed recall is shown and ends the fill here: the due dates stay.
    RichiamaAcconti();
    ricalcolaDopoSpese();
    CalcolaScadenze();
}

void TFormFattureVendita::AggiungiRigheDaFatturare() {
    if (!conTestata() || daAggiungere_.isEmpty()) return;
    // An invoice that became read-only after the drop is put back into editing before its lines
    // change.
    if (solaLettura_) actModificaExecute();
    // The invoice's own customer wins; only an invoice without one takes the customer of the first
    // row to add.
    const QString cliente =
        codiceCliente().isEmpty() ? daAggiungere_.at(0, "codice_soggetto").asString() : codiceCliente();
    if (cliente != codiceCliente()) ImpostaCliente(cliente);
    // The exemptions are loaded after the customer is set and before the lines are added, since
    // codiceEsenzioneRighe() is read for the new lines.
    CaricaEsenzioniCliente();
    // The count before adding marks where the new lines begin: with 4 lines present and 3 added,
    // VAT is set on rows 4 to 6 and the earlier ones keep theirs.
    const int prima = dati_.righe.rowCount();
    fatture::AggiungiRigheDaFatturare(dati_.righe, daAggiungere_, {codiceEsenzioneRighe(), idDocumento()});
    for (int r = prima; r < dati_.righe.rowCount(); ++r) impostaIvaRiga(r);
    // Terms, collection expenses and the percentage on total come with the first rows only.
    if (dati_.testata.at(0, "codice_termine_pagamento").asString().isEmpty())
        editScontoPercentuale->setReadOnly(fatture::CondizioniDaRighe(db(), dati_.testata, daAggiungere_));
    legami_->carica();
    gridRighe->modello()->aggiorna();
    rigaModificata();
}

void TFormFattureVendita::ModalitaPagamentoConvalidata() {
    riempiBancheAppoggio();
    TerminiOBancaConvalidati();
    if (!conTestata()) return;
    // The rows looked at are those of the last drop, which remain after the fill. When they hold
    // no direct sale, the discount is left alone.
    if (const auto vendita = fatture::VenditaDirettaDi(daAggiungere_))
        AllineaScontoVenditaDiretta(vendita->totale, vendita->scontoValuta);
}

// ---- after deletions ---------------------------------------------------------------------

void TFormFattureVendita::AvvisoScontiSuTotale() {
    if (!conTestata() || dati_.testata.at(0, "sc_maggior_valuta_su_totale").asDecimal().isZero()) return;
    // The amount field opens for editing only on Ok; cancelling leaves it as it was.
    if (Dlg::MessaggioDlg("Attenzione controllare eventuali Sconti/Magg,\rpotrebbero non corrispondere",
                          Dlg::TipoInformazione, Dlg::Ok | Dlg::Annulla) == Dlg::EsitoOk)
        editScontoValuta->setReadOnly(false);
}

void TFormFattureVendita::dopoEliminazione() {
    aggiornaTrascinati();
    // The clearing runs before the notice, which reads the discount the header holds by then.
    if (dati_.righe.isEmpty()) svuotaDopoUltimaRiga();
    AvvisoScontiSuTotale();
    if (dati_.tipo != fatture::TipoFattura::Acconto) RichiamaAcconti();
    // Totals are worked out last, after the deposits have been recalled, and only when lines
    // remain.
    if (!dati_.righe.isEmpty()) ricalcolaDopoSpese();
}
